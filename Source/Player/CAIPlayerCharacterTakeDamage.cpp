// The least form of the hero's damage until his falls, death and respawn
// come: the energy changes and never drops below 0. The damage work
// replaces this file (the hurt animation, the pop-up and the red flash).
#include <algorithm>

#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"

bool CAIPlayerCharacter::TakeDamage(float amount, bool /*show*/, bool /*flash*/)
{
    const float energy = std::max(GetPlayerEnergy() - amount, 0.0f);
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", energy);
    return energy <= 1.1920929e-07f;
}
