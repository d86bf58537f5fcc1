/*
 * Maps a percentage onto the owner's alpha factor between two data-given limits. The value comes
 * from the broker when a path is configured. Tick writes the alpha only on the first tick with an
 * owner, on a value change, or on the tick the owner dialog turns active.
 */
#include "engine/frontend/CAIAlphaProgress.h"

#include <cmath>

#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

CAIAlphaProgress::CAIAlphaProgress(CEntity& owner) : CAIFrontendControl(owner) {}

CAIAlphaProgress::CAIAlphaProgress(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_path("sBrokerPath"), s_min("iMinAlpha"), s_max("iMaxAlpha"),
        s_subtree("bApplyToSubentities");
    // The path is parsed only when sBrokerPath is given; without one, Tick never reads the broker
    // and m_fValue stays 50.
    if (element.GetStringSubParameter(s_path, m_sBrokerPath)) {
        CBrokerPath::Parse(m_sBrokerPath, m_brokerPath);
    }
    element.GetIntSubParameter(s_min, m_iMinAlpha);
    element.GetIntSubParameter(s_max, m_iMaxAlpha);
    element.GetBoolSubParameter(s_subtree, m_bApplyToSubentities);
}

CAIAlphaProgress::~CAIAlphaProgress() = default;

void CAIAlphaProgress::Tick()
{
    const float old = m_fValue;
    if (!m_sBrokerPath.empty()) {
        CBroker::Instance().GetFloatSubParameter(m_brokerPath, m_fValue);
    }
    const bool active = IsOwnerDialogActive();
    // True only on the tick the dialog goes from inactive to active.
    const bool opened = active && !m_bOwnerWasActive;
    m_bOwnerWasActive = active;
    CEntity* owner = GetOwner();
    // Without an owner nothing is set and m_bFirstTick stays true, so the first owned tick still
    // writes.
    if (!owner || (m_fValue == old && !m_bFirstTick && !opened)) {
        return;
    }
    const float v = std::fmin(std::fmax(m_fValue, 0.0f), 100.0f);
    // Example: min 55, max 255, value 50 gives 200 * 0.5 + 55 = 155.
    const float alpha = static_cast<float>(m_iMaxAlpha - m_iMinAlpha) * (v * 0.01f) + static_cast<float>(m_iMinAlpha);
    // Limits outside 0..255 in data would wrap the byte: kept to the byte's range.
    const float clamped = std::fmin(std::fmax(alpha, 0.0f), 255.0f);
    owner->SetAlphaFactor(static_cast<uint32_t>(clamped), m_bApplyToSubentities);
    m_bFirstTick = false;
}
