#include "Source/Creatures/CAIAnimalPhysics.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/Zones/CZonesManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"

namespace {

using tPool = std::vector<std::unique_ptr<CEntity>>;

std::map<std::string, tPool>& Pools()
{
    static std::map<std::string, tPool> s_pools;
    return s_pools;
}

}  // namespace

void CAIAnimalPhysics::InitPools()
{
    std::map<std::string, tPool>& pools = Pools();
    if (!pools.empty()) {
        return;
    }
    for (const char* name : {"Crab", "Boar", "Snake", "Quail", "Crocodile", "Ghost"}) {
        pools[name];
    }
}

CEntity* CAIAnimalPhysics::GetFromPool(const hashstring& className)
{
    const auto pool = Pools().find(className.str());
    if (pool == Pools().end()) {
        return nullptr;
    }
    if (pool->second.empty()) {
        return gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(className.str()));
    }
    CEntity* const entity = pool->second.back().release();
    pool->second.pop_back();
    gaEntityManager::Instance().AddEntity(entity, nullptr);
    return entity;
}

void CAIAnimalPhysics::ReturnToPool(CEntity* entity, bool respawn, bool /*atOnce*/)
{
    if (!entity) {
        return;
    }
    CZonesManager::Instance().OnAnimalRemoved(entity->GetID(), respawn);
    entity->ResetAIs(true);
    gaEntityManager::Instance().RemoveEntity(entity, true);
    // An animal of a class without a pool still leaves the scene: the
    // nearest pool by name would hand out the wrong kind, so it goes.
    const auto pool = Pools().find(entity->GetName());
    if (pool == Pools().end()) {
        delete entity;
        return;
    }
    pool->second.emplace_back(entity);
}

size_t CAIAnimalPhysics::GetFreeCount(const hashstring& className)
{
    const auto pool = Pools().find(className.str());
    return pool == Pools().end() ? 0 : pool->second.size();
}

void CAIAnimalPhysics::ClearPools()
{
    for (auto& pool : Pools()) {
        pool.second.clear();
    }
}
