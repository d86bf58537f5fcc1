#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/broker/CMessagesBroker.h"
#include "engine/frontend/CAIFrontendControl.h"

// The push button. Its looks are the owner entity's direct children named
// after the states ("Normal", "HighLighted", "Pressed", "Disabled", any
// case); every other direct child is hidden, so a label sits inside the
// looks. Hovering gives it the focus; the left mouse button or joystick
// button 0 presses it on release over it, Space or Enter while focused on
// the key going down. Held, it repeats after a first delay, optionally at
// double speed. A press posts ButtonPressed with the identifier to all, then
// the button's own messages to the owner entity.
class CAIButton : public CAIFrontendControl
{
public:
    enum eState : int32_t
    {
        STATE_NORMAL      = 0,
        STATE_HIGHLIGHTED = 1,
        STATE_PRESSED     = 2,
        STATE_DISABLED    = 3,
    };

    explicit CAIButton(CEntity& owner);
    explicit CAIButton(const enXml& element);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool SetActive(bool on) override;
    bool ReleaseCapture() override;
    bool SetCapture() override;
    bool CanFocus() override;
    void SetEnabled(bool enabled) override;
    virtual void OnPressed();

    // The label of the owner and of every descendant that is a text label.
    void SetText(const std::string& text);

    eState GetState() const { return m_eState; }
    bool   IsCaptured() const { return m_bCaptured; }
    // "" for a value outside the four states.
    static const char* GetStateName(int32_t state);
    // The caption's colour while the button is disabled.
    static uint32_t DimmedCaption(uint32_t color);

    // Shared with the other clickable controls.
    // Plays a sound event by name and lets it play on; "" plays nothing.
    static void PlaySound(const std::string& eventName);
    // Asks the cursor component for an image unless another element has
    // asked for one this tick.
    static void RequestMouseCursor(const std::string& image);
    // ButtonPressed with `id` to all (unless `id` is empty), then `messages`
    // to `addressee`.
    static void PostPressed(const hashstring& id, const std::vector<tMessage>& messages, int32_t addressee);

private:
    void ShowLooks();
    void ProcessInput();
    void Repeat();
    int32_t OwnerID() const;

    eState                m_eState = STATE_NORMAL;
    std::vector<tMessage> m_messages;
    bool                  m_bCaptured = false;
    bool                  m_bMouseOverButton = false;
    int32_t               m_iProcessInputDelay = 0;
    int32_t               m_iProcessInputDelayCounter = 0;
    int32_t               m_iFirstDelay = 0;
    int32_t               m_iDelay = 0;           // halved by double speed
    int32_t               m_iDelayOriginal = 0;
    int32_t               m_iDoubleSpeedDelay = 0;
    int32_t               m_iDoubleSpeedDelayCounter = 0;
    bool                  m_bFirstDelayPassed = false;
    int32_t               m_iDelayCounter = 0;
    std::string           m_sMouseEnterSound;
    std::string           m_sMouseLeaveSound;
    std::string           m_sButtonClickSound;
    std::string           m_sMouseCursor;
    // The owner's caption colour, kept while the disabled look dims it.
    uint32_t              m_dwCaptionColor = 0;
    bool                  m_bCaptionDimmed = false;
};
