/*
 * Game-side entity manager: it adds COstEntity and CAnimalEntity to the engine's class factory and
 * removes the entities queued by RemoveEntityLater after each engine update.
 */
#include "engine/entity/gaEntityManager.h"

#include <cassert>

#include "engine/entity/CEntity.h"
#include "engine/entity/COstEntity.h"

gaEntityManager& gaEntityManager::Instance()
{
    // The game class must be the one created, whatever code asks first.
    static const bool s_registered = (Register(), true);
    (void)s_registered;
    enEntityManager& instance = enEntityManager::Instance();
    assert(dynamic_cast<gaEntityManager*>(&instance) != nullptr);
    return static_cast<gaEntityManager&>(instance);
}

void gaEntityManager::Update()
{
    enEntityManager::Update();
    for (const int32_t id : m_removalQueue) {
        // An ID whose entity is already gone is skipped.
        if (CEntity* entity = GetEntityByID(id)) {
            RemoveEntity(entity, true);
        }
    }
    m_removalQueue.clear();
}

CEntity* gaEntityManager::CreateEntityByClassID(const std::string& classID)
{
    if (classID.empty() || classID == "COstEntity") {
        return new COstEntity();
    }
    if (classID == "CAnimalEntity") {
        return new CAnimalEntity();
    }
    return enEntityManager::CreateEntityByClassID(classID);
}
