/*
 * Shows a value by clipping the owner's model with one plane. The first PrepareTick adds the
 * plane. Each tick rereads the value from the broker path when one is configured. Tick then
 * rewrites the plane from the model's local bounding box, reading the value as a percentage.
 */
#include "engine/frontend/CAIProgress.h"

#include <cmath>

#include "engine/entity/CEntity.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

CAIProgress::CAIProgress(CEntity& owner) : CAIFrontendControl(owner) {}

CAIProgress::CAIProgress(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_path("sBrokerPath"), s_vertical("bVertical"), s_initial("fInitialValue");
    if (element.GetStringSubParameter(s_path, m_sBrokerPath)) {
        CBrokerPath::Parse(m_sBrokerPath, m_brokerPath);
    }
    element.GetBoolSubParameter(s_vertical, m_bVertical);
    element.GetFloatSubParameter(s_initial, m_fValue);
}

CAIProgress::~CAIProgress() = default;

CModel* CAIProgress::PrepareTick()
{
    CEntity* owner = GetOwner();
    CModel*  model = owner ? owner->GetModel() : nullptr;
    // The plane is added only on the first tick; a model that appears later never gets one.
    if (m_bFirstTick) {
        if (model) {
            m_iPlaneIndex = model->AddClipPlane(CPlane());
        }
        m_bFirstTick = false;
    }
    if (m_iPlaneIndex == -1 || !model) {
        return nullptr;
    }
    if (!m_sBrokerPath.empty()) {
        CBroker::Instance().GetFloatSubParameter(m_brokerPath, m_fValue);
    }
    return model;
}

void CAIProgress::Tick()
{
    CModel* model = PrepareTick();
    if (!model) {
        return;
    }
    const CBox& box = model->b3LocalBB;
    const float v = m_fValue;
    CPlane plane;
    if (m_bVertical) {
        plane.c = -1.0f;
        plane.d = std::fabs(box.vMax.y - box.vMin.y) * v * 0.01f - box.vMax.y;
    } else {
        plane.a = -1.0f;
        // Example: x from 0 to 200 and value 25 give d = 0 + 200 * 25 * 0.01 = 50.
        plane.d = box.vMin.x + std::fabs(box.vMax.x - box.vMin.x) * v * 0.01f;
    }
    model->SetClipPlane(m_iPlaneIndex, plane);
}
