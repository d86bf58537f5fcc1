#pragma once
#include <cstdint>
#include <vector>

#include "engine/entity/enEntityManager.h"

// The game's entity manager: the engine manager plus the removal queue.
// (The entity classes by class identifier come with the entity files.)
class gaEntityManager : public enEntityManager, public tmSingletonGD<gaEntityManager, enEntityManager>
{
public:
    // Creates the instance on first use; the program keeps it until exit.
    static gaEntityManager& Instance();

    // The engine update, then the queued removals.
    void Update() override;
    // Queues the entity for RemoveEntity (detach set) after the next update.
    void RemoveEntityLater(int32_t id) { m_removalQueue.push_back(id); }

private:
    std::vector<int32_t> m_removalQueue;
};
