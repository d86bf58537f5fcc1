/*
 * Implements the base behaviour of clickable world objects and registers the world-object
 * component classes. Each tick, unless the object is disabled or a movie runs, MouseOverTest
 * compares the topmost mouse hit with the owner, sets hover or idle, shows the cursor and on a
 * left click walks the hero there, with OnTargetReached and OnTargetFailed as callbacks and the
 * object as context. On arrival Interact checks the tool and ability requirements again and runs
 * the data-driven actions, then the scenario and the tasks hear of the contact by id. Objects with
 * requirements also switch their hit-group mask on a fixed period. Saved states reuse the file
 * keys plus the state.
 */
#include "Source/InteractiveObjects/CAIInteractiveObject.h"

#include <cassert>

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIDynamicCollision.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/script/CGameScript.h"
#include "engine/xml/enXml.h"

namespace {

// The member names are short; sSpawnEntity and the other action members map to the longer
// sOnInteraction* key strings.
struct tKeys
{
    hashstring sID{"sID"}, eObjState{"eObjState"}, sMouseCursor{"sMouseCursor"}, sRequiresTool{"sRequiresTool"},
        sRequiresAbility{"sRequiresAbility"}, sSpawnEntity{"sOnInteractionSpawnEntity"},
        sSpawnText{"sOnInteractionSpawnText"}, sRunScript{"sOnInteractionRunScript"},
        sSendMessage{"sOnInteractionSendMessage"}, sPlaySound{"sOnInteractionPlaySound"};
};

// Built once on the first call and reused for every read and write.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// A saved game is outside input: a message that would open a link with the
// desktop is not taken from one.
bool OpensLink(const std::string& messageText)
{
    // Only the parsed id is checked, so any text that parses to one of the three link ids is
    // dropped, whatever its arguments.
    const int32_t id = CMessagesBroker::ParseMessage(messageText).iID;
    return id == MSG_OPEN_WEB_LINK || id == MSG_OPEN_LOCAL_LINK || id == MSG_OPEN_HIGH_SCORE_LINK;
}

bool LeftButtonWentDown()
{
    const CInputDeviceMouse* mouse = CInputDeviceMouse::Current();
    return mouse && mouse->IsButtonPressed(0);
}

}  // namespace

// Keys are read before registering, so the manager gets a filled-in object; registration lasts
// until the destructor.
CAIInteractiveObject::CAIInteractiveObject(const enXml& element)
{
    ReadKeys(element);
    CInteractiveObjectsManager::Instance().RegisterObject(this);
}

void CAIInteractiveObject::ReadKeys(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetHashStringSubParameter(k.sID, sID);
    element.GetStringSubParameter(k.sMouseCursor, sMouseCursor);
    element.GetStringSubParameter(k.sRequiresTool, sRequiresTool);
    element.GetStringSubParameter(k.sRequiresAbility, sRequiresAbility);
    element.GetStringSubParameter(k.sSpawnEntity, sOnInteractionSpawnEntity);
    element.GetStringSubParameter(k.sSpawnText, sOnInteractionSpawnText);
    element.GetStringSubParameter(k.sRunScript, sOnInteractionRunScript);
    element.GetStringSubParameter(k.sSendMessage, sOnInteractionSendMessage);
    element.GetStringSubParameter(k.sPlaySound, sOnInteractionPlaySound);
}

// Restoring registers at once with defaults; LoadState fills in the keys afterwards.
CAIInteractiveObject::CAIInteractiveObject(CEntity& owner) : C_AI(&owner)
{
    CInteractiveObjectsManager::Instance().RegisterObject(this);
}

CAIInteractiveObject::~CAIInteractiveObject()
{
    CInteractiveObjectsManager::Instance().UnregisterObject(this);
}

// ---- the tick ----

void CAIInteractiveObject::Tick()
{
    TickInteractiveObject();
}

void CAIInteractiveObject::TickInteractiveObject()
{
    // A disabled object or a running movie skips both the mouse test and the mask update, so the
    // state and the mask stay as they were.
    if (eObjState == STATE_DISABLED || IsMovieModeOn()) {
        return;
    }
    MouseOverTest();
    // Objects without requirements never touch the mask here; only Enable and Disable set it for
    // them.
    if (sRequiresTool.empty() && sRequiresAbility.empty()) {
        return;
    }
    // The availability walks the broker: the mask follows it every 10th
    // tick, from the first one on.
    if (--iRequirementsCheckCountdown > 0) {
        return;
    }
    iRequirementsCheckCountdown = kRequirementsCheckPeriod;
    // Usable objects get the mouse group, the others the hitable group, the same two masks Enable
    // and Disable set.
    SetHitGroupMask(AreRequirementsAvailable() ? kMouseHitGroup : kHitableHitGroup);
}

void CAIInteractiveObject::MouseOverTest()
{
    const CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    // A hidden owner leaves eObjState and bRequirementsMet at their last values.
    if (!owner || !owner->IsVisibleGlobal()) {
        return;
    }
    const enHitManager* hits = enHitManager::GetLiveInstance();
    const CEntity*      top = hits ? hits->GetTopmostMouseHit() : nullptr;
    // A part of the model or a plant on a bed is the object too; deeper
    // descendants are not.
    const bool under = top && (top == owner || top->GetParent() == owner);
    // Requirements are checked only while the pointer is on the object, so bRequirementsMet is
    // false whenever the pointer is elsewhere.
    const bool usable = under && AreRequirementsAvailable();
    bRequirementsMet = usable;
    if (usable) {
        // OnHover runs before the state is written, so an override still sees the previous tick's
        // state.
        OnHover();
    }
    // Written on every run of the test, so hover ends as soon as the pointer leaves.
    eObjState = usable ? STATE_HOVER : STATE_IDLE;
    if (usable && LeftButtonWentDown()) {
        OnClick();
    }
}

bool CAIInteractiveObject::AreRequirementsAvailable() const
{
    const CInventoryManager& inventory = CInventoryManager::Instance();
    // Both empty gives true; the ability is checked only once the tool has passed.
    return (sRequiresTool.empty() || inventory.IsToolAvailable(sRequiresTool)) &&
           (sRequiresAbility.empty() || inventory.IsAbilityAvailable(sRequiresAbility));
}

void CAIInteractiveObject::SetHitGroupMask(uint32_t mask) const
{
    if (CEntity* owner = GetOwner()) {
        owner->SetHitGroupMask(mask);
    }
}

// ---- operations ----

void CAIInteractiveObject::OnClick()
{
    // The pick-up stack is cleared before the hero is sent here; without a hero nothing walks.
    CPickUpObjectsManager::Instance().ClearStack();
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        hero->WalkToEntity(GetOwner(), &OnTargetReached, this, &OnTargetFailed);
    }
}

void CAIInteractiveObject::OnHover()
{
    if (!sMouseCursor.empty()) {
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", sMouseCursor);
    }
}

void CAIInteractiveObject::Interact()
{
    // Requirements are checked again on arrival, since a tool or ability may have gone while the
    // hero walked.
    if (!AreRequirementsAvailable()) {
        return;
    }
    RunInteractionActions(true);
}

void CAIInteractiveObject::RunInteractionActions(bool playSound) const
{
    // The actions run in a fixed order: spawn, text, script, message, then sound; each empty field
    // is skipped.
    if (!sOnInteractionSpawnEntity.empty()) {
        gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(sOnInteractionSpawnEntity));
    }
    if (!sOnInteractionSpawnText.empty()) {
        ShowLocalisedTextAbovePlayer(sOnInteractionSpawnText);
    }
    if (!sOnInteractionRunScript.empty()) {
        // The host refuses names that leave the scripts folder.
        CGameScript::RunScriptFile(sOnInteractionRunScript);
    }
    if (!sOnInteractionSendMessage.empty()) {
        CMessagesBroker::Instance().PostMessageText(sOnInteractionSendMessage, -1);
    }
    if (playSound && !sOnInteractionPlaySound.empty()) {
        PlaySoundEvent(sOnInteractionPlaySound);
    }
}

bool CAIInteractiveObject::WalkHeroToObject(bool globalNavigation)
{
    if (globalNavigation) {
        // Global navigation takes the owner entity and the same callbacks; this path does not look
        // for a hero.
        return CGlobalNavigationManager::Instance().NavigateEntity(GetOwner(), &OnTargetReached, this,
                                                                   &OnTargetFailed);
    }
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return hero && hero->WalkToEntity(GetOwner(), &OnTargetReached, this, &OnTargetFailed);
}

bool CAIInteractiveObject::QueueOnPickUpStack()
{
    CPickUpObjectsManager& pickUps = CPickUpObjectsManager::Instance();
    // An object already in the stack returns true without being added a second time.
    if (pickUps.IsInStack(this)) {
        return true;
    }
    // The hero stops only when this becomes the first entry, so adding to a stack with entries
    // does not interrupt the walk under way.
    if (!pickUps.GetStackTop()) {
        if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
            hero->StopWalking();
        }
    }
    return pickUps.AddToStack(this);
}

void CAIInteractiveObject::Enable()
{
    // Enable only leaves the disabled state; an idle or hovered object keeps its state and mask.
    if (eObjState != STATE_DISABLED) {
        return;
    }
    eObjState = STATE_IDLE;
    SetHitGroupMask(kMouseHitGroup);
}

void CAIInteractiveObject::Disable()
{
    if (eObjState == STATE_DISABLED) {
        return;
    }
    eObjState = STATE_DISABLED;
    SetHitGroupMask(kHitableHitGroup);
}

void CAIInteractiveObject::OnTargetReached(void* context)
{
    if (!context) {
        return;
    }
    CAIInteractiveObject* object = static_cast<CAIInteractiveObject*>(context);
    const CEntity*        owner = object->GetOwner();
    // The hero turns to the object's position before the interaction runs.
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance(); hero && owner) {
        const CVector3 p = GetEntityPosition(*owner);
        hero->TurnTowards(CVector2(p.x, p.y));
    }
    // The identifier is kept apart: an interaction may end the object's life.
    const hashstring id = object->sID;
    CDebugLog::Instance().LogLevel(2, "Target reached! Interaction with \"%s\"", id.c_str());
    object->Interact();
    CScenarioTopic::Instance().OnInteractionWithNPC(id);
    CTasksManager::Instance().OnContactWithNPC(id);
}

void CAIInteractiveObject::OnTargetFailed(void* context)
{
    if (context) {
        static_cast<CAIInteractiveObject*>(context)->OnWalkFailed();
    }
}

// ---- saved state ----

bool CAIInteractiveObject::SaveState(enXml& element) const
{
    // bRequirementsMet and the countdown are not written; a restored object starts its countdown
    // at 0, so the mask is checked on its first tick.
    const tKeys& k = Keys();
    element.SetStringSubParameter(k.sID, sID.c_str());
    element.SetIntSubParameter(k.eObjState, eObjState);
    element.SetStringSubParameter(k.sMouseCursor, sMouseCursor);
    element.SetStringSubParameter(k.sRequiresTool, sRequiresTool);
    element.SetStringSubParameter(k.sRequiresAbility, sRequiresAbility);
    element.SetStringSubParameter(k.sSpawnEntity, sOnInteractionSpawnEntity);
    element.SetStringSubParameter(k.sSpawnText, sOnInteractionSpawnText);
    element.SetStringSubParameter(k.sRunScript, sOnInteractionRunScript);
    element.SetStringSubParameter(k.sSendMessage, sOnInteractionSendMessage);
    element.SetStringSubParameter(k.sPlaySound, sOnInteractionPlaySound);
    return true;
}

bool CAIInteractiveObject::LoadState(const enXml& element)
{
    ReadKeys(element);
    // The state comes after ReadKeys; a saved disabled object stays disabled, though its hit-group
    // mask is not set here.
    element.GetIntSubParameter(Keys().eObjState, eObjState);
    // The check runs after the keys are read, so a link message taken from a save is cleared
    // before any interaction could post it.
    if (OpensLink(sOnInteractionSendMessage)) {
        CDebugLog::Instance().LogLevel(1,
                                       "CAIInteractiveObject::LoadState: the saved message \"%s\" would open a "
                                       "link; it is dropped.",
                                       sOnInteractionSendMessage.c_str());
        sOnInteractionSendMessage.clear();
    }
    return true;
}

void RegisterInteractiveObjectClasses(CAIBoot& boot)
{
    // Each name maps to the creators of the class of the same name.
    boot.RegisterAIClass("CAIInteractiveObject", CAIBoot::MakeCreators<CAIInteractiveObject>());
    boot.RegisterAIClass("CAIPickUpObject", CAIBoot::MakeCreators<CAIPickUpObject>());
    boot.RegisterAIClass("CAIFallingPickUpObject", CAIBoot::MakeCreators<CAIFallingPickUpObject>());
    boot.RegisterAIClass("CAISlidingPickUpObject", CAIBoot::MakeCreators<CAISlidingPickUpObject>());
    boot.RegisterAIClass("CAISeedbed", CAIBoot::MakeCreators<CAISeedbed>());
    boot.RegisterAIClass("CAIDeadTree", CAIBoot::MakeCreators<CAIDeadTree>());
    boot.RegisterAIClass("CAIDynamicCollision", CAIBoot::MakeCreators<CAIDynamicCollision>());
}
