/*
 * Runs a push button each tick: ShowLooks dims the caption and shows the child look named after
 * the state, then ProcessInput handles the keyboard, pointer hover, capture and auto-repeat.
 * m_eState and m_bCaptured are moved by SetActive, SetCapture, ReleaseCapture and SetEnabled as
 * well as by input. Every press goes through OnPressed to PostPressed, which broadcasts
 * ButtonPressed and then sends the button's own messages to its owner entity. The constructor
 * reads only configuration; SaveState writes that plus the runtime state and counters.
 */
#include "engine/frontend/CAIButton.h"

#include <strings.h>

#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Parameter names are built once and shared by the constructor and SaveState, so both use the same
// keys.
struct tButtonKeys
{
    hashstring message{"sMessage"}, inputDelay{"iProcessInputDelay"}, inputDelayCounter{"iProcessInputDelayCounter"};
    hashstring firstDelay{"iFirstDelay"}, delay{"iDelay"}, delayOriginal{"iDelayOriginal"};
    hashstring doubleSpeed{"iDoubleSpeedDelay"}, doubleSpeedCounter{"iDoubleSpeedDelayCounter"};
    hashstring firstDelayPassed{"bFirstDelayPassed"}, delayCounter{"iDelayCounter"};
    hashstring enterSound{"sMouseEnterSound"}, leaveSound{"sMouseLeaveSound"}, clickSound{"sButtonClickSound"};
    hashstring cursor{"sMouseCursor"}, state{"eBtnState"}, captured{"bCaptured"}, mouseOver{"bMouseOverButton"};
};

const tButtonKeys& Keys()
{
    static const tButtonKeys s_keys;
    return s_keys;
}

// Recurses through the whole subtree, so text labels at any depth get the text, not only direct
// children.
void SetLabels(CEntity& entity, const std::string& text)
{
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        if (child->IsTextLabel()) {
            child->SetText(text);
        }
        SetLabels(*child, text);
    }
}

}  // namespace

CAIButton::CAIButton(CEntity& owner) : CAIFrontendControl(owner) {}

CAIButton::CAIButton(const enXml& element) : CAIFrontendControl(element)
{
    const tButtonKeys& keys = Keys();
    CMessagesBroker::ReadMessageList(element, keys.message, m_messages);
    element.GetIntSubParameter(keys.inputDelay, m_iProcessInputDelay);
    element.GetIntSubParameter(keys.firstDelay, m_iFirstDelay);
    element.GetIntSubParameter(keys.delay, m_iDelay);
    // Keeps the configured repeat delay so Repeat can restore it after double speed has halved
    // m_iDelay.
    m_iDelayOriginal = m_iDelay;
    element.GetIntSubParameter(keys.doubleSpeed, m_iDoubleSpeedDelay);
    element.GetStringSubParameter(keys.enterSound, m_sMouseEnterSound);
    element.GetStringSubParameter(keys.leaveSound, m_sMouseLeaveSound);
    element.GetStringSubParameter(keys.clickSound, m_sButtonClickSound);
    element.GetStringSubParameter(keys.cursor, m_sMouseCursor);
}

// Example: 0xC0FF8040 becomes 0xC07F4020; the mask drops the bit each byte would take from the
// byte above it after the shift.
uint32_t CAIButton::DimmedCaption(uint32_t color)
{
    // Half of each colour channel: readable, and plainly out of use. The
    // alpha is left to the window, whose fades set it over the whole
    // subtree and would undo a dimming kept there.
    return (color & 0xFF000000u) | ((color >> 1) & 0x007F7F7Fu);
}

const char* CAIButton::GetStateName(int32_t state)
{
    switch (state) {
    case STATE_NORMAL:      return "Normal";
    case STATE_HIGHLIGHTED: return "HighLighted";
    case STATE_PRESSED:     return "Pressed";
    case STATE_DISABLED:    return "Disabled";
    default:                return "";
    }
}

void CAIButton::PlaySound(const std::string& eventName)
{
    if (!eventName.empty()) {
        CMusicManager::Instance().PlaySoundByName(eventName);
    }
}

void CAIButton::RequestMouseCursor(const std::string& image)
{
    CBroker& broker = CBroker::Instance();
    std::string current;
    // Written only when the broker's cursor entry is missing or empty, so an earlier request
    // stands.
    if (!broker.GetStringSubParameter("Mouse\\sCursor", current) || current.empty()) {
        broker.SetStringSubParameter("Mouse\\sCursor", image);
    }
}

void CAIButton::PostPressed(const hashstring& id, const std::vector<tMessage>& messages, int32_t addressee)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    // With an empty id the broadcast is skipped, but the button's own messages still go out.
    if (!id.empty()) {
        tMessage pressed;
        pressed.iID = MSG_BUTTON_PRESSED;
        pressed.sArgument = id.c_str();
        board.PostMessage(pressed, -1);
    }
    board.PostMessages(messages, addressee);
}

int32_t CAIButton::OwnerID() const
{
    // -1 when there is no owner entity.
    return GetOwner() ? GetOwner()->GetID() : -1;
}

void CAIButton::OnPressed()
{
    PostPressed(m_sID, m_messages, OwnerID());
}

void CAIButton::SetText(const std::string& text)
{
    if (CEntity* owner = GetOwner()) {
        owner->SetText(text);
        SetLabels(*owner, text);
    }
}

bool CAIButton::SetActive(bool on)
{
    if (m_eState == STATE_DISABLED) {
        return false;
    }
    // Activation shows Pressed while captured and HighLighted otherwise; deactivation returns to
    // Normal and leaves m_bCaptured as it is.
    m_eState = on ? (m_bCaptured ? STATE_PRESSED : STATE_HIGHLIGHTED) : STATE_NORMAL;
    return true;
}

bool CAIButton::ReleaseCapture()
{
    if (m_eState == STATE_DISABLED) {
        return false;
    }
    m_bCaptured = false;
    m_eState = STATE_NORMAL;
    return true;
}

bool CAIButton::SetCapture()
{
    if (m_eState == STATE_DISABLED) {
        return false;
    }
    m_bCaptured = true;
    m_eState = STATE_PRESSED;
    return true;
}

bool CAIButton::CanFocus()
{
    return !GetOwner() || GetOwner()->IsVisibleGlobal();
}

void CAIButton::SetEnabled(bool enabled)
{
    CAIFrontendControl::SetEnabled(enabled);
    // Returns when the state already matches the request, so a repeated call keeps the capture and
    // repeat counters.
    if ((m_eState == STATE_DISABLED) == !enabled) {
        return;
    }
    // A button being disabled gives up the focus if it holds it.
    if (!enabled) {
        CFrontendManager& manager = CFrontendManager::Instance();
        if (HasFocus()) {
            manager.ClearFocus();
        }
    }
    m_eState = enabled ? STATE_NORMAL : STATE_DISABLED;
    ReleaseCapture();
    // Repeat timing starts over from the first delay.
    m_bFirstDelayPassed = false;
    m_iDelayCounter = 0;
}

// The result is the base class's; the button's own writes report nothing.
bool CAIButton::SaveState(enXml& element) const
{
    const tButtonKeys& keys = Keys();
    element.SetIntSubParameter(keys.state, m_eState);
    element.SetBoolSubParameter(keys.captured, m_bCaptured);
    element.SetBoolSubParameter(keys.mouseOver, m_bMouseOverButton);
    CMessagesBroker::WriteMessageList(element, keys.message, m_messages);
    element.SetIntSubParameter(keys.inputDelay, m_iProcessInputDelay);
    element.SetIntSubParameter(keys.inputDelayCounter, m_iProcessInputDelayCounter);
    element.SetIntSubParameter(keys.firstDelay, m_iFirstDelay);
    element.SetIntSubParameter(keys.delay, m_iDelay);
    element.SetIntSubParameter(keys.delayOriginal, m_iDelayOriginal);
    element.SetIntSubParameter(keys.doubleSpeed, m_iDoubleSpeedDelay);
    element.SetIntSubParameter(keys.doubleSpeedCounter, m_iDoubleSpeedDelayCounter);
    element.SetBoolSubParameter(keys.firstDelayPassed, m_bFirstDelayPassed);
    element.SetIntSubParameter(keys.delayCounter, m_iDelayCounter);
    element.SetStringSubParameter(keys.enterSound, m_sMouseEnterSound);
    element.SetStringSubParameter(keys.leaveSound, m_sMouseLeaveSound);
    element.SetStringSubParameter(keys.clickSound, m_sButtonClickSound);
    element.SetStringSubParameter(keys.cursor, m_sMouseCursor);
    return CAIFrontendControl::SaveState(element);
}

void CAIButton::Tick()
{
    // Looks come before input, so a state change made by input shows on the next tick.
    ShowLooks();
    ProcessInput();
}

void CAIButton::ShowLooks()
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    // The caption dims with the disabled look: a grey plate under a caption
    // as bright as ever reads as a button that works. The caption's own
    // colour comes back when the button does, at the alpha it has then.
    const bool dim = m_eState == STATE_DISABLED;
    // Acts only on the change into or out of Disabled: entering keeps the shown colour and sets
    // the dimmed one; leaving puts back the kept RGB under the current alpha, e.g. kept 0xFFFFFFFF
    // and alpha now 0x80 give 0x80FFFFFF.
    if (dim != m_bCaptionDimmed) {
        const uint32_t shown = owner->GetTextColor();
        if (dim) {
            m_dwCaptionColor = shown;
            owner->SetTextColor(DimmedCaption(shown));
        } else {
            owner->SetTextColor((shown & 0xFF000000u) | (m_dwCaptionColor & 0x00FFFFFFu));
        }
        m_bCaptionDimmed = dim;
    }
    const char* name = GetStateName(m_eState);
    for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
        // Case-insensitive match against the state name; every other direct child, labels
        // included, is hidden each tick.
        child->SetVisible(strcasecmp(child->GetName().c_str(), name) == 0);
        child->UpdateGlobalVisibility();
    }
}

void CAIButton::ProcessInput()
{
    // The post-press cooldown counts down every tick, even while hidden, disabled or in an
    // inactive dialog.
    if (m_iProcessInputDelayCounter > 0) {
        --m_iProcessInputDelayCounter;
    }
    CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal() || m_eState == STATE_DISABLED) {
        return;
    }
    CFrontendManager& manager = CFrontendManager::Instance();
    // A button belonging to a dialog reacts only while that dialog is active; an empty owner ID
    // skips the check.
    if (!GetOwnerID().empty() && manager.GetActiveDialogID() != GetOwnerID()) {
        return;
    }

    // The keyboard acts only while the button shows focus, that is Highlighted or Pressed.
    if (m_eState == STATE_HIGHLIGHTED || m_eState == STATE_PRESSED) {
        ProcessNavigation();
        if (CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current()) {
            // IsKeyPressed is the press edge and is blocked until the cooldown reaches 0; a
            // keyboard press restarts the repeat and skips the pointer handling this tick.
            if (m_iProcessInputDelayCounter == 0
                && (keyboard->IsKeyPressed(KEY_SPACE) || keyboard->IsKeyPressed(KEY_ENTER))) {
                manager.SetFocusedControl(m_sID);
                OnPressed();
                PlaySound(m_sButtonClickSound);
                m_iProcessInputDelayCounter = m_iProcessInputDelay;
                m_bFirstDelayPassed = false;
                m_iDelayCounter = 0;
                return;
            }
            // A key still held after its press drives the auto-repeat.
            if (keyboard->IsKeyDown(KEY_SPACE) || keyboard->IsKeyDown(KEY_ENTER)) {
                Repeat();
            }
        }
    }

    const CEntity* topmost = enHitManager::Instance().GetTopmostMouseHit();
    // Hover counts the owner or a direct child as the topmost hit; deeper descendants do not.
    const bool over = topmost && (topmost == owner || topmost->GetParent() == owner);
    if (over && !m_bMouseOverButton) {
        PlaySound(m_sMouseEnterSound);
    } else if (!over && m_bMouseOverButton) {
        PlaySound(m_sMouseLeaveSound);
    }
    m_bMouseOverButton = over;

    if (over && !m_sMouseCursor.empty()) {
        RequestMouseCursor(m_sMouseCursor);
    }
    // Hovering a Normal button asks the manager to focus it.
    if (m_eState == STATE_NORMAL && over) {
        manager.SetFocusedControl(m_sID);
    }
    if (m_eState == STATE_HIGHLIGHTED) {
        if (!over && HasFocus()) {
            manager.ClearFocus();
        }
        // A pointer press over the highlighted button asks the manager to capture it and restarts
        // the repeat timing.
        if (m_eState == STATE_HIGHLIGHTED && over && IsPointerPressed()) {
            manager.SetCapturedControl(m_sID);
            m_bFirstDelayPassed = false;
            m_iDelayCounter = 0;
        }
    }
    // On the press edge only the click sound plays; the press itself fires on release over the
    // button. A release during the cooldown keeps the capture, so the release is handled again on
    // later ticks once the counter reaches 0; a release off the button just drops the capture.
    if (m_bCaptured) {
        if (IsPointerPressed()) {
            PlaySound(m_sButtonClickSound);
        }
        if (!IsPointerHeld()) {
            if (m_iProcessInputDelayCounter == 0) {
                manager.SetCapturedControl(hashstring());
                if (over) {
                    manager.SetFocusedControl(m_sID);
                    OnPressed();
                    m_iProcessInputDelayCounter = m_iProcessInputDelay;
                }
            }
        } else if (over) {
            // Held over the button it shows Pressed and repeats; held off it, nothing fires.
            m_eState = STATE_PRESSED;
            Repeat();
        }
    }
}

void CAIButton::Repeat()
{
    // Both delays at 0 turn the repeat off.
    if (m_iFirstDelay == 0 && m_iDelay == 0) {
        return;
    }
    ++m_iDelayCounter;
    ++m_iDoubleSpeedDelayCounter;
    // Example: first 30, delay 10, double speed 60: fires on held tick 30, then every 10 ticks;
    // each 60 ticks the delay halves, 10 to 5 to 2, and stops halving once it is not above 2.
    if (!m_bFirstDelayPassed) {
        if (m_iDelayCounter >= m_iFirstDelay) {
            m_bFirstDelayPassed = true;
            // Each held sequence restarts from the configured delay, undoing earlier halving.
            m_iDelay = m_iDelayOriginal;
            m_iDelayCounter = 0;
            m_iDoubleSpeedDelayCounter = 0;
            OnPressed();
        }
        return;
    }
    if (m_iDoubleSpeedDelay > 0 && m_iDelay > 2 && m_iDoubleSpeedDelayCounter >= m_iDoubleSpeedDelay) {
        m_iDelay /= 2;
        m_iDoubleSpeedDelayCounter = 0;
    }
    if (m_iDelayCounter >= m_iDelay) {
        m_iDelayCounter = 0;
        OnPressed();
    }
}
