/*
 * Draws a fading trail of copies of the parent entity's mesh into the owner's custom mesh. The
 * first Tick runs SetUp, which takes the owner's custom mesh and the parent's X-file arrays and
 * texture, and may detach the owner. Each later tick, while the parent is live and visible,
 * AddFrame records the parent's world transform, and RebuildMesh writes the mesh. RebuildMesh
 * first has DropExpiredFrames trim the oldest frames, then writes one transformed copy of the
 * template per frame. FrameColor gives the fade for both. The frame deque, tick counter and
 * template arrays are shared by all these steps.
 */
#include "engine/components/CAIFrameEffectTrace.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "engine/base/AffineMath.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

CAIFrameEffectTrace::CAIFrameEffectTrace(const enXml& element)
{
    element.GetBoolSubParameter("bDetachFromParent", m_bDetachFromParent);
    element.GetBoolSubParameter("bGenerateFramesOnlyOnMove", m_bGenerateFramesOnlyOnMove);
    float seconds = 0.0f;
    // The same float holds both time keys; each converts to ticks only when its own key is
    // present.
    if (element.GetFloatSubParameter("fGenerateFramesDelay", seconds)) {
        m_iFrameDelay = SecondsToTicks(seconds);
    }
    element.GetFloatSubParameter("fStartAlphaFactor", m_fStartAlphaFactor);
    element.GetFloatSubParameter("fAlphaFallOffSpeed", m_fAlphaFallOffSpeed);
    element.GetBoolSubParameter("bRevertFrames", m_bRevertFrames);
    if (element.GetFloatSubParameter("fSegmentTimeToLive", seconds)) {
        m_iSegmentTimeToLive = SecondsToTicks(seconds);
    }
    element.GetFloatSubParameter("fMinDistanceDelta", m_fMinDistanceDelta);
}

// Each failure logs and returns false, leaving the template arrays empty so IsSetUp stays false.
// Tick calls SetUp only on the counter's first value, so a failed setup leaves the component idle
// for good.
bool CAIFrameEffectTrace::SetUp()
{
    CEntity&    owner = *GetOwner();
    const char* name = owner.GetName().c_str();
    CDebugLog&  log = CDebugLog::Instance();
    CModel*     model = owner.GetModel();
    CCustomD3DMesh* mesh = model ? model->GetCustomMesh() : nullptr;
    if (!mesh) {
        log.LogLevel(1, "CAIFrameEffectTrace: Error! Entity model should use custom mesh. (Entity \"%s\"). Doing nothing.",
                     name);
        return false;
    }
    m_pMesh = mesh;
    CEntity* parent = owner.GetParent();
    if (!parent) {
        log.LogLevel(1,
                     "CAIFrameEffectTrace: Error! Entity should be attached to parent to work properly. (Entity "
                     "\"%s\"). Doing nothing.",
                     name);
        return false;
    }
    m_pParent = parent;
    m_iParentID = parent->GetID();
    CD3DFile* file = parent->GetModel() ? parent->GetModel()->GetXFile() : nullptr;
    if (!file) {
        log.LogLevel(1, "CAIFrameEffectTrace: Error! Failed to get model from the parent. (Entity \"%s\"). Doing nothing.",
                     name);
        return false;
    }
    tMaterial                             material;
    std::weak_ptr<CTexture>               texture;
    const std::vector<tDeferralVertex>*   vertices = nullptr;
    const std::vector<uint16_t>*          indices = nullptr;
    if (!file->GetDeferralInfo(material, texture) || !file->GetMeshArrays(vertices, indices) || !vertices ||
        !indices) {
        log.LogLevel(1,
                     "CAIFrameEffectTrace: Error! Failed to get deferral info from the parent model. (Entity \"%s\"). "
                     "Doing nothing.",
                     name);
        return false;
    }
    mesh->SetTexture(texture);
    // Turned +90 degrees about x: the X file's y-up shape stands in the
    // ground's z-up world. Normals are kept as they are.
    const float c = std::cos(kPi / 2.0f), s = std::sin(kPi / 2.0f);
    m_templateVertices.reserve(vertices->size());
    for (const tDeferralVertex& v : *vertices) {
        m_templateVertices.push_back({v.x, v.y * c - v.z * s, v.y * s + v.z * c, v.nx, v.ny, v.nz, v.u, v.v});
    }
    m_templateIndices = *indices;

    if (m_bDetachFromParent) {
        // Refreshes the parent's world matrix before it is read. m_m4x4Base keeps the owner's
        // offset from the parent, and the detached owner keeps only the summed height, so each
        // frame carries the full world placement.
        parent->UpdateGlobalMatrix(true);
        m_m4x4Base = owner.GetMatrix();
        const float z = owner.GetGlobalMatrix().m[3][2] + parent->GetGlobalMatrix().m[3][2];
        parent->RemoveChild(&owner);
        CMatrix detached = IdentityMatrix;
        detached.m[3][2] = z;
        owner.SetMatrix(detached);
    }
    // Seeds the move test in AddFrame with the first position, so a still parent adds no frame
    // when bGenerateFramesOnlyOnMove is set.
    m_m4x4LastFrame = AffineMultiply(m_m4x4Base, parent->GetGlobalMatrix());
    return true;
}

bool CAIFrameEffectTrace::ParentIsLive() const
{
    // The ID is checked through the entity manager before m_pParent is dereferenced, because the
    // pointer outlives the parent.
    return m_pParent && m_iParentID != -1 && gaEntityManager::Instance().IsValidEntityID(m_iParentID);
}

void CAIFrameEffectTrace::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // The counter goes up before anything else, so setup sees 0 and the first frame is born on
    // tick 1.
    if (m_iTickCounter++ == 0) {
        SetUp();
    }
    if (!IsSetUp()) {
        return;
    }
    if (!owner->IsVisibleGlobal()) {
        // A hidden trail drops every frame; the rebuild then leaves the mesh empty.
        m_frames.clear();
        RebuildMesh();
        return;
    }
    if (ParentIsLive()) {
        if (m_pParent->IsVisibleGlobal()) {
            const CModel* model = m_pParent->GetModel();
            const CMatrix texture = model && model->bTextureTransform[0] ? model->m4x4Texture[0] : IdentityMatrix;
            AddFrame(AffineMultiply(m_m4x4Base, m_pParent->GetGlobalMatrix()), texture);
            RebuildMesh();
            if (owner->InheritsVisibility()) {
                owner->SetVisible(m_pParent->IsVisibleGlobal());
                owner->UpdateGlobalVisibility();
            }
            return;
        }
        m_frames.clear();
        RebuildMesh();
        return;
    }
    // The parent is gone, so no new frames are added. Each tick the existing ones fade and expire
    // in RebuildMesh, and the owner is killed once none are left.
    m_pParent = nullptr;
    m_iParentID = -1;
    if (m_frames.empty()) {
        owner->Kill();
        return;
    }
    RebuildMesh();
}

void CAIFrameEffectTrace::AddFrame(const CMatrix& frame, const CMatrix& texture)
{
    // The move test uses only x and y of the translation, measured from the last recorded frame,
    // with a floor of 0.01: a delta of 0 still needs 0.01 of travel.
    if (m_bGenerateFramesOnlyOnMove) {
        const float dx = frame.m[3][0] - m_m4x4LastFrame.m[3][0];
        const float dy = frame.m[3][1] - m_m4x4LastFrame.m[3][1];
        if (std::sqrt(dx * dx + dy * dy) < std::max(m_fMinDistanceDelta, 0.01f)) {
            return;
        }
    }
    // With a delay of 3, frames can be recorded only on ticks 3, 6, 9 and so on.
    if (m_iFrameDelay > 1 && m_iTickCounter % m_iFrameDelay != 0) {
        return;
    }
    m_m4x4LastFrame = frame;
    tFrame record{IdentityMatrix, texture, m_iTickCounter};
    // Detached frames carry the parent's world transform with z zeroed, because the owner's own
    // matrix holds the height. Attached frames stay identity, so every copy sits at the owner's
    // own place.
    if (m_bDetachFromParent) {
        record.m4x4Frame = frame;
        record.m4x4Frame.m[3][2] = 0.0f;
    }
    m_frames.push_back(record);
}

uint32_t CAIFrameEffectTrace::FrameColor(int32_t birthTick)
{
    // The colour follows the parent's texture factor while the parent lives; after that, the last
    // one read stays.
    if (ParentIsLive() && m_pParent->GetModel()) {
        m_dwFrameColor = m_pParent->GetModel()->dwTextureFactor;
    }
    const float age = float(m_iTickCounter - birthTick);
    // Example: a start of 1, a fall-off of 0.02 and an age of 10 give 0.8, so alpha is 204 (0xCC).
    float factor = m_fStartAlphaFactor - age * m_fAlphaFallOffSpeed;
    if (factor < 0.0f) {
        factor = 0.0f;
    }
    const uint32_t alpha = uint32_t(TruncateToInt(double(factor * 255.0f))) & 0xFFu;
    uint32_t rgb = m_dwFrameColor & 0x00FFFFFFu;
    const CModel* own = GetOwner() ? GetOwner()->GetModel() : nullptr;
    // For a non-normal alpha function, the colour is scaled by alpha: red 0xFF at alpha 204
    // becomes 255*204/256 = 203.
    if (own && own->bUseAlpha && own->eAlphaFunc != ALPHA_NORMAL) {
        const uint32_t r = ((rgb >> 16) & 0xFFu) * alpha / 256u;
        const uint32_t g = ((rgb >> 8) & 0xFFu) * alpha / 256u;
        const uint32_t b = (rgb & 0xFFu) * alpha / 256u;
        rgb = (r << 16) | (g << 8) | b;
    }
    return (alpha << 24) | rgb;
}

void CAIFrameEffectTrace::DropExpiredFrames()
{
    // Only the front is tested: trimming stops at the first frame that is neither faint (alpha 5
    // or less) nor older than the time to live.
    while (!m_frames.empty()) {
        const int32_t birth = m_frames.front().iBirthTick;
        const bool    faint = (FrameColor(birth) >> 24) <= 5u;
        const bool    old = m_iSegmentTimeToLive != 0 && m_iTickCounter - birth > m_iSegmentTimeToLive;
        if (!faint && !old) {
            return;
        }
        m_frames.pop_front();
    }
}

void CAIFrameEffectTrace::RebuildMesh()
{
    DropExpiredFrames();
    // 16-bit indices: a trail whose copies would pass the index range keeps
    // only its newest frames rather than wrapping into stray triangles.
    const size_t perFrame = m_templateVertices.size();
    // Example: a 1000-vertex template keeps at most 65 frames, because 65 000 is within the limit.
    while (!m_frames.empty() && perFrame * m_frames.size() > kMaxMeshVertices) {
        m_frames.pop_front();
    }
    m_pMesh->vertices.clear();
    m_pMesh->indices.clear();
    // A single frame makes no trail, so zero or one frame leaves the mesh empty.
    if (m_frames.size() <= 1) {
        return;
    }
    m_pMesh->vertices.resize(perFrame * m_frames.size());
    m_pMesh->indices.resize(m_templateIndices.size() * m_frames.size());
    tCustomVertex* out = m_pMesh->vertices.data();
    uint16_t*      outIndex = m_pMesh->indices.data();
    uint32_t       written = 0;
    const size_t   count = m_frames.size();
    for (size_t k = 0; k < count; ++k) {
        // With bRevertFrames the copies are written newest first; this changes only the write
        // order.
        const tFrame&  frame = m_frames[m_bRevertFrames ? count - 1 - k : k];
        const uint32_t color = FrameColor(frame.iBirthTick);
        const CMatrix& m = frame.m4x4Frame;
        const CMatrix& t = frame.m4x4Texture;
        for (const tTemplateVertex& v : m_templateVertices) {
            // Positions go through the frame matrix. Normals are copied unchanged. Texture
            // coordinates take the 2D affine part of the texture matrix: u' = u*m00 + v*m10 + m20.
            const CVector3 p = TransformPointAffine(CVector3(v.x, v.y, v.z), m);
            *out++ = tCustomVertex{p.x, p.y, p.z, v.nx, v.ny, v.nz, color,
                                   v.u * t.m[0][0] + v.v * t.m[1][0] + t.m[2][0],
                                   v.u * t.m[0][1] + v.v * t.m[1][1] + t.m[2][1]};
        }
        // Each copy's indices are shifted by the vertices written before it, so every copy points
        // at its own block.
        for (const uint16_t index : m_templateIndices) {
            *outIndex++ = uint16_t(index + written);
        }
        written += uint32_t(perFrame);
    }
}
