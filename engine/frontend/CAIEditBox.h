#pragma once
#include <cstdint>
#include <string>

#include "engine/frontend/CAIFrontendControl.h"

// The one-line text entry: takes the characters typed on the keyboard,
// keeps the text in UTF-8 limited to a number of UTF-16 code units, shows it
// (or stars) with a blinking bar in the owner's child entity "Text", and
// mirrors it into a broker value that game code reads.
//
// Password mode only hides the display: the text itself, and its copy in
// the broker, stay in the clear. Nothing secret may be typed into or kept
// in an edit box.
class CAIEditBox : public CAIFrontendControl
{
public:
    explicit CAIEditBox(CEntity& owner);
    explicit CAIEditBox(const enXml& element);

    void Tick() override;
    bool SetActive(bool on) override;
    bool ReleaseCapture() override;
    bool SetCapture() override;
    bool CanFocus() override { return !m_bAlwaysActive; }

    // Stores the text whole (no limit), shows it and mirrors it at once.
    void               SetText(const std::string& text);
    const std::string& GetText() const { return m_sText; }
    // The typing limit in UTF-16 code units.
    int32_t            GetMaxCharacters() const { return m_iMaxCharacters; }
    bool               IsActive() const { return m_bActive; }
    bool               IsBlinkOn() const { return m_bBlinkOn; }

private:
    void ProcessInput();
    void UpdateDisplay();
    void WriteBroker() const;
    void Append(const std::u16string& character);
    void RemoveLastCharacter();

    std::string m_sBrokerPath;
    std::string m_sText;
    int32_t     m_iMaxCharacters = 10;
    bool        m_bAlwaysActive = true;
    bool        m_bPasswordMode = false;
    std::string m_sTypeSound;
    bool        m_bShowCursor = true;
    int32_t     m_iCursorBlinkDelay = 15;   // at least 1: it divides the tick counter
    bool        m_bBlinkOn = true;
    bool        m_bActive = false;
    bool        m_bCaptured = false;
    int32_t     m_iTickCounter = 0;
    char16_t    m_highSurrogate = 0;   // first half of a pair still to come
};
