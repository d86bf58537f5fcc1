#pragma once
#include <string>

#include "engine/frontend/CAIFrontendElement.h"

// The base of every dialog: a panel on an entity that the frontend manager
// shows, fades, activates and switches by identifier. Built from an entity
// file it registers itself with the manager (an empty or duplicate
// identifier stays unregistered) and unregisters in its destructor. The
// manager keeps plain pointers; the entity owns the dialog.
class CAIDialog : public CAIFrontendElement
{
public:
    // Not registered: a dialog restored from a saved state (which then fails).
    explicit CAIDialog(CEntity& owner);
    // Reads "sID" and "sSwitchToByEscape", then registers.
    explicit CAIDialog(const enXml& element);
    ~CAIDialog() override;

    // Watches Escape. Dialogs that override Tick call HandleEscape from theirs.
    void Tick() override;
    // Stores the flag and accepts.
    bool SetActive(bool on) override;

    // Asked before a switch to this dialog; false refuses it.
    virtual bool CanActivate() { return true; }
    // The tooltip of one of this dialog's controls that has none of its own;
    // empty when the dialog supplies none.
    virtual std::string GetToolTipText(const hashstring& controlID) const;
    // True while the dialog keeps the pointer to itself (a question waiting
    // for its answer): meanwhile only its own controls show tooltips
    // (CAIToolTipManager). No dialog holds it by default.
    virtual bool HoldsThePointer() const { return false; }
    // While active, an Escape press of this frame switches to the escape
    // target (when there is one). The press is not consumed.
    virtual void HandleEscape();

    bool IsActive() const { return m_bActive; }
    // Stops the dialog reacting without telling the manager.
    void ClearActiveFlag() { m_bActive = false; }
    // Alpha 0-255 on the owner entity's whole subtree (the cross-fade).
    void SetAlpha(uint32_t alpha);
    const hashstring& GetSwitchToByEscape() const { return m_sSwitchToByEscape; }
    // Leaves the manager now (when this dialog is the one registered under
    // its identifier); the destructor then says nothing more. For code that
    // takes a dialog out of reach before its entity is deleted.
    void Withdraw();

    // ---- operations on a control found by its identifier ----
    // (CAIDialogControls.cpp.) A missing control logs the manager's level-2
    // warning and gives false (or nothing).
    // The first that fits: static, button, tooltip, edit box; else false.
    static bool SetControlText(const hashstring& id, const std::string& text);
    // Static or edit box; `text` is untouched otherwise.
    static bool GetControlText(const hashstring& id, std::string& text);
    static bool SetControlAlpha(const hashstring& id, uint32_t alpha, bool wholeSubtree);
    static bool SetControlColor(const hashstring& id, uint32_t color, bool wholeSubtree);
    // The owner entity's own flag, then the inherited visibility below it.
    static bool SetControlVisible(const hashstring& id, bool visible);
    // The inherited visibility, or the entity's own flag.
    static bool IsControlVisible(const hashstring& id, bool inherited);
    static void EnableControl(const hashstring& id, bool enabled);
    static bool IsControlEnabled(const hashstring& id);
    // False when the control is no check box.
    static bool SetCheckBoxChecked(const hashstring& id, bool checked);
    // `defaultValue` for a control that is no check box; false when missing.
    static bool IsCheckBoxChecked(const hashstring& id, bool defaultValue);

private:
    hashstring m_sSwitchToByEscape;
    bool       m_bActive = false;
    bool       m_bWithdrawn = false;
};

// Dialog kinds that data may name and that only remove their entity: the
// entity carrying one is killed on its first tick.
class CAIProfilerDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    void Tick() override;
};

class CAIStatisticsDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    void Tick() override;
};

class CAIGameStatisticsDialog : public CAIDialog
{
public:
    using CAIDialog::CAIDialog;
    void Tick() override;
};
