#pragma once
#include <cstdint>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIFrontendControl.h"

// A percentage shown as the owner's alpha (optionally its whole subtree's),
// between iMinAlpha at 0 and iMaxAlpha at 100. The alpha is set on the first
// tick and then only when the value changes, so other code may fade the
// entity while the value stands still; and once more when the owner dialog
// becomes active, since the dialog's fade-in leaves its whole subtree opaque.
class CAIAlphaProgress : public CAIFrontendControl
{
public:
    explicit CAIAlphaProgress(CEntity& owner);
    explicit CAIAlphaProgress(const enXml& element);
    ~CAIAlphaProgress() override;

    void Tick() override;

    float GetValue() const { return m_fValue; }

private:
    float       m_fValue = 50.0f;
    std::string m_sBrokerPath;
    int32_t     m_iMinAlpha = 0;
    int32_t     m_iMaxAlpha = 255;
    bool        m_bApplyToSubentities = false;
    bool        m_bFirstTick = true;
    bool        m_bOwnerWasActive = false;
    CBrokerPath m_brokerPath;
};
