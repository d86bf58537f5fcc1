/*
 * Implements the choppable dead tree on top of the interactive-object base. Interact checks the
 * hero and the axe level, then starts the hero's chopping with the hit points each stroke takes
 * and a static callback, OnChoppingFinished, which leads back to ChoppingFinished. That spawns
 * lumber, shows the stump child, zeroes the tick counter and disables the object, so Tick's
 * respawn wait starts at the felling. Tick grows the tree back once the counter reaches the
 * respawn ticks and the hero is outside the respawn distance. Entity files and saved states share
 * ReadKeys and differ only in how respawn seconds become ticks.
 */
#include "Source/InteractiveObjects/CAIDeadTree.h"

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/xml/enXml.h"

namespace {

// The three axe keys line up index for index with iNumberOfAxeHits, level 1 first.
struct tKeys
{
    hashstring iNumberOfAxeHits[3] = {hashstring("iNumberOfAxeLevel1Hits"), hashstring("iNumberOfAxeLevel2Hits"),
                                      hashstring("iNumberOfAxeLevel3Hits")};
    hashstring iLumberAmount{"iLumberAmount"}, fRespawnDistance{"fRespawnDistance"}, fRespawnTime{"fRespawnTime"},
        eTreeState{"eTreeState"}, iTickCounter{"iTickCounter"};
};

// Built once on the first call and shared by every tree, so the hashstrings are not rebuilt for
// each read or write.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// A tree has 100 hit points; one stroke more than an even share fells it
// in exactly N strokes.
constexpr int32_t kTreeHitPoints = 100;

}  // namespace

CAIDeadTree::CAIDeadTree(const enXml& element) : CAIInteractiveObject(element)
{
    ReadKeys(element, &ReadSecondsAsTicks);
}

void CAIDeadTree::ReadKeys(const enXml& element, tReadTicks readTicks)
{
    const tKeys& k = Keys();
    for (int i = 0; i < 3; ++i) {
        element.GetIntSubParameter(k.iNumberOfAxeHits[i], iNumberOfAxeHits[i]);
    }
    element.GetIntSubParameter(k.iLumberAmount, iLumberAmount);
    element.GetFloatSubParameter(k.fRespawnDistance, fRespawnDistance);
    readTicks(element, k.fRespawnTime, iRespawnTicks);
}

// C_AI is a virtual base, so this most-derived constructor has to pass the owner to it itself; the
// base class's own C_AI(&owner) is ignored when a CAIDeadTree is built.
CAIDeadTree::CAIDeadTree(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner) {}

void CAIDeadTree::Interact()
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero || eTreeState != TREE_STANDING) {
        return;
    }
    int32_t strokes = 0;
    // A false return from StrokesForToolLevel, given the axe level and iNumberOfAxeHits, starts
    // nothing.
    if (!StrokesForToolLevel(CInventoryManager::Instance().GetToolLevel("Axe", true), iNumberOfAxeHits, strokes)) {
        return;   // no axe, no chopping
    }
    // Example: 3 strokes give 100 / 3 + 1 = 34 per stroke, so two strokes leave 32 and the third
    // reaches 102; 1 stroke gives 101. The tree goes in as CAIInteractiveObject* so the callback's
    // cast back matches.
    hero->StartChopping(GetOwner(), kTreeHitPoints / strokes + 1, &OnChoppingFinished,
                        static_cast<CAIInteractiveObject*>(this));
}

void CAIDeadTree::OnChoppingFinished(void* context)
{
    if (context) {
        // The context became void* from a CAIInteractiveObject*, so it is cast back to that exact
        // type before dynamic_cast; casting straight to CAIDeadTree* would skip the virtual-base
        // pointer adjustment.
        if (auto* tree = dynamic_cast<CAIDeadTree*>(static_cast<CAIInteractiveObject*>(context))) {
            tree->ChoppingFinished();
        }
    }
}

void CAIDeadTree::ChoppingFinished()
{
    CEntity* const owner = GetOwner();
    // A tree that is already a stump ignores a second finish, so lumber never drops twice.
    if (eTreeState != TREE_STANDING || !owner) {
        return;
    }
    // Each piece spawns at the tree's matrix; a failed creation ends the loop, so fewer than
    // iLumberAmount pieces may drop.
    for (int32_t i = 0; i < iLumberAmount; ++i) {
        CEntity* lumber =
            gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Lumber"), owner->GetMatrix(), false);
        if (!lumber) {
            break;
        }
        CStaticGrid::Instance().AddToDynamicLayer(lumber);
    }
    PlaySoundEvent("hero_chop_end");
    CTrophysManager::Instance().CheckWoodcutterTrophy();
    eTreeState = TREE_STUMP;
    iTickCounter = 0;
    ShowChild("Stump");
    Disable();
}

void CAIDeadTree::ShowChild(const char* name) const
{
    CEntity* const owner = GetOwner();
    if (!owner) {
        return;
    }
    // Every child whose name matches is shown, so two children with the same name would both
    // appear.
    for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
        const bool shown = child->GetName() == name;
        child->SetVisible(shown);
        if (shown) {
            child->SetAlphaFactor(255, false);
        }
        child->UpdateGlobalVisibility();
    }
}

void CAIDeadTree::Tick()
{
    CAIInteractiveObject::Tick();
    AdvanceTickCounter(iTickCounter);
    // Nothing happens until a stump's counter has reached iRespawnTicks.
    if (eTreeState != TREE_STUMP || iTickCounter < iRespawnTicks) {
        return;
    }
    CVector2 hero;
    // Squared distances avoid a square root: with 600 units, a hero 300 and 400 away gives 250000
    // against 360000, and the tree waits. Without a hero position the tree grows back at once.
    if (GetHeroGroundPosition(hero) && GetOwner()) {
        const CVector3 tree = GetEntityPosition(*GetOwner());
        const float    dx = hero.x - tree.x, dy = hero.y - tree.y;
        if (dx * dx + dy * dy <= fRespawnDistance * fRespawnDistance) {
            return;   // nobody sees a tree grow back
        }
    }
    eTreeState = TREE_STANDING;
    iTickCounter = 0;
    ShowChild("Normal");
    // Hit points go back to their maximum only when the owner is an enEntityHitPoints; otherwise
    // just the state and the visible child reset.
    if (auto* points = dynamic_cast<enEntityHitPoints*>(GetOwner())) {
        points->iHitPoints = points->iMaxHitPoints;
    }
    Enable();
}

bool CAIDeadTree::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetIntSubParameter(k.eTreeState, eTreeState);
    for (int i = 0; i < 3; ++i) {
        element.SetIntSubParameter(k.iNumberOfAxeHits[i], iNumberOfAxeHits[i]);
    }
    element.SetIntSubParameter(k.iLumberAmount, iLumberAmount);
    element.SetFloatSubParameter(k.fRespawnDistance, fRespawnDistance);
    WriteSavedSeconds(element, k.fRespawnTime, iRespawnTicks);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIInteractiveObject::SaveState(element);
}

bool CAIDeadTree::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    // The state is read here, and a stump shows its stump child; a standing tree's children are
    // left as they are.
    element.GetIntSubParameter(k.eTreeState, eTreeState);
    ReadKeys(element, &ReadSavedSeconds);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    if (eTreeState == TREE_STUMP) {
        ShowChild("Stump");
    }
    return CAIInteractiveObject::LoadState(element);
}
