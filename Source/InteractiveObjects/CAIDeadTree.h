#pragma once
#include <cstdint>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"

// A dead tree the hero fells with his axe in strokes (fewer with a better
// axe): it drops lumber and leaves a stump, which grows back after a while
// once the hero is not close by. The entity shows child "Normal" or "Stump";
// it is a CAnimalEntity, whose hit points the strokes take.
class CAIDeadTree : public CAIInteractiveObject
{
public:
    enum eState : int32_t { TREE_STANDING = 0, TREE_STUMP = 1 };

    // Extra keys: iNumberOfAxeLevel1Hits to 3, iLumberAmount,
    // fRespawnDistance, fRespawnTime (seconds).
    explicit CAIDeadTree(const enXml& element);
    explicit CAIDeadTree(CEntity& owner);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // A saved stump shows "Stump" and stays disabled.
    bool LoadState(const enXml& element) override;

    // Starts the hero's chopping; refused without an axe.
    void Interact() override;

    // The hero's chopping has brought the hit points below 1; the context is
    // the tree as a CAIInteractiveObject (null: nothing).
    static void OnChoppingFinished(void* context);

    int32_t iNumberOfAxeHits[3] = {3, 2, 1};
    int32_t iLumberAmount = 1;
    int32_t iRespawnTicks = 180;
    float   fRespawnDistance = 600.0f;
    int32_t eTreeState = TREE_STANDING;
    int32_t iTickCounter = 0;

private:
    using tReadTicks = bool (*)(const enXml& element, const hashstring& key, int32_t& ticks);
    // The keys entity files and saved states share; the respawn time
    // through `readTicks` (files and saves round it apart).
    void ReadKeys(const enXml& element, tReadTicks readTicks);
    void ChoppingFinished();
    // Shows the named child at full opacity and hides the others.
    void ShowChild(const char* name) const;
};
