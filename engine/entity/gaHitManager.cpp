/*
 * Game hit testing: hit-group names, 2D pair tests on world-box extents, and mouse picking refined
 * by hit-mask meshes, clip planes and texture opacity. A candidate under the cursor passes, in
 * order, the group and visibility test, the x-y box, ToLocal, then either its hit-mask model or a
 * non-empty box, and then the model's clip planes. HitTest2DPointAgainstHitMask reaches the mask's
 * mesh and texture through CD3DFile. HitTest2DPointAgainstMesh finds a covering triangle and reads
 * the texel at its interpolated coordinates. CollectMouseHits serves both PickWithMouse and
 * GetTopmostMouseHitAt; the latter uses m_probeHits, so the tick's m_mouseHits stays unchanged.
 */
#include "engine/entity/gaHitManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <strings.h>

#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"

namespace
{
struct tHitGroup
{
    const char* sName;
    uint32_t    dwMask;
};

// "Mouse" equals kMouseGroup. "All" sets every bit, so it joins every group. The reverse lookup
// needs an exact mask.
constexpr tHitGroup kHitGroups[] = {
    {"Mouse", 0x10000},
    {"Hitable", 0x10000000},
    {"All", 0xFFFFFFFF},
};

// Case is folded for ASCII letters only, with no locale involved. "mouse" matches "Mouse", but
// "Mouses" does not.
bool SameAsciiNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Equal only when both strings end at the same position.
    return i == a.size() && b[i] == '\0';
}

// The point in the entity's local space. A singular 3x3 block (a flat
// sprite scaled to 0 in z, say) still has a usable x-y part; with neither
// there is no local point.
bool ToLocal(CEntity& e, const CVector3& p, CVector3& local)
{
    const CMatrix& g = e.GetGlobalMatrix();
    CMatrix inverse;
    if (AffineInverse(g, inverse)) {
        local = TransformPointAffine(p, inverse);
        return true;
    }
    // Fallback that inverts only the x-y block and the translation, with local z set to 0. Scales
    // 2 in x and 4 in y, translation (10,20) and point (14,28) give det 8, dx 4, dy 8, so local is
    // (2,2).
    const float det = g.m[0][0] * g.m[1][1] - g.m[0][1] * g.m[1][0];
    const float dx = p.x - g.m[3][0], dy = p.y - g.m[3][1];
    if (det != 0.0f && std::isfinite(det)) {
        local = CVector3((dx * g.m[1][1] - dy * g.m[1][0]) / det, (dy * g.m[0][0] - dx * g.m[0][1]) / det, 0.0f);
        // A finite but tiny det can still overflow the quotients, so the results are checked as
        // well.
        if (std::isfinite(local.x) && std::isfinite(local.y)) {
            return true;
        }
    }
    e.WarnOnce(CEntity::WARN_PICK_MATRIX, "its transform is singular in x and y; it cannot be picked.");
    return false;
}

float Fraction(float value)
{
    // Wraps into [0,1), so texture coordinates repeat. -0.25 gives 0.75 and 1.25 gives 0.25.
    const float f = value - std::trunc(value);
    return f < 0.0f ? f + 1.0f : f;
}

// True when the texel at (u, v) of level 0 has a non-zero byte; a level
// that cannot be described or locked, or of another format, counts as a hit.
bool TexelIsSet(CRenderTexture& texture, float u, float v)
{
    tSurfaceDesc desc;
    if (texture.GetLevelDesc(0, desc) != STATUS_OK) {
        return true;
    }
    uint32_t size = 0;
    // Bytes per texel. Any other format counts as a hit without locking.
    switch (desc.format) {
    case PIXELFORMAT_A8R8G8B8:
    case PIXELFORMAT_X8R8G8B8: size = 4; break;
    case PIXELFORMAT_R5G6B5:
    case PIXELFORMAT_A1R5G5B5: size = 2; break;
    case PIXELFORMAT_A8:
    case PIXELFORMAT_L8: size = 1; break;
    default: return true;
    }
    if (desc.width == 0 || desc.height == 0) {
        return true;
    }
    tLockedRect locked;
    if (texture.LockRect(0, locked, LOCK_READONLY) != STATUS_OK) {
        return true;
    }
    // u is scaled to a column and clamped to the last one. With width 64, u 0.5 gives column 32.
    // Rows advance by the locked pitch, not by width times texel size.
    const uint32_t column = std::min(desc.width - 1, static_cast<uint32_t>(static_cast<float>(desc.width) * u));
    const uint32_t row = std::min(desc.height - 1, static_cast<uint32_t>(static_cast<float>(desc.height) * v));
    const uint8_t* const texel = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch +
                                 static_cast<size_t>(column) * size;
    bool set = false;
    // Any non-zero byte of the texel counts as set.
    for (uint32_t i = 0; i < size; ++i) {
        set = set || texel[i] != 0;
    }
    texture.UnlockRect(0);
    return set;
}
}

gaHitManager& gaHitManager::Instance()
{
    // Same registration pattern as gaEntityManager::Instance.
    static const bool s_registered = (Register(), true);
    (void)s_registered;
    enHitManager& instance = enHitManager::Instance();
    assert(dynamic_cast<gaHitManager*>(&instance) != nullptr);
    return static_cast<gaHitManager&>(instance);
}

uint32_t gaHitManager::HitGroupNameToMask(const std::string& name)
{
    // The first entry whose name matches, ignoring ASCII case.
    for (const tHitGroup& group : kHitGroups) {
        if (SameAsciiNoCase(name, group.sName)) {
            return group.dwMask;
        }
    }
    CDebugLog::Instance().LogLevel(1, "Error: Wrong Hit Group name met: \"%s\".", name.c_str());
    return 0;
}

const char* gaHitManager::HitGroupMaskToName(uint32_t mask) const
{
    for (const tHitGroup& group : kHitGroups) {
        // Exact equality only, so 0x10010000 has no name here even though it combines two entries.
        if (group.dwMask == mask) {
            return group.sName;
        }
    }
    return nullptr;
}

void gaHitManager::TestPair(CEntity& first, CEntity& second)
{
    // Unlike the engine version, only x and y are compared. Corners are ordered with min and max,
    // there is no empty-box test, and z and fWeight stay 0. Touching boxes count: x ranges [0,4]
    // and [4,8] give hit x 4.
    if ((first.GetHitGroupMask() & second.GetHitsWithMask()) == 0 &&
        (second.GetHitGroupMask() & first.GetHitsWithMask()) == 0) {
        return;
    }
    if (!first.IsVisibleGlobal() || !second.IsVisibleGlobal()) {
        return;
    }
    const CBox& a = first.GetWorldBB();
    const CBox& b = second.GetWorldBB();
    const float ax0 = std::min(a.vMin.x, a.vMax.x), ax1 = std::max(a.vMin.x, a.vMax.x);
    const float ay0 = std::min(a.vMin.y, a.vMax.y), ay1 = std::max(a.vMin.y, a.vMax.y);
    const float bx0 = std::min(b.vMin.x, b.vMax.x), bx1 = std::max(b.vMin.x, b.vMax.x);
    const float by0 = std::min(b.vMin.y, b.vMax.y), by1 = std::max(b.vMin.y, b.vMax.y);
    if (!(ax1 >= bx0 && bx1 >= ax0 && ay1 >= by0 && by1 >= ay0)) {
        return;
    }
    tHit hit;
    // The centre of the x-y overlap.
    hit.x = (std::max(ax0, bx0) + std::min(ax1, bx1)) * 0.5f;
    hit.y = (std::max(ay0, by0) + std::min(ay1, by1)) * 0.5f;
    hit.pFirst = &first;
    hit.pSecond = &second;
    m_pairHits.push_back(hit);
    CDebugLog& log = CDebugLog::Instance();
    if (log.IsLevelEnabled(3)) {
        log.LogLevel(3, "Found Hit between \"%s\" and \"%s\".", first.GetName().c_str(), second.GetName().c_str());
        for (const CEntity* e : {&first, &second}) {
            log.LogLevel(3, "\"%s\": OHG = 0x%x and CHG = 0x%x.", e->GetName().c_str(), e->GetHitGroupMask(),
                         e->GetHitsWithMask());
        }
    }
}

void gaHitManager::PickWithMouse()
{
    m_mouseHits.clear();
    CVector3 p;
    if (!ReadMouse(p)) {
        return;
    }
    CollectMouseHits(p, m_mouseHits);
    FinishMouseHits();
}

void gaHitManager::CollectMouseHits(const CVector3& p, std::vector<tHit>& hits)
{
    const std::vector<CEntity*>& hitable = gaEntityManager::Instance().GetHitableEntities();
    if (hitable.size() < 2) {
        return;
    }
    for (CEntity* e : hitable) {
        if (!(e->GetHitGroupMask() & kMouseGroup) || !e->IsVisibleGlobal()) {
            continue;
        }
        const CBox& box = e->GetWorldBB();
        const float x0 = std::min(box.vMin.x, box.vMax.x), x1 = std::max(box.vMin.x, box.vMax.x);
        const float y0 = std::min(box.vMin.y, box.vMax.y), y1 = std::max(box.vMin.y, box.vMax.y);
        // Skips boxes with almost no x-y area. The negated comparison also skips NaN extents.
        if (!(std::fabs((x1 - x0) * (y1 - y0)) > kFloatEpsilon)) {
            continue;
        }
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) {
            continue;
        }
        CVector3 local;
        if (!ToLocal(*e, p, local)) {
            continue;
        }
        // An entity with a hit mask is judged by the mask alone; without one, an empty box rejects
        // it.
        if (const CModel* mask = e->Get2DHitMaskModel()) {
            if (!HitTest2DPointAgainstHitMask(local, *mask)) {
                continue;
            }
        } else if (IsBoxEmpty(box)) {
            continue;
        }
        const CModel* model = e->GetModel();
        // Clip planes are tested only when the model has any.
        if (model && !model->clipPlanes.empty() && !model->IsPointInsideClipPlanes(local.x, local.y, local.z)) {
            continue;
        }
        tHit hit;
        hit.x = p.x;
        hit.y = p.y;
        hit.z = e->GetGlobalMatrix().m[3][2];
        hit.pFirst = e;
        hits.push_back(hit);
    }
}

CEntity* gaHitManager::GetTopmostMouseHitAt(float x, float y)
{
    // Cleared on each call. m_mouseHits from the tick's picking is never touched.
    m_probeHits.clear();
    CollectMouseHits(CVector3(x, y, 0.0f), m_probeHits);
    // The first of the smallest z, as the picking's stable sort puts first.
    const tHit* top = nullptr;
    for (const tHit& hit : m_probeHits) {
        if (!top || hit.z < top->z) {
            top = &hit;
        }
    }
    return top ? top->pFirst : nullptr;
}

bool gaHitManager::IsPictureOpaqueAt(CEntity& entity, float x, float y)
{
    const CModel* model = entity.GetModel();
    const CBox&   box   = entity.GetWorldBB();
    // A point outside the x-y box, an invisible entity or one without a model is not opaque.
    if (!model || !entity.IsVisibleGlobal() || x < std::min(box.vMin.x, box.vMax.x) ||
        x > std::max(box.vMin.x, box.vMax.x) || y < std::min(box.vMin.y, box.vMax.y) ||
        y > std::max(box.vMin.y, box.vMax.y)) {
        return false;
    }
    CVector3 local;
    if (!ToLocal(entity, CVector3(x, y, 0.0f), local)) {
        return false;
    }
    if (const CModel* mask = entity.Get2DHitMaskModel()) {
        return HitTest2DPointAgainstHitMask(local, *mask);
    }
    // A model that is not 2D counts as opaque everywhere inside its box.
    if (!model->b2D) {
        return true;
    }
    // A picture's mesh is sized by its model's scale (a hit mask's mesh is
    // in entity units already): its rows keep their lengths through the
    // quarter turn that lays the picture flat.
    const CMatrix& m  = model->m4x4Local;
    // sx is the length of the x row and sz the length of the z row. Local y is divided by sz
    // because the picture lies in its x-z plane. Scales 2 and 3 turn local (4,6) into (2,2).
    const float    sx = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
    const float    sz = std::sqrt(m.m[2][0] * m.m[2][0] + m.m[2][1] * m.m[2][1] + m.m[2][2] * m.m[2][2]);
    // A zero or NaN scale is treated as not opaque.
    if (!(sx > kFloatEpsilon) || !(sz > kFloatEpsilon)) {
        return false;
    }
    return HitTest2DPointAgainstHitMask(CVector3(local.x / sx, local.y / sz, 0.0f), *model);
}

bool gaHitManager::HitTest2DPointAgainstHitMask(const CVector3& point, const CModel& model)
{
    // With no file, no deferral info or no triangles the answer is true, so an entity without a
    // usable mask stays pickable.
    CD3DFile* const file = model.GetXFile();
    if (!file) {
        return true;
    }
    tMaterial                           material;
    std::weak_ptr<CTexture>             texture;
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    if (!file->GetDeferralInfo(material, texture) || !file->GetMeshArrays(vertices, indices)) {
        CDebugLog::Instance().LogLevel(2,
            "Warning! gaHitManager::HitTest2DPointAgainstHitMask: Failed to obtain deferral info for the model "
            "\"%s\". Using default hit test.", model.sName.c_str());
        return true;
    }
    if (vertices->empty() || indices->empty()) {
        CDebugLog::Instance().LogLevel(2,
            "Warning! gaHitManager::HitTest2DPointAgainstHitMask: Model \"%s\" does not have any triangle in the "
            "mesh. Using default hit test.", model.sName.c_str());
        return true;
    }
    return HitTest2DPointAgainstMesh(point, *vertices, *indices, texture);
}

bool gaHitManager::HitTest2DPointAgainstMesh(const CVector3& point, const std::vector<tDeferralVertex>& vertices,
                                             const std::vector<uint16_t>& indices,
                                             const std::weak_ptr<CTexture>& texture)
{
    // The mesh lies in its x-z plane.
    const CVector3 q(point.x, 0.0f, -point.y);
    // Trailing indices that do not fill a whole triangle are ignored.
    const size_t   triangles = indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const uint16_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) {
            continue;   // an index past the vertices names no triangle
        }
        const tDeferralVertex& v0 = vertices[i0];
        const tDeferralVertex& v1 = vertices[i1];
        const tDeferralVertex& v2 = vertices[i2];
        // Most triangles of a mask lie wholly to one side of the point: their
        // box says so with comparisons alone.
        if (q.x < std::min({v0.x, v1.x, v2.x}) || q.x > std::max({v0.x, v1.x, v2.x}) ||
            q.z < std::min({v0.z, v1.z, v2.z}) || q.z > std::max({v0.z, v1.z, v2.z})) {
            continue;
        }
        float weights[3];
        // Degenerate triangles and points outside are skipped. Points on an edge have a zero
        // weight and count as inside.
        if (!IsPointInTriangle2D(q, weights, CVector3(v0.x, 0.0f, v0.z), CVector3(v1.x, 0.0f, v1.z),
                                 CVector3(v2.x, 0.0f, v2.z)) ||
            weights[0] < 0.0f || weights[1] < 0.0f || weights[2] < 0.0f) {
            continue;
        }
        CRenderTexture* const level0 = LockD3DTexture(texture);
        // Without a texture level, a covering triangle counts as a hit.
        if (!level0) {
            return true;
        }
        const float u = Fraction(weights[0] * v0.u + weights[1] * v1.u + weights[2] * v2.u);
        const float v = Fraction(weights[0] * v0.v + weights[1] * v1.v + weights[2] * v2.v);
        // A clear texel does not end the search, so other triangles covering the point are still
        // tried.
        if (TexelIsSet(*level0, u, v)) {
            return true;
        }
    }
    return false;
}
