#pragma once
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/xml/enXml.h"

// A value between two limits that the player sets by dragging the child
// "Thumb" along the child "Track" (left mouse button or joystick button 0).
// The thumb's box runs from the track's start to its end as the value runs
// from the range minimum to the maximum. The value may mirror a broker float:
// a drag writes it, a change made elsewhere moves the slider.
//
// A slider whose limits are equal, or whose track is no longer than its
// thumb, has no value per track position: it is refused (one log line) and
// then neither moves its thumb nor writes the broker.
class CAISlider : public CAIFrontendControl
{
public:
    explicit CAISlider(CEntity& owner);
    explicit CAISlider(const enXml& element);
    ~CAISlider() override;

    void Tick() override;
    bool SetCapture() override { return m_bDragging = true; }
    bool ReleaseCapture() override
    {
        m_bDragging = false;
        return true;
    }

    // Clamps and stores the value and places the thumb; the broker is not written.
    void  SetValue(float value);
    void  SetRange(float minimum, float maximum);
    float GetValue() const { return m_fValue; }
    bool  IsDragging() const { return m_bDragging; }
    bool  IsRefused() const { return m_bRefused; }

    static bool  SetSliderValue(const hashstring& id, float value);
    static float GetSliderValue(const hashstring& id, float defaultValue);

private:
    void Measure();
    void ProcessInput();
    bool CheckRange();
    void Refuse(const char* why);

    float       m_fRangeMin = 0.0f;
    float       m_fRangeMax = 100.0f;
    std::string m_sBrokerValue;
    CBrokerPath m_brokerPath;
    bool        m_bDragging = false;
    bool        m_bMeasured = false;
    bool        m_bRefused = false;
    bool        m_bWarnedParts = false;   // the missing track or thumb is said once
    CBox        m_trackBox;
    CBox        m_thumbBox;
    CVector3    m_rememberedPosition;
    bool        m_bVertical = false;
    std::string m_sMouseCursor;
    float       m_fValue = 0.0f;
    float       m_fValueStep = 0.0f;
    int32_t     m_iTicks = 0;
};
