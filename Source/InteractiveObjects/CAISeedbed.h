#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"

// A patch of ground where the hero grows vegetables: dug with the spade (bait
// may turn up), planted with a seed, grown through a sprout and a small
// plant, then harvested; an unplanted hole fills itself once the hero has
// gone. The bed's entity shows child "Normal" or "Hole"; plant stages are
// spawned as children of "Normal". Lives in the pick-up registry: a click
// queues it on the pick-up stack.
class CAISeedbed : public CAIInteractiveObject
{
public:
    enum eState : int32_t { BED_NORMAL = 0, BED_HOLE = 1, BED_SPROUT = 2, BED_UNRIPE = 3, BED_RIPE = 4 };

    // Extra keys: sPlantsList (split at ";" and ","), the three cursors,
    // sPlantAbility, fSeedToUnripeTime, fUnripeToRipeTime, fSelfBuryTime
    // (seconds), fSelfBuryDistance, iMaxRandomNumBaits and the strokes per
    // spade level. No state is applied: the entity file gives the looks.
    explicit CAISeedbed(const enXml& element);
    explicit CAISeedbed(CEntity& owner);
    ~CAISeedbed() override;

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // The fields as saved; the looks are the entity's own saved state.
    bool LoadState(const enXml& element) override;

    void OnClick() override;
    void Interact() override;

    // Enters the state with its looks, cursor and requirement.
    void SetState(int32_t state);
    bool IsHole() const { return eSeedbedState == BED_HOLE; }
    bool IsRipe() const { return eSeedbedState == BED_RIPE; }
    // A seed dropped on the hole from the inventory window.
    bool WalkHeroToSeedbed() { return WalkHeroToObject(false); }

    // The hero's digging or pick-up movement has completed; the context is
    // the bed as a CAIInteractiveObject (null: nothing).
    static void OnActionDone(void* context);
    // The bag of plants all beds draw from, last first; never saved.
    static std::vector<std::string>& PlantBag();

    std::vector<std::string> sPlantsList;
    std::string sDigMouseCursor = "Dig";
    std::string sSeedMouseCursor = "Seed";
    std::string sPickUpMouseCursor = "Hand";
    std::string sPlantAbility = "Ability_Plant";
    int32_t     iSeedToUnripeTicks = 100;
    int32_t     iUnripeToRipeTicks = 100;
    int32_t     iMaxRandomNumBaits = 3;
    int32_t     iSelfBuryTicks = 100;
    float       fSelfBuryDistance = 600.0f;
    int32_t     iSpadeLevelDigs[3] = {3, 2, 1};
    int32_t     eSeedbedState = BED_NORMAL;
    std::string sPlant;
    int32_t     iTickCounter = 0;

private:
    using tReadTicks = bool (*)(const enXml& element, const hashstring& key, int32_t& ticks);
    // The keys entity files and saved states share; durations through
    // `readTicks` (files and saves round them apart).
    void ReadKeys(const enXml& element, tReadTicks readTicks);
    void ActionDone();
    void DigUpBait() const;
    std::string NextPlant() const;
    bool IsHeroFartherThan(float distance) const;
};
