/*
 * Provides the common part of every frontend control. The entity-file constructor reads the owner
 * dialog, the navigation neighbours and the tooltip settings, then registers the control with the
 * frontend manager. SaveState writes the same keys back. Leaving the manager goes through Withdraw
 * or the destructor, and whichever runs first is the only one that unregisters. ProcessNavigation
 * turns Tab, Shift+Tab and the arrow keys into focus moves to the named neighbours.
 * IsPointerPressed, IsPointerHeld and HasFocus serve the derived controls' input handling.
 */
#include "engine/frontend/CAIFrontendControl.h"

#include <cstdio>

#include "engine/app/GameFrame.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/font/FontFlags.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

namespace {

struct tControlKeys
{
    hashstring owner{"sOwnerID"}, next{"sNextID"}, previous{"sPreviousID"};
    hashstring up{"sUpID"}, down{"sDownID"}, left{"sLeftID"}, right{"sRightID"};
    hashstring text{"sToolTipText"}, timeOut{"fToolTipTimeOut"}, font{"sToolTipFont"};
    hashstring size{"p3ToolTipTextSize"}, flags{"sToolTipTextFlags"}, color{"dwToolTipTextColor"};
    hashstring snapPivot{"bToolTipSnapToPivot"}, snapCenter{"bToolTipSnapToCenter"};
    hashstring showDisabled{"bToolTipShowOnControlDisabled"}, enabled{"bEnabled"};
};

const tControlKeys& Keys()
{
    static const tControlKeys s_keys;
    return s_keys;
}

}  // namespace

CAIFrontendControl::CAIFrontendControl(CEntity& owner) : CAIFrontendElement(owner) {}

CAIFrontendControl::CAIFrontendControl(const enXml& element) : CAIFrontendElement(element)
{
    const tControlKeys& keys = Keys();
    element.GetHashStringSubParameter(keys.owner, m_sOwnerID);
    element.GetHashStringSubParameter(keys.next, m_sNextID);
    element.GetHashStringSubParameter(keys.previous, m_sPreviousID);
    element.GetHashStringSubParameter(keys.up, m_sUpID);
    element.GetHashStringSubParameter(keys.down, m_sDownID);
    element.GetHashStringSubParameter(keys.left, m_sLeftID);
    element.GetHashStringSubParameter(keys.right, m_sRightID);
    std::string text;
    if (element.GetStringSubParameter(keys.text, text)) {
        // The tooltip text is stored already translated, and SaveState writes that translated text
        // back.
        m_sToolTipText = CLocalisation::Instance().TranslateString(text);
    }
    float timeOut = 0.0f;
    if (element.GetFloatSubParameter(keys.timeOut, timeOut)) {
        // Seconds in data, game ticks (60 a second) here, truncated.
        m_iToolTipTimeOut = static_cast<int32_t>(timeOut * kTicksPerSecond);
    }
    element.GetStringSubParameter(keys.font, m_sToolTipFont);
    CVector3 size;
    if (element.GetVector3SubParameter(keys.size, size)) {
        m_fToolTipTextSizeX = size.x;
        m_fToolTipTextSizeY = size.y;
    }
    std::string flags;
    if (element.GetStringSubParameter(keys.flags, flags)) {
        m_iToolTipTextFlags = static_cast<int32_t>(ParseFontFlags(flags));
    }
    uint32_t color = 0;
    if (element.GetDwordSubParameter(keys.color, color)) {
        // 0 stands for "unset", so a colour given as 0 is kept as 1.
        m_dwToolTipTextColor = color == 0 ? 1 : color;
    }
    element.GetBoolSubParameter(keys.snapPivot, m_bToolTipSnapToPivot);
    element.GetBoolSubParameter(keys.snapCenter, m_bToolTipSnapToCenter);
    element.GetBoolSubParameter(keys.showDisabled, m_bToolTipShowOnControlDisabled);
    // Registration comes last, after every setting has been read.
    CFrontendManager::Instance().RegisterControl(this);
}

CAIFrontendControl::~CAIFrontendControl()
{
    // A withdrawn control has already left the manager, so it must not unregister a second time.
    if (m_bWithdrawn) {
        return;
    }
    // Unregisters only while a live manager still exists.
    if (CFrontendManager* manager = CFrontendManager::GetLiveInstance()) {
        manager->UnregisterControl(this);
    }
}

void CAIFrontendControl::Withdraw()
{
    if (m_bWithdrawn) {
        return;
    }
    // The flag is set before the manager check, so even without a manager the destructor stays
    // silent afterwards.
    m_bWithdrawn = true;
    CFrontendManager* manager = CFrontendManager::GetLiveInstance();
    if (!manager) {
        return;
    }
    // Unregisters only when the manager actually lists this control. An unregistered control is
    // left untouched.
    for (const CAIFrontendControl* registered : manager->GetControls()) {
        if (registered == this) {
            manager->UnregisterControl(this);
            return;
        }
    }
}

bool CAIFrontendControl::SaveState(enXml& element) const
{
    const tControlKeys& keys = Keys();
    element.SetBoolSubParameter(keys.enabled, m_bEnabled);
    element.SetStringSubParameter(keys.owner, m_sOwnerID.c_str());
    element.SetStringSubParameter(keys.next, m_sNextID.c_str());
    element.SetStringSubParameter(keys.previous, m_sPreviousID.c_str());
    element.SetStringSubParameter(keys.up, m_sUpID.c_str());
    element.SetStringSubParameter(keys.down, m_sDownID.c_str());
    element.SetStringSubParameter(keys.left, m_sLeftID.c_str());
    element.SetStringSubParameter(keys.right, m_sRightID.c_str());
    element.SetStringSubParameter(keys.text, m_sToolTipText);
    // Only a set timeout is written, converted back to seconds. Example: 90 ticks is saved as
    // "1.5". Because the constructor truncates, a value read back can come out lower than the one
    // in the data.
    if (m_iToolTipTimeOut != -1) {
        char seconds[64];
        std::snprintf(seconds, sizeof(seconds), "%g",
                      static_cast<double>(m_iToolTipTimeOut) / kTicksPerSecond);
        element.SetStringSubParameter(keys.timeOut, seconds);
    }
    element.SetStringSubParameter(keys.font, m_sToolTipFont);
    element.SetVector3SubParameter(keys.size, CVector3(m_fToolTipTextSizeX, m_fToolTipTextSizeY, 0.0f));
    // Flags are written only when set. The colour is written even when it is 0, the unset value.
    if (m_iToolTipTextFlags != -1) {
        element.SetStringSubParameter(keys.flags, FontFlagsToString(static_cast<uint32_t>(m_iToolTipTextFlags)));
    }
    element.SetDwordSubParameter(keys.color, m_dwToolTipTextColor);
    return CAIFrontendElement::SaveState(element);
}

bool CAIFrontendControl::SetID(const hashstring& id, bool reRegister)
{
    CFrontendManager& manager = CFrontendManager::Instance();
    // Unregisters under the old identifier before changing it. Without `reRegister`, the control
    // stays out of the manager.
    manager.UnregisterControl(this);
    m_sID = id;
    return reRegister ? manager.RegisterControl(this) : true;
}

bool CAIFrontendControl::IsOwnerDialogActive() const
{
    // A control with no owner dialog always counts as active. With an owner but no live manager,
    // the answer is false.
    if (m_sOwnerID.empty()) {
        return true;
    }
    const CFrontendManager* manager = CFrontendManager::GetLiveInstance();
    return manager && manager->GetActiveDialogID() == m_sOwnerID;
}

void CAIFrontendControl::ProcessNavigation()
{
    CFrontendManager& manager = CFrontendManager::Instance();
    const CEntity* owner = GetOwner();
    // A hidden control clears the manager's focus, whichever control holds it.
    if (!owner || !owner->IsVisibleGlobal()) {
        manager.ClearFocus();
        return;
    }
    CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
    if (!keyboard) {
        return;
    }
    int key = 0;
    const hashstring* neighbour = nullptr;
    // Only one key counts per frame, checked in this order: Tab, up, down, left, right. Either
    // Shift key reverses Tab.
    if (keyboard->IsKeyPressed(KEY_TAB)) {
        const bool shift = keyboard->IsKeyDown(KEY_LEFTSHIFT) || keyboard->IsKeyDown(KEY_RIGHTSHIFT);
        key = KEY_TAB;
        neighbour = shift ? &m_sPreviousID : &m_sNextID;
    } else if (keyboard->IsKeyPressed(KEY_UP)) {
        key = KEY_UP;
        neighbour = &m_sUpID;
    } else if (keyboard->IsKeyPressed(KEY_DOWN)) {
        key = KEY_DOWN;
        neighbour = &m_sDownID;
    } else if (keyboard->IsKeyPressed(KEY_LEFT)) {
        key = KEY_LEFT;
        neighbour = &m_sLeftID;
    } else if (keyboard->IsKeyPressed(KEY_RIGHT)) {
        key = KEY_RIGHT;
        neighbour = &m_sRightID;
    } else {
        return;
    }
    // Copy first: moving the focus may re-number this control.
    const hashstring target = *neighbour;
    manager.SetFocusedControl(target);
    // Consumed whether or not the focus moved, so no other control sees it.
    keyboard->ClearKeyPress(key);
}

bool CAIFrontendControl::IsPointerPressed()
{
    const CInputDeviceMouse*    mouse = CInputDeviceMouse::Current();
    const CInputDeviceJoystick* joystick = CInputDeviceJoystick::Current();
    return (mouse && mouse->IsButtonPressed(0)) || (joystick && joystick->IsButtonPressed(0));
}

bool CAIFrontendControl::IsPointerHeld()
{
    const CInputDeviceMouse*    mouse = CInputDeviceMouse::Current();
    const CInputDeviceJoystick* joystick = CInputDeviceJoystick::Current();
    return (mouse && mouse->IsButtonDown(0)) || (joystick && joystick->IsButtonDown(0));
}

bool CAIFrontendControl::HasFocus() const
{
    // Without the identifier check, an empty focused ID would match every control that has no
    // identifier.
    return !m_sID.empty() && CFrontendManager::Instance().GetFocusedControlID() == m_sID;
}
