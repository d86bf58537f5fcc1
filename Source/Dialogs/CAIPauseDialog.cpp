/*
 * Runs the in-game pause menu as a state machine stepped once per Tick. Closed watches keys and
 * window focus; Opening loads the menu scene and slides and fades the panel in; Open handles its
 * buttons; Closing slides it out, and CloseNow tears it down. The options page slides in across
 * the menu through SubDialogRequested, SlidingToSubDialog and SubDialogShown, and back through
 * SlidingBack and BackToMenu, while help and exit are shown in place. Every state but Closed keeps
 * the game paused, and the message box reads that state through IsClosed. Entities loaded for the
 * menu are tracked by ID and removed when it closes.
 */
#include "Source/Dialogs/CAIPauseDialog.h"

#include <algorithm>

#include "Source/Dialogs/CAIHelpExitDialogs.h"
#include "Source/Dialogs/PanelSlide.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/CD3DApplication.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

bool KeyPressed(int code)
{
    const CInputDeviceKeyboard* keyboard = CInputDeviceManager::Instance().GetKeyboard();
    // Without a keyboard, no key counts as pressed.
    return keyboard && keyboard->IsKeyPressed(code);
}

void SetPaused(bool paused)
{
    gaGameManager::Instance().bGamePaused = paused;
}

// The frame step stops while the application is paused (minimised), but it
// goes on while the window is merely in the background: the focus comes from
// the window's activation messages, which the game keeps in its options.
bool WindowActive()
{
    const CD3DApplication* app = CD3DApplication::GetLive();
    // When there is no live application, the options flag alone decides.
    return (!app || app->IsActive()) && !gaGlobalOptions::Instance().bWindowInactive;
}

}  // namespace

void SetPanelY(CEntity* entity, float y)
{
    if (entity) {
        // Only the translation's y is set. A null entity is skipped, so callers may pass a child
        // that is missing.
        entity->Matrix().m[3][1] = y;
        entity->UpdateGlobalMatrix(true);
    }
}

void SetPanelAlpha(CEntity* entity, int32_t alpha)
{
    if (entity) {
        // Example: 300 is applied as 255, and -20 as 0.
        entity->SetAlphaFactor(uint32_t(std::clamp(alpha, 0, 255)), false);
    }
}

void ShowEntity(CEntity* entity, bool visible)
{
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

CAIPauseDialog::CAIPauseDialog(CEntity& owner) : CAIDialog(owner), tmLiveWindowInstance(this) {}

CAIPauseDialog::CAIPauseDialog(const enXml& element) : CAIDialog(element), tmLiveWindowInstance(this)
{
    element.GetIntSubParameter(hashstring("iPanelMoveTime"), m_iPanelMoveTime);
    element.GetFloatSubParameter(hashstring("fMoveAmount"), m_fMoveAmount);
    element.GetStringSubParameter(hashstring("sWindowAppearSound"), m_sWindowAppearSound);
    element.GetStringSubParameter(hashstring("sWindowHideSound"), m_sWindowHideSound);
    element.GetIntSubParameter(hashstring("iFadeWindowStartAlpha"), m_iFadeWindowStartAlpha);
    element.GetIntSubParameter(hashstring("iFadeWindowEndAlpha"), m_iFadeWindowEndAlpha);
    // A negative length would run the slides backwards for ever.
    m_iPanelMoveTime = std::max(m_iPanelMoveTime, 0);
    std::string list;
    if (element.GetStringSubParameter(hashstring("sDontBreakDialogs"), list)) {
        // Dialogs and windows named here keep the menu from opening while they are active or open.
        for (const std::string& name : SplitNameList(list)) {
            m_dontBreak.emplace_back(name);
        }
    }
}

CAIPauseDialog::~CAIPauseDialog() = default;

bool CAIPauseDialog::IsClosed()
{
    const CAIPauseDialog* const menu = GetInstance();
    // With no pause menu alive, the menu counts as closed, so callers need no null check.
    return !menu || menu->m_iState == Closed;
}

void CAIPauseDialog::SetState(int32_t state)
{
    m_iState      = state;
    // Every state change goes through here and restarts the tick count that each step uses as its
    // own clock.
    m_iStateTicks = 0;
}

CEntity* CAIPauseDialog::Shade() const
{
    return GetOwner() ? GetOwner()->GetChildByName("Fade Screen") : nullptr;
}

CEntity* CAIPauseDialog::DialogEntity(const hashstring& id) const
{
    const CAIDialog* dialog = CFrontendManager::Instance().FindDialog(id);
    return dialog ? dialog->GetOwner() : nullptr;
}

void CAIPauseDialog::PlaySound(const std::string& name) const
{
    CMusicManager::Instance().PlaySoundByName(name);
}

bool CAIPauseDialog::MayOpen() const
{
    const CFrontendManager& frontend = CFrontendManager::Instance();
    // Never during movie mode. Otherwise the menu may open only when no dialog is active or a game
    // window is open; the opening step hides those windows.
    return !IsMovieModeOn() &&
           (frontend.GetActiveDialogID().empty() || CWindowsManager::Instance().IsAnyWindowOpen());
}

void CAIPauseDialog::Tick()
{
    CAIDialog::Tick();
    // Reasserts the pause on each tick while the menu is anywhere but Closed.
    if (m_iState != Closed && !gaGameManager::Instance().bGamePaused) {
        SetPaused(true);
    }
    switch (m_iState) {
    case Closed: StepClosed(); break;
    case Opening: StepOpening(); break;
    case Open: StepOpen(); break;
    case Closing: StepClosing(); break;
    // Waits one tick before sliding; the slide's first step runs on the next Tick.
    case SubDialogRequested: SetState(SlidingToSubDialog); break;
    case SlidingToSubDialog: StepSlidingToSubDialog(); break;
    case SubDialogShown: StepSubDialogShown(); break;
    case SlidingBack: StepSlidingBack(); break;
    case BackToMenu:
        CFrontendManager::Instance().ActivateDialog(GetID());
        m_sSubDialogID.clear();
        SetState(Open);
        break;
    // Any other value resets to Closed without the teardown in CloseNow.
    default: SetState(Closed); break;
    }
}

void CAIPauseDialog::StepClosed()
{
    std::string pressed;
    // A Menu button can open the menu from Closed; the checks below are then skipped for this
    // tick.
    if (FirstButtonPress(pressed)) {
        OnButton(pressed);
        if (m_iState != Closed) {
            return;
        }
    }
    const hashstring active = CFrontendManager::Instance().GetActiveDialogID();
    const hashstring window = CWindowsManager::Instance().GetOpenWindowID();
    // While a listed dialog or window is up, neither focus loss nor keys open the menu.
    for (const hashstring& id : m_dontBreak) {
        if (id == active || id == window) {
            return;
        }
    }
    if (CAIGameLogic::IsLoading()) {
        return;
    }
    if (WindowActive()) {
        m_iInactiveTicks = 0;
    } else {
        // Counts ticks without focus. Example: before is 0 on the first unfocused tick, so before
        // > 5 first holds on the seventh; the menu opens then, if the game logic is past its first
        // tick and MayOpen allows it.
        const int32_t before = m_iInactiveTicks++;
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        if (before > 5 && logic && !logic->IsFirstTick() && MayOpen()) {
            SetState(Opening);
            return;
        }
    }
    const bool escape = KeyPressed(KEY_ESCAPE);
    // Escape, Pause and Space all open the menu; only Escape closes open windows instead.
    if (!escape && !KeyPressed(KEY_PAUSE) && !KeyPressed(KEY_SPACE)) {
        return;
    }
    CWindowsManager& windows = CWindowsManager::Instance();
    // Escape with a window open closes the windows and leaves the menu shut for this press.
    if (escape && windows.IsAnyWindowOpen()) {
        windows.CloseAllWindows();
        return;
    }
    if (MayOpen()) {
        SetState(Opening);
    }
}

void CAIPauseDialog::StepOpening()
{
    // n counts the ticks in this state from 1, and the setup runs only on the first.
    const int32_t n     = ++m_iStateTicks;
    const float   y     = kVerticalCentre;
    const float   m     = m_fMoveAmount;
    CEntity*      shade = Shade();
    if (n == 1) {
        CWindowsManager::Instance().HideAllWindowsNow();
        SetPaused(true);
        // Collects the IDs of the scene's entities, for DestroyFrontendEntities to remove on
        // close.
        m_frontendIDs.clear();
        enSceneLoader::Instance().LoadScene("IngameFrontend.xml", &m_frontendIDs);
        ShowEntity(GetOwner(), true);
        ShowEntity(shade, true);
        CFrontendManager::Instance().ActivateDialog(GetID());
        PlaySound(m_sWindowAppearSound);
        SetPanelAlpha(shade, m_iFadeWindowStartAlpha);
        // The panel starts at kVerticalCentre minus m_fMoveAmount and slides from there.
        SetPanelY(GetOwner(), y - m);
    }
    const int32_t t = m_iPanelMoveTime;
    // A move time of 0 skips the animation, and the menu reaches Open on its first tick.
    if (t != 0) {
        // With help requested, the panel stays at its start position and only the shade fades in.
        SetPanelY(GetOwner(), m_bHelp ? y - m : y - m + m * SlideIn(n, t, Linear()));
        SetPanelAlpha(shade, FadeAlpha(m_iFadeWindowStartAlpha, m_iFadeWindowEndAlpha, n, t));
        if (n < t) {
            return;
        }
    }
    SetState(Open);
}

void CAIPauseDialog::StepOpen()
{
    SetPanelAlpha(Shade(), m_iFadeWindowEndAlpha);
    const hashstring active = CFrontendManager::Instance().GetActiveDialogID();
    // Escape or Space closes the menu only while the menu is the active dialog; under help, Escape
    // acts as the help's Done button.
    if (active == GetID()) {
        if (KeyPressed(KEY_ESCAPE) || KeyPressed(KEY_SPACE)) {
            SetState(Closing);
            return;
        }
    } else if (active == hashstring("Help") && KeyPressed(KEY_ESCAPE)) {
        OnButton("Help\\Done");
    }
    std::string pressed;
    // A key above may already have changed the state; then no button is handled this tick.
    if (m_iState == Open && FirstButtonPress(pressed)) {
        OnButton(pressed);
    }
}

void CAIPauseDialog::StepClosing()
{
    const int32_t t = m_iPanelMoveTime;
    // The hide sound plays only on the first closing tick, because SetState left the count at 0.
    if (m_iStateTicks == 0) {
        PlaySound(m_sWindowHideSound);
    }
    if (t != 0) {
        const int32_t n = ++m_iStateTicks;
        if (n < t) {
            const float y = kVerticalCentre, m = m_fMoveAmount;
            // Example with t 10 and n 4 under linear motion: 6/10 of the move remains, so the
            // panel sits 0.6 of the way from its start position back towards the centre.
            const float left = Linear() ? float(t - n) / float(t) : SlideIn(t - n, t, false);
            SetPanelY(GetOwner(), m_bHelp ? y - m : y - m + m * left);
            SetPanelAlpha(Shade(), FadeAlpha(m_iFadeWindowEndAlpha, m_iFadeWindowStartAlpha, n, t));
            return;
        }
    }
    // Reached once the count reaches the move time, or at once when the move time is 0.
    CloseNow();
}

void CAIPauseDialog::CloseNow()
{
    SetPaused(false);
    ShowEntity(GetOwner(), false);
    CEntity* shade = Shade();
    ShowEntity(shade, false);
    SetPanelAlpha(shade, m_iFadeWindowStartAlpha);
    CFrontendManager::Instance().DeactivateDialog();
    DestroyFrontendEntities();
    // Help mode ends with the menu, so the next opening slides the panel again.
    m_bHelp = false;
    SetState(Closed);
}

void CAIPauseDialog::DestroyFrontendEntities()
{
    const enEntityManager& entities = gaEntityManager::Instance();
    for (const int32_t id : m_frontendIDs) {
        // The options page and the help may sit below a scene root: only the
        // roots go, their subtrees with them.
        CEntity* entity = entities.FindEntityByID(id);
        // Skips entities already killed or gone, and children, which go with their root.
        if (entity && !entity->IsKilled() && !entity->GetParent()) {
            RemoveEntityNow(entity);
        }
    }
    m_frontendIDs.clear();
}

void CAIPauseDialog::StepSlidingToSubDialog()
{
    const int32_t n      = ++m_iStateTicks;
    // Looked up again on every tick; if the sub-dialog is gone, the menu returns to Open without
    // sliding.
    CAIDialog*    dialog = CFrontendManager::Instance().FindDialog(hashstring(m_sSubDialogID));
    CEntity*      entity = dialog ? dialog->GetOwner() : nullptr;
    if (!entity) {
        SetState(Open);
        return;
    }
    const float y = kVerticalCentre, m = m_fMoveAmount;
    if (n == 1) {
        ShowEntity(entity, true);
        // Called so the page refreshes its controls, as the options page does from the options;
        // the result is not checked.
        dialog->CanActivate();
        CFrontendManager::Instance().ActivateDialog(dialog->GetID());
        PlaySound(m_sWindowAppearSound);
        SetPanelY(entity, y - m);
    }
    const int32_t t = m_iPanelMoveTime;
    if (t != 0) {
        const float v = SlideAcross(n, t, Linear());
        // Both panels move by m times the same factor: the sub-dialog from its start offset, and
        // the menu away from the centre.
        SetPanelY(entity, y - m + m * v);
        SetPanelY(GetOwner(), y + m * v);
        if (n < t) {
            return;
        }
    }
    SetState(SubDialogShown);
}

void CAIPauseDialog::StepSubDialogShown()
{
    // The menu is hidden on the first tick in this state, after the slide has moved it aside.
    if (m_iStateTicks++ == 0) {
        ShowEntity(GetOwner(), false);
    }
    // Escape returns from the sub-dialog the same way its Ok button does.
    if (KeyPressed(KEY_ESCAPE)) {
        SetState(SlidingBack);
        return;
    }
    std::string pressed;
    if (FirstButtonPress(pressed)) {
        OnButton(pressed);
    }
}

void CAIPauseDialog::StepSlidingBack()
{
    // Without a sub-dialog (its buttons pressed before any slide) the
    // sub-dialog's steps are skipped and the panel comes back alone.
    CEntity*      entity = m_sSubDialogID.empty() ? nullptr : DialogEntity(hashstring(m_sSubDialogID));
    CEntity*      shade  = Shade();
    const int32_t t      = m_iPanelMoveTime;
    if (m_iStateTicks == 0) {
        PlaySound(m_sWindowHideSound);
        ShowEntity(GetOwner(), true);
        CFrontendManager::Instance().ActivateDialog(GetID());
    }
    // Counts up to the move time, one step per tick. With a move time of 0, everything after the
    // first tick's setup happens at once.
    if (t != 0 && m_iStateTicks < t) {
        const int32_t n = ++m_iStateTicks;
        const float   v = SlideAcross(n, t, Linear());
        const float   y = kVerticalCentre, m = m_fMoveAmount;
        SetPanelY(entity, y - m * v);
        // When Quit\Continue closes everything, the menu stays where it is and the shade fades out
        // instead.
        if (!m_bClosingAll) {
            SetPanelY(GetOwner(), y + m - m * v);
        } else {
            SetPanelAlpha(shade, FadeAlpha(m_iFadeWindowEndAlpha, m_iFadeWindowStartAlpha, n, t));
        }
        return;
    }
    ShowEntity(entity, false);
    CFrontendManager::Instance().DeactivateDialog();
    if (!m_bClosingAll) {
        SetState(BackToMenu);
        return;
    }
    // Cleared before CloseNow, so the next return from a sub-dialog goes back to the menu.
    m_bClosingAll = false;
    CloseNow();
}

void CAIPauseDialog::OnButton(const std::string& pressed)
{
    CFrontendManager& frontend = CFrontendManager::Instance();
    // While the menu is closed, only the Menu button is heeded, and it opens the menu.
    if (m_iState == Closed) {
        if (pressed == "Menu") {
            SetState(Opening);
        }
        return;
    }
    if (pressed == "Menu") {
        // Menu closes the menu only from Open, so a press mid-slide does nothing.
        if (m_iState == Open) {
            SetState(Closing);
        }
    } else if (pressed == "Pause\\Continue") {
        SetState(Closing);
    } else if (pressed == "Pause\\Options") {
        m_sSubDialogID = "Options";
        SetState(SubDialogRequested);
    } else if (pressed == "Pause\\Help") {
        // The panels are translucent: the menu under the help would show
        // its captions through the pages.
        ShowEntity(GetOwner(), false);
        ShowEntity(DialogEntity(hashstring("Help")), true);
        frontend.ActivateDialog(hashstring("Help"));
    } else if (pressed == "Pause\\Exit") {
        // The exit dialog's activation asks it first; without publishing it
        // ends the program there.
        if (frontend.ActivateDialog(hashstring("Exit"))) {
            ShowEntity(GetOwner(), false);
            ShowEntity(DialogEntity(hashstring("Exit")), true);
        }
    } else if (pressed == "Options\\Ok" || pressed == "Quit\\Cancel") {
        // Both buttons return from a sub-dialog to the menu.
        SetState(SlidingBack);
    } else if (pressed == "Quit\\Continue") {
        // Continue from the quit page slides back and then closes the whole menu.
        m_bClosingAll = true;
        SetState(SlidingBack);
    } else if (pressed == "Quit\\MainMenu") {
        // The game is saved before the scene change. The state is set to Closed directly, without
        // a slide and without CloseNow's teardown.
        gaGameManager::Instance().SaveCurrentGame(true);
        SetState(Closed);
        SetPaused(false);
        PostMessageTexts({"ClearLevel", "ResetScene", "LoadScene(StartUp.xml)"});
    } else if (pressed == "Help\\Done") {
        ShowEntity(DialogEntity(hashstring("Help")), false);
        ShowEntity(GetOwner(), true);
        frontend.ActivateDialog(hashstring("Pause"));
        // Help opened through ShowHelp closes the menu along with it; help opened from the menu
        // returns to the menu.
        if (m_bHelp) {
            SetState(Closing);
        }
    } else if (pressed == "Exit\\Back") {
        ShowEntity(DialogEntity(hashstring("Exit")), false);
        ShowEntity(GetOwner(), true);
        frontend.ActivateDialog(hashstring("Pause"));
    } else if (pressed == "Windows\\TrophyRoom\\Exit") {
        // Switches back to the pause dialog when the trophy room's Exit is pressed.
        frontend.SwitchDialog(hashstring("Pause"));
    }
}

bool CAIPauseDialog::ShowHelp(int32_t page)
{
    CAIPauseDialog* menu = GetInstance();
    if (!menu) {
        return false;
    }
    menu->m_bHelp = true;
    // Opens the menu if it is shut and may open. A menu already in another state keeps that state,
    // and the help shows over it.
    if (menu->m_iState == Closed && menu->MayOpen()) {
        menu->SetState(Opening);
    }
    // Run in another state, the opening step would load the menu's scene a
    // second time over the one that is up.
    if (menu->m_iState == Opening) {
        // Runs the opening's first step now, so the menu scene is loaded before the help dialog is
        // looked up below.
        menu->StepOpening();
    }
    // The page is stored before activation, so the help opens at it.
    CAIHelpDialog::SetActivePage(page);
    CFrontendManager& frontend = CFrontendManager::Instance();
    ShowEntity(menu->DialogEntity(hashstring("Help")), true);
    frontend.ActivateDialog(hashstring("Help"));
    // True whenever a pause menu exists, even when it could not open.
    return true;
}
