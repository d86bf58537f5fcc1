#pragma once
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

// Keeps its owner at a point: each tick the point goes into the translation
// row of the owner's trajectory matrix. Made in code (list cells) and set
// right after; it saves no state.
class CAIPosition : public C_AI
{
public:
    explicit CAIPosition(CEntity& owner);

    void Tick() override;

    void            SetPoint(const CVector3& point) { m_p3Point = point; }
    const CVector3& GetPoint() const { return m_p3Point; }

private:
    CVector3 m_p3Point;
};
