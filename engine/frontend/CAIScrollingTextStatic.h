#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/frontend/CAIFrontendControl.h"

// Lines of text (and, between them, whole entities named "%Name%") scrolling
// up through a rectangle like closing credits: each line becomes a row
// entity that grows below the rectangle, fades in near its bottom edge,
// crosses it, fades out near the top edge, shrinks above it and is killed.
// With bKillOnFinish the owner entity is killed once every row has gone.
class CAIScrollingTextStatic : public CAIFrontendControl
{
public:
    enum eJustification : int32_t { JUSTIFY_LEFT = 0, JUSTIFY_CENTER = 1, JUSTIFY_RIGHT = 2 };

    explicit CAIScrollingTextStatic(CEntity& owner);
    explicit CAIScrollingTextStatic(const enXml& element);
    ~CAIScrollingTextStatic() override;

    void Tick() override;

    // Every line spawned and no row alive.
    bool IsFinished() const { return m_iNextLine >= m_lines.size() && m_rows.empty(); }

    const std::vector<std::string>& GetLines() const { return m_lines; }
    const std::list<CEntity*>&      GetRows() const { return m_rows; }
    const CVector3&                 GetAnchor() const { return m_p3Anchor; }

private:
    void SpawnNextLine();

    CVector3                 m_p3LeftUpCorner{-300.0f, -200.0f, 0.0f};
    CVector3                 m_p3RightDownCorner{300.0f, 200.0f, 0.0f};
    float                    m_fScaleHeaderHeight = 40.0f;
    float                    m_fScaleFooterHeight = 40.0f;
    float                    m_fFadeHeaderHeight = 100.0f;
    float                    m_fFadeFooterHeight = 100.0f;
    eJustification           m_eJustification = JUSTIFY_LEFT;
    CVector3                 m_p3TextSize{1.0f, 1.0f, 1.0f};
    float                    m_fRowsIndent = 0.0f;
    float                    m_fRowsSpacing = 0.0f;
    float                    m_fScrollSpeed = 1.0f;
    bool                     m_bKillOnFinish = false;
    std::string              m_sTextTemplateXml;
    std::vector<std::string> m_lines;
    std::list<CEntity*>      m_rows;
    size_t                   m_iNextLine = 0;
    CVector3                 m_p3Anchor;
    float                    m_fGap = 0.0f;
};
