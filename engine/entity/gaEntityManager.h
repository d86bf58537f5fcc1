#pragma once
#include <cstdint>
#include <vector>

#include "engine/entity/enEntityManager.h"

// The game's entity manager: the engine manager plus the game's entity
// classes by class identifier and the removal queue.
class gaEntityManager : public enEntityManager, public tmSingletonGD<gaEntityManager, enEntityManager>
{
public:
    // Creates the instance on first use; the program keeps it until exit.
    static gaEntityManager& Instance();

    // "" and "COstEntity": COstEntity; "CEntity"; "CAnimalEntity". Exact,
    // case-sensitive; anything else is logged and makes nothing.
    CEntity* CreateEntityByClassID(const std::string& classID) override;

    // The engine update, then the queued removals.
    void Update() override;
    // Queues the entity for RemoveEntity (detach set) after the next update.
    void RemoveEntityLater(int32_t id) { m_removalQueue.push_back(id); }

private:
    std::vector<int32_t> m_removalQueue;
};
