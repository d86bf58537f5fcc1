/*
 * Tests for the overlay singleton, which queues shapes into a 2D and a 3D group of triangle, line
 * and point vertices, plus a list of texts. The current transform and colour are applied when a
 * shape is queued, not when it is drawn. Render draws the 3D lines, then the 2D triangles, lines
 * and points, setting a vertex format before each pass. Texts look up their font by name as they
 * render.
 */
#include <cmath>

#include "engine/font/CFontManager.h"
#include "engine/overlay/COverlayRenderer.h"
#include "tests/engine/font/FontTestWorld.h"

class Overlay : public FontTestWorld
{
protected:
    // The renderer is a singleton that keeps its queue, transform and colour between tests, so all
    // three are reset before each test.
    void SetUp() override
    {
        FontTestWorld::SetUp();
        m_overlay.Clear();
        m_overlay.m_transform = IdentityMatrix;
        m_overlay.m_color = 0xFFFFFFFFu;
    }
    void TearDown() override
    {
        m_overlay.Clear();
        FontTestWorld::TearDown();
    }

    COverlayRenderer& m_overlay = COverlayRenderer::Instance();
};

TEST_F(Overlay, FilledCircleClosesExactlyOnItsTopPoint)
{
    m_overlay.AddCircle(CVector2(10, 20), 5, 20, false, false, true);
    const auto& group = m_overlay.Get2D();
    // 20 segments with three vertices each give 60. The closing vertex is the centre plus the
    // radius on y: (10, 20 + 5).
    ASSERT_EQ(group.triangles.size(), 60u);
    EXPECT_TRUE(group.lines.empty());
    EXPECT_TRUE(group.points.empty());
    const auto& last = group.triangles.back();
    EXPECT_EQ(last.x, 10.0f);
    EXPECT_EQ(last.y, 25.0f);
    EXPECT_EQ(group.triangles[1].x, 10.0f);   // the first triangle starts at the top too
    EXPECT_EQ(group.triangles[1].y, 25.0f);

    m_overlay.Clear();
    m_overlay.AddCircle(CVector2(0, 0), 1, 4, true, true, false);
    // Four segments give four points and eight line vertices, two ends per segment.
    EXPECT_EQ(m_overlay.Get2D().points.size(), 4u);
    EXPECT_EQ(m_overlay.Get2D().lines.size(), 8u);
    EXPECT_EQ(m_overlay.Get2D().points[0].size, 3.0f);
    m_overlay.Clear();
    // Zero segments queue nothing, whichever parts are asked for.
    m_overlay.AddCircle(CVector2(0, 0), 1, 0, true, true, true);
    EXPECT_TRUE(m_overlay.Get2D().points.empty() && m_overlay.Get2D().lines.empty());
}

TEST_F(Overlay, SphereIsRingsFromBottomToTop)
{
    m_overlay.AddSphere(1, 2, 3, 2, 8, 4);
    const auto& lines = m_overlay.Get3D().lines;
    // Five rings of 16 line vertices each, that is eight segments of two ends, give 80.
    ASSERT_EQ(lines.size(), 80u);
    // The first and the last ring have no length: the poles.
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(lines[i].x, 1.0f);
        EXPECT_FLOAT_EQ(lines[i].y, 0.0f);
        EXPECT_FLOAT_EQ(lines[64 + i].y, 4.0f);
    }
    // Ring 2, starting at index 32, lies at the centre's y of 2. Its first vertex sits one radius
    // out on z: 3 + 2 = 5.
    EXPECT_FLOAT_EQ(lines[32].y, 2.0f);   // the equator's ring
    EXPECT_FLOAT_EQ(lines[32].z, 5.0f);
}

TEST_F(Overlay, ShapesAreMappedWhenQueued)
{
    m_overlay.m_transform = MatrixTranslation(100, 200, 0);
    m_overlay.m_color = 0x80FF0000u;
    m_overlay.AddRect(0, 0, 10, 5);
    m_overlay.AddText(1, 2, 1, 1, "hi", "Any", 0);
    m_overlay.AddBox3D(0, 0, 0, 1, 1, 1);
    m_overlay.m_transform = IdentityMatrix;
    // Resetting these after queueing must not change what is already queued.
    m_overlay.m_color = 0xFFFFFFFFu;
    const auto& lines = m_overlay.Get2D().lines;
    // The rectangle's four edges give eight line vertices, each shifted by (100, 200). For
    // example, the right edge's x is 100 + 10 = 110.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].x, 100.0f);
    EXPECT_EQ(lines[2].x, 110.0f);
    EXPECT_EQ(lines[5].y, 205.0f);
    EXPECT_EQ(lines[0].color, 0x80FF0000u);
    EXPECT_EQ(m_overlay.GetTexts()[0].x, 101.0f);
    EXPECT_EQ(m_overlay.GetTexts()[0].y, 202.0f);
    EXPECT_EQ(m_overlay.GetTexts()[0].color, 0x80FF0000u);
    // The 3D box goes to the 3D group: twelve edges give 24 line vertices.
    EXPECT_EQ(m_overlay.Get3D().lines.size(), 24u);
}

TEST_F(Overlay, EveryPassSetsItsOwnVertexFormat)
{
    // A frame that ends with points leaves the points' format on the device;
    // the next frame's lines, with no triangles before them, must not use it.
    m_overlay.AddCircle(CVector2(0, 0), 1, 3, true, false, false);
    m_overlay.Render(*m_device);
    m_overlay.Clear();
    m_overlay.AddBox3D(0, 0, 0, 1, 1, 1);
    m_overlay.AddFilledRect(0, 0, 1, 1);
    m_overlay.AddCircle(CVector2(0, 0), 1, 3, true, true, false);
    m_device->ClearCallLog();
    m_overlay.Render(*m_device);
    uint32_t                                   format = 0;
    std::vector<std::pair<uint32_t, uint32_t>> draws;   // primitive type, format
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::SET_VERTEX_FORMAT) {
            format = call.a;
        } else if (call.kind == tRenderCall::DRAW_PRIMITIVE_UP) {
            draws.emplace_back(call.a, format);
        }
    }
    // Passes run as 3D lines, 2D triangles, 2D lines, then 2D points. The point pass uses a format
    // of its own, and every other pass uses the line and triangle format.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {PT_LINELIST, 0x42}, {PT_TRIANGLELIST, 0x42}, {PT_LINELIST, 0x42}, {PT_POINTLIST, 0x62}};
    EXPECT_EQ(draws, expected);
}

TEST_F(Overlay, TextsFetchTheirFontOnlyWhenTheNameChanges)
{
    Write("Fonts/Grid.tga", MakeGridTga({3, 5, 2}, 6, 4, 0xFFFF00FFu, 0xFF00FF00u));
    WriteFontList({{"Grid", "Grid.xml"}});
    WriteDescription("Grid.xml", "Grid.tga", {}, {"A", "B", "C"});
    m_overlay.AddText(0, 50, 1, 1, "A", "", 0);          // no font yet: skipped
    m_overlay.AddText(0, 50, 1, 1, "B", "Nowhere", 0);   // unknown: draws nothing
    m_overlay.AddText(0, 50, 1, 1, "C", "Grid", 0);
    m_overlay.AddText(0, 50, 1, 1, "AB", "GRID", 0);
    m_device->ClearCallLog();
    m_log.Clear();
    m_overlay.Render(*m_device);
    // Only the two texts with a known font draw, and each draw's count grows with its characters:
    // 2 for "C" and 4 for "AB".
    EXPECT_EQ(DrawCounts(), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(m_log.Count("WARNING! Unknown font name \"Nowhere\"."), 1);   // said once, not again by the restore
    EXPECT_EQ(CFontManager::Instance().GetFontCount(), 2u);
}
