/*
 * Turns a list of text lines into row entities that scroll upward through a rectangle, like
 * closing credits. The XML constructor reads the layout, timing and text. It splits the text into
 * m_lines and fixes the anchor where every row starts. Each Tick spends m_fGap, spawns the next
 * line once the gap reaches zero, then moves, scales and fades every live row in m_rows. Rows that
 * pass the header zone are killed. Screen y grows downward, so "up" means y decreasing.
 */
#include "engine/frontend/CAIScrollingTextStatic.h"

#include <strings.h>

#include <cctype>
#include <cmath>

#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// The name between the percent signs must be non-empty: "%%" is plain text, but "%A%" names an
// entity.
bool IsEntityName(const std::string& text)
{
    return text.size() >= 3 && text.front() == '%' && text.back() == '%';
}

// A path such as "C:..." is kept as it is; any other template path is resolved against the folder
// of the XML file being read.
bool HasDrive(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

CAIScrollingTextStatic::CAIScrollingTextStatic(CEntity& owner) : CAIFrontendControl(owner) {}

CAIScrollingTextStatic::CAIScrollingTextStatic(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_leftUp("p3LeftUpCorner"), s_rightDown("p3RightDownCorner"),
        s_scaleHeader("fScaleHeaderHeight"), s_scaleFooter("fScaleFooterHeight"), s_fadeHeader("fFadeHeaderHeight"),
        s_fadeFooter("fFadeFooterHeight"), s_justification("sJustification"), s_indent("fRowsIndent"),
        s_spacing("fRowsSpacing"), s_size("p3TextSize"), s_speed("fScrollSpeed"), s_kill("bKillOnFinish"),
        s_template("sTextTemplateXml"), s_text("Text");
    CDebugLog& log = CDebugLog::Instance();
    element.GetVector3SubParameter(s_leftUp, m_p3LeftUpCorner);
    element.GetVector3SubParameter(s_rightDown, m_p3RightDownCorner);
    element.GetFloatSubParameter(s_scaleHeader, m_fScaleHeaderHeight);
    element.GetFloatSubParameter(s_scaleFooter, m_fScaleFooterHeight);
    element.GetFloatSubParameter(s_fadeHeader, m_fFadeHeaderHeight);
    element.GetFloatSubParameter(s_fadeFooter, m_fFadeFooterHeight);
    std::string justification;
    element.GetStringSubParameter(s_justification, justification);
    // Case is ignored. A missing value leaves the string empty, so it also logs the warning and
    // keeps JUSTIFY_LEFT.
    if (strcasecmp(justification.c_str(), "Left") == 0) {
        m_eJustification = JUSTIFY_LEFT;
    } else if (strcasecmp(justification.c_str(), "Center") == 0) {
        m_eJustification = JUSTIFY_CENTER;
    } else if (strcasecmp(justification.c_str(), "Right") == 0) {
        m_eJustification = JUSTIFY_RIGHT;
    } else {
        log.LogLevel(2, "Warning. Wrong justification constant met: %s. In file %s. Using default.",
                     justification.c_str(), element.GetFileName().c_str());
    }
    element.GetFloatSubParameter(s_indent, m_fRowsIndent);
    element.GetFloatSubParameter(s_spacing, m_fRowsSpacing);
    element.GetVector3SubParameter(s_size, m_p3TextSize);
    element.GetFloatSubParameter(s_speed, m_fScrollSpeed);
    element.GetBoolSubParameter(s_kill, m_bKillOnFinish);
    std::string templateName;
    element.GetStringSubParameter(s_template, templateName);
    if (!templateName.empty()) {
        m_sTextTemplateXml =
            HasDrive(templateName) ? templateName : ResolveRelativePath(templateName, element.GetFileName().str());
    }
    // Without a template, plain lines spawn no row, but "%Name%" lines still create their
    // entities.
    if (m_sTextTemplateXml.empty()) {
        log.LogLevel(2,
                     "Warning. Scroll text static does not contain valid text template xml. Text will not be "
                     "displayed. Xml: %s.",
                     element.GetRootName().c_str());
    }
    // Children without a string value are skipped. Entity names are not translated. A line that
    // translates to empty is dropped. Each '\n' starts a new line, so "A\n\nB" yields "A", "" and
    // "B", and the empty middle line still becomes a row.
    if (const enXml* texts = element.FindChild(s_text)) {
        for (const enXml* child = texts->GetFirstChild(); child; child = child->GetNext()) {
            std::string text;
            if (!child->GetStringValue(text)) {
                continue;
            }
            if (!IsEntityName(text)) {
                text = CLocalisation::Instance().TranslateString(text);
            }
            if (text.empty()) {
                continue;
            }
            size_t start = 0;
            for (;;) {
                const size_t feed = text.find('\n', start);
                m_lines.push_back(text.substr(start, feed == std::string::npos ? std::string::npos : feed - start));
                if (feed == std::string::npos) {
                    break;
                }
                start = feed + 1;
            }
        }
    }
    // Left uses the left edge, centre the middle of the two x values, and right the right-down
    // corner. With the default corners, centre gives (0, 200, 0).
    switch (m_eJustification) {
    case JUSTIFY_LEFT:
        m_p3Anchor = CVector3(m_p3LeftUpCorner.x, m_p3RightDownCorner.y, 0.0f);
        break;
    case JUSTIFY_CENTER:
        m_p3Anchor = CVector3((m_p3LeftUpCorner.x + m_p3RightDownCorner.x) / 2.0f, m_p3RightDownCorner.y,
                              m_p3RightDownCorner.z / 2.0f);
        break;
    case JUSTIFY_RIGHT:
        m_p3Anchor = m_p3RightDownCorner;
        break;
    }
    // Rows start at the outer edge of the footer zone, where Tick's scale k is 0. With the
    // defaults the anchor y is 200 + 40 = 240.
    m_p3Anchor.y += m_fScaleFooterHeight;
}

// The rows stay with the owner entity as its children.
CAIScrollingTextStatic::~CAIScrollingTextStatic() = default;

// Tick calls this only while m_iNextLine < m_lines.size(). The index advances even when no row
// could be created, so a failed line is skipped rather than retried.
void CAIScrollingTextStatic::SpawnNextLine()
{
    const std::string& line = m_lines[m_iNextLine];
    enEntityManager& entities = enEntityManager::Instance();
    CEntity* row = nullptr;
    if (IsEntityName(line)) {
        row = entities.CreateEntityByName(hashstring_entityname(line.substr(1, line.size() - 2)));
    } else if (!m_sTextTemplateXml.empty()) {
        row = entities.CreateEntityFromFile(m_sTextTemplateXml);
        if (row) {
            row->SetText(line);
        }
    }
    ++m_iNextLine;
    CEntity* owner = GetOwner();
    if (!row || !owner) {
        return;
    }
    CMatrix local;   // zero size at the anchor
    local.m[3][0] = m_p3Anchor.x;
    local.m[3][1] = m_p3Anchor.y;
    local.m[3][2] = m_p3Anchor.z;
    local.m[3][3] = 1.0f;
    row->SetMatrix(local);
    // The row is detached from any parent it was created under and becomes the owner's child, so
    // its matrix is local to the owner.
    if (CEntity* parent = row->GetParent()) {
        parent->RemoveChild(row);
    }
    owner->AddChild(row);
    owner->UpdateGlobalVisibility();
    owner->UpdateGlobalMatrix(true);
    m_rows.push_back(row);
    // A non-zero fRowsIndent replaces the measured row height. The gap, which Tick spends at
    // fScrollSpeed per tick, sets when the next row appears. Example: a height of 30 and a spacing
    // of 10 at speed 1 leave the gap at 39 after the spawn tick, so the next row comes 39 ticks
    // later.
    if (std::fabs(m_fRowsIndent) >= kFloatEpsilon) {
        m_fGap += m_fRowsIndent;
    } else {
        row->UpdateWorldBoundingBox(true);
        m_fGap += std::fabs(row->GetWorldBB().vMax.y - row->GetWorldBB().vMin.y);
    }
    m_fGap += m_fRowsSpacing;
}

void CAIScrollingTextStatic::Tick()
{
    // At most one row is spawned per tick, however far the gap has run below zero.
    m_fGap -= m_fScrollSpeed;
    if (m_iNextLine < m_lines.size() && m_fGap <= 0.0f) {
        SpawnNextLine();
    }
    const float top = m_p3LeftUpCorner.y;
    const float bottom = m_p3RightDownCorner.y;
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        CEntity* row = *it;
        const CMatrix& m = row->GetMatrix();
        const float x = m.m[3][0], y = m.m[3][1], z = m.m[3][2];
        // A row is removed once it is a whole header height above the top edge. With a zero header
        // this happens as soon as y < top, so the header division below never sees zero.
        if (y < top - m_fScaleHeaderHeight) {
            row->Kill();
            it = m_rows.erase(it);
            continue;
        }
        // Inside the rectangle k is 1. In the header zone k shrinks linearly to 0, and in the
        // footer zone it grows from 0. Example: y = 220, bottom 200 and footer 40 give k = 1 -
        // 20/40 = 0.5.
        float k = 1.0f;
        if (y < top) {
            k = 1.0f - (top - y) / m_fScaleHeaderHeight;
        } else if (y >= bottom && m_fScaleFooterHeight > kFloatEpsilon) {
            // Without a footer zone a row enters at full size (no 0 / 0).
            k = 1.0f - (y - bottom) / m_fScaleFooterHeight;
        }
        const bool scaled = y < top || y >= bottom;
        // Inside the zones the step shrinks with k but never below 0.3 of the speed, so a row at k
        // = 0 still moves off the anchor.
        const float move = m_fScrollSpeed * (scaled ? (k > 0.3f ? k : 0.3f) : 1.0f);
        // The matrix is rebuilt from scratch each tick, so any scale or rotation set on the row
        // elsewhere is replaced by k times p3TextSize.
        CMatrix local;
        local.m[0][0] = k * m_p3TextSize.x;
        local.m[1][1] = k * m_p3TextSize.y;
        local.m[2][2] = k * m_p3TextSize.z;
        local.m[3][0] = x;
        local.m[3][1] = y - move;
        local.m[3][2] = z;
        local.m[3][3] = 1.0f;
        row->SetMatrix(local);
        // Fading needs both fade heights above zero. Alpha is 255 in the middle, ramps linearly in
        // each fade zone and is 0 outside the rectangle. It uses the new position, while k used
        // the old one. Example: top -200, fade 100 and yy = -150 give 50/100 * 255 = 127.
        if (m_fFadeHeaderHeight > kFloatEpsilon && m_fFadeFooterHeight > kFloatEpsilon) {
            const float yy = y - move;
            int32_t alpha = 255;
            if (yy < top) {
                alpha = 0;
            } else if (yy < top + m_fFadeHeaderHeight) {
                alpha = static_cast<int32_t>((yy - top) / m_fFadeHeaderHeight * 255.0f);
            } else if (yy > bottom) {
                alpha = 0;
            } else if (yy > bottom - m_fFadeFooterHeight) {
                alpha = static_cast<int32_t>((bottom - yy) / m_fFadeFooterHeight * 255.0f);
            }
            row->SetAlphaFactor(static_cast<uint32_t>(alpha), false);
        }
        ++it;
    }
    // With no lines at all IsFinished is already true, so bKillOnFinish kills the owner on the
    // first tick.
    if (m_bKillOnFinish && IsFinished()) {
        if (CEntity* owner = GetOwner()) {
            owner->Kill();
        }
    }
}
