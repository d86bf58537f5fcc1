#pragma once
#include <cstddef>

#include "engine/xml/hashstring.h"

class CEntity;

// Stand-in for the animals' pools, reduced to what the animal zones ask of
// them: one free pool per animal class ("Crab", "Boar", "Snake", "Quail",
// "Crocodile", "Ghost"), an animal taken out (made by the entity index's
// name of its class when the pool is empty) and given back. The animals
// themselves do not move yet. The creatures work replaces this file.
class CAIAnimalPhysics
{
public:
    // Makes the pools on the first call; later calls do nothing.
    static void InitPools();
    // An animal of that class, registered with the entity manager and
    // hanging nowhere; null for a class without a pool or when none can be
    // made.
    static CEntity* GetFromPool(const hashstring& className);
    // Tells the zones (CZonesManager::OnAnimalRemoved), resets the entity's
    // components and takes it out of the scene into its free pool, which
    // owns it from then on.
    static void ReturnToPool(CEntity* entity, bool respawn, bool atOnce);

    static size_t GetFreeCount(const hashstring& className);
    // Deletes every free animal (tests, the end of the program).
    static void ClearPools();
};
