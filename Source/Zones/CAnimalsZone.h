#pragma once
#include <cstdint>

#include "Source/Zones/CZone.h"

class CEntity;

// Stand-ins for the animal and pick-up zones, reduced to the keys every zone
// has: they keep their rectangle, flags and saved form, spawn nothing and own
// no animal or pick-up. The hero-actions work replaces this file.
class CAnimalsZone : public CZone
{
public:
    // True when one of the zone's animals has this entity identifier.
    bool HasAnimal(int32_t /*entityID*/) const { return false; }
    // An animal went back to its pool; true when it was this zone's.
    bool OnAnimalRemoved(int32_t /*entityID*/, bool /*respawn*/) { return false; }
};

class CPickUpsZone : public CZone
{
public:
    // A pick-up is being collected; true when it was this zone's.
    bool OnPickUpRemoved(const CEntity* /*pickUp*/) { return false; }
};
