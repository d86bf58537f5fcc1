/*
 * Runs a check box each tick: shows the direct child whose name matches the look chosen by
 * GetStateName, then handles focus, keyboard and pointer input. m_eState holds checked, unchecked
 * or disabled; m_bHighlighted, set through SetActive, picks the highlighted looks. Toggle posts
 * ButtonPressed to the owner entity, flips the state and plays the click sound.
 */
#include "engine/frontend/CAICheckBox.h"

#include <strings.h>

#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

namespace {

const hashstring& ClickSoundKey()
{
    static const hashstring s_key("sButtonClickSound");
    return s_key;
}

const hashstring& CursorKey()
{
    static const hashstring s_key("sMouseCursor");
    return s_key;
}

}  // namespace

CAICheckBox::CAICheckBox(CEntity& owner) : CAIFrontendControl(owner) {}

CAICheckBox::CAICheckBox(const enXml& element) : CAIFrontendControl(element)
{
    element.GetStringSubParameter(ClickSoundKey(), m_sButtonClickSound);
    element.GetStringSubParameter(CursorKey(), m_sMouseCursor);
}

void CAICheckBox::SetChecked(bool checked)
{
    if (m_eState != STATE_DISABLED) {
        m_eState = checked ? STATE_CHECKED : STATE_UNCHECKED;
    }
}

bool CAICheckBox::SetActive(bool on)
{
    if (m_eState == STATE_DISABLED) {
        return false;
    }
    m_bHighlighted = on;
    return true;
}

bool CAICheckBox::CanFocus()
{
    return !GetOwner() || GetOwner()->IsVisibleGlobal();
}

void CAICheckBox::SetEnabled(bool on)
{
    CAIFrontendControl::SetEnabled(on);
    // Returns when nothing would change: enabling a box that is not disabled, or disabling one
    // that already is.
    if ((m_eState == STATE_DISABLED) != on) {
        return;
    }
    if (!on) {
        CFrontendManager& manager = CFrontendManager::Instance();
        if (HasFocus()) {
            manager.ClearFocus();
        }
    }
    // Re-enabling always gives unchecked; the checked state from before disabling is not kept.
    m_eState = on ? STATE_UNCHECKED : STATE_DISABLED;
}

bool CAICheckBox::HasChild(const char* name) const
{
    const CEntity* owner = GetOwner();
    for (const CEntity* child = owner ? owner->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        // Exact, case-sensitive name match against direct children only.
        if (child->GetName() == name) {
            return true;
        }
    }
    return false;
}

std::string CAICheckBox::GetStateName() const
{
    const char* name = "";
    const char* fallback = "";
    switch (m_eState) {
    case STATE_CHECKED:
        name = m_bHighlighted ? "CheckedHighlighted" : "Checked";
        fallback = "Checked";
        break;
    case STATE_UNCHECKED:
        name = m_bHighlighted ? "UncheckedHighlighted" : "Unchecked";
        fallback = "Unchecked";
        break;
    case STATE_DISABLED:
        name = "Disabled";
        break;
    }
    // Example: checked and highlighted with no "CheckedHighlighted" child gives "Checked";
    // Disabled has the fallback "", so with no "Disabled" child every look is hidden.
    return HasChild(name) ? name : fallback;
}

void CAICheckBox::Tick()
{
    if (CEntity* owner = GetOwner()) {
        const std::string name = GetStateName();
        for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            child->SetVisible(strcasecmp(child->GetName().c_str(), name.c_str()) == 0);
            child->UpdateGlobalVisibility();
        }
    }
    ProcessInput();
}

void CAICheckBox::ProcessInput()
{
    CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal() || m_eState == STATE_DISABLED) {
        return;
    }
    CFrontendManager& manager = CFrontendManager::Instance();
    // A box belonging to a dialog reacts only while that dialog is active, its ID compared without
    // case; an empty owner ID skips the check.
    if (!GetOwnerID().empty() && strcasecmp(GetOwnerID().c_str(), manager.GetActiveDialogID().c_str()) != 0) {
        return;
    }
    const bool focused = HasFocus();
    if (focused) {
        ProcessNavigation();
        const CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
        // A keyboard toggle returns at once, so a click in the same tick cannot flip the box back.
        if (keyboard && (keyboard->IsKeyPressed(KEY_SPACE) || keyboard->IsKeyPressed(KEY_ENTER))) {
            Toggle();
            return;
        }
    }
    const CEntity* topmost = enHitManager::Instance().GetTopmostMouseHit();
    const bool hovered = topmost && (topmost == owner || topmost->GetParent() == owner);
    // Hovering takes the focus unless the box already holds it.
    if (hovered && !(manager.GetFocusedControlID() == m_sID)) {
        manager.SetFocusedControl(m_sID);
    }
    // Off the box, the focus is dropped only when the box is highlighted and focused; the cursor
    // and click handling are skipped.
    if (!hovered) {
        if (m_bHighlighted && HasFocus()) {
            manager.ClearFocus();
        }
        return;
    }
    if (!m_sMouseCursor.empty()) {
        CAIButton::RequestMouseCursor(m_sMouseCursor);
    }
    // Toggles on the press edge, not on release as the button does.
    if (IsPointerPressed()) {
        Toggle();
    }
}

void CAICheckBox::Toggle()
{
    // Posted before the flip but read a tick later, so readers see the new state.
    tMessage pressed;
    pressed.iID = MSG_BUTTON_PRESSED;
    pressed.sArgument = m_sID.c_str();
    // Sent to the owner entity rather than broadcast; -1 without an owner.
    CMessagesBroker::Instance().PostMessage(pressed, GetOwner() ? GetOwner()->GetID() : -1);
    m_eState = m_eState == STATE_CHECKED ? STATE_UNCHECKED : STATE_CHECKED;
    CAIButton::PlaySound(m_sButtonClickSound);
}
