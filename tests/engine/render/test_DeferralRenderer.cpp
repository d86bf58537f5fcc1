#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/RenderServices.h"
#include "engine/texture/TextureLoader.h"
#include "tests/engine/model/ModelTestWorld.h"
#include "tests/engine/model/XText.h"

namespace {

class Deferral : public ModelTestWorld
{
protected:
    void SetUp() override
    {
        ModelTestWorld::SetUp();
        CDeferralRenderer::Instance().InvalidateDeviceObjects();
        Write("Models\\a.tga", MakeTga(4, 4, 0xFF808080u));
        Write("Models\\b.tga", MakeTga(4, 4, 0xFF404040u));
        Write("Models\\A.x", XFile(XFrame("F", XMesh("A", 1, 0, 0, {"a.tga"}))));
        Write("Models\\B.x", XFile(XFrame("F", XMesh("B", 1, 0, 0, {"b.tga"}))));
        m_device->EnableCallLog(true);
        m_device->BeginScene();
    }
    void TearDown() override
    {
        m_device->EndScene();
        ModelTestWorld::TearDown();
    }

    std::unique_ptr<CModel> Model(const char* file, tKeys keys = {})
    {
        keys.push_back({"FileName", file});
        keys.push_back({"bDeferrable", "true"});
        keys.push_back({"bCachable", "true"});
        std::unique_ptr<CModel> model = Create(keys);
        EXPECT_NE(model, nullptr);
        return model;
    }

    // The batched draws since the log was cleared: vertex count, start
    // index, triangles.
    std::vector<std::vector<uint32_t>> Draws() const
    {
        std::vector<std::vector<uint32_t>> draws;
        for (const tRenderCall& call : m_device->GetCallLog()) {
            if (call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE) {
                draws.push_back({call.c, call.d, call.e});
            }
        }
        return draws;
    }

    CDeferralRenderer& m_renderer = CDeferralRenderer::Instance();
};

const std::vector<std::pair<std::string, std::string>> kAdditive = {{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}, {"bZWriteEnable", "false"}};

TEST_F(Deferral, EqualKeysShareOneDrawEachWithItsColour)
{
    std::unique_ptr<CModel> red = Model("A.x");
    std::unique_ptr<CModel> blue = Model("A.x");
    red->dwTextureFactor = 0xFFFF0000u;
    blue->dwTextureFactor = 0xFF0000FFu;
    // Settings outside the key do not split the batch.
    blue->eTextureAddressMode = TADDRESS_CLAMP;
    red->Render(m_device.get(), MatrixTranslation(1, 0, 0));
    blue->Render(m_device.get(), MatrixTranslation(2, 0, 0));
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(m_renderer.GetVertexCount(0), 8u);
    EXPECT_EQ(m_renderer.GetIndexCount(0), 12u);
    m_renderer.Flush();
    EXPECT_EQ(Draws(), (std::vector<std::vector<uint32_t>>{{8, 0, 4}}));
    EXPECT_TRUE(red->bDeferrable);
    // Drawn in world space, mirrored in x like the X files.
    CMatrix mirrored = IdentityMatrix;
    mirrored.m[0][0] = -1.0f;
    EXPECT_EQ(m_device->GetTransform(TS_WORLD), mirrored);
    EXPECT_EQ(m_device->GetRenderState(RS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(m_device->GetVertexFormat(), CDeferralRenderer::kVertexFormat);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

// Batches fill the buffer front to back; the next batch of the frame goes
// behind the last (no overwrite), a model that does not fit discards it.
TEST_F(Deferral, BatchSplitsAndTheDiscardCycle)
{
    std::unique_ptr<CModel> a = Model("A.x");
    std::unique_ptr<CModel> b = Model("B.x");
    std::unique_ptr<CModel> a2 = Model("A.x");
    a->Render(m_device.get(), IdentityMatrix);
    b->Render(m_device.get(), IdentityMatrix);   // another texture: a is drawn first
    a2->Render(m_device.get(), IdentityMatrix);  // and b before a2
    m_renderer.Flush();
    EXPECT_EQ(Draws(), (std::vector<std::vector<uint32_t>>{{4, 0, 2}, {4, 6, 2}, {4, 12, 2}}));
    EXPECT_EQ(m_renderer.GetVertexBase(0), 12u);
    // The base vertex of each draw is where its batch begins.
    std::vector<uint32_t> bases;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::SET_INDICES) {
            bases.push_back(call.b);
        }
    }
    EXPECT_EQ(bases, (std::vector<uint32_t>{0, 4, 8}));

    // A big model that does not fit behind them draws the pending batch and
    // starts again at the front of the buffer.
    Write("Models\\Big.x", XFile(XFrame("F", XMesh("Big", 2557, 0, 0, {"a.tga"}))));
    std::unique_ptr<CModel> big = Model("Big.x");
    const int oldLevel = CDebugLog::Instance().GetDebugInfoLevel();
    CDebugLog::Instance().SetDebugInfoLevel(3);
    a->Render(m_device.get(), IdentityMatrix);
    m_device->ClearCallLog();
    big->Render(m_device.get(), IdentityMatrix);
    m_renderer.Flush();
    CDebugLog::Instance().SetDebugInfoLevel(oldLevel);
    EXPECT_TRUE(big->bDeferrable);
    EXPECT_EQ(Draws(), (std::vector<std::vector<uint32_t>>{{4, 18, 2}, {10228, 0, 5114}}));
    EXPECT_TRUE(m_log.Contains("Discarding deferral buffer with 16 vertices and 24 indices."));
    EXPECT_TRUE(m_log.Contains("Rendering deferral buffer with 10228 vertices and 15342 indices. Texture \""));
    EXPECT_EQ(m_renderer.GetVertexBase(0), 10228u);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

// A model larger than a whole buffer can never be batched: it is refused
// and drawn at once, every time.
TEST_F(Deferral, AModelLargerThanABufferIsDrawnAtOnce)
{
    Write("Models\\Huge.x", XFile(XFrame("F", XMesh("Huge", 2561, 0, 0, {"a.tga"}))));
    std::unique_ptr<CModel> huge = Model("Huge.x");
    huge->Render(m_device.get(), IdentityMatrix);
    EXPECT_FALSE(huge->bDeferrable);
    EXPECT_EQ(m_device->GetDrawCount(), 1);
    huge->Render(m_device.get(), IdentityMatrix);
    EXPECT_EQ(m_device->GetDrawCount(), 2);
}

TEST_F(Deferral, AdditiveBatchesCollectSideBySide)
{
    std::unique_ptr<CModel> glowA = Model("A.x", kAdditive);
    std::unique_ptr<CModel> glowB = Model("B.x", kAdditive);
    std::unique_ptr<CModel> glowA2 = Model("A.x", kAdditive);
    std::unique_ptr<CModel> plain = Model("A.x");
    glowA->Render(m_device.get(), IdentityMatrix);
    glowB->Render(m_device.get(), IdentityMatrix);
    glowA2->Render(m_device.get(), IdentityMatrix);
    EXPECT_EQ(m_renderer.GetVertexCount(0), 8u);
    EXPECT_EQ(m_renderer.GetVertexCount(1), 4u);
    EXPECT_TRUE(Draws().empty());
    plain->Render(m_device.get(), IdentityMatrix);   // another kind: both are drawn
    EXPECT_EQ(Draws(), (std::vector<std::vector<uint32_t>>{{8, 0, 4}, {4, 0, 2}}));
    EXPECT_EQ(m_renderer.GetVertexCount(0), 4u);
    EXPECT_EQ(m_renderer.GetVertexCount(1), 0u);
}

// An immediate model splits the batch so that the drawing order holds.
TEST_F(Deferral, ImmediateDrawsFlushFirstAndClipPlanesEndDeferral)
{
    std::unique_ptr<CModel> first = Model("A.x");
    std::unique_ptr<CModel> clipped = Model("A.x");
    std::unique_ptr<CModel> second = Model("A.x");
    clipped->AddClipPlane(CPlane{1, 0, 0, 0});
    first->Render(m_device.get(), IdentityMatrix);
    clipped->Render(m_device.get(), IdentityMatrix);
    second->Render(m_device.get(), IdentityMatrix);
    m_renderer.Flush();
    std::vector<std::string> order;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE || call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE_UP ||
            call.kind == tRenderCall::DRAW_PRIMITIVE || call.kind == tRenderCall::DRAW_PRIMITIVE_UP) {
            order.push_back(call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE && call.c == 4 &&
                                    m_device->GetCallLog().size() > 0
                                ? "batch"
                                : "other");
        }
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "batch");
    EXPECT_EQ(order[2], "batch");
    EXPECT_FALSE(clipped->bDeferrable);
    clipped->ClearClipPlanes();
    EXPECT_EQ(m_renderer.GetVertexCount(0), 0u);
    clipped->Render(m_device.get(), IdentityMatrix);
    EXPECT_EQ(m_renderer.GetVertexCount(0), 0u);   // stays immediate
}

TEST_F(Deferral, DeviceLossRecreatesEmptyBuffers)
{
    std::unique_ptr<CModel> a = Model("A.x");
    a->Render(m_device.get(), IdentityMatrix);
    m_renderer.Flush();
    EXPECT_EQ(m_renderer.GetVertexBase(0), 4u);
    m_renderer.InvalidateDeviceObjects();
    EXPECT_FALSE(m_renderer.HasBuffers(0));
    a->Render(m_device.get(), IdentityMatrix);
    EXPECT_TRUE(m_renderer.HasBuffers(0));
    EXPECT_EQ(m_renderer.GetVertexBase(0), 0u);
    EXPECT_EQ(m_renderer.GetVertexCount(0), 4u);
    // A model that dies takes its pending batch with it.
    a.reset();
    m_device->ClearCallLog();
    m_renderer.Flush();
    EXPECT_TRUE(Draws().empty());
}

// Each draw puts its camera on the device (only when the other one was
// there) and, when lit dynamically, the timed lights.
TEST_F(Deferral, PerDrawCameraAndLights)
{
    std::unique_ptr<CModel> flat = Create({{"FileName", "A.x"}, {"b2D", "true"}});
    std::unique_ptr<CModel> lit = Create({{"FileName", "A.x"}, {"bEnableDynamicLighting", "true"}});
    CDynamicLightsManager::Instance().Clear();
    CDynamicLightsManager::Instance().AddLight(CVector3(1, 2, 3), tColorValue{1, 1, 1, 1}, 5, 0, 10, 0);
    flat->Render(m_device.get(), IdentityMatrix);
    EXPECT_TRUE(CCameraManager::IsScreenApplied());
    EXPECT_EQ(m_device->GetRenderState(RS_LIGHTING), 0u);
    lit->Render(m_device.get(), IdentityMatrix);
    EXPECT_TRUE(CCameraManager::IsWorldApplied());
    EXPECT_EQ(m_device->GetTransform(TS_VIEW), CCameraManager::Instance().GetWorldCamera().GetView());
    EXPECT_EQ(m_device->GetRenderState(RS_LIGHTING), 1u);
    EXPECT_TRUE(m_device->IsLightEnabled(0));
    EXPECT_FALSE(m_device->IsLightEnabled(1));
    CDynamicLightsManager::Instance().Clear();
}

// More planes than the device clips by: the device's count is used, and
// the fact is logged once.
TEST_F(Deferral, ClipPlanesCappedAtTheDevicesCount)
{
    tDeviceCaps caps;
    caps.maxUserClipPlanes = 2;
    m_device->EndScene();
    m_device = std::make_unique<CNullRenderDevice>(tPresentParams{}, caps);
    CRenderServices::SetDevice(m_device.get());
    m_device->EnableCallLog(true);
    m_device->BeginScene();
    std::unique_ptr<CModel> model = Create({{"FileName", "A.x"}});
    for (int i = 0; i < 3; ++i) {
        model->AddClipPlane(CPlane{0, 0, 1, 100});
    }
    m_device->ClearCallLog();
    model->Render(m_device.get(), IdentityMatrix);
    model->Render(m_device.get(), IdentityMatrix);
    std::vector<uint32_t> enables;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::SET_RENDER_STATE && call.a == RS_CLIPPLANEENABLE) {
            enables.push_back(call.b);
        }
    }
    EXPECT_EQ(enables, (std::vector<uint32_t>{3, 0, 3, 0}));
    EXPECT_EQ(m_log.Count("clip planes, the device takes 2"), 1);
    model.reset();
}

// Batch keys compare textures by the device texture they lead to: the same
// texture object, or two references that lead to none, match.
TEST_F(Deferral, StateKeysCompareTexturesByTheDeviceTextureTheyLeadTo)
{
    std::unique_ptr<CModel> a = Model("A.x");
    std::unique_ptr<CModel> b = Model("B.x");
    ASSERT_TRUE(a->GetRenderStateRecord().Build(*a));
    ASSERT_TRUE(b->GetRenderStateRecord().Build(*b));
    const tStateKey& withA = a->GetRenderStateRecord().GetKey();
    const tStateKey& withB = b->GetRenderStateRecord().GetKey();

    tStateKey none = withA;
    none.texture.reset();
    tStateKey expired = withA;
    {
        auto gone = std::make_shared<CTexture>(hashstring_texturepath("Models\\gone.tga"), tTextureDesc{});
        expired.texture = gone;
    }
    tStateKey otherMaterial = withA;
    otherMaterial.material.power += 1.0f;

    EXPECT_TRUE(StateKeysEqual(withA, withA));
    EXPECT_TRUE(StateKeysEqual(none, expired));
    EXPECT_FALSE(StateKeysEqual(withA, none));
    EXPECT_FALSE(StateKeysEqual(none, withA));
    EXPECT_FALSE(StateKeysEqual(withA, withB));
    EXPECT_FALSE(StateKeysEqual(withA, otherMaterial));
}

}  // namespace
