#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/Level/LevelTypes.h"
#include "Source/Zones/CZone.h"
#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CEntity;
class CRenderDevice;
class enXml;

// The part every animal component shares (the entity's "AIPhysics" slot):
// walk and run speeds, the entity left behind at death, the rectangles of
// the animals zone the animal belongs to, the one collision cell it has
// reserved (PickUpBit, 0x40) and a watch over the entity's hit points that
// turns a drop into OnHit or OnDeath.
//
// The class also owns the process-wide pools: animal entities made once,
// kept outside the scene while no zone wants them (the free pool, which
// owns them) and handed to the zones (the in-use list, owned by the scene).
// An animal component that is destroyed with its entity takes the entity
// out of both tables, so a scene reset never leaves a dangling entry.
// Main thread only.
class CAIAnimalPhysics : public virtual C_AI
{
public:
    // "fWalkSpeed", "fRunSpeed" (world units a tick, used as they stand),
    // "sSpawnOnDeath"; a missing key keeps its default.
    explicit CAIAnimalPhysics(const enXml& element);
    // Restoring: defaults, LoadState follows.
    explicit CAIAnimalPhysics(CEntity& owner);
    ~CAIAnimalPhysics() override;

    void Tick() override { TickPhysics(); }
    void Reset() override { ResetPhysics(); }
    bool SaveState(enXml& element) const override { return SavePhysics(element); }
    bool LoadState(const enXml& element) override { return LoadPhysics(element); }

    // Reserves the busy cell and fetches the zone rectangles.
    virtual void OnFirstTick();
    // Spawn, release the busy cell, back to the pool (respawn, queued).
    virtual void OnDeath();
    // The hit points dropped but the animal lives.
    virtual void OnHit() {}

    // Clears PickUpBit of the busy cell; the animal then holds none.
    void ClearBusyCell();

    // ---- pools (process-wide) ----
    // Fills the pools once per run: Crab 25, Boar 15, Snake 10, Quail 15,
    // Crocodile 10, Ghost 10.
    static void InitPools();
    // Makes `count` entities of the AllEntities name into its free pool;
    // stops at the first that cannot be made.
    static void FillPool(int32_t count, const hashstring& name);
    // A free entity back in the scene (reset, full hit points), else a new
    // one; null when none can be made.
    static CEntity* GetFromPool(const hashstring& name);
    // Tells the zones; an entity in an in-use list is reset and moves to its
    // free pool, leaving the scene at once or after the entity update.
    static void ReturnToPool(CEntity* entity, bool respawn, bool atOnce);
    // Restored animals re-enter their list. True.
    static bool RegisterInPool(CEntity* entity, const hashstring& name, bool inUse);
    // Deletes the free entities of that name; the in-use list stays.
    static void ClearPool(const hashstring& name);
    // Deletes every free entity and forgets both tables (game shutdown,
    // before the entity manager goes; tests).
    static void ClearPools();
    static size_t GetFreeCount(const hashstring& name);
    static size_t GetInUseCount(const hashstring& name);

    // The free entities follow the device; the entity manager does not
    // reach them. The GL device is never lost, so Restore and Invalidate
    // have nothing to do.
    static int32_t InitPoolsDeviceObjects(CRenderDevice* device);
    static int32_t RestorePoolsDeviceObjects() { return 0; }
    static int32_t InvalidatePoolsDeviceObjects() { return 0; }
    static int32_t DeletePoolsDeviceObjects();

    float       fWalkSpeed = 1.0f;
    float       fRunSpeed = 2.0f;
    std::string sSpawnOnDeath;
    tCellRect   zoneCells;       // right and bottom exclusive; empty without a zone
    tZoneRect   zoneWorld;       // empty without a zone
    CollisionCell p2iBusyCell;   // (0, 0): none
    int32_t     iPreviousHPs = kHPsNotSeen;
    bool        bFirstTick = true;

    static constexpr int32_t kHPsNotSeen = INT32_MIN;

protected:
    // The hit-point watch; OnFirstTick first when due.
    void TickPhysics();
    void ResetPhysics();
    bool SavePhysics(enXml& element) const;
    // A saved busy cell off the grid is dropped (logged); it is outside
    // input and would index past the collision map.
    bool LoadPhysics(const enXml& element);
    // Sets PickUpBit on the cell and makes it the busy cell (the old one
    // released first).
    void MoveBusyCell(const CollisionCell& cell);
};

// Registers the animal component classes with the component factory.
void RegisterCreatureClasses(class CAIBoot& boot);
