/*
 * The physical side of a pooled animal. TickPhysics watches the owner's hit points to call OnHit
 * or OnDeath. The first tick after a reset or load reserves the animal's collision cell with
 * PickUpBit and fetches its zone. Death spawns the death entity, frees the cell and returns the
 * owner to its pool. The pools are global tables keyed by entity name. "free" holds entities that
 * are out of the scene and owned here, and "inUse" lists those the scene holds. GetFromPool and
 * ReturnToPool move entities between the two. InitPools fills the pools once, and ClearPools
 * deletes the free entities and allows a refill.
 */
#include "Source/Creatures/CAIAnimalPhysics.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <map>
#include <vector>

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

using tPoolTable = std::map<std::string, std::vector<CEntity*>>;

struct tPools
{
    tPoolTable free;    // owns its entities
    tPoolTable inUse;   // the scene owns these
    // Makes InitPools run once until ClearPools.
    bool       bFilled = false;
};

tPools& Pools()
{
    static tPools s_pools;
    return s_pools;
}

struct tKeys
{
    hashstring fWalkSpeed{"fWalkSpeed"}, fRunSpeed{"fRunSpeed"}, sSpawnOnDeath{"sSpawnOnDeath"},
        p2iBusyCell{"p2iBusyCell"}, iPreviousHPs{"iPreviousHPs"}, bFirstTick{"bFirstTick"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Only the first match is removed; RegisterInPool keeps a list free of duplicates.
bool Erase(std::vector<CEntity*>& list, const CEntity* entity)
{
    const auto found = std::find(list.begin(), list.end(), entity);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

// The entity is gone (deleted by the scene or the pool): neither table may
// keep it.
void ForgetEntity(const CEntity* entity)
{
    for (tPoolTable* table : {&Pools().free, &Pools().inUse}) {
        for (auto& entry : *table) {
            Erase(entry.second, entity);
        }
    }
}

uint8_t* CollisionMap()
{
    // Without a level manager there is no map, and callers skip the marking.
    if (!CLevelManager::HasInstance()) {
        return nullptr;
    }
    return CLevelManager::Instance().GetLevel().GetCollisionMapForPickUps();
}

bool IsOnGrid(const CollisionCell& cell)
{
    return cell.x >= 0 && cell.y >= 0 && cell.x < kCollisionGridSize && cell.y < kCollisionGridSize;
}

}  // namespace

CAIAnimalPhysics::CAIAnimalPhysics(const enXml& element)
{
    const tKeys& k = Keys();
    // Missing keys leave the fields as they were.
    element.GetFloatSubParameter(k.fWalkSpeed, fWalkSpeed);
    element.GetFloatSubParameter(k.fRunSpeed, fRunSpeed);
    element.GetStringSubParameter(k.sSpawnOnDeath, sSpawnOnDeath);
}

CAIAnimalPhysics::CAIAnimalPhysics(CEntity& owner) : C_AI(&owner) {}

CAIAnimalPhysics::~CAIAnimalPhysics()
{
    // Both the busy mark and every pool entry for the owner go away, so the tables keep no pointer
    // to an entity being deleted.
    ClearBusyCell();
    if (const CEntity* owner = GetOwner()) {
        ForgetEntity(owner);
    }
}

// ---- the watch ----

void CAIAnimalPhysics::TickPhysics()
{
    // Setup runs before the hit-point check, even on the tick the animal dies.
    if (bFirstTick) {
        OnFirstTick();
    }
    // Owners without hit points are never watched.
    const auto* hitPoints = dynamic_cast<const enEntityHitPoints*>(GetOwner());
    if (!hitPoints) {
        return;
    }
    const int32_t current = hitPoints->iHitPoints;
    // Death needs a positive maximum, so an entity whose maximum is 0 never dies here.
    if (hitPoints->iMaxHitPoints > 0 && current < 1) {
        OnDeath();
        // The previous value is not updated, because the component has just been reset by the
        // return to the pool.
        return;
    }
    // The first value seen is only recorded, and gains are ignored; for example, 10 then 7 calls
    // OnHit.
    if (iPreviousHPs != kHPsNotSeen && current < iPreviousHPs) {
        OnHit();
    }
    iPreviousHPs = current;
}

void CAIAnimalPhysics::OnFirstTick()
{
    bFirstTick = false;
    const CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    const CVector3 position = GetEntityPosition(*owner);
    // A default cell means no reservation: a busy cell that was loaded is kept, and otherwise the
    // cell is taken from the position.
    if (p2iBusyCell == CollisionCell{}) {
        CollisionCell cell;
        if (CLevel::WorldToCollisionCell(CVector2(position.x, position.y), cell, true)) {
            p2iBusyCell = cell;
        }
    }
    if (p2iBusyCell != CollisionCell{}) {
        if (uint8_t* map = CollisionMap()) {
            // The map is row-major, so cell (3, 2) is byte 2 * kCollisionGridSize + 3.
            map[size_t(p2iBusyCell.y) * kCollisionGridSize + size_t(p2iBusyCell.x)] |= PickUpBit;
        }
    }
    // Without a zone, zoneCells and zoneWorld stay as they were.
    if (const CAnimalsZone* zone = CZonesManager::Instance().FindAnimalsZoneOfEntity(owner->GetID())) {
        zoneCells = tCellRect{zone->iLeft, zone->iTop, zone->iRight, zone->iBottom};
        zoneWorld = zone->worldRect;
    }
}

void CAIAnimalPhysics::ClearBusyCell()
{
    if (p2iBusyCell == CollisionCell{}) {
        return;
    }
    if (uint8_t* map = CollisionMap()) {
        // Only PickUpBit is cleared, and the map's other bits remain.
        map[size_t(p2iBusyCell.y) * kCollisionGridSize + size_t(p2iBusyCell.x)] &= uint8_t(~PickUpBit);
    }
    p2iBusyCell = CollisionCell{};
}

void CAIAnimalPhysics::MoveBusyCell(const CollisionCell& cell)
{
    // The old mark is removed first, so exactly one cell carries this animal's mark.
    ClearBusyCell();
    if (uint8_t* map = CollisionMap()) {
        map[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)] |= PickUpBit;
    }
    p2iBusyCell = cell;
}

void CAIAnimalPhysics::ResetPhysics()
{
    // The next tick reruns OnFirstTick. The unseen marker stops the restored hit points from
    // counting as a hit.
    bFirstTick = true;
    iPreviousHPs = kHPsNotSeen;
    ClearBusyCell();
}

void CAIAnimalPhysics::OnDeath()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    const CVector3 position = GetEntityPosition(*owner);
    if (!sSpawnOnDeath.empty()) {
        // The spawned entity has no rotation and stands at the dead animal's position.
        CMatrix matrix = IdentityMatrix;
        matrix.m[3][0] = position.x;
        matrix.m[3][1] = position.y;
        matrix.m[3][2] = position.z;
        if (CEntity* spawned =
                gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(sSpawnOnDeath), matrix, false)) {
            CStaticGrid::Instance().AddToDynamicLayer(spawned);
        }
    }
    ClearBusyCell();
    // respawn is true and atOnce false, so the removal is queued; it does not happen in the middle
    // of this tick.
    ReturnToPool(owner, true, false);
}

// ---- saved state ----

bool CAIAnimalPhysics::SavePhysics(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetFloatSubParameter(k.fWalkSpeed, fWalkSpeed);
    element.SetFloatSubParameter(k.fRunSpeed, fRunSpeed);
    element.SetStringSubParameter(k.sSpawnOnDeath, sSpawnOnDeath);
    char cell[32];
    // Saved as "x,y"; 32 bytes hold two ints.
    std::snprintf(cell, sizeof(cell), "%i,%i", int(p2iBusyCell.x), int(p2iBusyCell.y));
    element.SetStringSubParameter(k.p2iBusyCell, cell);
    element.SetIntSubParameter(k.iPreviousHPs, iPreviousHPs);
    element.SetBoolSubParameter(k.bFirstTick, bFirstTick);
    return true;
}

bool CAIAnimalPhysics::LoadPhysics(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fWalkSpeed, fWalkSpeed);
    element.GetFloatSubParameter(k.fRunSpeed, fRunSpeed);
    element.GetStringSubParameter(k.sSpawnOnDeath, sSpawnOnDeath);
    std::string text;
    if (element.GetStringSubParameter(k.p2iBusyCell, text)) {
        int x = 0, y = 0;
        if (std::sscanf(text.c_str(), "%i,%i", &x, &y) == 2) {
            // An off-grid cell is logged and dropped, and the previous busy cell stays.
            if (IsOnGrid(CollisionCell{x, y})) {
                p2iBusyCell = CollisionCell{x, y};
            } else {
                CDebugLog::Instance().LogLevel(
                    1, "CAIAnimalPhysics::LoadState: busy cell (%i, %i) is off the collision grid; dropped.", x, y);
            }
        }
    }
    element.GetIntSubParameter(k.iPreviousHPs, iPreviousHPs);
    // "bFirstTick" is not read: the first tick after a load marks the busy
    // cell in the fresh level and fetches the zone again.
    return true;
}

// ---- pools ----

void CAIAnimalPhysics::InitPools()
{
    tPools& pools = Pools();
    if (pools.bFilled) {
        return;
    }
    pools.bFilled = true;
    // The number of entities reserved for each animal name.
    FillPool(25, "Crab");
    FillPool(15, "Boar");
    FillPool(10, "Snake");
    FillPool(15, "Quail");
    FillPool(10, "Crocodile");
    FillPool(10, "Ghost");
}

void CAIAnimalPhysics::FillPool(int32_t count, const hashstring& name)
{
    gaEntityManager&       entities = gaEntityManager::Instance();
    // operator[] creates an empty list for a new name.
    std::vector<CEntity*>& free = Pools().free[name.str()];
    for (int32_t i = 0; i < count; ++i) {
        CEntity* const entity = entities.CreateEntityByName(hashstring_entityname(name.str()));
        if (!entity) {
            return;
        }
        // A created entity is taken out of the scene at once and kept in the free list; a failed
        // creation stops the filling without the log.
        entities.RemoveEntity(entity, true);
        free.push_back(entity);
    }
    CDebugLog::Instance().LogLevel(2, "Reserved animals pool for \"%s\": %i.", name.c_str(), int(free.size()));
}

CEntity* CAIAnimalPhysics::GetFromPool(const hashstring& name)
{
    gaEntityManager&       entities = gaEntityManager::Instance();
    std::vector<CEntity*>& free = Pools().free[name.str()];
    std::vector<CEntity*>& inUse = Pools().inUse[name.str()];
    // An entity returned this tick waits for the queued removal at the end
    // of the entity update; handing it out now would register it twice.
    const auto ready = std::find_if(free.rbegin(), free.rend(),
                                    [&](const CEntity* e) { return !entities.IsValidEntity(e); });
    if (ready != free.rend()) {
        CEntity* const entity = *ready;
        // std::next(ready).base() is the forward iterator to the same element.
        free.erase(std::next(ready).base());
        entities.AddEntity(entity, nullptr);
        inUse.push_back(entity);
        if (auto* animal = dynamic_cast<CAIAnimalPhysics*>(entity->GetPhysicsAI())) {
            // Reset reruns the first-tick setup; the hit points are restored to the maximum next,
            // so the watch sees neither a death nor a hit.
            animal->Reset();
        } else {
            static bool s_logged = false;
            if (!s_logged) {
                s_logged = true;
                CDebugLog::Instance().LogLevel(
                    1, "CAIAnimalPhysics::GetFromPool: \"%s\" has no animal component in AIPhysics; not reset.",
                    name.c_str());
            }
        }
        if (auto* hitPoints = dynamic_cast<enEntityHitPoints*>(entity)) {
            hitPoints->iHitPoints = hitPoints->iMaxHitPoints;
        }
        return entity;
    }
    // With no ready entity a new one is made and goes straight to inUse, so the pool grows by one
    // when it is returned.
    CEntity* const entity = entities.CreateEntityByName(hashstring_entityname(name.str()));
    if (!entity) {
        return nullptr;
    }
    inUse.push_back(entity);
    CDebugLog::Instance().LogLevel(2, "CAIAnimalPhysics:: %ss pool has been expanded to %i.", name.c_str(),
                                   int(inUse.size()));
    return entity;
}

void CAIAnimalPhysics::ReturnToPool(CEntity* entity, bool respawn, bool atOnce)
{
    if (!entity) {
        return;
    }
    // The zone is told even for an entity that is in no pool.
    CZonesManager::Instance().OnAnimalRemoved(entity->GetID(), respawn);
    for (auto& entry : Pools().inUse) {
        if (std::find(entry.second.begin(), entry.second.end(), entity) == entry.second.end()) {
            continue;
        }
        // The AIs are reset before the entity moves to the free list and leaves the scene.
        entity->ResetAIs(true);
        Erase(entry.second, entity);
        Pools().free[entry.first].push_back(entity);
        gaEntityManager& entities = gaEntityManager::Instance();
        if (atOnce) {
            entities.RemoveEntity(entity, true);
        } else {
            // A queued removal keeps the entity valid until the entity update ends, and
            // GetFromPool skips it until then.
            entities.RemoveEntityLater(entity->GetID());
        }
        return;
    }
}

bool CAIAnimalPhysics::RegisterInPool(CEntity* entity, const hashstring& name, bool inUse)
{
    // Adds the entity without duplicates; the result is always true.
    std::vector<CEntity*>& list = (inUse ? Pools().inUse : Pools().free)[name.str()];
    if (std::find(list.begin(), list.end(), entity) == list.end()) {
        list.push_back(entity);
    }
    return true;
}

void CAIAnimalPhysics::ClearPool(const hashstring& name)
{
    // Only free entities are deleted; those in use belong to the scene.
    const auto found = Pools().free.find(name.str());
    if (found == Pools().free.end()) {
        return;
    }
    // Taken out first: each entity's animal component forgets it as it
    // goes, which must not touch the list being walked.
    std::vector<CEntity*> doomed;
    doomed.swap(found->second);
    gaEntityManager& entities = gaEntityManager::Instance();
    for (CEntity* entity : doomed) {
        // A queued removal has not run yet: the scene lets it go first.
        if (entities.IsValidEntity(entity)) {
            entities.RemoveEntity(entity, true);
        }
        delete entity;
    }
}

void CAIAnimalPhysics::ClearPools()
{
    // The names are copied first, then both tables are emptied, which drops the in-use pointers
    // without deleting them, and bFilled lets InitPools fill again.
    std::vector<std::string> names;
    for (const auto& entry : Pools().free) {
        names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        ClearPool(hashstring(name));
    }
    Pools().free.clear();
    Pools().inUse.clear();
    Pools().bFilled = false;
}

size_t CAIAnimalPhysics::GetFreeCount(const hashstring& name)
{
    // find, unlike operator[], adds no entry for an unknown name.
    const auto found = Pools().free.find(name.str());
    return found == Pools().free.end() ? 0 : found->second.size();
}

size_t CAIAnimalPhysics::GetInUseCount(const hashstring& name)
{
    const auto found = Pools().inUse.find(name.str());
    return found == Pools().inUse.end() ? 0 : found->second.size();
}

int32_t CAIAnimalPhysics::InitPoolsDeviceObjects(CRenderDevice* device)
{
    // Only free entities, which are out of the scene, are handled here; the result is always 0.
    for (const auto& entry : Pools().free) {
        for (CEntity* entity : entry.second) {
            entity->InitDeviceObjects(device, true);
        }
    }
    return 0;
}

int32_t CAIAnimalPhysics::DeletePoolsDeviceObjects()
{
    for (const auto& entry : Pools().free) {
        for (CEntity* entity : entry.second) {
            entity->DeleteDeviceObjects(true);
        }
    }
    return 0;
}
