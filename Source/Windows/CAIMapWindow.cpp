/*
 * Runs the full map as a game window on top of the shared map component. Each tick runs the window
 * base and then the map component. Once the scenario topic has started, it also fades, moves
 * markers and uncovers clouds, and it reads teleport presses only while the window is not hidden.
 * Showing rebuilds the icons, makes the hero blink and reads the teleport flag; hiding drops the
 * blinkers and clears that flag. SetTeleportsMode places the teleport buttons from object
 * positions and records their identifiers, and HandleTeleportClick accepts only presses of those
 * recorded identifiers.
 */
#include "Source/Windows/CAIMapWindow.h"

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

namespace {

const char* kMapPrefix     = "Map\\";
const char* kMarkerTag     = "MapMarker";
const char* kTeleportsMode = "Game\\FullMap\\bTeleportsModeActive";

}  // namespace

CAIMapWindow::CAIMapWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), CAIMapFunctionality(owner), tmLiveWindowInstance(this)
{
    // Replaces the component's default base "Game\\Map", so the cloud state is kept under
    // "Game\\FullMap\\Clouds".
    SetBrokerBase("Game\\FullMap");
}

CAIMapWindow::CAIMapWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), CAIMapFunctionality(element), tmLiveWindowInstance(this)
{
    SetBrokerBase("Game\\FullMap");
    // Kept as read; Tick clamps it to 255 when it applies it.
    element.GetDwordSubParameter(hashstring("dwLocationsNamesAlpha"), m_dwLocationsNamesAlpha);
}

CAIMapWindow::~CAIMapWindow()
{
    m_teleportButtons.clear();
}

std::string CAIMapWindow::RemoveAll(std::string text, const std::string& what)
{
    if (what.empty()) {
        return text;
    }
    // Searches from the end and steps back past each erased match: "Map\\Map\\Hero" loses the
    // match at 4, then the one at 0, leaving "Hero".
    size_t at = text.rfind(what);
    while (at != std::string::npos) {
        text.erase(at, what.size());
        // Stops at 0 because at - 1 would wrap around to npos.
        if (at == 0) {
            break;
        }
        at = text.rfind(what, at - 1);
    }
    return text;
}

void CAIMapWindow::Tick()
{
    // Applies the names' alpha only when the window is shown and its tick counter is 0.
    if (GetState() == Shown && GetTickCounter() == 0) {
        if (CEntity* names = GetOwner() ? GetOwner()->GetChildByName(kLocationsNames) : nullptr) {
            names->SetAlphaFactor(m_dwLocationsNamesAlpha > 255 ? 255 : m_dwLocationsNamesAlpha, true);
        }
    }
    CAIWindow::Tick();
    CAIMapFunctionality::Tick();
    if (!CScenarioTopic::Instance().IsStarted()) {
        return;
    }
    const WindowState state = GetState();
    // A new fade starts only on every tenth tick while fading in or shown; fades already running
    // advance on every call.
    AnimateHidingClouds((state == FadingIn || state == Shown) && GetTickCounter() % 10 == 0);
    // While hidden, only the hero's marker moves and uncovering continues; teleport presses are
    // not read.
    if (state == Hidden) {
        UpdateMarkers(true);
        UpdateClouds();
        return;
    }
    UpdateMarkers(false);
    UpdateClouds();
    HandleTeleportClick();
}

void CAIMapWindow::OnShow()
{
    RebuildObjectsLayer();
    BlinkMarker(hashstring("Hero"));
    // An absent flag counts as off.
    SetTeleportsMode(CBroker::Instance().GetBoolSubParameterRet(kTeleportsMode, false));
}

void CAIMapWindow::OnHide()
{
    RemoveBlinkers();
    // Cleared so that the next show starts without teleports unless the flag is set again.
    CBroker::Instance().SetBoolSubParameter(kTeleportsMode, false);
    SetTeleportsMode(false);
}

void CAIMapWindow::SetTeleportsMode(bool on)
{
    CEntity* layer = GetOwner() ? GetOwner()->GetChildByName(kTeleportsLayer) : nullptr;
    if (!layer) {
        return;
    }
    layer->SetVisible(on);
    layer->UpdateGlobalVisibility();
    // Turning off only hides the layer; the recorded identifiers stay until the next turn-on.
    if (!on) {
        return;
    }
    m_teleportButtons.clear();
    CFrontendManager&     frontend = CFrontendManager::Instance();
    const CScenarioTopic& topic    = CScenarioTopic::Instance();
    for (CEntity* button = layer->GetFirstChild(); button; button = button->GetNext()) {
        const CAIFrontendControl* control = frontend.FindControlByEntity(button);
        if (!control) {
            continue;
        }
        // "Map\\Tower" names the object "Tower". A button whose object has no position is left
        // where it is and not recorded, so its presses are ignored.
        const hashstring target(RemoveAll(control->GetID().str(), kMapPrefix));
        CVector3         world;
        if (!topic.GetObjectPosition(target, world, true)) {
            continue;
        }
        const CVector2 place = WorldToMap(world);
        // Only the translation's x and y change; z and the rest of the matrix stay.
        CMatrix&       m     = button->Matrix();
        m.m[3][0]            = place.x;
        m.m[3][1]            = place.y;
        m_teleportButtons.push_back(control->GetID());
    }
}

void CAIMapWindow::HandleTeleportClick()
{
    std::string pressed;
    if (!FirstButtonPress(pressed)) {
        return;
    }
    const hashstring id(pressed);
    bool             listed = false;
    for (const hashstring& button : m_teleportButtons) {
        listed = listed || button == id;
    }
    if (!listed) {
        return;
    }
    // The target, with the prefix removed, is stored before the message is posted.
    CBroker::Instance().SetStringSubParameter("Game\\FullMap\\sTeleportTargetID", RemoveAll(pressed, kMapPrefix));
    CMessagesBroker::Instance().PostMessageText("MSG_START_MAGIC_5(true)", -1);
}

std::string CAIMapWindow::GetToolTipText(const hashstring& controlID) const
{
    const std::string& id = controlID.str();
    // The id must begin with the four characters of "Map\\" and contain "MapMarker";
    // "Map\\MapMarkerGuard1" yields the NPC "Guard1".
    if (id.compare(0, 4, kMapPrefix) != 0 || id.find(kMarkerTag) == std::string::npos) {
        return std::string();
    }
    const hashstring npc(RemoveAll(RemoveAll(id, kMapPrefix), kMarkerTag));
    const hashstring& name = CGameAssets::Instance().GetNPCRealName(npc);
    // An NPC with no real name gets no tooltip.
    return name.str().empty() ? std::string() : CLocalisation::Instance().TranslateString(name.str());
}
