/*
 * Keeps the registered dialogs and controls in plain vectors and tracks by ID which dialog is
 * active, which control has the focus and which holds the capture; each is looked up again by ID
 * whenever it is used. Update handles the tick's broker messages (start, stop, switch, links),
 * then advances any cross-fade. SwitchDialog shows the target at alpha 0 and drops the active
 * dialog. StepSwitch then fades the previous dialog out and the target in over m_iSwitchLength
 * updates, and activates the target at the end. Links go through a replaceable launcher, or
 * through the desktop shell when none is set.
 */
#include "engine/frontend/CFrontendManager.h"

#include <algorithm>
#include <cassert>

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/FrontendLinks.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/shell/CPlatformDesktop.h"
#include "engine/xml/enXml.h"

// Set by each constructor. The destructor clears it only while it still points at its own
// instance.
CFrontendManager* CFrontendManager::s_pLive = nullptr;

CFrontendManager::CFrontendManager()
{
    s_pLive = this;
}

CFrontendManager::~CFrontendManager()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

// ---- dialogs ----

bool CFrontendManager::RegisterDialog(CAIDialog* dialog)
{
    assert(dialog && "a dialog registers itself");
    // Registration is refused for null, for an empty ID or for an ID already registered. The first
    // dialog with an ID keeps its place, and later ones are logged and left out.
    if (!dialog || dialog->GetID().empty()) {
        return false;
    }
    const hashstring& id = dialog->GetID();
    for (const CAIDialog* registered : m_dialogs) {
        if (registered->GetID() == id) {
            CDebugLog::Instance().LogLevel(1, "Warning: Trying to register dialog with non-unique ID: \"%s\". Skipping.",
                                           id.c_str());
            return false;
        }
    }
    m_dialogs.push_back(dialog);
    return true;
}

bool CFrontendManager::UnregisterDialog(CAIDialog* dialog)
{
    assert(dialog && "a dialog unregisters itself");
    if (!dialog || dialog->GetID().empty()) {
        return false;
    }
    // The dialog is found by pointer, not by ID, so only the instance actually registered is
    // removed.
    const auto it = std::find(m_dialogs.begin(), m_dialogs.end(), dialog);
    if (it == m_dialogs.end()) {
        CDebugLog::Instance().LogLevel(1, "Warning: Trying to unregister non-registered dialog with ID \"%s\". Skipping.",
                                       dialog->GetID().c_str());
        return false;
    }
    // Unregistering the active dialog first deactivates it and leaves no dialog active.
    if (dialog->GetID() == m_activeDialog) {
        dialog->SetActive(false);
        m_activeDialog = hashstring();
    }
    m_dialogs.erase(it);
    return true;
}

CAIDialog* CFrontendManager::FindDialog(const hashstring& id) const
{
    // An empty ID returns null without a log; a miss is logged at level 2.
    if (id.empty()) {
        return nullptr;
    }
    for (CAIDialog* dialog : m_dialogs) {
        if (dialog->GetID() == id) {
            return dialog;
        }
    }
    CDebugLog::Instance().LogLevel(2, "Warning: Unable to find dialog by the following ID \"%s\".", id.c_str());
    return nullptr;
}

namespace {

void SetEntityVisible(CEntity* entity, bool visible)
{
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

}  // namespace

// Only visibility changes; the active ID and any pending switch stay as they were.
void CFrontendManager::HideAllDialogs()
{
    for (CAIDialog* dialog : m_dialogs) {
        SetEntityVisible(dialog->GetOwner(), false);
    }
}

// ---- activation and switching ----

void CFrontendManager::DropActiveDialog()
{
    // Deactivates the active dialog when it is still registered, and clears the ID in either case,
    // so a dialog that has vanished leaves no stale active ID.
    if (m_activeDialog.empty()) {
        return;
    }
    if (CAIDialog* active = FindDialog(m_activeDialog)) {
        active->SetActive(false);
    }
    m_activeDialog = hashstring();
}

bool CFrontendManager::SwitchDialog(const hashstring& id)
{
    // Refused for an empty ID, for the dialog already active, or for the dialog a running switch
    // is already heading to. So a repeated switch message does not restart the fade.
    if (id.empty() || id == m_activeDialog || (m_bSwitchPending && id == m_targetDialog)) {
        return false;
    }
    CAIDialog* target = FindDialog(id);
    // An unknown dialog, or one that cannot activate, changes nothing.
    if (!target || !target->CanActivate()) {
        return false;
    }
    if (m_bSwitchPending && !m_targetDialog.empty()) {
        // The interrupted target vanishes at once; it never became active.
        if (CAIDialog* interrupted = FindDialog(m_targetDialog)) {
            SetEntityVisible(interrupted->GetOwner(), false);
        }
    }
    // The dialog active now becomes the one faded out. When this switch interrupts another, that
    // switch cleared the active ID when it began, so unless ActivateDialog set one meanwhile,
    // there is no previous dialog to fade.
    m_previousDialog = m_activeDialog;
    m_bSwitchPending = true;
    m_targetDialog   = id;
    // The counter restarts and the target appears fully transparent. The active dialog is dropped
    // at once, so during the fade no dialog is active.
    m_iSwitchCounter = 0;
    target->SetAlpha(0);
    SetEntityVisible(target->GetOwner(), true);
    DropActiveDialog();
    return true;
}

// Changes dialogs without a fade: the current dialog is deactivated first, and the new ID is
// recorded only when the target accepts activation.
bool CFrontendManager::ActivateDialog(const hashstring& id)
{
    if (id.empty()) {
        return false;
    }
    CAIDialog* dialog = FindDialog(id);
    if (!dialog) {
        return false;
    }
    if (!m_activeDialog.empty()) {
        if (CAIDialog* active = FindDialog(m_activeDialog)) {
            active->SetActive(false);
        }
    }
    if (!dialog->SetActive(true)) {
        return false;
    }
    m_activeDialog = id;
    return true;
}

bool CFrontendManager::DeactivateDialog()
{
    if (m_activeDialog.empty()) {
        return false;
    }
    DropActiveDialog();
    return true;
}

void CFrontendManager::Start(const hashstring& id)
{
    // The cursor is shown on every start. A frontend that already has a dialog active or is
    // mid-switch is left as it is, so a repeated start message does not reset it.
    m_bRunning = true;
    ShowMouseCursor();
    if (!m_activeDialog.empty() || m_bSwitchPending) {
        return;
    }
    HideAllDialogs();
    // With no ID, the first registered dialog is switched to; with no dialogs, nothing shows.
    if (!id.empty()) {
        SwitchDialog(id);
    } else if (!m_dialogs.empty()) {
        SwitchDialog(m_dialogs.front()->GetID());
    }
}

void CFrontendManager::Stop()
{
    // The active ID is stored for later readers before DropActiveDialog clears it.
    CBroker::Instance().SetStringSubParameter("Frontend\\sLastShownDialogID", m_activeDialog.c_str());
    HideAllDialogs();
    DropActiveDialog();
    HideMouseCursor();
    m_bRunning = false;
}

void CFrontendManager::Update()
{
    // Messages are handled in order within one Update, so a start and a switch in the same tick
    // both apply.
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        switch (message.iID) {
        case MSG_FRONTEND_START:
            Start(hashstring(message.sArgument));
            break;
        case MSG_FRONTEND_STOP:
            Stop();
            break;
        case MSG_FRONTEND_SWITCH_DIALOG:
            SwitchDialog(hashstring(message.sArgument));
            break;
        case MSG_OPEN_HIGH_SCORE_LINK:
            OpenHighScoreLink();
            break;
        case MSG_OPEN_LOCAL_LINK:
            OpenLocalLink(message.sArgument);
            break;
        case MSG_OPEN_WEB_LINK:
            OpenWebLink(message.sArgument);
            break;
        default:
            break;
        }
    }
    // The fade advances once per Update, after the messages, so a switch requested this tick takes
    // its first step at once.
    if (m_bSwitchPending) {
        StepSwitch();
    }
}

void CFrontendManager::StepSwitch()
{
    ++m_iSwitchCounter;
    // The alpha grows linearly with the counter. With m_iSwitchLength 10, step 3 gives 3*255/10 =
    // 76 for the target and 255-76 = 179 for the previous dialog; min caps both at 255.
    const int alpha = m_iSwitchCounter * 255 / m_iSwitchLength;
    CAIDialog* previous = nullptr;
    if (!m_previousDialog.empty()) {
        previous = FindDialog(m_previousDialog);
        if (previous) {
            previous->SetAlpha(static_cast<uint32_t>(255 - std::min(alpha, 255)));
        }
    }
    // Both dialogs are looked up again on every step, so one that is unregistered mid-fade is
    // skipped.
    CAIDialog* target = FindDialog(m_targetDialog);
    if (target) {
        target->SetAlpha(static_cast<uint32_t>(std::min(alpha, 255)));
    }
    if (m_iSwitchCounter < m_iSwitchLength) {
        return;
    }
    // At the end, the previous dialog is hidden; a missing target ends the switch with no dialog
    // active.
    m_bSwitchPending = false;
    if (previous) {
        SetEntityVisible(previous->GetOwner(), false);
    }
    if (!target) {
        return;
    }
    target->SetAlpha(255);
    // A dialog activated meanwhile through ActivateDialog is deactivated before the target takes
    // over, and the target's ID is recorded only if it accepts activation.
    if (!m_activeDialog.empty()) {
        if (CAIDialog* active = FindDialog(m_activeDialog)) {
            active->SetActive(false);
        }
    }
    if (target->SetActive(true)) {
        m_activeDialog = target->GetID();
    }
}

// ---- controls, focus and capture ----

bool CFrontendManager::RegisterControl(CAIFrontendControl* control)
{
    assert(control && "a control registers itself");
    if (!control) {
        return false;
    }
    const hashstring& id = control->GetID();
    // Controls without an ID are accepted any number of times; a non-empty ID that is already
    // registered is refused and logged.
    if (!id.empty() && IsControlRegistered(id)) {
        CDebugLog::Instance().LogLevel(1, "Warning: Trying to register control with non-unique ID: \"%s\". Skipping.",
                                       id.c_str());
        return false;
    }
    m_controls.push_back(control);
    // The first control registered takes the focus when it has an ID, though SetFocusedControl
    // still refuses one that cannot focus.
    if (m_controls.size() == 1 && !id.empty()) {
        SetFocusedControl(id);
    }
    return true;
}

bool CFrontendManager::UnregisterControl(CAIFrontendControl* control)
{
    assert(control && "a control unregisters itself");
    if (!control) {
        return false;
    }
    // The control is found by pointer, so only the registered instance is removed and a refused
    // duplicate is only logged.
    const auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end()) {
        CDebugLog::Instance().LogLevel(1, "Warning: Trying to unregister non-registered control with ID \"%s\". Skipping.",
                                       control->GetID().c_str());
        return false;
    }
    // Only the registered control may clear these: a refused duplicate of
    // the same identifier must not take the focus from the original.
    const hashstring& id = control->GetID();
    if (!id.empty() && id == m_focusedControl) {
        m_focusedControl = hashstring();
    }
    if (!id.empty() && id == m_capturedControl) {
        m_capturedControl = hashstring();
    }
    m_controls.erase(it);
    return true;
}

CAIFrontendControl* CFrontendManager::FindControl(const hashstring& id, bool silent) const
{
    if (id.empty()) {
        return nullptr;
    }
    // Linear search. The silent flag suppresses the level-2 log, for existence checks and for the
    // silent lookup of the captured control.
    for (CAIFrontendControl* control : m_controls) {
        if (control->GetID() == id) {
            return control;
        }
    }
    if (!silent) {
        CDebugLog::Instance().LogLevel(2, "Warning: Unable to find control by the following ID \"%s\".", id.c_str());
    }
    return nullptr;
}

bool CFrontendManager::IsControlRegistered(const hashstring& id) const
{
    return FindControl(id, true) != nullptr;
}

CAIFrontendControl* CFrontendManager::FindControlByEntity(const CEntity* entity) const
{
    if (!entity) {
        return nullptr;
    }
    // Matches only the owner entity itself, not its parents; CAIToolTipManager does the walking
    // up.
    for (CAIFrontendControl* control : m_controls) {
        if (control->GetOwner() == entity) {
            return control;
        }
    }
    return nullptr;
}

bool CFrontendManager::ChangeControlID(const hashstring& oldID, const hashstring& newID)
{
    // The old ID must exist, and a miss is logged. An empty new ID skips the duplicate check, and
    // the control's own SetID decides the result.
    CAIFrontendControl* control = FindControl(oldID, false);
    if (!control) {
        return false;
    }
    if (!newID.empty() && IsControlRegistered(newID)) {
        CDebugLog::Instance().LogLevel(1, "CFrontendManager::ChangeControlID(\"%s\",\"%s\"): Control with ID \"%s\" already exists.",
                                       oldID.c_str(), newID.c_str(), newID.c_str());
        return false;
    }
    return control->SetID(newID, true);
}

bool CFrontendManager::SetFocusedControl(const hashstring& id)
{
    CAIFrontendControl* control = FindControl(id, false);
    // A missing control, or one that cannot focus, leaves the focus untouched.
    if (!control || !control->CanFocus()) {
        return false;
    }
    // Refocusing the same ID does not deactivate it. Otherwise the old focus is deactivated before
    // the new control is asked, and the ID changes only when it accepts.
    if (!m_focusedControl.empty() && !(m_focusedControl == id)) {
        if (CAIFrontendControl* focused = FindControl(m_focusedControl, false)) {
            focused->SetActive(false);
        }
    }
    if (!control->SetActive(true)) {
        return false;
    }
    m_focusedControl = id;
    return true;
}

bool CFrontendManager::ClearFocus()
{
    if (m_focusedControl.empty()) {
        return false;
    }
    if (CAIFrontendControl* focused = FindControl(m_focusedControl, false)) {
        focused->SetActive(false);
    }
    m_focusedControl = hashstring();
    return true;
}

bool CFrontendManager::SetCapturedControl(const hashstring& id)
{
    // A different captured control is released first, looked up silently since it may be gone;
    // capturing the same ID again does not release it.
    if (!m_capturedControl.empty() && !(m_capturedControl == id)) {
        if (CAIFrontendControl* captured = FindControl(m_capturedControl, true)) {
            captured->ReleaseCapture();
        }
    }
    // An empty ID just clears the capture and always succeeds.
    if (id.empty()) {
        m_capturedControl = hashstring();
        return true;
    }
    CAIFrontendControl* control = FindControl(id, false);
    // The ID is recorded only when the control accepts the capture.
    if (!control || !control->SetCapture()) {
        return false;
    }
    m_capturedControl = id;
    return true;
}

// ---- mouse cursor ----

CEntity* CFrontendManager::GetMouseCursorEntity() const
{
    const enEntityManager* entities = enEntityManager::GetLiveInstance();
    // Looked up by name on each call; with no entity manager or no such entity, showing and hiding
    // do nothing.
    return entities ? entities->GetEntityByName("Mouse Cursor") : nullptr;
}

void CFrontendManager::ShowMouseCursor()
{
    SetEntityVisible(GetMouseCursorEntity(), true);
}

void CFrontendManager::HideMouseCursor()
{
    SetEntityVisible(GetMouseCursorEntity(), false);
}

// ---- links ----

void CFrontendManager::SetLauncher(tLauncher launcher)
{
    m_launcher = std::move(launcher);
}

bool CFrontendManager::Launch(const std::string& target) const
{
    // An empty launcher falls back to the desktop shell, so SetLauncher with an empty function
    // restores the default.
    return m_launcher ? m_launcher(target) : OpenWithDesktop(target);
}

bool CFrontendManager::OpenWebLink(const std::string& url)
{
    // Addresses the link check refuses are logged and not launched; per the log, only http and
    // https addresses are opened.
    if (!IsSafeWebLink(url)) {
        CDebugLog::Instance().LogLevel(1, "Warning: Refused to open the web link \"%s\": only http and https addresses are opened.",
                                       url.c_str());
        return false;
    }
    return Launch(url);
}

bool CFrontendManager::OpenLocalLink(const std::string& path)
{
    std::string diskPath;
    // The link is first resolved to a disk path. One that does not resolve is logged and refused,
    // and the launcher gets the resolved path, not the argument.
    if (!ResolveLocalLink(path, diskPath)) {
        CDebugLog::Instance().LogLevel(1, "Warning: Refused to open the local link \"%s\": only files inside the program folder are opened.",
                                       path.c_str());
        return false;
    }
    return Launch(diskPath);
}

bool CFrontendManager::OpenHighScoreLink()
{
    // The file is optional; only the loose one beside the program counts.
    if (!FileExists(GetModuleDirectory() + "Affiliate.lbm")) {
        // Each of the three steps (the marker file, the XML, its HighScoreLink attribute) fails
        // quietly with false. A link that is found still passes through OpenWebLink's check.
        return false;
    }
    enXml affiliate;
    if (!affiliate.Load(GetModuleDirectory() + "Affiliate.xml")) {
        return false;
    }
    static const hashstring s_linkKey("HighScoreLink");
    std::string link;
    if (!affiliate.GetStringAttribute(s_linkKey, link)) {
        return false;
    }
    return OpenWebLink(link);
}
