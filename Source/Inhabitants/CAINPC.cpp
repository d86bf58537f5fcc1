/*
 * Four entity components for inhabitants, all driven by broker exclamation values. CAINPC sets its
 * clickability and hover cursor from the value and opens a window on interaction;
 * CAIExclamationsManager shows the matching mark child; CAINPCMapMarker turns a map marker into a
 * hover cursor and a walk order; CAICharacterInfoCard raises and lowers the info card flag. Those
 * with keys read them in construction and LoadState and write them in SaveState.
 * RegisterInhabitantComponentClasses puts all four in the component factory under their class
 * names.
 */
#include "Source/Inhabitants/CAINPC.h"

#include <cassert>

#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Player/PlayerInput.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// Key hashes are made once, on the first call of Keys, and shared by all four components.
struct tKeys
{
    hashstring sIdleMouseCursor{"sIdleMouseCursor"}, sSpawnWindowEntityName{"sSpawnWindowEntityName"},
        sSpawnWindowID{"sSpawnWindowID"}, sBrokerPath{"sBrokerPath"}, sID{"sID"}, sMouseCursor{"sMouseCursor"},
        bDeactivateOnNeutralState{"bDeactivateOnNeutralState"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

const char* const kShowInfoCard = "Dialog\\bShowInfoCard";

// A missing value is as good as an empty one: nothing to say.
std::string ReadExclamation(const CBrokerPath& path)
{
    std::string value;
    CBroker::Instance().GetStringSubParameter(path, value);
    return value;
}

}  // namespace

// Example: "Fisher" gives "View\Exclamations\Fisher".
std::string ExclamationPath(const std::string& name)
{
    return "View\\Exclamations\\" + name;
}

// ---- the inhabitant ----

CAINPC::CAINPC(const enXml& element) : CAIInteractiveObject(element)
{
    // The path depends on sID from the base, so it is built after the base has read its keys.
    ReadKeys(element);
    BuildExclamationPath();
}

// Built from the owner alone: no extra keys are read, and the three strings stay empty.
CAINPC::CAINPC(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner)
{
    BuildExclamationPath();
}

void CAINPC::ReadKeys(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetStringSubParameter(k.sIdleMouseCursor, sIdleMouseCursor);
    element.GetStringSubParameter(k.sSpawnWindowEntityName, sSpawnWindowEntityName);
    element.GetStringSubParameter(k.sSpawnWindowID, sSpawnWindowID);
}

void CAINPC::BuildExclamationPath()
{
    // Rebuilt in LoadState as well, because sID may change with the loaded state.
    m_sExclamationPath = ExclamationPath(sID.c_str());
    CBrokerPath::Parse(m_sExclamationPath, m_exclamationPath);
}

bool CAINPC::HasSomethingToSay() const
{
    return !ReadExclamation(m_exclamationPath).empty();
}

void CAINPC::Tick()
{
    AdvanceTickCounter(m_iTickCounter);
    // An inhabitant who opens a window by entity stays clickable whatever he
    // has to say.
    if (m_iTickCounter % kEnableCheckPeriod == 0 && sSpawnWindowEntityName.empty()) {
        if (HasSomethingToSay()) {
            Enable();
        } else {
            Disable();
        }
    }
    TickInteractiveObject();
}

void CAINPC::OnHover()
{
    if (HasSomethingToSay()) {
        CAIInteractiveObject::OnHover();
    } else {
        // With nothing to say, the base hover is skipped and only the idle cursor shows.
        SetPlayerMouseCursor(sIdleMouseCursor.c_str(), true);
    }
}

void CAINPC::Interact()
{
    // A new task or a reward to hand over is told first: the window would
    // pause the game over the talk. Waiting for something (Red), he opens it
    // as ever.
    const std::string mark = ReadExclamation(m_exclamationPath);
    // Red, or any other value, goes on to the window.
    if (mark == "Yellow" || mark == "Green") {
        return;
    }
    if (!sSpawnWindowID.empty()) {
        const hashstring id(sSpawnWindowID);
        // A window that opens or already exists ends the call; otherwise the entity name, if any,
        // is the fallback.
        if (Interface::OpenWindow(id, std::string()) || Interface::HasWindow(id, true)) {
            return;
        }
    } else if (sSpawnWindowEntityName.empty()) {
        return;
    }
    if (!sSpawnWindowEntityName.empty()) {
        gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(sSpawnWindowEntityName));
    }
}

bool CAINPC::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetStringSubParameter(k.sIdleMouseCursor, sIdleMouseCursor);
    element.SetStringSubParameter(k.sSpawnWindowEntityName, sSpawnWindowEntityName);
    element.SetStringSubParameter(k.sSpawnWindowID, sSpawnWindowID);
    return CAIInteractiveObject::SaveState(element);
}

bool CAINPC::LoadState(const enXml& element)
{
    // Keys are read even when the base load fails, but the path is rebuilt only on success.
    ReadKeys(element);
    if (!CAIInteractiveObject::LoadState(element)) {
        return false;
    }
    BuildExclamationPath();
    return true;
}

// ---- the exclamation marks ----

CAIExclamationsManager::CAIExclamationsManager(const enXml& element)
{
    if (element.GetStringSubParameter(Keys().sBrokerPath, sBrokerPath)) {
        CBrokerPath::Parse(sBrokerPath, m_path);
    }
}

void CAIExclamationsManager::Tick()
{
    CEntity* owner = GetOwner();
    // An invisible owner skips the counter as well, so the five-tick rhythm pauses while the owner
    // is hidden.
    if (!owner || !owner->IsVisibleGlobal() || sBrokerPath.empty()) {
        return;
    }
    // Due is decided before the advance, so a counter at 0 updates the marks on the very first
    // visible tick.
    const bool due = m_iTickCounter % kPeriod == 0;
    AdvanceTickCounter(m_iTickCounter);
    if (!due) {
        return;
    }
    CEntity* marks = owner->GetChildByName("Exclamations");
    if (!marks) {
        return;
    }
    const CBroker& broker = CBroker::Instance();
    // The forced flag keeps the marks during a movie; otherwise the whole group is hidden while
    // the children keep their own flags.
    if (IsMovieModeOn() && !broker.GetBoolSubParameterRet("View\\bForcedlyShowExclamations", false)) {
        marks->SetVisible(false);
        marks->UpdateGlobalVisibility();
        return;
    }
    std::string value = ReadExclamation(m_path);
    if (value.empty()) {
        // An empty value shows the child named "Neutral"; a value with no matching child hides
        // every child.
        value = "Neutral";
    }
    marks->SetVisible(true);
    for (CEntity* child = marks->GetFirstChild(); child; child = child->GetNext()) {
        child->SetVisible(child->GetName() == value);
    }
    marks->UpdateGlobalVisibility();
}

bool CAIExclamationsManager::SaveState(enXml& element) const
{
    element.SetStringSubParameter(Keys().sBrokerPath, sBrokerPath);
    return true;
}

bool CAIExclamationsManager::LoadState(const enXml& element)
{
    // A missing key keeps the old path.
    if (element.GetStringSubParameter(Keys().sBrokerPath, sBrokerPath)) {
        CBrokerPath::Parse(sBrokerPath, m_path);
    }
    return true;
}

// ---- the map marker ----

CAINPCMapMarker::CAINPCMapMarker(const enXml& element)
{
    const tKeys& k = Keys();
    element.GetStringSubParameter(k.sID, sID);
    element.GetStringSubParameter(k.sMouseCursor, sMouseCursor);
    element.GetBoolSubParameter(k.bDeactivateOnNeutralState, bDeactivateOnNeutralState);
}

void CAINPCMapMarker::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // The path is built on the first tick rather than in the constructor, because its fallback for
    // an empty sID is the owner's name.
    if (m_iTickCounter == 0) {
        m_sExclamationPath = ExclamationPath(sID.empty() ? owner->GetName() : sID);
        CBrokerPath::Parse(m_sExclamationPath, m_exclamationPath);
    }
    AdvanceTickCounter(m_iTickCounter);
    if (m_iTickCounter % 10 == 0) {
        // Checked every 10 ticks; without bDeactivateOnNeutralState the marker never becomes
        // inactive here.
        const bool inactive = bDeactivateOnNeutralState && ReadExclamation(m_exclamationPath).empty();
        if (inactive) {
            m_eMarkerState = MARKER_INACTIVE;
        } else if (m_eMarkerState == MARKER_INACTIVE) {
            m_eMarkerState = MARKER_NORMAL;
        }
    }
    if (!owner->IsVisibleGlobal()) {
        return;
    }
    const enHitManager* hits = enHitManager::GetLiveInstance();
    const CEntity*      top = hits ? hits->GetTopmostMouseHit() : nullptr;
    // Hits on the marker or a direct child count; deeper descendants do not.
    const bool          hovered = top && (top == owner || top->GetParent() == owner);
    m_bHovered = hovered;
    // An inactive marker still keeps m_bHovered up to date, but shows no cursor, keeps its state
    // and ignores clicks.
    if (m_eMarkerState == MARKER_INACTIVE) {
        return;
    }
    if (hovered && !sMouseCursor.empty()) {
        SetPlayerMouseCursor(sMouseCursor.c_str(), true);
    }
    m_eMarkerState = hovered ? MARKER_HOVERED : MARKER_NORMAL;
    if (hovered && PlayerButtonPressed(0)) {
        OnClick();
    }
}

void CAINPCMapMarker::OnClick()
{
    const CEntity*              owner = GetOwner();
    const std::string           name = owner ? owner->GetName() : std::string();
    // The lookup uses the marker entity's name, not sID.
    CAIInteractiveObject* const npc = CInteractiveObjectsManager::Instance().FindObjectByID(hashstring(name));
    if (!npc) {
        CDebugLog::Instance().Log("CAINPCMapMarker: Can't find NPC object by name \"%s\"", name.c_str());
        return;
    }
    // The pick-up stack is cleared, then the hero is sent walking, then windows close and the
    // click sound plays.
    CPickUpObjectsManager::Instance().ClearStack();
    npc->WalkHeroToObject(true);
    Interface::CloseAllWindows();
    PlaySoundEvent("panel_click");
}

// ---- the info card ----

CAICharacterInfoCard::CAICharacterInfoCard(const enXml& /*element*/)
{
    // Every construction raises the flag; the XML content is ignored.
    CBroker::Instance().SetBoolSubParameter(kShowInfoCard, true);
}

CAICharacterInfoCard::CAICharacterInfoCard(CEntity& owner) : C_AI(&owner)
{
    CBroker::Instance().SetBoolSubParameter(kShowInfoCard, true);
}

void CAICharacterInfoCard::Tick()
{
    std::string control;
    if (CMessagesBroker::Instance().GetMessage(MSG_BUTTON_PRESSED, control, false)) {
        OnButtonPressed(hashstring(control));
    }
}

bool CAICharacterInfoCard::OnButtonPressed(const hashstring& control)
{
    static const hashstring s_proceed("InfoCard\\Proceed");
    // Any other control is left alone and reported as false.
    if (!(control == s_proceed)) {
        return false;
    }
    CBroker::Instance().SetBoolSubParameter(kShowInfoCard, false);
    return true;
}

void RegisterInhabitantComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAINPC", CAIBoot::MakeCreators<CAINPC>());
    boot.RegisterAIClass("CAIExclamationsManager", CAIBoot::MakeCreators<CAIExclamationsManager>());
    boot.RegisterAIClass("CAINPCMapMarker", CAIBoot::MakeCreators<CAINPCMapMarker>());
    boot.RegisterAIClass("CAICharacterInfoCard", CAIBoot::MakeCreators<CAICharacterInfoCard>());
}
