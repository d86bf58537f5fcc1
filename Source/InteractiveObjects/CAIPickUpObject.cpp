/*
 * Defines three pick-up components that share one set of XML key names. The base class adds an
 * item to the inventory when the hero finishes picking it up, and two subclasses first move their
 * entity each tick. A click queues the object on the pick-up manager's stack. Interact gives the
 * hero the OnPickedUp callback with this object as context, and that callback calls PickUp. The
 * falling variant follows a sine arc from its starting point, and the sliding variant eases toward
 * a random free collision cell that it marks with PickUpBit until it arrives. Each class saves its
 * own keys before its base's and loads them in the same order.
 */
#include "Source/InteractiveObjects/CAIPickUpObject.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "Source/Informers/Informers.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/base/CRandom.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// Key names built once, so the constructors, SaveState and LoadState of all three classes read and
// write exactly the same names.
struct tKeys
{
    hashstring iAmount{"iAmount"}, bKill{"bKillEntityOnPickedUp"}, bHide{"bHideEntityOnPickedUp"},
        eFallState{"eFallState"}, fJmpHeight{"fJmpHeight"}, fPhase{"fPhase"}, fPhaseSpeed{"fPhaseSpeed"},
        p3OriginalPosition{"p3OriginalPosition"}, iTickCounter{"iTickCounter"}, eSlideState{"eSlideState"},
        fMinSlideDistance{"fMinSlideDistance"}, fMaxSlideDistance{"fMaxSlideDistance"},
        fSlideSpeedFactor{"fSlideSpeedFactor"}, p3TargetPosition{"p3TargetPosition"},
        p2iReservedCell{"p2iReservedCell"};
};

const tKeys& Keys()
{
    // Function-local static: constructed on the first call, then shared by every caller.
    static const tKeys s_keys;
    return s_keys;
}


// (0, 0) marks "no reserved cell", which is the value ReleaseReservedCell and LoadState reset to
// with CollisionCell().
bool IsNoCell(const CollisionCell& cell)
{
    return cell.x == 0 && cell.y == 0;
}

}  // namespace

// ---- CAIPickUpObject ----

CAIPickUpObject::CAIPickUpObject(const enXml& element) : CAIInteractiveObject(element)
{
    const tKeys& k = Keys();
    // Only the three pick-up keys are read here, because the base constructor has already read the
    // interactive-object keys.
    element.GetIntSubParameter(k.iAmount, iAmount);
    element.GetBoolSubParameter(k.bKill, bKillEntityOnPickedUp);
    element.GetBoolSubParameter(k.bHide, bHideEntityOnPickedUp);
    // Both constructors register and the destructor unregisters, so every constructed pick-up
    // stays known to the manager until it is destroyed.
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

CAIPickUpObject::CAIPickUpObject(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner)
{
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

CAIPickUpObject::~CAIPickUpObject()
{
    CPickUpObjectsManager::Instance().UnregisterObject(this);
}

void CAIPickUpObject::OnClick()
{
    // A click does not pick the item up at once: it only queues the object on the manager's stack,
    // and the pickup itself starts from Interact.
    QueueOnPickUpStack();
}

void CAIPickUpObject::Interact()
{
    // Nothing happens without a live hero. The context is cast to CAIInteractiveObject* before it
    // becomes void*, and OnPickedUp casts back through that same type, because a round trip
    // through void* is valid only with matching types.
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        hero->StartPickUp(&OnPickedUp, static_cast<CAIInteractiveObject*>(this));
    }
}

void CAIPickUpObject::OnPickedUp(void* context)
{
    if (context) {
        // dynamic_cast filters out interactive objects that are not pick-ups, and a null result is
        // skipped silently.
        if (auto* pickUp = dynamic_cast<CAIPickUpObject*>(static_cast<CAIInteractiveObject*>(context))) {
            pickUp->PickUp();
        }
    }
}

void CAIPickUpObject::PickUp()
{
    CDebugLog::Instance().LogLevel(2, "PickUp %i %s", iAmount, sID.c_str());
    CPickUpObjectsManager& pickUps = CPickUpObjectsManager::Instance();
    // When the bag has no room the item stays in the world but is still removed from the stack.
    if (!CInventoryManager::Instance().AddItemToInventory(sID.c_str(), iAmount, true, true)) {
        ReportNoRoomInInventory();
        pickUps.RemoveFromStack(this);
        return;
    }
    // owner may be null: each use below is guarded, except the zone notice, which receives owner
    // as it is.
    CEntity* const owner = GetOwner();
    if (owner) {
        SpawnItemFlyer(sID.c_str(), GetEntityWorldPoint(*owner));
    }
    PlaySoundEvent("object_take");
    Interface::HighlightTasksForItem(sID);
    // The zone manager is told before the entity is killed or hidden.
    CZonesManager::Instance().OnPickUpRemoved(owner);
    // Kill wins over hide when both flags are set, and with neither flag the entity stays visible.
    // RemoveFromStack is called here only in the non-kill branch.
    if (bKillEntityOnPickedUp && owner) {
        owner->Kill();
    } else {
        if (bHideEntityOnPickedUp && owner) {
            owner->SetVisible(false);
            owner->UpdateGlobalVisibility();
        }
        pickUps.RemoveFromStack(this);
    }
    // A pick-up makes its own sound above; the interaction's is not played.
    RunInteractionActions(false);
    Interface::RefreshAllWindows();
    // Trophy checks run last, after the inventory has the item and the windows are refreshed.
    CTrophysManager::Instance().CheckPickerTrophies(sID);
}

bool CAIPickUpObject::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    // These three keys are written before the base's keys, and LoadState reads the same keys in
    // the same order.
    element.SetIntSubParameter(k.iAmount, iAmount);
    element.SetBoolSubParameter(k.bKill, bKillEntityOnPickedUp);
    element.SetBoolSubParameter(k.bHide, bHideEntityOnPickedUp);
    return CAIInteractiveObject::SaveState(element);
}

bool CAIPickUpObject::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetIntSubParameter(k.iAmount, iAmount);
    element.GetBoolSubParameter(k.bKill, bKillEntityOnPickedUp);
    element.GetBoolSubParameter(k.bHide, bHideEntityOnPickedUp);
    return CAIInteractiveObject::LoadState(element);
}

// ---- CAIFallingPickUpObject ----

CAIFallingPickUpObject::CAIFallingPickUpObject(const enXml& element) : CAIPickUpObject(element)
{
    const tKeys& k = Keys();
    // Jump shape: fJmpHeight is the peak offset, fPhase is where on the arc the item starts, and
    // fPhaseSpeed is how far the phase moves each tick.
    element.GetFloatSubParameter(k.fJmpHeight, fJmpHeight);
    element.GetFloatSubParameter(k.fPhase, fPhase);
    element.GetFloatSubParameter(k.fPhaseSpeed, fPhaseSpeed);
}

CAIFallingPickUpObject::CAIFallingPickUpObject(CEntity& owner) : C_AI(&owner), CAIPickUpObject(owner) {}

void CAIFallingPickUpObject::Tick()
{
    // The base tick runs first. The jump runs only while eFallState is FALL_JUMPING, and the
    // counter advances after the step, so the first step sees 0.
    CAIPickUpObject::Tick();
    if (eFallState == FALL_JUMPING) {
        JumpStep();
    }
    AdvanceTickCounter(iTickCounter);
}

void CAIFallingPickUpObject::JumpStep()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // On the first step the current position becomes the arc's base, and the object stays disabled
    // until the Enable() on landing.
    if (iTickCounter == 0) {
        p3OriginalPosition = GetEntityPosition(*owner);
        Disable();
    }
    // With the defaults (phase 0.3, speed 0.006, height 100), the first step sets the phase to
    // 0.306 and offsets y by about −100·sin(0.306π) ≈ −82. The phase passes 1 after 117 steps (0.3
    // + 117·0.006 = 1.002), where the sine is back near 0.
    fPhase += fPhaseSpeed;
    if (fPhase >= 0.0f && fPhase <= 1.0f) {
        const CVector3& o = p3OriginalPosition;
        SetEntityPosition(*owner, CVector3(o.x, o.y - fJmpHeight * std::sin(kPi * fPhase), o.z));
        return;
    }
    // A phase outside [0, 1], including a negative starting phase, ends the jump: the item returns
    // to the base point, lands, resets the counter and becomes clickable again.
    SetEntityPosition(*owner, p3OriginalPosition);
    eFallState = FALL_LANDED;
    iTickCounter = 0;
    Enable();
}

bool CAIFallingPickUpObject::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    // The phase and base point are saved, so a game saved mid-jump resumes the arc where it
    // stopped.
    element.SetIntSubParameter(k.eFallState, eFallState);
    element.SetFloatSubParameter(k.fJmpHeight, fJmpHeight);
    element.SetFloatSubParameter(k.fPhase, fPhase);
    element.SetFloatSubParameter(k.fPhaseSpeed, fPhaseSpeed);
    element.SetVector3SubParameter(k.p3OriginalPosition, p3OriginalPosition);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIPickUpObject::SaveState(element);
}

bool CAIFallingPickUpObject::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetIntSubParameter(k.eFallState, eFallState);
    element.GetFloatSubParameter(k.fJmpHeight, fJmpHeight);
    element.GetFloatSubParameter(k.fPhase, fPhase);
    element.GetFloatSubParameter(k.fPhaseSpeed, fPhaseSpeed);
    element.GetVector3SubParameter(k.p3OriginalPosition, p3OriginalPosition);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIPickUpObject::LoadState(element);
}

// ---- CAISlidingPickUpObject ----

CAISlidingPickUpObject::CAISlidingPickUpObject(const enXml& element) : CAIPickUpObject(element)
{
    const tKeys& k = Keys();
    // Slide range and easing factor. The range bounds the random target distance chosen in
    // ChooseTarget.
    element.GetFloatSubParameter(k.fMinSlideDistance, fMinSlideDistance);
    element.GetFloatSubParameter(k.fMaxSlideDistance, fMaxSlideDistance);
    element.GetFloatSubParameter(k.fSlideSpeedFactor, fSlideSpeedFactor);
}

CAISlidingPickUpObject::CAISlidingPickUpObject(CEntity& owner) : C_AI(&owner), CAIPickUpObject(owner) {}

void CAISlidingPickUpObject::Tick()
{
    // Same pattern as the falling variant: the step runs only while SLIDE_SLIDING, and before the
    // counter advances.
    CAIPickUpObject::Tick();
    if (eSlideState == SLIDE_SLIDING) {
        SlideStep();
    }
    AdvanceTickCounter(iTickCounter);
}

void CAISlidingPickUpObject::SlideStep()
{
    CEntity* const owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // On the first step the item picks and reserves a target. If no try finds a free cell, the
    // entity is killed and marked arrived, so no further step runs.
    if (iTickCounter == 0) {
        p3OriginalPosition = GetEntityPosition(*owner);
        if (!ChooseTarget()) {
            owner->Kill();
            eSlideState = SLIDE_ARRIVED;
            iTickCounter = 0;
            return;
        }
        Disable();
    }
    const CVector3 p = GetEntityPosition(*owner);
    const float    dx = p3TargetPosition.x - p.x, dy = p3TargetPosition.y - p.y, dz = p3TargetPosition.z - p.z;
    // Factor 0.1 with 50 units left moves 5, leaving 45, then 4.5, and so on until the item is
    // within 1 unit. z is recomputed from the new y each step rather than taken from the target.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 1.0f) {
        // The same share of what is left each tick: the item slows down.
        const float x = p.x + fSlideSpeedFactor * dx;
        const float y = p.y + fSlideSpeedFactor * dy;
        SetEntityPosition(*owner, CVector3(x, y, DepthFromGroundY(y)));
        return;
    }
    // Within 1 unit the item snaps exactly to the target, frees the reserved cell for other items
    // and becomes clickable again.
    SetEntityPosition(*owner, p3TargetPosition);
    eSlideState = SLIDE_ARRIVED;
    iTickCounter = 0;
    ReleaseReservedCell();
    Enable();
}

bool CAISlidingPickUpObject::ChooseTarget()
{
    // Without a level there is no collision map, so this reports failure, and SlideStep then kills
    // the entity.
    if (!CLevelManager::HasInstance()) {
        return false;
    }
    CLevel&        level = CLevelManager::Instance().GetLevel();
    uint8_t* const cells = level.GetCollisionMapForPickUps();
    for (int attempt = 0; attempt < kTargetTries; ++attempt) {
        // k is a random number scaled by 101 and shifted right by 15 bits, used as a percentage.
        // With the defaults 10 and 100 and k = 50, the distance is 10 + 90·0.5 = 55.
        const int   k = (CRandom::Next() * 101) >> 15;
        const float distance = fMinSlideDistance + (fMaxSlideDistance - fMinSlideDistance) * float(k) * 0.01f;
        // m sets the angle in thousandths of a full turn, so m = 250 gives π/2. The y offset is
        // halved, so candidates lie on an ellipse flattened vertically.
        const int   m = (CRandom::Next() * 1001) >> 15;
        const float angle = float(m) * 2.0f * kPi / 1000.0f;
        const CVector2 candidate(p3OriginalPosition.x + std::cos(angle) * distance,
                                 p3OriginalPosition.y + std::sin(angle) * distance * 0.5f);
        CollisionCell cell;
        // A candidate the level cannot map to a cell, or whose collision byte is non-zero, is
        // skipped and uses up one of the kTargetTries attempts.
        if (!CLevel::WorldToCollisionCell(candidate, cell, true) || level.GetCollisionByte(cell) != 0) {
            continue;
        }
        // Sets PickUpBit in the pick-up map, which is row-major with kCollisionGridSize columns,
        // and remembers the cell for ReleaseReservedCell. The target keeps the original z.
        cells[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)] |= PickUpBit;
        p2iReservedCell = cell;
        p3TargetPosition = CVector3(candidate.x, candidate.y, p3OriginalPosition.z);
        return true;
    }
    return false;
}

void CAISlidingPickUpObject::ReleaseReservedCell()
{
    // Returns early when nothing is reserved. Otherwise only PickUpBit is cleared and the byte's
    // other bits are kept, and the cell is forgotten even when no level exists.
    if (IsNoCell(p2iReservedCell)) {
        return;
    }
    if (CLevelManager::HasInstance()) {
        uint8_t* const cells = CLevelManager::Instance().GetLevel().GetCollisionMapForPickUps();
        cells[size_t(p2iReservedCell.y) * kCollisionGridSize + size_t(p2iReservedCell.x)] &= uint8_t(~PickUpBit);
    }
    p2iReservedCell = CollisionCell();
}

bool CAISlidingPickUpObject::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetIntSubParameter(k.eSlideState, eSlideState);
    element.SetFloatSubParameter(k.fMinSlideDistance, fMinSlideDistance);
    element.SetFloatSubParameter(k.fMaxSlideDistance, fMaxSlideDistance);
    element.SetFloatSubParameter(k.fSlideSpeedFactor, fSlideSpeedFactor);
    element.SetVector3SubParameter(k.p3OriginalPosition, p3OriginalPosition);
    element.SetVector3SubParameter(k.p3TargetPosition, p3TargetPosition);
    // The cell is stored as the text "x,y", which LoadState parses back.
    char cell[32];
    std::snprintf(cell, sizeof(cell), "%i,%i", p2iReservedCell.x, p2iReservedCell.y);
    element.SetStringSubParameter(k.p2iReservedCell, cell);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIPickUpObject::SaveState(element);
}

bool CAISlidingPickUpObject::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetIntSubParameter(k.eSlideState, eSlideState);
    element.GetFloatSubParameter(k.fMinSlideDistance, fMinSlideDistance);
    element.GetFloatSubParameter(k.fMaxSlideDistance, fMaxSlideDistance);
    element.GetFloatSubParameter(k.fSlideSpeedFactor, fSlideSpeedFactor);
    element.GetVector3SubParameter(k.p3OriginalPosition, p3OriginalPosition);
    element.GetVector3SubParameter(k.p3TargetPosition, p3TargetPosition);
    std::string text;
    if (element.GetStringSubParameter(k.p2iReservedCell, text)) {
        CollisionCell cell;
        // Only a string holding both numbers replaces the cell, and anything else keeps the
        // current value. For example "3,-1" parses but lies off the grid, so the cell becomes
        // none.
        if (std::sscanf(text.c_str(), "%i,%i", &cell.x, &cell.y) == 2) {
            // The cell is written into on arrival: one off the grid would
            // write outside it.
            if (cell.x < 0 || cell.y < 0 || cell.x >= kCollisionGridSize || cell.y >= kCollisionGridSize) {
                CDebugLog::Instance().LogLevel(1,
                                               "CAISlidingPickUpObject::LoadState: the reserved cell %i,%i lies off "
                                               "the grid; none is kept.",
                                               cell.x, cell.y);
                cell = CollisionCell();
            }
            p2iReservedCell = cell;
        }
    }
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIPickUpObject::LoadState(element);
}
