#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CAIDialog;
class CAIFrontendControl;
class CEntity;

// The registry of the frontend: every dialog and control by identifier, the
// active dialog, the control with the keyboard focus and the one holding the
// mouse capture. Switches dialogs with a cross-fade of one step per tick,
// starts and stops the frontend, handles the frontend messages and opens
// links. Dialogs and controls register themselves and unregister in their
// destructors; the manager never owns or deletes them. One thread.
//
// Failures are return values and debug-log warnings (level 1: duplicate or
// unknown registrations; level 2: identifier not found).
class CFrontendManager : public tmSingletonGI<CFrontendManager>
{
public:
    ~CFrontendManager() override;

    // The manager when one exists; never creates it. Dialogs and controls
    // that die at exit, after the manager, use it to unregister.
    static CFrontendManager* GetLiveInstance() { return s_pLive; }

    // ---- dialogs ----
    // False for an empty identifier (silently) and for one already
    // registered (level-1 warning).
    bool       RegisterDialog(CAIDialog* dialog);
    // Removes exactly this dialog, and only when it is the one registered
    // under its identifier: a refused duplicate never unregisters the
    // original. The active dialog is deactivated first.
    bool       UnregisterDialog(CAIDialog* dialog);
    CAIDialog* FindDialog(const hashstring& id) const;
    void       HideAllDialogs();
    const std::vector<CAIDialog*>& GetDialogs() const { return m_dialogs; }

    // ---- activation and switching ----
    // Starts a cross-fade from the active dialog to `id`; false when `id` is
    // empty, already active, already the target, unknown or refuses.
    bool SwitchDialog(const hashstring& id);
    // Makes `id` the active dialog at once (no fade, no CanActivate).
    bool ActivateDialog(const hashstring& id);
    bool DeactivateDialog();
    void Start(const hashstring& id);
    void Stop();
    // Once per game tick, before the entity update: the current messages,
    // then one step of a pending switch.
    void Update();

    bool IsRunning() const { return m_bRunning; }
    void SetRunning(bool running) { m_bRunning = running; }
    const hashstring& GetActiveDialogID() const { return m_activeDialog; }
    bool IsSwitchPending() const { return m_bSwitchPending; }
    const hashstring& GetSwitchTarget() const { return m_targetDialog; }
    int  GetSwitchLength() const { return m_iSwitchLength; }
    // Ticks of a switch; at least 1.
    void SetSwitchLength(int ticks) { m_iSwitchLength = ticks < 1 ? 1 : ticks; }

    // ---- controls, focus and capture ----
    bool RegisterControl(CAIFrontendControl* control);
    bool UnregisterControl(CAIFrontendControl* control);
    CAIFrontendControl* FindControl(const hashstring& id, bool silent) const;
    bool IsControlRegistered(const hashstring& id) const;
    CAIFrontendControl* FindControlByEntity(const CEntity* entity) const;
    bool ChangeControlID(const hashstring& oldID, const hashstring& newID);
    bool SetFocusedControl(const hashstring& id);
    bool ClearFocus();
    bool SetCapturedControl(const hashstring& id);
    const hashstring& GetFocusedControlID() const { return m_focusedControl; }
    const hashstring& GetCapturedControlID() const { return m_capturedControl; }
    const std::vector<CAIFrontendControl*>& GetControls() const { return m_controls; }

    // ---- mouse cursor ----
    // The entity named "Mouse Cursor", or null.
    CEntity* GetMouseCursorEntity() const;
    void     ShowMouseCursor();
    void     HideMouseCursor();

    // ---- links ----
    // Only http and https addresses are opened; anything else is refused
    // with a log line.
    bool OpenWebLink(const std::string& url);
    // Only existing files inside the program folder are opened (a relative
    // path is taken from the program folder); anything else is refused with
    // a log line.
    bool OpenLocalLink(const std::string& path);
    // The "HighScoreLink" of the program folder's "Affiliate.xml", as a web
    // link. A missing file or attribute does nothing, silently.
    bool OpenHighScoreLink();

    // What actually opens an accepted link (the desktop's handler). Tests
    // put a recorder here; an empty launcher restores the desktop's.
    using tLauncher = std::function<bool(const std::string& target)>;
    void SetLauncher(tLauncher launcher);

private:
    friend class tmSingletonGI<CFrontendManager>;
    CFrontendManager();

    void StepSwitch();
    // The active dialog loses its flag and the manager forgets it.
    void DropActiveDialog();
    bool Launch(const std::string& target) const;

    static CFrontendManager* s_pLive;

    bool                             m_bRunning = false;
    std::vector<CAIDialog*>          m_dialogs;    // registration order
    hashstring                       m_activeDialog;
    std::vector<CAIFrontendControl*> m_controls;   // registration order
    hashstring                       m_focusedControl;
    hashstring                       m_capturedControl;
    bool                             m_bSwitchPending = false;
    hashstring                       m_previousDialog;
    hashstring                       m_targetDialog;
    int                              m_iSwitchCounter = 0;
    // The application sets 10 at start-up, right after making the manager.
    int                              m_iSwitchLength = 5;
    tLauncher                        m_launcher;
};
