#pragma once
#include <cstdint>
#include <string>

#include "engine/frontend/CAIFrontendControl.h"

// The two-state box. Its looks are the owner entity's direct children named
// "Checked", "CheckedHighlighted", "Unchecked", "UncheckedHighlighted" and
// "Disabled"; each tick exactly the look of the current state is shown (a
// missing highlighted look falls back to the plain one, a missing "Disabled"
// shows nothing). Hovering gives it the focus; a click, or Space or Enter
// while focused, flips it and posts ButtonPressed to the owner entity.
class CAICheckBox : public CAIFrontendControl
{
public:
    enum eCheckBoxState : int32_t
    {
        STATE_CHECKED   = 0,
        STATE_UNCHECKED = 1,
        STATE_DISABLED  = 2,
    };

    explicit CAICheckBox(CEntity& owner);
    explicit CAICheckBox(const enXml& element);

    void Tick() override;
    bool SetActive(bool on) override;
    bool CanFocus() override;
    void SetEnabled(bool on) override;

    // Ignored while disabled.
    void SetChecked(bool checked);
    bool IsChecked() const { return m_eState == STATE_CHECKED; }
    eCheckBoxState GetState() const { return m_eState; }
    bool IsHighlighted() const { return m_bHighlighted; }
    // The name of the look to show, after the fallbacks.
    std::string GetStateName() const;

private:
    void ProcessInput();
    void Toggle();
    bool HasChild(const char* name) const;

    eCheckBoxState m_eState = STATE_UNCHECKED;
    bool           m_bHighlighted = false;
    std::string    m_sButtonClickSound;
    std::string    m_sMouseCursor;
};
