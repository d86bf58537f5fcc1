/*
 * Manages a single crab trap that the player drags out from a trap button and sets down on sand.
 * The trap follows the mouse until a click; the hero then walks to it, and the trap opens when the
 * hero has set it down. A later pick-up takes the trap, and any crab meat when it is closed; the
 * trap then finishes and turns idle and hidden on the next tick. While placed, its 2D collision
 * model is stamped into the level, and a flag keeps the stamp from being added twice. PlaceAt
 * drops the trap straight at a point, open or already holding one crab. Saving keeps only idle
 * traps and traps for which LiesOnGround holds.
 */
#include "Source/InteractiveObjects/CAITrap.h"

#include <cmath>

#include "Source/Informers/Informers.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace {

// Hashed parameter names shared by ReadKeys, SaveState and LoadState.
struct tKeys
{
    hashstring eTrapState{"eTrapState"}, sDragEnable{"sDragEnableMouseCursor"},
        sDragDisable{"sDragDisableMouseCursor"}, sPickUp{"sPickUpMouseCursor"}, iMin{"iMinCrabsCatched"},
        iMax{"iMaxCrabsCatched"}, fCatchTime{"fCatchTime"}, iTickCounter{"iTickCounter"},
        bCrabEaten{"bCrabEaten"}, iCrabsCatched{"iCrabsCatched"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Text colours passed to ShowFlyingTextAbovePlayer.
constexpr uint32_t kRefusalRed = 0xFFFF0000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The terrain pattern that IsSpotFree requires under the trap.
constexpr int32_t  kTerrainPatternSand = 2;
const char* const  kCrabMeat = "Crab Meat";

// The look child of each state; the idle trap shows none.
const char* LookOf(int32_t state)
{
    switch (state) {
    // The following, carried and finished states all use the same "Transparent" child.
    case CAITrap::TRAP_FOLLOWS_MOUSE:
    case CAITrap::TRAP_CARRIED:
    case CAITrap::TRAP_FINISHED: return "Transparent";
    case CAITrap::TRAP_OPEN: return "Open";
    case CAITrap::TRAP_CLOSED: return "Closed";
    default: return "";
    }
}

void ShowOwner(CEntity* owner, bool visible)
{
    // Visibility is propagated down the tree as soon as it changes.
    if (owner) {
        owner->SetVisible(visible);
        owner->UpdateGlobalVisibility();
    }
}

const CModel* CollisionModelOf(const CEntity* owner)
{
    // Only a COstEntity owner has a 2D collision model; any other owner, or none, yields null.
    const auto* ost = dynamic_cast<const COstEntity*>(owner);
    return ost ? ost->Get2DCollisionModel() : nullptr;
}

}  // namespace

CAITrap::CAITrap(const enXml& element) : CAIInteractiveObject(element), tmSingletonPseudo<CAITrap>(this)
{
    // Entity files give the catch time in seconds, which is converted to ticks.
    ReadKeys(element, false);
    sMouseCursor = sPickUpMouseCursor;
}

// Reads no keys; the cursor stays as it was.
CAITrap::CAITrap(CEntity& owner)
    : C_AI(&owner), CAIInteractiveObject(owner), tmSingletonPseudo<CAITrap>(this)
{
}

CAITrap::~CAITrap()
{
    // Takes the trap's stamp out of the level so that the stamp does not outlive the trap.
    RemoveCollision();
}

void CAITrap::ReadKeys(const enXml& element, bool saved)
{
    const tKeys& k = Keys();
    element.GetStringSubParameter(k.sDragEnable, sDragEnableMouseCursor);
    element.GetStringSubParameter(k.sDragDisable, sDragDisableMouseCursor);
    element.GetStringSubParameter(k.sPickUp, sPickUpMouseCursor);
    element.GetIntSubParameter(k.iMin, iMinCrabsCatched);
    element.GetIntSubParameter(k.iMax, iMaxCrabsCatched);
    if (saved) {
        // Saved states and entity files store the catch time through different readers.
        ReadSavedSeconds(element, k.fCatchTime, iCatchTime);
    } else {
        ReadSecondsAsTicks(element, k.fCatchTime, iCatchTime);
    }
}

CVector2 CAITrap::Position() const
{
    const CEntity* owner = GetOwner();
    if (!owner) {
        // Without an owner, the position is the origin.
        return CVector2();
    }
    const CVector3 p = GetEntityPosition(*owner);
    return CVector2(p.x, p.y);
}

// ---- state ----

void CAITrap::SetState(int32_t state)
{
    eTrapState = state;
    iTickCounter = 0;
    // Every state change also refreshes the cursor, hit group and look.
    ShowState();
}

void CAITrap::ShowState()
{
    const bool lying = LiesOnGround();
    // The pick-up cursor and the mouse hit group apply only while LiesOnGround holds.
    sMouseCursor = lying ? sPickUpMouseCursor : std::string();
    SetHitGroupMask(lying ? kMouseHitGroup : kHitableHitGroup);
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    const std::string look = LookOf(eTrapState);
    for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
        // The idle look is empty, so every child is hidden.
        child->SetVisible(!look.empty() && child->GetName() == look);
    }
    owner->UpdateGlobalVisibility();
}

void CAITrap::Tick()
{
    TickInteractiveObject();
    if (iLandingCountdown > 0) {
        // Counts down the value set by PlaceAt and stops at zero.
        --iLandingCountdown;
    }
    switch (eTrapState) {
    case TRAP_IDLE:
        AdvanceTickCounter(iTickCounter);
        // The owner is hidden once the counter, zeroed by SetState, reads 1.
        if (iTickCounter == 1) {
            ShowOwner(GetOwner(), false);
        }
        break;
    case TRAP_FOLLOWS_MOUSE:
        Place();
        break;
    case TRAP_CARRIED:
        // The crab fields are cleared on every tick while the trap is carried.
        bCrabEaten = false;
        iCrabsCatched = 0;
        break;
    case TRAP_FINISHED:
        // A finished trap lasts one tick and then turns idle.
        SetState(TRAP_IDLE);
        break;
    default:
        break;
    }
}

// A mode the player did not ask for by name: say what it wants.
void CAITrap::StartPlacement()
{
    SetState(TRAP_FOLLOWS_MOUSE);
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString("pop_trapplace"), kOpaqueWhite);
}

// The button that started the placement was released on the tick the
// state began: only from the next tick on may a click drop the trap. The
// clicks are the trap's all along: the hero walks to the trap, not to the
// click.
void CAITrap::Place()
{
    AdvanceTickCounter(iTickCounter);
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        // Held so that the drop click is not taken as a walk order for the hero.
        hero->HoldGroundClicks();
    }
    CEntity* owner = GetOwner();
    if (iTickCounter == 1 || !owner) {
        return;
    }
    ShowOwner(owner, true);
    // The mouse position plus the view origin gives the world point under the cursor.
    const CVector2 point = PlayerMousePosition() + PlayerViewOrigin();
    SetEntityPosition(*owner, CVector3(point.x, point.y, DepthFromGroundY(point.y)));
    owner->UpdateGlobalMatrix(true);
    const bool free = IsSpotFree();
    SetPlayerMouseCursor((free ? sDragEnableMouseCursor : sDragDisableMouseCursor).c_str(), true);
    // Button 1 cancels the placement.
    if (PlayerButtonPressed(1)) {
        RemoveCollision();
        SetState(TRAP_FINISHED);
        return;
    }
    const CInputDeviceMouse* mouse = CInputDeviceMouse::Current();
    // Either a press or a release of button 0 counts as the drop click.
    if (!mouse || !(mouse->IsButtonPressed(0) || mouse->IsButtonReleased(0))) {
        return;
    }
    if (!free) {
        Refuse();
        return;
    }
    // Stamped before the hero is sent; if the walk cannot start, Refuse removes the stamp again.
    StampCollision();
    if (WalkHeroToObject(false)) {
        SetState(TRAP_CARRIED);
    } else {
        Refuse();
    }
}

void CAITrap::Refuse()
{
    RemoveCollision();
    // The text uses the refusal colour, and the trap turns idle on the next tick.
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString("You can't place the trap here."),
                              kRefusalRed);
    PlaySoundEvent("error");
    SetState(TRAP_FINISHED);
}

bool CAITrap::IsSpotFree() const
{
    // Any object under the mouse makes the spot unusable.
    if (PlayerTopmostMouseHit()) {
        return false;
    }
    const CVector2 point = Position();
    CollisionCell  mapCell;
    if (!CLevel::WorldToMapCell(point, mapCell)) {
        return false;
    }
    const CLevel& level = CLevelManager::Instance().GetLevel();
    const auto&   layers = level.GetTerrainCell(mapCell.x, mapCell.y);
    // The cell must hold exactly one terrain layer, and that layer must be sand.
    if (layers.size() != 1 || layers.front().iPattern != kTerrainPatternSand) {
        return false;
    }
    const CModel* model = CollisionModelOf(GetOwner());
    // With no collision model, only the terrain test applies.
    return !model || level.IsEntityAreaFree(*model, point);
}

void CAITrap::StampCollision()
{
    // The flag makes repeated calls harmless.
    if (m_bCollisionStamped) {
        return;
    }
    if (!m_pCollisionModel) {
        // The model is looked up once and kept for later stamps and removals.
        m_pCollisionModel = CollisionModelOf(GetOwner());
    }
    if (!m_pCollisionModel) {
        return;
    }
    CLevel& level = CLevelManager::Instance().GetLevel();
    level.AddDynamicCollision(*m_pCollisionModel, Position());
    level.MarkEntityBlock(*m_pCollisionModel, Position());
    m_bCollisionStamped = true;
}

void CAITrap::RemoveCollision()
{
    // Does nothing unless a stamp is in place; the cached model is kept.
    if (!m_bCollisionStamped || !m_pCollisionModel) {
        return;
    }
    CLevelManager::Instance().GetLevel().RemoveDynamicCollision(*m_pCollisionModel);
    m_bCollisionStamped = false;
}

// ---- the hero ----

void CAITrap::OnClick()
{
    // Clicks are ignored while the hero is on the way to set the trap down.
    if (eTrapState == TRAP_CARRIED) {
        return;
    }
    CPickUpObjectsManager::Instance().ClearStack();
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        hero->WalkToEntity(GetOwner(), &OnTargetReached, static_cast<CAIInteractiveObject*>(this),
                           &OnTargetFailed);
    }
}

bool CAITrap::SendHeroToTrap()
{
    return WalkHeroToObject(true);
}

void CAITrap::Interact()
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    // Only a carried trap, or one for which LiesOnGround holds, can be picked up.
    if (hero && (eTrapState == TRAP_CARRIED || LiesOnGround())) {
        hero->StartPickUp(&OnTaken, static_cast<CAIInteractiveObject*>(this));
    }
}

void CAITrap::OnWalkFailed()
{
    // A failed walk drops a carried trap, which turns idle on the next tick.
    if (CAIPlayerCharacter::GetLiveInstance() && eTrapState == TRAP_CARRIED) {
        RemoveCollision();
        SetState(TRAP_FINISHED);
    }
}

void CAITrap::OnTaken(void* context)
{
    if (!context) {
        return;
    }
    // The void pointer is restored to the type it was passed as; anything that is not a trap is
    // ignored.
    if (auto* trap = dynamic_cast<CAITrap*>(static_cast<CAIInteractiveObject*>(context))) {
        trap->Take();
    }
}

void CAITrap::Take()
{
    switch (eTrapState) {
    case TRAP_CARRIED:
        // Set down by the hero, the trap is now open.
        SetState(TRAP_OPEN);
        break;
    case TRAP_OPEN:
        // An empty open trap is taken back with no reward.
        RemoveCollision();
        SetState(TRAP_FINISHED);
        ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString("pop_nocrabs"), kOpaqueWhite);
        break;
    case TRAP_CLOSED: {
        // A full bag leaves the crab in the closed trap for a later try.
        if (!CInventoryManager::Instance().AddItemToInventory(kCrabMeat, iCrabsCatched, true, true)) {
            ReportNoRoomInInventory();
            break;
        }
        // Copied before the trap finishes; the trophy check receives the catch count.
        const int32_t crabs = iCrabsCatched;
        RemoveCollision();
        SetState(TRAP_FINISHED);
        CTrophysManager::Instance().CheckCrabHunterTrophy(crabs);
        Interface::HighlightTasksForItem(kCrabMeat);
        if (const CEntity* owner = GetOwner()) {
            SpawnItemFlyer(kCrabMeat, GetEntityWorldPoint(*owner));
        }
        PlaySoundEvent("object_take");
        break;
    }
    default:
        break;
    }
}

// ---- placing a thrown trap ----

CAITrap* CAITrap::FindOrCreate()
{
    if (CAITrap* trap = GetLiveInstance()) {
        return trap;
    }
    // The trap is created from its entity name; the second lookup finds it, and yields null if
    // creation failed.
    if (CEntity* entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(kEntityName))) {
        CStaticGrid::Instance().AddToDynamicLayer(entity);
    }
    return GetLiveInstance();
}

void CAITrap::PlaceAt(const CVector2& point, bool caught)
{
    CAITrap* trap = FindOrCreate();
    CEntity* owner = trap ? trap->GetOwner() : nullptr;
    if (!owner) {
        return;
    }
    // The old stamp is removed before the move, so the new stamp follows the new position.
    trap->RemoveCollision();
    SetEntityPosition(*owner, CVector3(point.x, point.y, DepthFromGroundY(point.y)));
    owner->UpdateGlobalMatrix(true);
    ShowOwner(owner, true);
    trap->StampCollision();
    // A caught trap is closed with exactly one crab.
    trap->SetState(caught ? TRAP_CLOSED : TRAP_OPEN);
    if (caught) {
        trap->iCrabsCatched = 1;
    }
    trap->iLandingCountdown = kLandingTicks;
    // Sends the hero walking to the trap at once.
    trap->OnClick();
    CStaticGrid::Instance().UpdateViewport(true);
}

// ---- saved state ----

bool CAITrap::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    // A trap on its way to the ground is saved idle.
    element.SetIntSubParameter(k.eTrapState, LiesOnGround() ? eTrapState : int32_t(TRAP_IDLE));
    element.SetStringSubParameter(k.sDragEnable, sDragEnableMouseCursor);
    element.SetStringSubParameter(k.sDragDisable, sDragDisableMouseCursor);
    element.SetStringSubParameter(k.sPickUp, sPickUpMouseCursor);
    element.SetIntSubParameter(k.iMin, iMinCrabsCatched);
    element.SetIntSubParameter(k.iMax, iMaxCrabsCatched);
    WriteSavedSeconds(element, k.fCatchTime, iCatchTime);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    element.SetBoolSubParameter(k.bCrabEaten, bCrabEaten);
    element.SetIntSubParameter(k.iCrabsCatched, iCrabsCatched);
    return CAIInteractiveObject::SaveState(element);
}

bool CAITrap::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    // The state is read raw and checked after the base state has loaded.
    element.GetIntSubParameter(k.eTrapState, eTrapState);
    ReadKeys(element, true);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    element.GetBoolSubParameter(k.bCrabEaten, bCrabEaten);
    element.GetIntSubParameter(k.iCrabsCatched, iCrabsCatched);
    const bool loaded = CAIInteractiveObject::LoadState(element);
    if (LiesOnGround()) {
        // A trap for which LiesOnGround holds gets its collision stamped again.
        StampCollision();
    } else {
        // Only idle and lying traps are ever saved; anything else is damage.
        eTrapState = TRAP_IDLE;
        iTickCounter = 0;
    }
    // Reapplies the look, cursor and hit group for the loaded state.
    ShowState();
    return loaded;
}

// ---- the trap button ----

CAITrapButton::CAITrapButton(const enXml& element) : CAIButton(element), tmSingletonPseudo<CAITrapButton>(this) {}

// Both constructors register the button as its live instance.
CAITrapButton::CAITrapButton(CEntity& owner) : CAIButton(owner), tmSingletonPseudo<CAITrapButton>(this) {}

void CAITrapButton::Tick()
{
    CAIButton::Tick();
    CAITrap* trap = CAITrap::FindOrCreate();
    // Dragging is tracked only while the trap is idle; FindOrCreate creates the trap when needed.
    if (!trap || trap->eTrapState != CAITrap::TRAP_IDLE) {
        return;
    }
    if (!IsCaptured()) {
        m_bDragging = false;
        return;
    }
    const CVector2 mouse = PlayerMousePosition();
    // The first captured tick records where the drag started.
    if (!m_bDragging) {
        m_bDragging = true;
        m_iDragStartX = int32_t(mouse.x);
        m_iDragStartY = int32_t(mouse.y);
        return;
    }
    const float dx = mouse.x - float(m_iDragStartX);
    const float dy = mouse.y - float(m_iDragStartY);
    // For example, a start of (100, 100) and a mouse at (103, 104) give a distance of 5, which is
    // compared with kDragThreshold.
    if (std::sqrt(dx * dx + dy * dy) > kDragThreshold) {
        trap->StartPlacement();
        // Capture is released so that the mouse belongs to the placement.
        CFrontendManager::Instance().SetCapturedControl(hashstring());
        ReleaseCapture();
    }
}

void CAITrapButton::OnPressed()
{
    CAIButton::OnPressed();
    // Unlike Tick, this does not create a trap; with none present, a press does nothing.
    CAITrap* trap = CAITrap::GetLiveInstance();
    if (!trap) {
        return;
    }
    if (trap->eTrapState == CAITrap::TRAP_IDLE) {
        trap->StartPlacement();
    } else if (trap->LiesOnGround()) {
        trap->SendHeroToTrap();
    }
}
