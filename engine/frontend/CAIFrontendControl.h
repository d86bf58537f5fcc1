#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "engine/frontend/CAIFrontendElement.h"

// The base of every control: the dialog it belongs to, an enabled flag, the
// neighbours that keyboard navigation moves the focus to, the tooltip
// settings (used by the tooltip manager), and registration with the frontend
// manager, which moves the focus and the mouse capture through the virtual
// operations below.
//
// Built from an entity file the control registers from this base
// constructor, before the derived part exists: the manager then sees the
// base operations (CanFocus false), so such a control never takes the focus
// on registration.
class CAIFrontendControl : public CAIFrontendElement
{
public:
    explicit CAIFrontendControl(CEntity& owner);
    explicit CAIFrontendControl(const enXml& element);
    ~CAIFrontendControl() override;

    bool SaveState(enXml& element) const override;

    // Moves the focus on Tab, Shift+Tab and the arrows; called by a control
    // from its own input handling while it holds the focus.
    virtual void ProcessNavigation();
    virtual bool ReleaseCapture() { return false; }
    virtual bool SetCapture() { return false; }
    virtual bool CanFocus() { return false; }
    virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual bool IsEnabled() const { return m_bEnabled; }

    // Unregisters, takes the new identifier and, with `reRegister`, registers
    // again (that result is returned); true otherwise.
    bool SetID(const hashstring& id, bool reRegister);
    // Leaves the manager now when registered (dropping its focus and
    // capture); the destructor then says nothing more. For code that takes a
    // control out of reach before its entity is deleted.
    void Withdraw();

    const hashstring& GetOwnerID() const { return m_sOwnerID; }
    // Windows that reuse a control for changing contents set these at run
    // time; the tooltip manager reads them each time it builds a tooltip.
    void SetOwnerID(const hashstring& id) { m_sOwnerID = id; }
    void SetToolTipText(std::string text) { m_sToolTipText = std::move(text); }
    const hashstring& GetNextID() const { return m_sNextID; }
    const hashstring& GetPreviousID() const { return m_sPreviousID; }
    const hashstring& GetUpID() const { return m_sUpID; }
    const hashstring& GetDownID() const { return m_sDownID; }
    const hashstring& GetLeftID() const { return m_sLeftID; }
    const hashstring& GetRightID() const { return m_sRightID; }

    // Tooltip settings; the tooltip manager decides what "unset" stands for.
    const std::string& GetToolTipText() const { return m_sToolTipText; }
    int32_t            GetToolTipTimeOut() const { return m_iToolTipTimeOut; }   // ticks; -1 unset
    const std::string& GetToolTipFont() const { return m_sToolTipFont; }        // empty: unset
    float              GetToolTipTextSizeX() const { return m_fToolTipTextSizeX; }
    float              GetToolTipTextSizeY() const { return m_fToolTipTextSizeY; }
    int32_t            GetToolTipTextFlags() const { return m_iToolTipTextFlags; } // -1 unset
    uint32_t           GetToolTipTextColor() const { return m_dwToolTipTextColor; } // 0 unset
    bool IsToolTipSnapToPivot() const { return m_bToolTipSnapToPivot; }
    bool IsToolTipSnapToCenter() const { return m_bToolTipSnapToCenter; }
    bool IsToolTipShownOnControlDisabled() const { return m_bToolTipShowOnControlDisabled; }

    // True while the control belongs to no dialog or its dialog is the active
    // one: controls react to input only then.
    bool IsOwnerDialogActive() const;

protected:
    // The pointer's button of the live devices (mouse button 0 or joystick
    // button 0): went down this frame, or is held.
    static bool IsPointerPressed();
    static bool IsPointerHeld();
    // This control has an identifier and holds the frontend's focus.
    bool HasFocus() const;

private:
    hashstring  m_sOwnerID;
    bool        m_bEnabled = true;
    bool        m_bWithdrawn = false;
    hashstring  m_sNextID, m_sPreviousID, m_sUpID, m_sDownID, m_sLeftID, m_sRightID;
    std::string m_sToolTipText;
    int32_t     m_iToolTipTimeOut = -1;
    std::string m_sToolTipFont;
    float       m_fToolTipTextSizeX = 0.0f;
    float       m_fToolTipTextSizeY = 0.0f;
    int32_t     m_iToolTipTextFlags = -1;
    uint32_t    m_dwToolTipTextColor = 0;
    bool        m_bToolTipSnapToPivot = false;
    bool        m_bToolTipSnapToCenter = false;
    bool        m_bToolTipShowOnControlDisabled = true;
};
