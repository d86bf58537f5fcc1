#pragma once
#include <cstdint>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIFrontendControl.h"

class CModel;

// A bar showing a percentage: one clip plane on the owner's model cuts it so
// that only the part up to the value is drawn. The value is read each tick
// from a broker float when a path is given; it is not clamped, so a value
// above 100 simply draws the whole bar.
//
// The plane is added on the first tick; an owner without a model then never
// shows a value.
class CAIProgress : public CAIFrontendControl
{
public:
    explicit CAIProgress(CEntity& owner);
    explicit CAIProgress(const enXml& element);
    ~CAIProgress() override;

    void Tick() override;

    float GetValue() const { return m_fValue; }
    int32_t GetPlaneIndex() const { return m_iPlaneIndex; }

protected:
    // The steps every bar shares: the plane added on the first tick, then the
    // value read. The model to cut, or null when this control has no plane.
    CModel* PrepareTick();

private:
    float       m_fValue = 50.0f;
    std::string m_sBrokerPath;
    int32_t     m_iPlaneIndex = -1;
    bool        m_bVertical = false;
    bool        m_bFirstTick = true;
    CBrokerPath m_brokerPath;
};
