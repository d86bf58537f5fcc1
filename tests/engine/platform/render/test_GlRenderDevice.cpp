#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/platform/render/CGlRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/render/CRenderDeviceCommon.h"
#include "tests/engine/platform/render/GlTestWindow.h"
#include "tests/engine/platform/render/GoldenImage.h"
#include "tests/engine/platform/render/RenderTestDevice.h"
#include "tests/support/CLogCapture.h"

// The GL device against the conventions of the device it stands in for:
// each scene draws one mapping that is easy to get wrong and compares the
// result with a golden image, besides a few exact pixel checks.
namespace {

struct tVertexUV   // FVF_XYZ | FVF_TEX1
{
    float x, y, z, u, v;
};
struct tVertexColorUV   // FVF_XYZ | FVF_DIFFUSE | FVF_TEX1
{
    float    x, y, z;
    uint32_t color;
    float    u, v;
};
struct tVertexLit   // FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1
{
    float    x, y, z, nx, ny, nz;
    uint32_t color;
    float    u, v;
};

constexpr uint32_t kSize = 64;

class GlRenderDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = MakeTestDevice(SmallBackBuffer(kSize, kSize));
        ASSERT_NE(m_device, nullptr) << "no OpenGL context here";
        // Pixels: x right, y down, the origin at the top-left corner.
        m_device->SetTransform(TS_PROJECTION, MatrixOrthoOffCenterLH(0.0f, kSize, kSize, 0.0f, 0.0f, 1.0f));
        m_device->SetRenderState(RS_LIGHTING, 0);
        m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
        m_device->SetRenderState(RS_ZENABLE, 0);
    }

    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_device->GetViolationCount(), 0);
        }
    }

    std::unique_ptr<CRenderTexture> MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                                                ePixelFormat format = PIXELFORMAT_A8R8G8B8)
    {
        std::unique_ptr<CRenderTexture> texture;
        EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, format, POOL_MANAGED, texture), STATUS_OK);
        tLockedRect locked;
        EXPECT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
        for (uint32_t y = 0; y < height; ++y) {
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &argb[y * width], width * 4);
        }
        texture->UnlockRect(0);
        return texture;
    }

    // A screen rectangle in pixels with texture coordinates 0..1 across it.
    void DrawQuad(float left, float top, float right, float bottom, float z = 0.5f, uint32_t color = 0xFFFFFFFFu,
                  float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
    {
        const tVertexColorUV quad[6] = {
            {left, top, z, color, u0, v0},     {right, top, z, color, u1, v0}, {left, bottom, z, color, u0, v1},
            {left, bottom, z, color, u0, v1},  {right, top, z, color, u1, v0}, {right, bottom, z, color, u1, v1}};
        m_device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        EXPECT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, quad, sizeof(tVertexColorUV)), STATUS_OK);
    }

    std::vector<uint32_t> Read()
    {
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
        EXPECT_EQ(m_device->ReadRenderTarget(pixels, width, height), STATUS_OK);
        return pixels;
    }

    static uint32_t Rgb(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y, uint32_t width = kSize)
    {
        return pixels[y * width + x] & 0xFFFFFFu;
    }

    void ExpectGolden(const char* name)
    {
        const std::vector<uint32_t> pixels = Read();
        const std::string problem = CompareWithGolden(name, pixels, kSize, kSize);
        EXPECT_EQ(problem, "");
    }

    void UseTextureOnly(uint32_t filter)
    {
        m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        m_device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        m_device->SetTextureStageState(0, TSS_MINFILTER, filter);
        m_device->SetTextureStageState(0, TSS_MAGFILTER, filter);
    }

    // A lit scene seen from the front (2 x 2 units around the origin, the
    // camera 5 units back): a white material, colours straight from
    // lighting, and one point light.
    void LightWithOnePoint(const tColorValue& diffuse, const CVector3& position, float range)
    {
        m_device->SetTransform(TS_PROJECTION, MatrixOrthoLH(2.0f, 2.0f, 0.0f, 10.0f));
        m_device->SetTransform(TS_VIEW, MatrixTranslation(0.0f, 0.0f, 5.0f));
        m_device->SetRenderState(RS_LIGHTING, 1);
        tMaterial material;
        InitMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
        m_device->SetMaterial(material);
        tLight light;
        light.type     = LIGHT_POINT;
        light.diffuse  = diffuse;
        light.position = position;
        light.range    = range;
        m_device->SetLight(0, light);
        m_device->LightEnable(0, true);
        m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    }

    CLogCapture                    m_log;
    std::unique_ptr<CRenderDevice> m_device;
};

// Texel centres must land on pixel centres: a one-texel checker drawn 1:1
// with linear filtering stays pure black and white (sharp text), and a quad
// from whole coordinates less a half covers exactly its pixels.
TEST_F(GlRenderDevice, HalfPixelCentresKeepTextSharp)
{
    std::vector<uint32_t> checker(16 * 8);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // An "F" on the left, a checker on the right.
            const bool f = x < 8 ? (x == 1 || y == 1 || (y == 4 && x < 5)) && y >= 1 && y <= 6 && x >= 1
                                 : ((x + y) & 1) != 0;
            checker[y * 16 + x] = f ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    const auto texture = MakeTexture(16, 8, checker);
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF404040u, 1.0f, 0);
    m_device->SetTexture(0, texture.get());
    UseTextureOnly(TEXF_LINEAR);
    DrawQuad(8.0f - 0.5f, 8.0f - 0.5f, 24.0f - 0.5f, 16.0f - 0.5f);
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(Rgb(pixels, 8 + x, 8 + y), checker[y * 16 + x] & 0xFFFFFFu) << x << "," << y;
        }
    }
    EXPECT_EQ(Rgb(pixels, 7, 8), 0x404040u);
    EXPECT_EQ(Rgb(pixels, 24, 15), 0x404040u);
    EXPECT_EQ(Rgb(pixels, 8, 16), 0x404040u);
    ExpectGolden("half_pixel_text");
}

// Two-coordinate texture transforms keep their translation in the third
// row: (u, v, 1) * M.
TEST_F(GlRenderDevice, TextureTransformTakesTheThirdRowAsTranslation)
{
    std::vector<uint32_t> cells(4 * 4);
    for (uint32_t i = 0; i < 16; ++i) {
        cells[i] = 0xFF000000u | ((i % 4) * 80u) << 16 | ((i / 4) * 80u) << 8 | 0x40u;
    }
    const auto texture = MakeTexture(4, 4, cells);
    CMatrix transform = IdentityMatrix;
    transform.m[0][0] = 0.5f;
    transform.m[1][1] = 0.5f;
    transform.m[2][0] = 0.5f;    // u from 0.5
    transform.m[2][1] = 0.25f;   // v from 0.25
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    m_device->SetTexture(0, texture.get());
    UseTextureOnly(TEXF_POINT);
    m_device->SetTransform(TS_TEXTURE0, transform);
    m_device->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    DrawQuad(-0.5f, -0.5f, 63.5f, 63.5f);
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(Rgb(pixels, 8, 8), cells[1 * 4 + 2] & 0xFFFFFFu);     // top left shows texel (2, 1)
    EXPECT_EQ(Rgb(pixels, 56, 56), cells[2 * 4 + 3] & 0xFFFFFFu);   // bottom right shows texel (3, 2)
    ExpectGolden("texture_transform");
}

// Projection depth runs 0..1: the nearer quad hides the farther one whatever
// the order, and geometry in front of the near plane is clipped.
TEST_F(GlRenderDevice, DepthRangeIsZeroToOne)
{
    m_device->SetTransform(TS_PROJECTION, MatrixPerspectiveFovLH(kPi / 2.0f, 1.0f, 1.0f, 10.0f));
    m_device->SetRenderState(RS_ZENABLE, 1);
    m_device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    m_device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    auto quad = [this](float x0, float y0, float x1, float y1, float z, uint32_t color) {
        const tVertexColorUV v[6] = {{x0, y1, z, color, 0, 0}, {x1, y1, z, color, 0, 0}, {x0, y0, z, color, 0, 0},
                                     {x0, y0, z, color, 0, 0}, {x1, y1, z, color, 0, 0}, {x1, y0, z, color, 0, 0}};
        m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v, sizeof(tVertexColorUV));
    };
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    quad(-1.0f, -1.0f, 1.0f, 1.0f, 2.0f, 0xFF0000FFu);       // near, blue, drawn first
    quad(-4.0f, -4.0f, 1.0f, 1.0f, 5.0f, 0xFFFF0000u);       // far, red: hidden behind blue
    quad(0.0f, 0.0f, 3.0f, 3.0f, 3.0f, 0xFF00FF00u);         // middle, green
    // A wedge reaching from z 0.5 (in front of the near plane) to z 4: only
    // the part behind the near plane may show.
    const tVertexColorUV wedge[3] = {{-3.5f, 3.0f, 4.0f, 0xFFFFFF00u, 0, 0},
                                     {-0.5f, 3.0f, 4.0f, 0xFFFFFF00u, 0, 0},
                                     {-0.4f, 0.2f, 0.5f, 0xFFFFFF00u, 0, 0}};
    m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, wedge, sizeof(tVertexColorUV));
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(Rgb(pixels, 30, 33), 0x0000FFu);   // blue in front of red
    EXPECT_EQ(Rgb(pixels, 36, 28), 0x0000FFu);   // blue in front of green
    EXPECT_EQ(Rgb(pixels, 50, 20), 0x00FF00u);   // green beyond blue
    EXPECT_EQ(Rgb(pixels, 14, 50), 0xFF0000u);   // red where nothing is nearer
    ExpectGolden("depth_range");
}

// Clip planes are world-space planes, whatever the view: with the view
// moved, the plane x >= 0 still cuts at world x = 0.
TEST_F(GlRenderDevice, ClipPlanesAreInWorldSpace)
{
    m_device->SetTransform(TS_PROJECTION, MatrixOrthoLH(4.0f, 4.0f, 0.0f, 10.0f));
    m_device->SetTransform(TS_VIEW, MatrixTranslation(-0.5f, 0.0f, 1.0f));   // world x 0 lands at pixel 24
    m_device->SetTransform(TS_WORLD, MatrixScaling(1.5f, 1.5f, 1.0f));
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    m_device->SetClipPlane(0, plane);
    m_device->SetRenderState(RS_CLIPPLANEENABLE, 1);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const uint32_t c = 0xFFFF8000u;
    const tVertexColorUV v[6] = {{-1, 1, 0, c, 0, 0}, {1, 1, 0, c, 0, 0}, {-1, -1, 0, c, 0, 0},
                                 {-1, -1, 0, c, 0, 0}, {1, 1, 0, c, 0, 0}, {1, -1, 0, c, 0, 0}};
    m_device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v, sizeof(tVertexColorUV));
    m_device->SetRenderState(RS_CLIPPLANEENABLE, 0);
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    // World x in -1.5..1.5 spans pixels 0..48; the plane keeps pixels 24..48.
    EXPECT_EQ(Rgb(pixels, 20, 32), 0x000000u);
    EXPECT_EQ(Rgb(pixels, 26, 32), 0xFF8000u);
    EXPECT_EQ(Rgb(pixels, 46, 32), 0xFF8000u);
    ExpectGolden("clip_plane_world");
}

// MULTIPLYADD: arg0 + arg1 * arg2 through the combiner extension; and a
// stage with an operation but no texture samples white.
TEST_F(GlRenderDevice, MultiplyAddAndStagesWithoutTexture)
{
    tGlDeviceStats stats;
    ASSERT_TRUE(GetGlDeviceStats(*m_device, stats));
    const auto texture = MakeTexture(1, 1, {0xFF404080u});
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Left: texture + texture * factor, the self-illumination look.
    m_device->SetTexture(0, texture.get());
    m_device->SetRenderState(RS_TEXTUREFACTOR, 0xFF808000u);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_MULTIPLYADD);
    m_device->SetTextureStageState(0, TSS_COLORARG0, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
    DrawQuad(-0.5f, -0.5f, 31.5f, 63.5f);
    // Right: MODULATE of texture and diffuse with no texture set gives the
    // diffuse colour; stage 1 adds the factor's alpha as grey.
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    m_device->SetRenderState(RS_TEXTUREFACTOR, 0x40000000u);
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_ADD);
    m_device->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
    m_device->SetTextureStageState(1, TSS_COLORARG2, TA_TFACTOR | TA_ALPHAREPLICATE);
    DrawQuad(31.5f, -0.5f, 63.5f, 31.5f, 0.5f, 0xFF20A000u);
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    DrawQuad(31.5f, 31.5f, 63.5f, 63.5f, 0.5f, 0xFF20A000u);
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    if (stats.bMultiplyAdd) {
        const uint32_t left = Rgb(pixels, 10, 10);
        EXPECT_NEAR(static_cast<int>(left >> 16), 0x40 + 0x20, 2);
        EXPECT_NEAR(static_cast<int>((left >> 8) & 0xFF), 0x40 + 0x20, 2);
        EXPECT_NEAR(static_cast<int>(left & 0xFF), 0x80, 2);
        ExpectGolden("multiply_add");
    }
    const uint32_t top = Rgb(pixels, 48, 10);
    EXPECT_NEAR(static_cast<int>(top >> 16), 0x20 + 0x40, 2);
    EXPECT_NEAR(static_cast<int>((top >> 8) & 0xFF), 0xA0 + 0x40, 2);
    EXPECT_EQ(Rgb(pixels, 48, 50), 0x20A000u);
}

// Render targets hold their top row first like every other image: what is
// drawn at the top of a target shows at the top when the target is used as
// a texture, and a back-buffer copy keeps its orientation too.
TEST_F(GlRenderDevice, RenderTargetsAndBackBufferCopiesKeepTheirOrientation)
{
    std::unique_ptr<CRenderTexture> target, copy;
    ASSERT_EQ(m_device->CreateTexture(32, 32, 1, USAGE_RENDERTARGET, PIXELFORMAT_X8R8G8B8, POOL_DEFAULT, target),
              STATUS_OK);
    ASSERT_EQ(m_device->CreateTexture(kSize, kSize, 1, USAGE_RENDERTARGET, PIXELFORMAT_X8R8G8B8, POOL_DEFAULT, copy),
              STATUS_OK);
    CRenderSurface* back = m_device->GetRenderTarget();
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    m_device->BeginScene();

    // Into the target: blue, with red across its top quarter. The projection
    // still maps 64 units to the target's width.
    ASSERT_EQ(m_device->SetRenderTarget(target->GetSurfaceLevel(0), false), STATUS_OK);
    m_device->Clear(CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    DrawQuad(0.0f, 0.0f, 64.0f, 16.0f, 0.5f, 0xFFFF0000u);
    ASSERT_EQ(m_device->SetRenderTarget(back, true), STATUS_OK);

    // The back buffer: the target on the left half; a green corner at the
    // top right, then the whole picture copied and shown again, smaller.
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    m_device->SetTexture(0, target.get());
    UseTextureOnly(TEXF_POINT);
    DrawQuad(-0.5f, -0.5f, 31.5f, 31.5f);
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    DrawQuad(47.5f, -0.5f, 63.5f, 7.5f, 0.5f, 0xFF00FF00u);
    ASSERT_EQ(m_device->CopyRects(back, copy->GetSurfaceLevel(0)), STATUS_OK);
    m_device->SetTexture(0, copy.get());
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    DrawQuad(31.5f, 31.5f, 63.5f, 63.5f);
    m_device->EndScene();

    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(Rgb(pixels, 10, 2), 0xFF0000u);     // target's top: red
    EXPECT_EQ(Rgb(pixels, 10, 28), 0x0000FFu);    // target's bottom: blue
    EXPECT_EQ(Rgb(pixels, 60, 2), 0x00FF00u);     // green corner, top right
    EXPECT_EQ(Rgb(pixels, 62, 33), 0x00FF00u);    // the copy's green corner, top right of its quarter
    EXPECT_EQ(Rgb(pixels, 36, 33), 0xFF0000u);    // the copy's red, top left of its quarter
    EXPECT_EQ(Rgb(pixels, 36, 46), 0x0000FFu);
    ExpectGolden("render_target_orientation");
}

// A point light lights nothing beyond its range: a tessellated plane shows
// a disc of light, not a glow over the whole plane.
TEST_F(GlRenderDevice, LightsStopAtTheirRange)
{
    LightWithOnePoint(tColorValue{1.0f, 0.8f, 0.4f, 1.0f}, CVector3(0.0f, 0.0f, -0.2f), 0.6f);
    m_device->SetRenderState(RS_AMBIENT, 0);

    const int n = 32;
    std::vector<tVertexLit> vertices;
    std::vector<uint16_t>   indices;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = -1.0f + 2.0f * i / n, y = -1.0f + 2.0f * j / n;
            vertices.push_back({x, y, 0.0f, 0.0f, 0.0f, -1.0f, 0xFFFFFFFFu, 0.0f, 0.0f});
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (n + 1) + i);
            const uint16_t b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + n + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    }
    // Material colours, not vertex colours, light the plane.
    m_device->SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
    m_device->SetVertexFormat(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertices.size()),
                                               static_cast<uint32_t>(indices.size() / 3), indices.data(),
                                               vertices.data(), sizeof(tVertexLit)),
              STATUS_OK);
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    const uint32_t centre = Rgb(pixels, 32, 32);
    EXPECT_GT(centre >> 16, 0xF0u);
    EXPECT_NEAR(static_cast<int>((centre >> 8) & 0xFF), 0xCC, 4);
    EXPECT_EQ(Rgb(pixels, 4, 4), 0u);      // corner: beyond the range
    EXPECT_EQ(Rgb(pixels, 32, 4), 0u);     // 0.88 away from the centre
    EXPECT_NE(Rgb(pixels, 32, 20), 0u);    // 0.38 away: lit
    ExpectGolden("light_range");
}

// Lights are placed in world space: moving a model (world) or the camera
// (view) moves the lit spot with the world, not with the eye. Vertex
// colours stand in for the diffuse material by default.
TEST_F(GlRenderDevice, LightsStayInWorldSpace)
{
    LightWithOnePoint(tColorValue{1.0f, 1.0f, 1.0f, 1.0f}, CVector3(0.5f, 0.0f, -0.2f), 0.4f);
    m_device->SetVertexFormat(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
    auto quad = [this](float x, uint32_t color) {
        m_device->SetTransform(TS_WORLD, MatrixTranslation(x, 0.0f, 0.0f));
        const float h = 0.05f;
        const tVertexLit v[6] = {{-h, h, 0, 0, 0, -1, color, 0, 0},  {h, h, 0, 0, 0, -1, color, 0, 0},
                                 {-h, -h, 0, 0, 0, -1, color, 0, 0}, {-h, -h, 0, 0, 0, -1, color, 0, 0},
                                 {h, h, 0, 0, 0, -1, color, 0, 0},   {h, -h, 0, 0, 0, -1, color, 0, 0}};
        EXPECT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 2, v, sizeof(tVertexLit)), STATUS_OK);
    };
    m_device->BeginScene();
    m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    quad(0.5f, 0xFFFFFFFFu);    // under the light: pixel x 48
    quad(-0.5f, 0xFFFFFFFFu);   // out of range: pixel x 16
    m_device->SetTransform(TS_VIEW, MatrixTranslation(0.25f, -0.5f, 5.0f));
    quad(0.5f, 0xFFFF0000u);    // the camera moved: now at pixel (56, 48), red vertices
    m_device->EndScene();
    const std::vector<uint32_t> pixels = Read();
    EXPECT_GT(Rgb(pixels, 48, 32) & 0xFF, 0xB0u);
    EXPECT_EQ(Rgb(pixels, 16, 32), 0u);
    const uint32_t moved = Rgb(pixels, 56, 48);
    EXPECT_GT(moved >> 16, 0xB0u);
    EXPECT_EQ(moved & 0xFFFF, 0u);
}

// Clockwise on the screen is the front: CULL_CCW (the default) keeps it and
// removes counter-clockwise triangles; CULL_CW does the opposite.
TEST_F(GlRenderDevice, CullModesFollowScreenWinding)
{
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    m_device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    const uint32_t c = 0xFFFFFFFFu;
    // Left: clockwise as seen (top-left, top-right, bottom-left, y down).
    const tVertexColorUV clockwise[3] = {{2, 2, 0.5f, c, 0, 0}, {30, 2, 0.5f, c, 0, 0}, {2, 30, 0.5f, c, 0, 0}};
    // Right: the same shape counter-clockwise.
    const tVertexColorUV counter[3] = {{34, 2, 0.5f, c, 0, 0}, {34, 30, 0.5f, c, 0, 0}, {62, 2, 0.5f, c, 0, 0}};
    const struct { uint32_t cull; bool left, right; } cases[] = {
        {CULL_CCW, true, false}, {CULL_CW, false, true}, {CULL_NONE, true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cull);
        m_device->SetRenderState(RS_CULLMODE, k.cull);
        m_device->BeginScene();
        m_device->Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, clockwise, sizeof(tVertexColorUV));
        m_device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, counter, sizeof(tVertexColorUV));
        m_device->EndScene();
        const std::vector<uint32_t> pixels = Read();
        EXPECT_EQ(Rgb(pixels, 8, 8) != 0, k.left);
        EXPECT_EQ(Rgb(pixels, 40, 8) != 0, k.right);
    }
}

// Every texture format reaches GL with its channels where the engine put
// them: colour through SELECTARG1 TEXTURE, alpha through ALPHAREPLICATE.
TEST_F(GlRenderDevice, TextureFormatsKeepTheirChannels)
{
    struct tCase
    {
        const char*          name;
        ePixelFormat         format;
        std::vector<uint8_t> texel;   // one texel (or one 4x4 block)
        uint32_t             rgb, alpha;
    };
    const tCase cases[] = {
        {"X8R8G8B8", PIXELFORMAT_X8R8G8B8, {0x99, 0x66, 0x33, 0x00}, 0x336699, 0xFF},
        {"A8R8G8B8", PIXELFORMAT_A8R8G8B8, {0x99, 0x66, 0x33, 0x80}, 0x336699, 0x80},
        {"R5G6B5", PIXELFORMAT_R5G6B5, {0x00, 0xF8}, 0xFF0000, 0xFF},
        {"A1R5G5B5 opaque", PIXELFORMAT_A1R5G5B5, {0xE0, 0x83}, 0x00FF00, 0xFF},
        {"A1R5G5B5 clear", PIXELFORMAT_A1R5G5B5, {0xE0, 0x03}, 0x00FF00, 0x00},
        {"X1R5G5B5", PIXELFORMAT_X1R5G5B5, {0x1F, 0x00}, 0x0000FF, 0xFF},
        {"A4R4G4B4", PIXELFORMAT_A4R4G4B4, {0x00, 0x8F}, 0xFF0000, 0x88},
        {"L8", PIXELFORMAT_L8, {0x80}, 0x808080, 0xFF},
        {"A8", PIXELFORMAT_A8, {0x80}, 0x000000, 0x80},
        // One DXT1 block: colour 0 pure red, every index 0.
        {"DXT1", PIXELFORMAT_DXT1, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}, 0xFF0000, 0xFF},
    };
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRenderTexture> texture;
        const uint32_t side = IsCompressedFormat(c.format) ? 4 : 1;
        ASSERT_EQ(m_device->CreateTexture(side, side, 1, 0, c.format, POOL_MANAGED, texture), STATUS_OK);
        tLockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
        std::memcpy(locked.bits, c.texel.data(), c.texel.size());
        texture->UnlockRect(0);
        m_device->SetTexture(0, texture.get());
        m_device->BeginScene();
        m_device->Clear(CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
        m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
        DrawQuad(-0.5f, -0.5f, 31.5f, 63.5f);
        m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE | TA_ALPHAREPLICATE);
        DrawQuad(31.5f, -0.5f, 63.5f, 63.5f);
        m_device->EndScene();
        const std::vector<uint32_t> pixels = Read();
        EXPECT_EQ(Rgb(pixels, 10, 10), c.rgb);
        EXPECT_EQ(Rgb(pixels, 50, 10), c.alpha * 0x010101u);
        m_device->SetTexture(0, nullptr);
        // A lock gives back the bytes written, whether GL or the device held them.
        ASSERT_EQ(texture->LockRect(0, locked, LOCK_READONLY), STATUS_OK);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(locked.bits),
                                       static_cast<const uint8_t*>(locked.bits) + c.texel.size()),
                  c.texel);
        texture->UnlockRect(0);
    }
}

// Once uploaded, a texture's levels live in GL alone: a lock reads the level
// back, and a level locked again keeps its copy from then on. Dynamic
// textures, and formats whose unused bits GL does not keep, hold theirs.
TEST_F(GlRenderDevice, UploadedLevelsLiveInGlAndAreReadBackWhenLocked)
{
    const auto copyHeld = [](const CRenderTexture& texture, uint32_t level) {
        return !static_cast<const CCommonTexture&>(texture).Level(level).bytes.empty();
    };
    std::unique_ptr<CRenderTexture> texture;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 2, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture), STATUS_OK);
    EXPECT_FALSE(copyHeld(*texture, 0));
    tLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
    for (uint32_t i = 0; i < 16; ++i) {
        static_cast<uint32_t*>(locked.bits)[i] = 0x01020304u * (i + 1);
    }
    texture->UnlockRect(0);
    EXPECT_FALSE(copyHeld(*texture, 0));

    // Read back whole; a partial write then keeps the rest of the level.
    ASSERT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[15], 0x01020304u * 16);
    static_cast<uint32_t*>(locked.bits)[0] = 0xFFFFFFFFu;
    texture->UnlockRect(0);
    EXPECT_TRUE(copyHeld(*texture, 0));   // locked a second time: kept
    ASSERT_EQ(texture->LockRect(0, locked, LOCK_READONLY), STATUS_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[0], 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[1], 0x01020304u * 2);
    texture->UnlockRect(0);
    // A level never written is the zeros it was made with.
    ASSERT_EQ(texture->LockRect(1, locked, LOCK_READONLY), STATUS_OK);
    EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[3], 0u);
    texture->UnlockRect(1);
    EXPECT_FALSE(copyHeld(*texture, 1));

    struct tKept
    {
        const char*  name;
        ePixelFormat format;
        uint32_t     usage;
    };
    for (const tKept& kept : {tKept{"dynamic", PIXELFORMAT_A8R8G8B8, USAGE_DYNAMIC},
                              tKept{"X8R8G8B8", PIXELFORMAT_X8R8G8B8, 0u}}) {
        SCOPED_TRACE(kept.name);
        std::unique_ptr<CRenderTexture> other;
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, kept.usage, kept.format, POOL_MANAGED, other), STATUS_OK);
        ASSERT_EQ(other->LockRect(0, locked, 0), STATUS_OK);
        static_cast<uint32_t*>(locked.bits)[5] = 0x00ABCDEFu;
        other->UnlockRect(0);
        EXPECT_TRUE(copyHeld(*other, 0));
        ASSERT_EQ(other->LockRect(0, locked, LOCK_READONLY), STATUS_OK);
        EXPECT_EQ(static_cast<const uint32_t*>(locked.bits)[5], 0x00ABCDEFu);   // the unused byte as written
        other->UnlockRect(0);
    }
}

// A state set to the value it already has reaches GL no more.
TEST_F(GlRenderDevice, RedundantStatesCostNoGlCalls)
{
    const auto texture = MakeTexture(1, 1, {0xFFFFFFFFu});
    m_device->SetTexture(0, texture.get());
    m_device->BeginScene();
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f);
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f);
    tGlDeviceStats before, after;
    ASSERT_TRUE(GetGlDeviceStats(*m_device, before));
    m_device->SetRenderState(RS_ZENABLE, 0);
    m_device->SetRenderState(RS_CULLMODE, CULL_NONE);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    m_device->SetTexture(0, texture.get());
    m_device->SetTransform(TS_WORLD, IdentityMatrix);
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f);
    ASSERT_TRUE(GetGlDeviceStats(*m_device, after));
    EXPECT_EQ(after.iStateCalls, before.iStateCalls);
    EXPECT_EQ(after.iDrawCalls, before.iDrawCalls + 1);

    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    DrawQuad(0.0f, 0.0f, 8.0f, 8.0f);
    tGlDeviceStats changed;
    GetGlDeviceStats(*m_device, changed);
    EXPECT_GT(changed.iStateCalls, after.iStateCalls);
    m_device->EndScene();
}

TEST(GlRenderSystem, ListsTheDisplayAndMakesDevices)
{
    CLogCapture log;
    ASSERT_NE(GlTestWindow(), nullptr);
    const std::unique_ptr<CRenderSystem> system = CreateGlRenderSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_GE(system->GetAdapterCount(), 1u);
    tDisplayMode desktop;
    ASSERT_EQ(system->GetAdapterDisplayMode(0, desktop), STATUS_OK);
    EXPECT_GT(desktop.width, 0u);
    EXPECT_NE(desktop.format, PIXELFORMAT_UNKNOWN);
    ASSERT_GE(system->GetAdapterModeCount(0), 1u);
    EXPECT_EQ(system->CheckDeviceType(0, DEVTYPE_HARDWARE, desktop.format, desktop.format, true), STATUS_OK);
    tDeviceCaps caps;
    EXPECT_EQ(system->GetDeviceCaps(0, DEVTYPE_REFERENCE, caps), STATUS_NOTAVAILABLE);
    std::unique_ptr<CRenderDevice> device;
    EXPECT_EQ(system->CreateDevice(0, DEVTYPE_HARDWARE, nullptr, 0, SmallBackBuffer(), device), STATUS_NOTAVAILABLE);
    ASSERT_EQ(system->CreateDevice(0, DEVTYPE_HARDWARE, GlTestWindow(), CREATE_HARDWARE_VERTEXPROCESSING,
                                   SmallBackBuffer(), device), STATUS_OK);
    EXPECT_EQ(device->GetBackBufferDesc().width, 64u);
}

}  // namespace
