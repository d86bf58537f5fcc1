/*
 * Queues debug shapes and labels for one frame and draws them on a render device. Each Add call
 * passes its points through m_transform and takes m_color when it queues them, so later changes to
 * either do not affect shapes already queued. Shapes go into a 3D group and a 2D group, and labels
 * into a text list. Render sets blending states, draws the 3D group with depth testing after the
 * world-view hook, the 2D group with no depth or culling after the screen-camera hook, and then
 * the texts. Clear empties the queues between frames.
 */
#include "engine/overlay/COverlayRenderer.h"

#include <cmath>

#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/xml/hashstring.h"

namespace {

// Used twice: as the per-vertex size of each queued point, and as the RS_POINTSIZE state.
constexpr float    kPointSize = 3.0f;
// The flags must match the member order of tVertex and tPoint, because DrawPrimitiveUP reads the
// vectors' memory directly with those strides.
constexpr uint32_t kLineFormat = FVF_XYZ | FVF_DIFFUSE;
constexpr uint32_t kPointFormat = FVF_XYZ | FVF_PSIZE | FVF_DIFFUSE;

// Compares font names without regard to ASCII case, so consecutive texts whose font names differ
// only in case reuse the font already fetched. The cast to unsigned char keeps tolower away from
// negative char values.
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A function-local static is built on the first call and destroyed at program exit.
COverlayRenderer& COverlayRenderer::Instance()
{
    static COverlayRenderer s_overlay;
    return s_overlay;
}

// Treats (x, y, z) as a row vector with w = 1, so row 3 acts as the translation and no perspective
// divide is done. Example: identity with m[3][0] = 10 maps (1, 2, 0) to (11, 2, 0).
CVector3 COverlayRenderer::Map(float x, float y, float z) const
{
    const auto& m = m_transform.m;
    return CVector3(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
                    x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]);
}

void COverlayRenderer::AddSegment(tGroup& group, const CVector3& a, const CVector3& b)
{
    // Two vertices per segment; DrawGroup relies on this pairing when it divides the count by 2.
    group.lines.push_back({a.x, a.y, a.z, m_color});
    group.lines.push_back({b.x, b.y, b.z, m_color});
}

void COverlayRenderer::AddLine(const CVector2& a, const CVector2& b)
{
    // 2D points enter the transform with z = 0, so a transform with a z row or a z translation can
    // still move them in depth.
    AddSegment(m_2d, Map(a.x, a.y, 0.0f), Map(b.x, b.y, 0.0f));
}

void COverlayRenderer::AddRect(float x1, float y1, float x2, float y2)
{
    // Each corner is mapped on its own, so a rotating transform gives a rotated outline rather
    // than an axis-aligned one.
    AddLine(CVector2(x1, y1), CVector2(x2, y1));
    AddLine(CVector2(x2, y1), CVector2(x2, y2));
    AddLine(CVector2(x2, y2), CVector2(x1, y2));
    AddLine(CVector2(x1, y2), CVector2(x1, y1));
}

void COverlayRenderer::AddFilledRect(float x1, float y1, float x2, float y2)
{
    // Split along the diagonal from (x2, y1) to (x1, y2). The 2D pass draws with culling off, so
    // the winding of these two triangles does not matter.
    AddTriangle(CVector2(x1, y1), CVector2(x2, y1), CVector2(x1, y2));
    AddTriangle(CVector2(x1, y2), CVector2(x2, y1), CVector2(x2, y2));
}

void COverlayRenderer::AddTriangle(const CVector2& a, const CVector2& b, const CVector2& c)
{
    for (const CVector2* p : {&a, &b, &c}) {
        const CVector3 q = Map(p->x, p->y, 0.0f);
        m_2d.triangles.push_back({q.x, q.y, q.z, m_color});
    }
}

void COverlayRenderer::AddCircle(const CVector2& centre, float radius, int segments, bool points, bool outline,
                                 bool filled)
{
    if (segments < 1) {
        return;
    }
    // The angle is measured from the +y axis (x uses sin, y uses cos), so i = 0 is the top point.
    // Example: segments = 4 visits (cx+r, cy), (cx, cy-r), (cx-r, cy), then back to the top.
    const float step = 2.0f * kPi / static_cast<float>(segments);
    CVector2    previous(centre.x, centre.y + radius);
    for (int i = 1; i <= segments; ++i) {
        // The last step uses exactly 0 rather than segments × step, so rounding cannot leave a gap
        // between the last segment and the start.
        const float    angle = i == segments ? 0.0f : static_cast<float>(i) * step;
        const CVector2 next(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
        // Only `next` is pushed, so the top point is queued once, at the end, rather than twice.
        if (points) {
            const CVector3 q = Map(next.x, next.y, 0.0f);
            m_2d.points.push_back({q.x, q.y, q.z, kPointSize, m_color});
        }
        if (outline) {
            AddLine(previous, next);
        }
        if (filled) {
            AddTriangle(centre, previous, next);
        }
        previous = next;
    }
}

void COverlayRenderer::AddBox3D(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    // Corners 0 to 3 are the minZ face and 4 to 7 the maxZ face, in the same x/y order. The edge
    // table therefore walks the two face rings and then the four verticals, giving 12 segments and
    // 24 line vertices.
    const CVector3 c[8] = {Map(minX, minY, minZ), Map(maxX, minY, minZ), Map(maxX, maxY, minZ), Map(minX, maxY, minZ),
                           Map(minX, minY, maxZ), Map(maxX, minY, maxZ), Map(maxX, maxY, maxZ), Map(minX, maxY, maxZ)};
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges) {
        AddSegment(m_3d, c[edge[0]], c[edge[1]]);
    }
}

void COverlayRenderer::AddSphere(float x, float y, float z, float radius, int slices, int stacks)
{
    // Zero stacks is allowed and gives a single ring at theta 0, which has zero radius.
    if (slices < 1 || stacks < 0) {
        return;
    }
    for (int j = 0; j <= stacks; ++j) {
        // Theta runs from 0 to pi, so `height` goes from y - r (j = 0) to y + r (j = stacks).
        // Example: stacks = 2 gives rings at y - r, y and y + r. The two polar rings have rho = 0
        // and collapse to zero-length segments.
        const float theta = stacks == 0 ? 0.0f : static_cast<float>(j) * kPi / static_cast<float>(stacks);
        const float rho = radius * std::sin(theta);
        const float height = y - radius * std::cos(theta);
        CVector3    previous = Map(x, height, z + rho);
        for (int i = 1; i <= slices; ++i) {
            // As in AddCircle, the closing slice uses exactly 0 so each ring ends on its first
            // point.
            const float    phi = i == slices ? 0.0f : static_cast<float>(i) * 2.0f * kPi / static_cast<float>(slices);
            const CVector3 next = Map(x + rho * std::sin(phi), height, z + rho * std::cos(phi));
            AddSegment(m_3d, previous, next);
            previous = next;
        }
    }
}

void COverlayRenderer::AddText(float x, float y, float xScale, float yScale, const std::string& text,
                               const std::string& fontName, uint32_t flags)
{
    // Only the anchor position goes through the transform; the scales and the glyphs are passed to
    // the font unchanged.
    const CVector3 q = Map(x, y, 0.0f);
    tText          record;
    record.x = q.x;
    record.y = q.y;
    record.xScale = xScale;
    record.yScale = yScale;
    record.sText = text;
    record.sFontName = fontName;
    record.color = m_color;
    record.flags = flags;
    m_texts.push_back(std::move(record));
}

void COverlayRenderer::SetCameraHooks(std::function<void()> worldView, std::function<void()> screenCamera)
{
    // Empty functions are accepted; Render tests each hook and skips it when it is empty.
    m_worldView = std::move(worldView);
    m_screenCamera = std::move(screenCamera);
}

void COverlayRenderer::SetLineStates(CRenderDevice& device) const
{
    // Stage 0 takes colour and alpha straight from the vertex diffuse, and stage 1 is disabled, so
    // no bound texture tints the overlay.
    device.SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device.SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device.SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    device.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    tMaterial white;
    white.diffuse = tColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    white.ambient = tColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    device.SetMaterial(white);
    // The render state takes a 32-bit value, so the float's bit pattern is passed through
    // FloatBits.
    device.SetRenderState(RS_POINTSIZE, FloatBits(kPointSize));
    // Standard alpha blending: the result is src × alpha + dest × (1 − alpha).
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device.SetRenderState(RS_BLENDOP, BLENDOP_ADD);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    CMatrix world = IdentityMatrix;
    // The world matrix mirrors x for all overlay geometry.
    world.m[0][0] = -1.0f;
    device.SetTransform(TS_WORLD, world);
    device.SetRenderState(RS_CULLMODE, CULL_CCW);
}

void COverlayRenderer::DrawGroup(CRenderDevice& device, const tGroup& group) const
{
    if (!group.triangles.empty()) {
        device.SetVertexFormat(kLineFormat);
        // Every Add call pushes complete triangles, segments or points, so these divisions are
        // exact.
        device.DrawPrimitiveUP(PT_TRIANGLELIST, static_cast<uint32_t>(group.triangles.size() / 3),
                               group.triangles.data(), sizeof(tVertex));
    }
    if (!group.lines.empty()) {
        // Set again: without triangles the format would be whatever the
        // previous pass left (the points' format, or the scene's).
        device.SetVertexFormat(kLineFormat);
        device.DrawPrimitiveUP(PT_LINELIST, static_cast<uint32_t>(group.lines.size() / 2), group.lines.data(),
                               sizeof(tVertex));
    }
    if (!group.points.empty()) {
        device.SetVertexFormat(kPointFormat);
        device.DrawPrimitiveUP(PT_POINTLIST, static_cast<uint32_t>(group.points.size()), group.points.data(),
                               sizeof(tPoint));
    }
}

void COverlayRenderer::Render(CRenderDevice& device)
{
    // The world-view hook runs after the states are set and before the 3D draw, so the 3D group is
    // drawn through the world camera.
    SetLineStates(device);
    if (m_worldView) {
        m_worldView();
    }
    device.SetRenderState(RS_ZENABLE, 1);
    device.SetRenderState(RS_ZWRITEENABLE, 1);
    DrawGroup(device, m_3d);

    // Re-applied before the 2D pass, so states changed by the world-view hook or the 3D pass do
    // not carry over.
    SetLineStates(device);
    // With no depth test or write and no culling, 2D shapes always land on top of the scene,
    // whatever their winding.
    device.SetRenderState(RS_ZENABLE, 0);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_CULLMODE, CULL_NONE);
    if (m_screenCamera) {
        m_screenCamera();
    }
    DrawGroup(device, m_2d);

    // Holds the last font looked up. GetFont is called only when the name changes, so a run of
    // texts in the same font costs one lookup.
    std::string fetched;
    CD3DFont*   font = nullptr;
    for (const tText& text : m_texts) {
        if (!SameNameNoCase(text.sFontName, fetched)) {
            fetched = text.sFontName;
            font = CFontManager::Instance().GetFont(hashstring(text.sFontName));
        }
        // An unknown font skips only that text; the texts after it are still drawn.
        if (!font) {
            continue;
        }
        font->DrawTextScaled(text.x, text.y, 0.0f, text.xScale, text.yScale, text.sText.c_str(), text.color,
                             text.flags);
    }
}

void COverlayRenderer::Clear()
{
    // vector::clear keeps each vector's capacity, so the next frame refills the queues without
    // reallocating.
    for (tGroup* group : {&m_3d, &m_2d}) {
        group->points.clear();
        group->lines.clear();
        group->triangles.clear();
    }
    m_texts.clear();
}
