/*
 * Implements the new-bonus pop-ups as two class templates parameterised on the concrete window,
 * with a traits table that gives each kind its broker moving-flag path and, for tools and
 * abilities, the help button's control ID. Each tick the base window ticks first; then the pop-up
 * opens itself when auto-show is set, it is hidden and movie mode is off, and it raises the moving
 * flag while fading out, with OnHide raising it once more. Placed windows answer their close
 * button by obtaining or creating the trophy room or collection window and writing the item
 * control's global position into two broker floats. Helped windows open a "HelpPage Dialog"
 * entity, keep its ID, and on the done-page message kill it and close. The explicit instantiations
 * at the end build the four template uses.
 */
#include "Source/Windows/CAINewBonusWindows.h"

#include "Source/Dialogs/CAIHelpExitDialogs.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/CAICollectionWindow.h"
#include "Source/Windows/CAITrophyRoomWindow.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
// What the members of the family differ in besides their setters.
template <class tWindow>
struct tBonusWindowKind;

// Each specialisation names the broker bool that the pop-up raises while fading out and when
// hidden. Only the tool and ability kinds carry kHelpButton, because only tmNewHelpedBonusWindow
// reads it.
template <>
struct tBonusWindowKind<CAINewTrophyWindow>
{
    static constexpr const char* kMovingFlag = "View\\Trophy\\bMovingATrophy2Slot";
};
template <>
struct tBonusWindowKind<CAINewCollectionItemWindow>
{
    static constexpr const char* kMovingFlag = "View\\Collection\\bMovingItem2Slot";
};
template <>
struct tBonusWindowKind<CAINewToolWindow>
{
    static constexpr const char* kMovingFlag = "View\\Tool\\bMovingATool2Slot";
    static constexpr const char* kHelpButton = "Windows\\NewTool\\Help";
};
template <>
struct tBonusWindowKind<CAINewAbilityWindow>
{
    static constexpr const char* kMovingFlag = "View\\Ability\\bMovingAnAbility2Slot";
    static constexpr const char* kHelpButton = "Windows\\NewAbility\\Help";
};

// The message tmNewHelpedBonusWindow::OnMessage waits for to kill its help entity and close the
// pop-up.
const hashstring kHelpDonePage("Help\\DonePage");

// A pop-up and its caption hold the middle of the screen, where the hints
// hung on the hero are written: the shown hint goes, as when other windows
// open.
void HideBaloonsUnderPopUp()
{
    CBaloonHelpManager::Instance().HideShownBaloons(false);
}

template <class tWindow>
void RaiseMovingFlag()
{
    // The flag is only ever set to true here, never cleared. It is set on every fading-out tick
    // and again in OnHide, and repeating it writes the same value.
    CBroker::Instance().SetBoolSubParameter(tBonusWindowKind<tWindow>::kMovingFlag, true);
}

// The live window, else the one its factory makes.
template <class tTarget>
tTarget* ObtainWindow()
{
    tTarget* window = tTarget::GetInstance();
    // CreateInstance makes the entity by name and can return null, so every caller must check the
    // result.
    return window ? window : tTarget::CreateInstance();
}

template <class tWindow>
tWindow* CreateByName(const char* entityName)
{
    // On success the result is whatever GetInstance reports after the entity exists, not anything
    // taken from the entity itself. A failed creation gives null.
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(entityName))) {
        return nullptr;
    }
    return tWindow::GetInstance();
}
}  // namespace

// ---- trophies and collection items ----

template <class tWindow>
tmNewPlacedBonusWindow<tWindow>::tmNewPlacedBonusWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance<tWindow>(static_cast<tWindow*>(this))
{
}

template <class tWindow>
tmNewPlacedBonusWindow<tWindow>::tmNewPlacedBonusWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance<tWindow>(static_cast<tWindow*>(this))
{
    // An optional key: m_bAutoShow starts false, so a pop-up without the key opens only when
    // something calls Open.
    element.GetBoolSubParameter(hashstring("bAutoShow"), m_bAutoShow);
}

template <class tWindow>
void tmNewPlacedBonusWindow<tWindow>::Tick()
{
    // The base tick runs first, so the states read below are this frame's.
    CAIWindow::Tick();
    // Unlike the helped windows, auto-show is never cleared here. A placed pop-up that is hidden
    // again with bAutoShow set reopens on its next tick outside movie mode.
    if (m_bAutoShow && GetState() == Hidden && !IsMovieModeOn()) {
        Open();
    }
    if (GetState() == FadingOut) {
        // Raised on every tick of the fade-out, so the presentation can start the flight before
        // the window is fully hidden.
        RaiseMovingFlag<tWindow>();
    }
}

template <class tWindow>
void tmNewPlacedBonusWindow<tWindow>::OnShow()
{
    // Balloons go before the base OnShow runs.
    HideBaloonsUnderPopUp();
    CAIWindow::OnShow();
}

template <class tWindow>
void tmNewPlacedBonusWindow<tWindow>::OnHide()
{
    RaiseMovingFlag<tWindow>();
    CAIWindow::OnHide();
}

template <class tWindow>
template <class tTarget>
bool tmNewPlacedBonusWindow<tWindow>::StoreFlightTarget(const hashstring& buttonID, const char* failedLine,
                                                        const std::string& controlPrefix, const char* xPath,
                                                        const char* yPath)
{
    // Every message other than the close button, including an empty ID, goes to the base window.
    // On the success paths below the pop-up does not close itself.
    if (buttonID.empty() || buttonID != GetCloseBtnID()) {
        return CAIWindow::OnMessage(buttonID);
    }
    // Answered: the target window's opening may close the pop-up now.
    m_bAnswered      = true;
    // This may create the target window; the pop-up is already marked answered, so that window's
    // opening can close it.
    tTarget* target = ObtainWindow<tTarget>();
    if (!target) {
        // With no target window nothing else could close the pop-up, so it logs the given line and
        // closes itself.
        CDebugLog::Instance().Log("%s", failedLine);
        Close();
        return true;
    }
    // Without an item there is no control to aim at, and the two broker floats keep their previous
    // values.
    if (m_sItem.empty()) {
        return true;
    }
    // The control ID is the prefix followed by the item ID; for example, an item "A" with prefix
    // "TrophyRoom\\" looks up "TrophyRoom\\A".
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(controlPrefix + m_sItem), false);
    if (!control || !control->GetOwner()) {
        return true;
    }
    // The window may just have been made or dragged: its controls' places
    // are current only once the matrices are.
    if (CEntity* targetEntity = target->GetOwner()) {
        targetEntity->UpdateGlobalMatrix(true);
    }
    const CMatrix& place = control->GetOwner()->GetGlobalMatrix();
    // Row 3 of the global matrix holds the translation. Only x and y go to the broker; z is
    // dropped.
    CBroker::Instance().SetFloatSubParameter(xPath, place.m[3][0]);
    CBroker::Instance().SetFloatSubParameter(yPath, place.m[3][1]);
    return true;
}

// Naming CAIDialog here, although it is not a direct base, means it is a virtual base. The
// most-derived class therefore initialises it, and the template's CAIDialog initialiser is not
// used for this object.
CAINewTrophyWindow::CAINewTrophyWindow(CEntity& owner) : CAIDialog(owner), tmNewPlacedBonusWindow(owner) {}

CAINewTrophyWindow::CAINewTrophyWindow(const enXml& element) : CAIDialog(element), tmNewPlacedBonusWindow(element) {}

CAINewTrophyWindow* CAINewTrophyWindow::CreateInstance()
{
    // A null result comes back when the entity cannot be made; StoreFlightTarget-style callers log
    // and close in that case.
    return CreateByName<CAINewTrophyWindow>("NewTrophy Window");
}

void CAINewTrophyWindow::SetTrophy(const std::string& id, int32_t level)
{
    m_sItem  = id;
    m_iLevel = level;
    CLocalisation&         localisation = CLocalisation::Instance();
    const CTrophysManager& trophies     = CTrophysManager::Instance();
    // The kind line is the translated "phrase_newtrophy", a space, then the translated icon string
    // for this id and level.
    SetControlText(hashstring("Windows\\NewTrophy\\TrophyType"),
                   std::string(localisation.Translate("phrase_newtrophy")) + " " +
                       localisation.TranslateString(trophies.GetTrophyIcon(id, level)));
    SetControlText(hashstring("Windows\\NewTrophy\\TrophyName"),
                   localisation.TranslateString(trophies.GetTrophyName(id)));
    // The hint is set exactly as the trophy manager returns it, with no TranslateString step as
    // the other two lines have.
    SetControlText(hashstring("Windows\\NewTrophy\\TrophyDesc"), trophies.GetTrophyHint(id, level));
}

bool CAINewTrophyWindow::OnMessage(const hashstring& buttonID)
{
    // Closing this pop-up aims the flight at the "TrophyRoom\\<id>" control and stores it in the
    // trophy moving-position floats.
    return StoreFlightTarget<CAITrophyRoomWindow>(buttonID, "CAINewTrophyWindow: Failed to obtain TrophyRoom window AI.",
                                                  "TrophyRoom\\", "View\\Trophy\\fMovingATrophy2PosX",
                                                  "View\\Trophy\\fMovingATrophy2PosY");
}

CAINewCollectionItemWindow::CAINewCollectionItemWindow(CEntity& owner) : CAIDialog(owner), tmNewPlacedBonusWindow(owner)
{
}

CAINewCollectionItemWindow::CAINewCollectionItemWindow(const enXml& element)
    : CAIDialog(element), tmNewPlacedBonusWindow(element)
{
}

CAINewCollectionItemWindow* CAINewCollectionItemWindow::CreateInstance()
{
    return CreateByName<CAINewCollectionItemWindow>("NewCollectionItem Window");
}

void CAINewCollectionItemWindow::SetItem(const std::string& id)
{
    m_sItem = id;
    SetControlText(hashstring("Windows\\NewCollectionItem\\ItemName"), CLocalisation::Instance().TranslateString(id));
}

bool CAINewCollectionItemWindow::OnMessage(const hashstring& buttonID)
{
    // The same flow as trophies, aimed at "Collection\\<id>" in the collection window.
    return StoreFlightTarget<CAICollectionWindow>(
        buttonID, "CAINewCollectionItemWindow: Failed to obtain Collection Window AI.", "Collection\\",
        "View\\Collection\\fMovingItem2PosX", "View\\Collection\\fMovingItem2PosY");
}

// ---- tools and abilities ----

template <class tWindow>
tmNewHelpedBonusWindow<tWindow>::tmNewHelpedBonusWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance<tWindow>(static_cast<tWindow*>(this))
{
}

template <class tWindow>
tmNewHelpedBonusWindow<tWindow>::tmNewHelpedBonusWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance<tWindow>(static_cast<tWindow*>(this))
{
    element.GetBoolSubParameter(hashstring("bAutoShow"), m_bAutoShow);
}

template <class tWindow>
void tmNewHelpedBonusWindow<tWindow>::Tick()
{
    CAIWindow::Tick();
    if (m_bAutoShow && GetState() == Hidden && !IsMovieModeOn()) {
        Open();
    }
    // Once it has opened, it never opens itself again.
    if (GetState() != Hidden) {
        // Cleared in any state other than hidden, fading in included, so auto-show fires at most
        // once per instance.
        m_bAutoShow = false;
    }
    if (GetState() == FadingOut) {
        // As with placed windows, the flag rises on every fading-out tick.
        RaiseMovingFlag<tWindow>();
    }
}

template <class tWindow>
void tmNewHelpedBonusWindow<tWindow>::OnShow()
{
    HideBaloonsUnderPopUp();
    CAIWindow::OnShow();
}

template <class tWindow>
void tmNewHelpedBonusWindow<tWindow>::OnHide()
{
    RaiseMovingFlag<tWindow>();
    CAIWindow::OnHide();
}

template <class tWindow>
void tmNewHelpedBonusWindow<tWindow>::ShowHelpButton() const
{
    // A help page of 0 or below hides the button. After an unknown id, the page kept from the
    // previous setter call still decides.
    SetControlVisible(hashstring(tBonusWindowKind<tWindow>::kHelpButton), m_iHelpPage > 0);
}

template <class tWindow>
bool tmNewHelpedBonusWindow<tWindow>::IsHelpOpen() const
{
    // -1 means no help entity was made, or this window killed it on the done page.
    if (m_iHelpDialogEntity == -1) {
        return false;
    }
    const CEntity* help = gaEntityManager::Instance().GetEntityByID(m_iHelpDialogEntity);
    // An ID that no longer names an entity, or names a killed one, counts as closed, so a help
    // removed some other way stops holding the answer.
    return help && !help->IsKilled();
}

template <class tWindow>
bool tmNewHelpedBonusWindow<tWindow>::OnMessage(const hashstring& buttonID)
{
    if (buttonID == hashstring(tBonusWindowKind<tWindow>::kHelpButton)) {
        // Only from the pop-up up on the screen. It opens only outside story
        // mode; story mode that comes on behind it (the next talk line,
        // waiting for the pop-up's answer) does not take its Help away.
        if (GetState() != FadingIn && GetState() != Shown) {
            // A press while fading out or hidden is swallowed without opening anything.
            return true;
        }
        // A new help entity is made on each accepted press, and its ID replaces any earlier one.
        const CEntity* help = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("HelpPage Dialog"));
        if (!help) {
            return true;
        }
        m_iHelpDialogEntity = help->GetID();
        // The page is set after the entity exists and before the dialog takes the input.
        CAIHelpDialog::SetActivePage(m_iHelpPage);
        // Taking the input from this pop-up marks it hidden and leaves its
        // entity on screen under the help.
        CFrontendManager::Instance().ActivateDialog(hashstring("Help"));
        return true;
    }
    // The help's done page kills the remembered entity, resets the ID, then shows the pop-up at
    // once before closing it, so Close starts from a shown window rather than the hidden one the
    // help left.
    if (buttonID == kHelpDonePage) {
        if (m_iHelpDialogEntity != -1) {
            if (CEntity* help = gaEntityManager::Instance().GetEntityByID(m_iHelpDialogEntity)) {
                help->Kill();
            }
            m_iHelpDialogEntity = -1;
        }
        ShowNow();
        Close();
        return true;
    }
    return CAIWindow::OnMessage(buttonID);
}

CAINewToolWindow::CAINewToolWindow(CEntity& owner) : CAIDialog(owner), tmNewHelpedBonusWindow(owner) {}

CAINewToolWindow::CAINewToolWindow(const enXml& element) : CAIDialog(element), tmNewHelpedBonusWindow(element) {}

CAINewToolWindow* CAINewToolWindow::CreateInstance()
{
    return CreateByName<CAINewToolWindow>("NewTool Window");
}

void CAINewToolWindow::SetTool(const std::string& id)
{
    // The id is stored before the catalogue lookup, so even an unknown tool is recorded as shown.
    m_sShownID = id;
    CLocalisation& localisation = CLocalisation::Instance();
    SetControlText(hashstring("Windows\\NewTool\\ToolName"), localisation.TranslateString(id));
    // For an unknown tool, the description and help page keep their previous values; only the name
    // changes.
    if (const CGameAssets::tTool* tool = CGameAssets::Instance().FindTool(hashstring(id))) {
        m_iHelpPage = tool->iHelpPage;
        SetControlText(hashstring("Windows\\NewTool\\ToolDesc"), localisation.TranslateString(tool->sAbilityString));
    }
    // Re-evaluated on every call, after m_iHelpPage may have changed.
    ShowHelpButton();
}

CAINewAbilityWindow::CAINewAbilityWindow(CEntity& owner) : CAIDialog(owner), tmNewHelpedBonusWindow(owner) {}

CAINewAbilityWindow::CAINewAbilityWindow(const enXml& element) : CAIDialog(element), tmNewHelpedBonusWindow(element)
{
}

CAINewAbilityWindow* CAINewAbilityWindow::CreateInstance()
{
    return CreateByName<CAINewAbilityWindow>("NewAbility Window");
}

void CAINewAbilityWindow::SetAbility(const std::string& id)
{
    // As for tools, the id is kept even when the catalogue does not know it.
    m_sShownID = id;
    if (const CGameAssets::tAbility* ability = CGameAssets::Instance().FindAbility(hashstring(id))) {
        CLocalisation& localisation = CLocalisation::Instance();
        m_iHelpPage = ability->iHelpPage;
        SetControlText(hashstring("Windows\\NewAbility\\AbilityName"),
                       localisation.TranslateString(ability->sDisplayName));
        SetControlText(hashstring("Windows\\NewAbility\\AbilityDesc"),
                       localisation.TranslateString(ability->sAbilityString));
    }
    ShowHelpButton();
}

// The template members are defined only in this file, so each use is instantiated here for other
// files to link against.
template class tmNewPlacedBonusWindow<CAINewTrophyWindow>;
template class tmNewPlacedBonusWindow<CAINewCollectionItemWindow>;
template class tmNewHelpedBonusWindow<CAINewToolWindow>;
template class tmNewHelpedBonusWindow<CAINewAbilityWindow>;
