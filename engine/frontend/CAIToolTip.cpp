#include "engine/frontend/CAIToolTip.h"

#include <cassert>
#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/FontFlags.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

namespace {


// Scales row `row` of the matrix to `length`; a row of length 0 stays.
void RescaleRow(CMatrix& m, int row, float length)
{
    const float current = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
    if (current != 0.0f) {
        const float factor = length / current;
        for (int i = 0; i < 3; ++i) {
            m.m[row][i] *= factor;
        }
    }
}

// Stretches the nine-part background to a box of W x H: the frames named
// after their place in the grid move to the box's far edges and stretch
// along them; the bottom-left corner (any other name) stays at the origin.
// The background lies in the x-z plane of its file, z upward.
void FitFrame(CD3DFrame& frame, float w, float h)
{
    if (frame.GetMesh()) {
        const std::string& name = frame.GetName();
        CMatrix m = frame.GetMatrix();
        const bool right = name == "RT" || name == "R" || name == "RB";
        const bool top = name == "LT" || name == "T" || name == "RT";
        const bool wide = name == "T" || name == "B" || name == "M";
        const bool tall = name == "L" || name == "R" || name == "M";
        if (right) {
            m.m[3][0] = w;
        }
        if (top) {
            m.m[3][2] = h;
        }
        if (wide) {
            RescaleRow(m, 0, w);
        }
        if (tall) {
            RescaleRow(m, 2, h);
        }
        frame.SetMatrix(m);
    }
    for (CD3DFrame* child = frame.GetFirstChild(); child; child = child->GetNext()) {
        FitFrame(*child, w, h);
    }
}

void SetLabelTextInSubtree(CEntity& entity, const std::string& text)
{
    if (entity.IsTextLabel()) {
        entity.SetText(text);
    }
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        SetLabelTextInSubtree(*child, text);
    }
}

}  // namespace

CAIToolTip::CAIToolTip(CEntity& owner) : CAIFrontendControl(owner) {}

CAIToolTip::CAIToolTip(const enXml& element) : CAIFrontendControl(element)
{
    static const hashstring s_corner("p3TextCornerPosition"), s_left("fMarginLeft"), s_right("fMarginRight"),
        s_top("fMarginTop"), s_bottom("fMarginBottom"), s_screenRight("fScreenMarginRight"),
        s_screenTop("fScreenMarginTop"), s_turnLeft("bTurnLeftForcedly"), s_turnDown("bTurnDownForcedly");
    CVector3 corner;
    if (element.GetVector3SubParameter(s_corner, corner)) {
        m_fCornerX = corner.x;
        m_fCornerY = corner.y;
    }
    element.GetFloatSubParameter(s_left, m_fMarginLeft);
    element.GetFloatSubParameter(s_right, m_fMarginRight);
    element.GetFloatSubParameter(s_top, m_fMarginTop);
    element.GetFloatSubParameter(s_bottom, m_fMarginBottom);
    element.GetFloatSubParameter(s_screenRight, m_fScreenMarginRight);
    element.GetFloatSubParameter(s_screenTop, m_fScreenMarginTop);
    element.GetBoolSubParameter(s_turnLeft, m_bTurnLeftForcedly);
    element.GetBoolSubParameter(s_turnDown, m_bTurnDownForcedly);
}

CAIToolTip::~CAIToolTip() = default;

void CAIToolTip::SetText(const std::string& text)
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    SetLabelTextInSubtree(*owner, text);
    owner->UpdateGlobalMatrix(true);
    const CVector3 at = GetTranslation(owner->GetGlobalMatrix());
    Show(at.x, at.y, nullptr);
}

void CAIToolTip::Show(float ax, float ay, const tToolTipParams* params)
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    CMatrix global = owner->GetGlobalMatrix();
    global.m[3][0] = ax;
    global.m[3][1] = ay;
    owner->SetGlobalMatrix(global);
    owner->UpdateLocalMatrixFromGlobal();

    CEntity* text = owner->GetChildByName("Text");
    if (!text) {
        if (!m_bWarnedNoText) {
            m_bWarnedNoText = true;
            CDebugLog::Instance().LogLevel(1, "Warning: CAIToolTip: entity \"%s\" has no \"Text\" child; shown without layout.",
                                           owner->GetName().c_str());
        }
        return;
    }
    float scaleX = 1.0f, scaleY = 1.0f;
    if (params) {
        text->SetText(params->sText);
        text->SetTextFlags(static_cast<uint32_t>(params->iFlags));
        text->SetTextLabelFont(params->sFont);
        text->SetColor(params->dwColor, false);
        scaleX = params->fSizeX;
        scaleY = params->fSizeY;
        RescaleRow(text->Matrix(), 0, scaleX);
        RescaleRow(text->Matrix(), 2, scaleY);
    }
    float w = 0.0f, h = 0.0f;
    if (CD3DFont* font = text->GetTextLabelFont()) {
        const CVector2 extent = font->MeasureTextScaled(text->GetText().c_str(), scaleX, scaleY);
        w = extent.x;
        h = extent.y;
    }
    // An empty or unmeasurable text still gets a box around the margins.
    if (!(w > 1.0f)) {
        w = 1.0f;
    }
    if (!(h > 1.0f)) {
        h = 1.0f;
    }
    const float boxW = (m_fMarginRight + m_fMarginLeft) + w;
    const float boxH = (m_fMarginBottom + m_fMarginTop) + h;
    m_fBoxWidth = boxW;
    m_fBoxHeight = boxH;
    if (CModel* model = owner->GetModel()) {
        if (CD3DFile* file = model->GetXFile()) {
            FitFrame(*file, boxW, boxH);
        }
    }
    owner->UpdateBoundsFromModel();

    m_bTurnedLeft =
        m_bTurnLeftForcedly || kVirtualScreenWidth - m_fScreenMarginRight < boxW + ax + m_fCornerX;
    m_bTurnedDown = m_bTurnDownForcedly || ay + m_fCornerY - boxH < m_fScreenMarginTop;
    global = owner->GetGlobalMatrix();
    // A box too wide for the room on either side of the anchor, once turned
    // left, would run off the screen's left edge and its text be lost: it
    // slides right until it starts at that edge.
    if (m_bTurnedLeft && ax - m_fCornerX - boxW < 0.0f) {
        global.m[3][0] = boxW + m_fCornerX;
    }
    global.m[0][0] = m_bTurnedLeft ? -1.0f : 1.0f;
    global.m[1][1] = m_bTurnedDown ? -1.0f : 1.0f;
    owner->SetGlobalMatrix(global);
    owner->UpdateLocalMatrixFromGlobal();

    uint32_t flags = text->GetTextFlags();
    if (m_bTurnedDown) {
        flags = (flags & ~uint32_t(D3DFONT_CENTERED_Y)) | D3DFONT_ALIGN_TOP;
    } else {
        flags &= ~uint32_t(D3DFONT_CENTERED_Y | D3DFONT_ALIGN_TOP);
    }
    const float cx = m_fCornerX, cy = m_fCornerY;
    float x = 0.0f;
    if (flags & D3DFONT_ALIGN_RIGHT) {
        x = m_bTurnedLeft ? cx + m_fMarginRight : cx + boxW + m_fMarginLeft;
    } else if (flags & D3DFONT_CENTERED_X) {
        x = cx + boxW * 0.5f + (m_bTurnedLeft ? m_fMarginRight : m_fMarginLeft);
    } else {
        // The label is drawn unmirrored, rightward from its point: turned
        // left, that point is mirrored too, so the text starts the left
        // margin inside the box's left edge, as it does unturned.
        x = m_bTurnedLeft ? cx + boxW - m_fMarginLeft : cx + m_fMarginLeft;
    }
    const float y = m_bTurnedDown ? cy - m_fMarginTop : cy - m_fMarginBottom;
    text->Matrix().m[3][0] = x;
    text->Matrix().m[3][1] = y;
    text->SetTextFlags(flags);

    // Decorations are mirrored once, for the turning of the first layout.
    if (m_iTicks == 1) {
        for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            if (child == text) {
                continue;
            }
            CMatrix& local = child->Matrix();
            if (m_bTurnedLeft) {
                for (int i = 0; i < 3; ++i) {
                    local.m[0][i] = -local.m[0][i];
                }
                local.m[3][0] = boxW + 2.0f * cx - local.m[3][0];
            }
            if (m_bTurnedDown) {
                for (int i = 0; i < 3; ++i) {
                    local.m[1][i] = -local.m[1][i];
                }
                local.m[3][1] = 2.0f * cy - boxH - local.m[3][1];
            }
        }
    }
}

void CAIToolTip::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_iTicks++ < 2) {
        owner->UpdateGlobalMatrix(true);
        const CVector3 at = GetTranslation(owner->GetGlobalMatrix());
        Show(at.x, at.y, nullptr);
    }
    if ((m_bTurnedLeft || m_bTurnedDown) && owner->GetPhysicsAI()) {
        CMatrix& trajectory = owner->TrajectoryMatrix();
        trajectory.m[0][0] = m_bTurnedLeft ? -1.0f : 1.0f;
        trajectory.m[1][1] = m_bTurnedDown ? -1.0f : 1.0f;
    }
}
