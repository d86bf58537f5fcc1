/*
 * Checks the render-state block a model records on the logged device: its order, how model keys
 * change depth, filtering, addressing and blending, the texture factor set outside the block, when
 * a block is rebuilt, clip planes around an immediate draw, and the batch-key record. Blocks come
 * back as ordered lists of strings built by RS and TSS, so expectations compare whole sequences. A
 * block stays in use until DeleteStateBlocks or InvalidateDeviceObjects drops it, so tests that
 * change settings after a recording delete it first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/shader/CRenderStateRecord.h"
#include "engine/texture/CTextureCache.h"
#include "engine/model/CD3DMesh.h"
#include "tests/engine/model/ModelTestWorld.h"

namespace {

class ModelStateBlock : public ModelTestWorld
{
protected:
    // Records on the fixture device and returns the calls captured for that block; a zero handle
    // means nothing was recorded.
    std::vector<std::string> Record(CModel& model)
    {
        model.RecordStateBlock(*m_device);
        EXPECT_NE(model.GetStateBlock(), 0u);
        return LastBlockCalls();
    }
    // The part of a block that depends on blending: what follows the
    // texture-transform resets.
    std::vector<std::string> BlendPart(CModel& model)
    {
        // The stage-1 texture-transform disable ends the part shared by all models, so everything
        // after it is the blending part.
        const std::vector<std::string> block = Record(model);
        const std::string last = TSS(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
        for (size_t i = 0; i < block.size(); ++i) {
            if (block[i] == last) {
                return std::vector<std::string>(block.begin() + static_cast<long>(i) + 1, block.end());
            }
        }
        // A block without that marker is reported as a failure and yields an empty list.
        ADD_FAILURE() << "no texture-transform reset in the block";
        return {};
    }
};

// Alpha test off, stage 0 modulating texture by diffuse for colour and alpha, then all four colour
// channels written.
const std::vector<std::string> kOpaqueBlend = {
    RS(RS_ALPHATESTENABLE, 0),
    TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_COLOROP, TOP_MODULATE),
    TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
    RS(RS_COLORWRITEENABLE, 0xF)};

TEST_F(ModelStateBlock, OpaqueModelInOrder)
{
    // Only the custom-mesh key, so every other setting takes its default: depth tested with
    // less-or-equal and written, clockwise culling, point filtering, wrapped addressing.
    const std::unique_ptr<CModel> model = Create({{"bUseCustomMesh", "true"}});
    ASSERT_NE(model, nullptr);
    std::vector<std::string> expected = {
        RS(RS_ZENABLE, 1), RS(RS_ZWRITEENABLE, 1), RS(RS_ZFUNC, CMP_LESSEQUAL),
        RS(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL), RS(RS_SPECULARENABLE, 0), RS(RS_CULLMODE, CULL_CW),
        RS(RS_NORMALIZENORMALS, 0),
        TSS(0, TSS_MAXANISOTROPY, 1),
        TSS(0, TSS_MAGFILTER, TEXF_POINT), TSS(0, TSS_MINFILTER, TEXF_POINT), TSS(0, TSS_MIPFILTER, TEXF_POINT),
        TSS(1, TSS_MAGFILTER, TEXF_POINT), TSS(1, TSS_MINFILTER, TEXF_POINT), TSS(1, TSS_MIPFILTER, TEXF_POINT),
        TSS(0, TSS_ADDRESSU, TADDRESS_WRAP), TSS(0, TSS_ADDRESSV, TADDRESS_WRAP),
        RS(RS_ALPHABLENDENABLE, 0),
        TSS(1, TSS_COLOROP, TOP_DISABLE), TSS(2, TSS_COLOROP, TOP_DISABLE),
        TSS(1, TSS_ALPHAOP, TOP_DISABLE), TSS(2, TSS_ALPHAOP, TOP_DISABLE),
        TSS(0, TSS_TEXCOORDINDEX, 0), TSS(1, TSS_TEXCOORDINDEX, 0),
        TSS(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE), TSS(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE)};
    // Both stages read texture coordinate set 0 and both texture transforms are off before the
    // blending part starts.
    expected.insert(expected.end(), kOpaqueBlend.begin(), kOpaqueBlend.end());
    EXPECT_EQ(Record(*model), expected);
}

TEST_F(ModelStateBlock, DepthFiltersAndStretchedScreen)
{
    // Each key moves one entry of the head away from the default seen in OpaqueModelInOrder.
    const std::unique_ptr<CModel> model =
        Create({{"bUseCustomMesh", "true"}, {"bZBufferEnable", "false"}, {"sCullMode", "NONE"},
                {"bEnableSpecular", "true"}, {"bNormalizeNormals", "true"}, {"sMINMAGFilter", "ANISOTROPIC"},
                {"sMIPFilter", "NONE"}, {"sTextureAddressMode", "CLAMP"}});
    ASSERT_NE(model, nullptr);
    const std::vector<std::string> head = {
        // Depth written without being tested.
        RS(RS_ZENABLE, 0), RS(RS_ZWRITEENABLE, 1), RS(RS_ZENABLE, 1), RS(RS_ZFUNC, CMP_ALWAYS),
        RS(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL), RS(RS_SPECULARENABLE, 1), RS(RS_CULLMODE, CULL_NONE),
        RS(RS_NORMALIZENORMALS, 1),
        TSS(0, TSS_MAXANISOTROPY, 2),
        TSS(0, TSS_MAGFILTER, TEXF_ANISOTROPIC), TSS(0, TSS_MINFILTER, TEXF_ANISOTROPIC), TSS(0, TSS_MIPFILTER, TEXF_NONE),
        TSS(1, TSS_MAGFILTER, TEXF_ANISOTROPIC), TSS(1, TSS_MINFILTER, TEXF_ANISOTROPIC), TSS(1, TSS_MIPFILTER, TEXF_NONE),
        TSS(0, TSS_ADDRESSU, TADDRESS_CLAMP), TSS(0, TSS_ADDRESSV, TADDRESS_CLAMP)};
    std::vector<std::string> block = Record(*model);
    // Only the head is compared; the blending part is covered by AlphaFunctionTable.
    block.resize(head.size());
    EXPECT_EQ(block, head);

    // Stretched onto the back buffer: linear sampling whatever the model says.
    SetModelStretchedScreen(true);
    // The block is dropped so the next recording starts fresh with the stretched-screen setting.
    model->DeleteStateBlocks();
    block = Record(*model);
    // Entry 8 is the anisotropy limit and stays at 2; only the six filters at 9 to 14 switch to
    // linear.
    EXPECT_EQ(block[8], TSS(0, TSS_MAXANISOTROPY, 2));
    const std::vector<std::string> filters(block.begin() + 9, block.begin() + 15);
    const std::vector<std::string> linear = {
        TSS(0, TSS_MAGFILTER, TEXF_LINEAR), TSS(0, TSS_MINFILTER, TEXF_LINEAR), TSS(0, TSS_MIPFILTER, TEXF_LINEAR),
        TSS(1, TSS_MAGFILTER, TEXF_LINEAR), TSS(1, TSS_MINFILTER, TEXF_LINEAR), TSS(1, TSS_MIPFILTER, TEXF_LINEAR)};
    EXPECT_EQ(filters, linear);
}

TEST_F(ModelStateBlock, AlphaFunctionTable)
{
    // Stage 0 modulating texture by the texture factor for colour and alpha, which leads every
    // blended case.
    const std::vector<std::string> stage0Factor = {
        TSS(0, TSS_COLOROP, TOP_MODULATE), TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
        TSS(0, TSS_ALPHAOP, TOP_MODULATE), TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_TFACTOR)};
    // Stage 1 multiplying the stage-0 result by diffuse, appended for Normal lit and TFactor.
    const std::vector<std::string> stage1Diffuse = {
        TSS(1, TSS_COLOROP, TOP_MODULATE), TSS(1, TSS_COLORARG0, TA_CURRENT), TSS(1, TSS_COLORARG1, TA_CURRENT),
        TSS(1, TSS_COLORARG2, TA_DIFFUSE)};
    // Every blended case ends with its blend factors, an alpha test passing alpha above 0, and
    // full colour writes.
    const auto tail = [](uint32_t source, uint32_t destination) {
        return std::vector<std::string>{RS(RS_SRCBLEND, source), RS(RS_DESTBLEND, destination),
                                        RS(RS_ALPHATESTENABLE, 1), RS(RS_ALPHAFUNC, CMP_GREATER),
                                        RS(RS_ALPHAREF, 0), RS(RS_COLORWRITEENABLE, 0xF)};
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // With dynamic lights an additive model weights the stage-0 colour by the factor's alpha
    // replicated, then stage 1 computes current plus current times diffuse.
    const std::vector<std::string> addLit = {
        TSS(0, TSS_COLOROP, TOP_MODULATE), TSS(0, TSS_COLORARG1, TA_TEXTURE),
        TSS(0, TSS_COLORARG2, TA_TFACTOR | TA_ALPHAREPLICATE), TSS(1, TSS_COLOROP, TOP_MULTIPLYADD),
        TSS(1, TSS_COLORARG0, TA_CURRENT), TSS(1, TSS_COLORARG1, TA_CURRENT), TSS(1, TSS_COLORARG2, TA_DIFFUSE)};
    // Dynamic lights without blending add diffuse to the texture instead of modulating it.
    const std::vector<std::string> dynamicOnly = {
        RS(RS_ALPHATESTENABLE, 0),
        TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_COLOROP, TOP_ADD),
        TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
        RS(RS_COLORWRITEENABLE, 0xF)};
    // Test with bUseAlpha turns on the alpha test but sets no blend factors; the stage setup
    // matches the opaque case.
    const std::vector<std::string> alphaTest = {
        RS(RS_ALPHATESTENABLE, 1), RS(RS_ALPHAFUNC, CMP_GREATER), RS(RS_ALPHAREF, 0),
        TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_COLOROP, TOP_MODULATE),
        TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
        RS(RS_COLORWRITEENABLE, 0xF)};
    // Saturate lit has only the stage-0 part although lighting is on, unlike Normal lit; TFactor
    // then overrides the stage-0 alpha op so alpha comes from the factor alone.
    const struct
    {
        const char*              name;
        tKeys                    keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"opaque", {}, kOpaqueBlend},
        {"opaque, dynamic lights only", {{"bEnableDynamicLighting", "true"}}, dynamicOnly},
        {"opaque, alpha test", {{"sAlphaFunction", "Test"}, {"bUseAlpha", "true"}}, alphaTest},
        {"Normal unlit", {{"bUseAlpha", "true"}}, join({stage0Factor, tail(BLEND_SRCALPHA, BLEND_INVSRCALPHA)})},
        {"Normal lit", {{"bUseAlpha", "true"}, {"bEnableLighting", "true"}},
         join({stage0Factor, stage1Diffuse, tail(BLEND_SRCALPHA, BLEND_INVSRCALPHA)})},
        {"Add unlit", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}}, join({stage0Factor, tail(BLEND_ONE, BLEND_ONE)})},
        {"Add lit", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}, {"bEnableDynamicLighting", "true"}},
         join({stage0Factor, addLit, tail(BLEND_ONE, BLEND_ONE)})},
        {"Saturate lit", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Saturate"}, {"bEnableLighting", "true"}},
         join({stage0Factor, tail(BLEND_DESTCOLOR, BLEND_ONE)})},
        {"TFactor unlit", {{"bUseAlpha", "true"}, {"sAlphaFunction", "TFactor"}},
         join({stage0Factor, {TSS(0, TSS_ALPHAOP, TOP_SELECTARG2)}, stage1Diffuse,
               tail(BLEND_SRCALPHA, BLEND_INVSRCALPHA)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tKeys keys = c.keys;
        keys.emplace_back("bUseCustomMesh", "true");
        const std::unique_ptr<CModel> model = Create(keys);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(BlendPart(*model), c.expected);
    }
}

TEST_F(ModelStateBlock, TextureFactorPremultipliedForAdditiveBlends)
{
    // The factor 0x80FF8000 has alpha 0x80 = 128. For Add and Saturate each colour byte is scaled
    // by it and alpha becomes FF: 0xFF*128/255 = 0x80, 0x80*128/255 = 64 = 0x40, 0 stays 0, giving
    // 0xFF804000. Other functions, and Add without bUseAlpha, keep the factor unchanged.
    const struct
    {
        const char* name;
        tKeys       keys;
        uint32_t    expected;
    } cases[] = {
        {"Add", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}}, 0xFF804000u},
        {"Saturate", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Saturate"}}, 0xFF804000u},
        {"Normal", {{"bUseAlpha", "true"}}, 0x80FF8000u},
        {"TFactor", {{"bUseAlpha", "true"}, {"sAlphaFunction", "TFactor"}}, 0x80FF8000u},
        {"Add without blending", {{"sAlphaFunction", "Add"}}, 0x80FF8000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tKeys keys = c.keys;
        keys.emplace_back("bUseCustomMesh", "true");
        keys.emplace_back("dwTextureFactor", "80FF8000");
        const std::unique_ptr<CModel> model = Create(keys);
        ASSERT_NE(model, nullptr);
        // The world camera is on the device already: the factor comes first.
        CCameraManager::Instance().SetViewTransform(*m_device, true);
        m_device->ClearCallLog();
        model->ApplyRenderStates(*m_device);
        ASSERT_FALSE(m_device->GetCallLog().empty());
        // The factor is checked both as the first logged call and as the device's resulting value.
        EXPECT_EQ(m_device->GetCallLog()[0].Describe(), RS(RS_TEXTUREFACTOR, c.expected));
        EXPECT_EQ(m_device->GetRenderState(RS_TEXTUREFACTOR), c.expected);
    }
}

TEST_F(ModelStateBlock, RecordedOnceReplayedUntilDeleted)
{
    const std::unique_ptr<CModel> model =
        Create({{"bUseCustomMesh", "true"}, {"bEnableLighting", "true"}, {"p3ShiftUVW", "0.5,0.25,0"}});
    ASSERT_NE(model, nullptr);
    // The log is cleared once, just below, so every later count is a running total.
    const auto count = [this](tRenderCall::eKind kind) { return CountCalls(kind); };
    m_device->ClearCallLog();
    model->ApplyRenderStates(*m_device);
    const uint32_t block = model->GetStateBlock();
    // The first apply records one block and plays it once.
    EXPECT_EQ(count(tRenderCall::BEGIN_STATE_BLOCK), 1);
    EXPECT_EQ(count(tRenderCall::APPLY_STATE_BLOCK), 1);
    EXPECT_EQ(m_device->GetRenderState(RS_LIGHTING), 1u);
    EXPECT_EQ(m_device->GetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS), TTFF_COUNT2);
    EXPECT_EQ(m_device->GetTransform(TS_TEXTURE0).m[3][1], 0.25f);
    EXPECT_EQ(m_device->GetTextureStageState(0, TSS_COLOROP), TOP_MODULATE);

    // A new alpha needs no new block.
    model->SetAlpha(0x40);
    EXPECT_EQ(model->GetAlpha(), 0x40);
    model->ApplyRenderStates(*m_device);
    EXPECT_EQ(model->GetStateBlock(), block);
    EXPECT_EQ(count(tRenderCall::BEGIN_STATE_BLOCK), 1);
    // Alpha 0x40 replaces the factor's top byte, giving 0x40FFFFFF, set outside the block.
    EXPECT_EQ(m_device->GetRenderState(RS_TEXTUREFACTOR), 0x40FFFFFFu);

    // A new filter does, after the block is deleted; so does every device hook.
    model->eMinMagFilter = TEXF_LINEAR;
    model->DeleteStateBlocks();
    EXPECT_EQ(count(tRenderCall::DELETE_STATE_BLOCK), 1);
    model->ApplyRenderStates(*m_device);
    EXPECT_EQ(count(tRenderCall::BEGIN_STATE_BLOCK), 2);
    EXPECT_EQ(m_device->GetTextureStageState(1, TSS_MINFILTER), TEXF_LINEAR);
    // Device invalidation also deletes the block and zeroes the handle, the second delete in the
    // log.
    EXPECT_EQ(model->InvalidateDeviceObjects(), STATUS_OK);
    EXPECT_EQ(model->GetStateBlock(), 0u);
    EXPECT_EQ(count(tRenderCall::DELETE_STATE_BLOCK), 2);
}

TEST_F(ModelStateBlock, ImmediateDrawWithClipPlanes)
{
    const std::unique_ptr<CModel> model = Create({{"bUseCustomMesh", "true"}, {"bEnableLighting", "false"}});
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetCustomMesh(), nullptr);
    // Three vertices, one triangle and a texture give Render something to draw.
    CCustomD3DMesh& mesh = *model->GetCustomMesh();
    mesh.vertices.resize(3);
    mesh.indices = {0, 1, 2};
    mesh.SetTexture(CTextureCache::Instance().GetTexture(Write("Art\\t.tga", MakeTga(2, 2, 0xFFFFFFFFu)), tTextureDesc{}));
    for (int i = 0; i < 3; ++i) {
        // The planes fill slots 0 to 2, so the enable mask is 7, bits 0, 1 and 2.
        model->AddClipPlane(CPlane{1, 0, 0, float(i)});
    }
    m_device->BeginScene();
    m_device->ClearCallLog();
    model->Render(m_device.get(), MatrixTranslation(2, 0, 0));
    m_device->EndScene();
    std::vector<std::string> calls;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        calls.push_back(call.Describe());
    }
    // Returns the index of a call, or calls.size() when it is absent, so each ordering check below
    // also fails if a call is missing.
    const auto at = [&calls](const std::string& text) {
        return std::find(calls.begin(), calls.end(), text) - calls.begin();
    };
    const auto enable = at(RS(RS_CLIPPLANEENABLE, 7));
    const auto draw = at("DrawIndexedPrimitiveUP 4 0 3 1 36");
    const auto disable = at(RS(RS_CLIPPLANEENABLE, 0));
    EXPECT_LT(enable, draw);
    EXPECT_LT(draw, disable);
    EXPECT_LT(disable, static_cast<long>(calls.size()));
    EXPECT_EQ(CountCalls(tRenderCall::SET_CLIP_PLANE), 3);
    // The mesh is mirrored with its translation: mesh x > 0 is world x < -2.
    float plane[4];
    ASSERT_EQ(m_device->GetClipPlane(0, plane), STATUS_OK);
    EXPECT_FLOAT_EQ(plane[0], -1.0f);
    EXPECT_FLOAT_EQ(plane[3], -2.0f);
}

TEST_F(ModelStateBlock, RecordOfTheBatchKey)
{
    // The record needs a loaded mesh file; the custom mesh at the end is refused.
    WriteQuad();
    const std::unique_ptr<CModel> model =
        Create({{"FileName", "Quad.x"}, {"bEnableLighting", "true"}, {"sCullMode", "CCW"}});
    ASSERT_NE(model, nullptr);
    CRenderStateRecord& record = model->GetRenderStateRecord();
    // Build captures lighting, cull mode, texture and the mesh's 4 vertices.
    ASSERT_TRUE(record.Build(*model));
    EXPECT_TRUE(record.GetKey().bLit);
    EXPECT_EQ(record.GetKey().iCullMode, uint32_t(CULL_CCW));
    EXPECT_FALSE(record.GetKey().texture.expired());
    ASSERT_NE(record.GetVertices(), nullptr);
    EXPECT_EQ(record.GetVertices()->size(), 4u);
    // Built once: later settings do not reach it.
    model->eCullMode = CULL_NONE;
    // A second Build succeeds but keeps the first key, so a later settings change leaves the
    // record as it was.
    EXPECT_TRUE(record.Build(*model));
    EXPECT_EQ(record.GetKey().iCullMode, uint32_t(CULL_CCW));

    const std::unique_ptr<CModel> custom = Create({{"bUseCustomMesh", "true"}});
    // A custom mesh cannot be recorded: Build fails and the record stays unbuilt.
    EXPECT_FALSE(custom->GetRenderStateRecord().Build(*custom));
    EXPECT_FALSE(custom->GetRenderStateRecord().IsBuilt());
}

}  // namespace
