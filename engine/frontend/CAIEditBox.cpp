/*
 * Runs one line of text entry for an entity. Settings come from the entity file, and each tick
 * toggles the blinking bar, reads the typed characters and redraws the owner's "Text" child. Typed
 * UTF-16 input is checked against the code-unit limit, converted to UTF-8 and appended to the
 * stored text. Each batch of typing is copied to the broker path. Focus and activity come from the
 * frontend manager through SetActive, SetCapture and ReleaseCapture. Typing is accepted only while
 * the box is always active or currently active.
 */
#include "engine/frontend/CAIEditBox.h"

#include "engine/base/Utf.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/frontend/CAIButton.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"

namespace {

struct tEditKeys
{
    hashstring brokerPath{"sBrokerPath"}, text{"sText"}, maxCharacters{"iMaxCharacters"};
    hashstring alwaysActive{"bAlwaysActive"}, password{"bPasswordMode"}, typeSound{"sTypeSound"};
    hashstring showCursor{"bShowCursor"}, blinkDelay{"iCursorBlinkDelay"};
};

const tEditKeys& Keys()
{
    static const tEditKeys s_keys;
    return s_keys;
}

// Measures text the way the limit counts it: 'é' is one unit, while a character beyond U+FFFF is
// two.
size_t CodeUnits(const std::string& utf8)
{
    std::u16string wide;
    (void)Utf8ToUtf16String(utf8, wide);
    return wide.size();
}

}  // namespace

CAIEditBox::CAIEditBox(CEntity& owner) : CAIFrontendControl(owner) {}

CAIEditBox::CAIEditBox(const enXml& element) : CAIFrontendControl(element)
{
    const tEditKeys& keys = Keys();
    element.GetStringSubParameter(keys.brokerPath, m_sBrokerPath);
    element.GetStringSubParameter(keys.text, m_sText);
    element.GetIntSubParameter(keys.maxCharacters, m_iMaxCharacters);
    element.GetBoolSubParameter(keys.alwaysActive, m_bAlwaysActive);
    element.GetBoolSubParameter(keys.password, m_bPasswordMode);
    element.GetStringSubParameter(keys.typeSound, m_sTypeSound);
    element.GetBoolSubParameter(keys.showCursor, m_bShowCursor);
    element.GetIntSubParameter(keys.blinkDelay, m_iCursorBlinkDelay);
    // The delay divides the tick counter in Tick, so a value of 0 would divide by zero. A negative
    // value is raised to 1 as well.
    if (m_iCursorBlinkDelay < 1) {
        CDebugLog::Instance().LogLevel(1, "Warning: CAIEditBox \"%s\": iCursorBlinkDelay %d is below 1, using 1.",
                                       m_sID.c_str(), m_iCursorBlinkDelay);
        m_iCursorBlinkDelay = 1;
    }
    // Puts the initial text into the broker straight away, so game code can read it before any
    // typing.
    WriteBroker();
}

void CAIEditBox::WriteBroker() const
{
    if (!m_sBrokerPath.empty()) {
        CBroker::Instance().SetStringSubParameter(m_sBrokerPath, m_sText);
    }
}

void CAIEditBox::SetText(const std::string& text)
{
    m_sText = text;
    UpdateDisplay();
    WriteBroker();
}

// While captured, the box stays active even when asked to turn off. Turning on also makes this box
// the manager's captured control.
bool CAIEditBox::SetActive(bool on)
{
    m_bActive = m_bCaptured || on;
    if (on) {
        CFrontendManager::Instance().SetCapturedControl(m_sID);
    }
    return true;
}

bool CAIEditBox::ReleaseCapture()
{
    m_bActive = false;
    m_bCaptured = false;
    return true;
}

bool CAIEditBox::SetCapture()
{
    m_bCaptured = true;
    m_bActive = true;
    return true;
}

void CAIEditBox::Tick()
{
    const CEntity* owner = GetOwner();
    if (!owner || !owner->IsVisibleGlobal()) {
        return;
    }
    if (m_bShowCursor) {
        // The bar toggles every m_iCursorBlinkDelay ticks; a delay of 15 flips it at ticks 0, 15,
        // 30 and so on. An inactive box keeps the bar hidden.
        if (m_bAlwaysActive || m_bActive) {
            if (m_iTickCounter % m_iCursorBlinkDelay == 0) {
                m_bBlinkOn = !m_bBlinkOn;
            }
        } else {
            m_bBlinkOn = false;
        }
    }
    ProcessInput();
    UpdateDisplay();
    ++m_iTickCounter;
}

void CAIEditBox::ProcessInput()
{
    // An always-active box skips the focus and navigation handling, and always takes typing.
    if (!m_bAlwaysActive) {
        CFrontendManager& manager = CFrontendManager::Instance();
        const CEntity* topmost = enHitManager::Instance().GetTopmostMouseHit();
        // A hit on a direct child, such as the "Text" entity, also counts as hovering this box.
        const bool hovered = topmost && (topmost == GetOwner() || topmost->GetParent() == GetOwner());
        if (hovered && IsPointerPressed()) {
            manager.SetFocusedControl(m_sID);
        }
        if (HasFocus()) {
            ProcessNavigation();
        }
        if (!m_bActive) {
            return;
        }
    }
    CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
    if (!keyboard || keyboard->GetTypedText().empty()) {
        return;
    }
    for (const char16_t ch : keyboard->GetTypedText()) {
        // Code 8 is backspace. It also drops any first half of a pair still waiting.
        if (ch == 8) {
            m_highSurrogate = 0;
            if (!m_sText.empty()) {
                RemoveLastCharacter();
                CAIButton::PlaySound(m_sTypeSound);
            }
        } else if (ch >= 0xD800 && ch <= 0xDBFF) {
            // The first half of a character beyond U+FFFF waits for its second.
            m_highSurrogate = ch;
        } else if (ch >= 0xDC00 && ch <= 0xDFFF) {
            // A second half with no first half before it is dropped.
            if (m_highSurrogate != 0) {
                Append(std::u16string{m_highSurrogate, ch});
            }
            m_highSurrogate = 0;
        } else if (ch >= 32 && ch != 127) {
            m_highSurrogate = 0;
            Append(std::u16string(1, ch));
        } else {
            m_highSurrogate = 0;
        }
    }
    // Written once per batch of typed text, even when every character was rejected.
    WriteBroker();
    // A space typed here must not also press a focused button or check box
    // ticking later in this frame.
    keyboard->ClearKeyPress(KEY_SPACE);
}

void CAIEditBox::Append(const std::u16string& character)
{
    // Both halves of a pair count towards the limit, and a pair is taken
    // whole or not at all: half a character is no text.
    if (static_cast<int64_t>(CodeUnits(m_sText) + character.size()) > m_iMaxCharacters) {
        // Example: with a limit of 10 and 9 units stored, one more plain character fits (9 + 1 =
        // 10), but a pair does not (9 + 2 = 11).
        return;
    }
    std::string utf8;
    if (!Utf16ToUtf8String(character, utf8, false)) {
        return;
    }
    m_sText += utf8;
    CAIButton::PlaySound(m_sTypeSound);
}

void CAIEditBox::RemoveLastCharacter()
{
    // A whole character, never half of a pair, so the text stays valid
    // UTF-8; a text that is not valid UTF-8 loses its last byte.
    std::u16string wide;
    // The caller only calls this on a non-empty text, so pop_back has a byte to remove.
    if (!Utf8ToUtf16String(m_sText, wide) || wide.empty()) {
        m_sText.pop_back();
        return;
    }
    const bool pair = wide.size() >= 2 && wide.back() >= 0xDC00 && wide.back() <= 0xDFFF
                      && wide[wide.size() - 2] >= 0xD800 && wide[wide.size() - 2] <= 0xDBFF;
    wide.resize(wide.size() - (pair ? 2 : 1));
    std::string shorter;
    (void)Utf16ToUtf8String(wide, shorter);
    m_sText = shorter;
}

void CAIEditBox::UpdateDisplay()
{
    CEntity* owner = GetOwner();
    CEntity* text = nullptr;
    // Only direct children are searched, and the first one named "Text" is used. Without one,
    // nothing is drawn.
    for (CEntity* child = owner ? owner->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        if (child->GetName() == "Text") {
            text = child;
            break;
        }
    }
    if (!text) {
        return;
    }
    // One star per UTF-16 unit, so a character beyond U+FFFF shows as two stars.
    std::string shown = m_bPasswordMode ? std::string(CodeUnits(m_sText), '*') : m_sText;
    if (m_bShowCursor && m_bBlinkOn) {
        shown += "|";
    }
    text->SetText(shown);
}
