#pragma once
#include <cstdint>

// The eight facings of a character drawn as sprites, counter-clockwise from
// screen-up. Up is negative screen y. 8 is never produced; an animation
// given 8 or more stands still and draws nothing.
enum CharacterDirection : int32_t
{
    CD_Up        = 0,
    CD_UpLeft    = 1,
    CD_Left      = 2,
    CD_DownLeft  = 3,
    CD_Down      = 4,
    CD_DownRight = 5,
    CD_Right     = 6,
    CD_UpRight   = 7,
    CD_None      = 9,
};

constexpr int32_t kCharacterDirectionCount = 8;

// The facing turned half round (Up <-> Down, Left <-> Right ...); any value
// outside 0..7 comes back unchanged.
inline int32_t GetOppositeDirection(int32_t direction)
{
    return direction >= 0 && direction < kCharacterDirectionCount ? (direction + 4) % kCharacterDirectionCount
                                                                  : direction;
}
