#pragma once
#include "Source/Creatures/CAIHunter.h"

// A snake: lies idle and creeps about its zone, deaf to the hero until a
// mushroom is picked up (MSG_MUSHROOM_PICKEDUP); then it creeps to where he
// stood, and chases and bites him when it comes near. Its death plays out
// before it leaves and counts toward "SnakeHunter". Pool "Snake".
class CAISnake : public CAIHunter
{
public:
    enum eSnakeState : int32_t
    {
        SNAKE_IDLE = 0,
        SNAKE_CREEP,
        SNAKE_CREEP_TO_REST,
        SNAKE_HIT,
        SNAKE_FLEE,
        SNAKE_CREEP_TO_HERO,
        SNAKE_CHASE,
        SNAKE_RECOVER,
        SNAKE_ATTACK,
        SNAKE_DYING,
        SNAKE_DEAD,
        SNAKE_STATE_COUNT
    };

    // Both draw the snake's first facing.
    explicit CAISnake(const enXml& element);
    explicit CAISnake(CEntity& owner);

    void Tick() override;
    void Reset() override { ResetHunter(); }
    void OnHit() override;
    void OnDeath() override;

protected:
    const char* PoolName() const override { return "Snake"; }
    int32_t     StateCount() const override { return SNAKE_STATE_COUNT; }

private:
    void RunState();
    void StartCreepToHero();
};
