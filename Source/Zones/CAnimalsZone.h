#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Level/LevelTypes.h"
#include "Source/Zones/CZone.h"

class CEntity;

// What the animal and pick-up zones share: the cells they may spawn on and
// how an entity is put there.
class CSpawningZone : public CZone
{
public:
    bool bSpawnInEmptyCells = true;
    bool bSpawnInShallowWater = false;
    bool bSpawnInSwampWater = false;

protected:
    // The zone's cells whose whole collision byte is 0, 2 or 4 as the flags
    // allow (no flag bit set), row by row; cells off the grid are left out.
    std::vector<CollisionCell> CollectCandidates() const;
    // Seconds of data as ticks, truncated; 0 for a value out of range.
    static int32_t PeriodTicks(float seconds);
    // (r * n) / 32768 for one draw r of the program's generator; n > 0.
    static size_t ChooseCandidate(size_t count);
    // At the cell's centre, depth from y, under the "Dynamic" layer.
    static void Place(CEntity& entity, const CollisionCell& cell);
    void        ReadSpawnFlags(const enXml& element);
    void        WriteSpawnFlags(enXml& element) const;
    // The zone's quadrilateral and label on the debug overlay.
    void DrawZone(uint32_t fillColor, const std::string& label) const;
    // The fill colour of a zone with content.
    uint32_t ZoneColor(uint32_t activeColor) const;
};

// Keeps a fixed set of animals on its cells: they come from the pools when
// the zone nears the view (100 units) and go back when the view is well away
// (500 units); a killed animal comes back at the first filling after its
// respawn period. Zone type "Animals".
class CAnimalsZone : public CSpawningZone
{
public:
    struct tAnimal
    {
        hashstring sName;                  // animal class
        int32_t    iRespawnTickCounter = 0;
        int32_t    iCreatedEntityID = -1;  // the live animal, -1 when none
    };

    CAnimalsZone();

    void            Update() override;
    void            ClearSpawned() override;
    void            SetActive(bool active) override;
    bool            Save(enXml& element) const override;
    // ZONE_LOADED_ENTITIES_GONE when a saved animal was not restored (its
    // record then waits for the next filling); ZONE_LOAD_FAILED for a record
    // without its attributes.
    eZoneLoadResult Load(const enXml& element) override;

    // The topic form; false when an "Animal" lacks "sName" or "iAmount" (it
    // adds nothing). A negative amount counts as 0 and is logged.
    bool InitFromXml(const enXml& element);
    bool OwnsEntity(int32_t entityID) const;
    bool HasAnimal(int32_t entityID) const { return OwnsEntity(entityID); }
    // The first record of that animal forgets it; with `respawn` it waits
    // the respawn period. False when no record has it.
    bool OnAnimalRemoved(int32_t entityID, bool respawn);
    void Populate();
    void DrawDebug() const;

    std::vector<tAnimal> animals;
    float                fRespawnPeriod = 0.0f;   // seconds
    tZoneRect            nearRect;
    tZoneRect            farRect;
    bool                 bFilled = false;

private:
    void ComputeBands();
};

// Scatters pick-ups of one kind over its cells: a batch at once per
// activation (period 0), or one per period while the zone is out of view,
// up to `iAmount` lying. Zone type "PickUps".
class CPickUpsZone : public CSpawningZone
{
public:
    void            Update() override;
    void            ClearSpawned() override;
    void            SetActive(bool active) override;
    bool            Save(enXml& element) const override;
    // Saved pick-ups that were not restored are dropped from the list (and
    // reported as ZONE_LOADED_ENTITIES_GONE), so they do not count against
    // `iAmount`.
    eZoneLoadResult Load(const enXml& element) override;

    // The topic form. A negative amount counts as 0 and is logged. True.
    bool InitFromXml(const enXml& element);
    // A pick-up is being collected; true, its cell freed, when it was this
    // zone's.
    bool OnPickUpRemoved(const CEntity* pickUp);
    bool SpawnPickUp();
    void DrawDebug() const;

    hashstring_entityname sPickUpID;
    int32_t               iAmount = 0;
    int32_t               iSpawnPeriod = 0;   // ticks
    int32_t               iTickCounter = 0;
    std::vector<int32_t>  aCreatedObjects;
};
