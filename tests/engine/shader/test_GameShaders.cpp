/*
 * Checks the game's custom shaders by building models whose custom mesh names a shader with
 * arguments in parentheses. The shader's states are read from the model's recorded state block,
 * after the colour-write mask, while ApplyStates runs per draw and may rewrite the texture factor
 * or copy the screen into a render target. The fixture device logs every call, and the helpers
 * slice or count that log. The broker, render-target and texture singletons supply the values some
 * shaders read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/broker/CBroker.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/shader/GameShaders.h"
#include "tests/engine/model/ModelTestWorld.h"
#include "tests/engine/model/XText.h"

namespace
{

class GameShaders : public ModelTestWorld
{
protected:
    // The caller's keys come first; both checks are soft, so the model, possibly null, is still
    // returned.
    std::unique_ptr<CModel> Model(const char* shader, tKeys keys = {})
    {
        keys.emplace_back("bUseCustomMesh", "true");
        keys.emplace_back("sCustomShader", shader);
        std::unique_ptr<CModel> model = Create(keys);
        EXPECT_NE(model, nullptr);
        EXPECT_NE(model ? model->GetCustomShader() : nullptr, nullptr);
        return model;
    }
    // The shader's part of the model's block: what follows the colour-write mask.
    std::vector<std::string> ShaderStates(CModel& model)
    {
        model.RecordStateBlock(*m_device);
        const std::vector<std::string> block = LastBlockCalls();
        // With no mask in the block the whole block is returned, so a mismatch shows the full list
        // instead of an empty one.
        const auto mask = std::find(block.begin(), block.end(), RS(RS_COLORWRITEENABLE, 0xF));
        return mask == block.end() ? block : std::vector<std::string>(mask + 1, block.end());
    }
    uint32_t FactorAfterApply(CModel& model)
    {
        // A sentinel factor goes in first; reading it back unchanged shows the shader set no
        // factor on this draw.
        m_device->SetRenderState(RS_TEXTUREFACTOR, 0x12345678u);
        model.GetCustomShader()->ApplyStates(*m_device, model);
        return m_device->GetRenderState(RS_TEXTUREFACTOR);
    }
};

// Stages 0 to 2 disabled, colour first then alpha: the six calls that lead each expected shader
// list below.
const std::vector<std::string> kReset = {
    TSS(0, TSS_COLOROP, TOP_DISABLE), TSS(1, TSS_COLOROP, TOP_DISABLE), TSS(2, TSS_COLOROP, TOP_DISABLE),
    TSS(0, TSS_ALPHAOP, TOP_DISABLE), TSS(1, TSS_ALPHAOP, TOP_DISABLE), TSS(2, TSS_ALPHAOP, TOP_DISABLE)};

std::vector<std::string> AfterReset(std::vector<std::string> more)
{
    more.insert(more.begin(), kReset.begin(), kReset.end());
    return more;
}

TEST_F(GameShaders, CaveDarknessAndShadowStates)
{
    std::unique_ptr<CModel> cave = Model("gaCaveDarknessShader(ignored)");
    EXPECT_EQ(ShaderStates(*cave),
              AfterReset({TSS(0, TSS_COLOROP, TOP_ADD), TSS(0, TSS_COLORARG1, TA_TEXTURE),
                          TSS(0, TSS_COLORARG2, TA_DIFFUSE), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
                          TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_DIFFUSE)}));
    // Under additive blending the cave shader adds nothing after the stage reset.
    std::unique_ptr<CModel> caveAdd = Model("gaCaveDarknessShader", {{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}});
    EXPECT_EQ(ShaderStates(*caveAdd), kReset);

    // The argument is read as a hex colour and recorded as the texture factor, which stage 0
    // selects as its colour.
    std::unique_ptr<CModel> shadow = Model("gaShadowShader(80000000)");
    EXPECT_EQ(ShaderStates(*shadow),
              AfterReset({RS(RS_TEXTUREFACTOR, 0x80000000u), TSS(0, TSS_COLOROP, TOP_SELECTARG1),
                          TSS(0, TSS_COLORARG1, TA_TFACTOR), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
                          TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_TFACTOR)}));
    // A fading model fades its shadow: 128 x 128 / 255 = 64.
    shadow->SetAlpha(128);
    EXPECT_EQ(FactorAfterApply(*shadow), 0x40000000u);
    shadow->SetAlpha(255);
    EXPECT_EQ(FactorAfterApply(*shadow), 0x12345678u);   // the recorded factor stands

    // An argument that does not parse as hex leaves the shadow colour at 0xFFFFFFFF.
    EXPECT_EQ(static_cast<gaShadowShader*>(Model("gaShadowShader(zz)")->GetCustomShader())->GetShadowColour(),
              0xFFFFFFFFu);
}

TEST_F(GameShaders, SelfIllumination)
{
    // The red byte 0x40 of the first argument replaces the 0x11 of the model's factor 0xFF112233,
    // giving the recorded 0xFF402233.
    std::unique_ptr<CModel> model =
        Model("gaSelfIllumShader(00400000,Lights\\Glow,00FF0000)", {{"dwTextureFactor", "FF112233"}});
    EXPECT_EQ(ShaderStates(*model),
              AfterReset({RS(RS_TEXTUREFACTOR, 0xFF402233u), TSS(0, TSS_COLOROP, TOP_MULTIPLYADD),
                          TSS(0, TSS_COLORARG0, TA_TEXTURE), TSS(0, TSS_COLORARG1, TA_TEXTURE),
                          TSS(0, TSS_COLORARG2, TA_TFACTOR), TSS(0, TSS_ALPHAOP, TOP_MODULATE),
                          TSS(0, TSS_ALPHAARG1, TA_TEXTURE), TSS(0, TSS_ALPHAARG2, TA_TFACTOR)}));
    // No broker value yet: nothing is set.
    EXPECT_EQ(FactorAfterApply(*model), 0x12345678u);
    // Only the red byte comes from the broker.
    ASSERT_TRUE(CBroker::Instance().SetDwordSubParameter("Lights\\Glow", 0xAABBCCDDu));
    // The broker's 0xAABBCCDD supplies red 0xBB in place of 0x40, the model's other bytes staying:
    // 0xFFBB2233.
    EXPECT_EQ(FactorAfterApply(*model), 0xFFBB2233u);
    EXPECT_EQ(static_cast<gaSelfIllumShader*>(model->GetCustomShader())->GetColourValue(), 0xAABBCCDDu);

    // Without the multiply-add the plain texture.
    tDeviceCaps caps;
    // Clearing the multiply-add capability bit makes the shader select the texture alone on stage
    // 0.
    caps.textureOpCaps &= ~TEXOPCAPS_MULTIPLYADD;
    CNullRenderDevice plain(tPresentParams{}, caps);
    plain.EnableCallLog(true);
    std::unique_ptr<CModel> noBroker = Model("gaSelfIllumShader(FFFFFFFF)");
    // SetupStates writes straight to the plain device, with no block recorded.
    noBroker->GetCustomShader()->SetupStates(plain, *noBroker);
    EXPECT_EQ(plain.GetTextureStageState(0, TSS_COLOROP), uint32_t(TOP_SELECTARG1));
    EXPECT_EQ(FactorAfterApply(*noBroker), 0x12345678u);   // no path: nothing per draw
}

TEST_F(GameShaders, ScreenShotCopiesEveryPeriodIntoItsTarget)
{
    // Counts only the COPY_RECTS entries in the device's call log.
    auto copies = [this]() {
        int count = 0;
        for (const tRenderCall& call : m_device->GetCallLog()) {
            count += call.kind == tRenderCall::COPY_RECTS;
        }
        return count;
    };
    std::unique_ptr<CModel> model = Model("gaScreenShotShader(Shot,3)");
    CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    m_device->ClearCallLog();
    model->GetCustomShader()->SetupStates(*m_device, *model);
    // Not there yet: every draw tries.
    model->GetCustomShader()->ApplyStates(*m_device, *model);
    model->GetCustomShader()->ApplyStates(*m_device, *model);
    EXPECT_EQ(copies(), 0);
    // The target exists only from here on, so the first two draws had nothing to copy into.
    ASSERT_NE(targets.CreateRenderTarget("Shot", false, 0, 0, 0), nullptr);
    for (int draw = 0; draw < 7; ++draw) {
        model->GetCustomShader()->ApplyStates(*m_device, *model);   // draws 3 (first found), 4 .. 9
    }
    EXPECT_EQ(copies(), 3);   // counter 3, 6, 9
    // Recording again restarts the count; a period that is no number copies
    // every draw.
    std::unique_ptr<CModel> every = Model("gaScreenShotShader(Shot;x)");
    m_device->ClearCallLog();
    for (int draw = 0; draw < 4; ++draw) {
        every->GetCustomShader()->ApplyStates(*m_device, *every);
    }
    EXPECT_EQ(copies(), 4);
    // Released so the render-target singleton holds no "Shot" target for later tests.
    EXPECT_TRUE(targets.ReleaseRenderTarget("Shot"));
}

TEST_F(GameShaders, FrontendSeaMergesTwoMeshes)
{
    Write("Models\\sea.tga", MakeTga(4, 4, 0xFF3060A0u));
    Write("Models\\foam.tga", MakeTga(4, 4, 0x80FFFFFFu));
    Write("Models\\Sea.x", XFile(XFrame("F", XMesh("Sea", 2, 0, 0, {"sea.tga"}))));
    Write("Models\\Foam.x", XFile(XFrame("F", XMesh("Foam", 2, 5, 0, {"foam.tga"}))));
    Write("Models\\Small.x", XFile(XFrame("F", XMesh("Small", 1, 0, 0, {"foam.tga"}))));

    m_log.Clear();
    // One argument alone logs the argument-count error.
    Model("gaFrontendSeaShader(Sea.x)");
    EXPECT_TRUE(m_log.Contains("Error: gaFrontendSeaShader requires 2 arguments."));
    m_log.Clear();
    // An empty second argument passes the count check but fails the mesh check.
    Model("gaFrontendSeaShader(Sea.x,)");
    EXPECT_TRUE(m_log.Contains("Error: gaFrontendSeaShader requires 2 X-meshes."));

    std::unique_ptr<CModel> unequal =
        Model("gaFrontendSeaShader(Sea.x,Small.x)", {{"sCustomMeshClass", "CCustomD3DMesh2UVs"}});
    // Sea.x and Small.x disagree in their counts, which is reported even with the right mesh
    // class.
    ShaderStates(*unequal);
    EXPECT_TRUE(m_log.Contains("Error: gaFrontendSeaShader 2 X-meshes must have equal number of vertices and indices."));

    std::unique_ptr<CModel> oneSet = Model("gaFrontendSeaShader(Sea.x,Foam.x)");
    // Without the two-UV mesh class the shader adds no states, not even the stage reset.
    EXPECT_EQ(ShaderStates(*oneSet), std::vector<std::string>{});
    // A second recording logs no second class error; the count stays at 1.
    ShaderStates(*oneSet);
    EXPECT_EQ(m_log.Count("Error: gaFrontendSeaShader must use CCustomD3DMesh2UVs."), 1);

    std::unique_ptr<CModel> sea =
        Model("gaFrontendSeaShader(Sea.x,Foam.x)", {{"sCustomMeshClass", "CCustomD3DMesh2UVs"}});
    // Stage 0 modulates its texture by an opaque white factor; stage 1 keeps that colour and
    // multiplies alpha by its own texture, each stage reading its own coordinate set.
    EXPECT_EQ(ShaderStates(*sea),
              AfterReset({RS(RS_TEXTUREFACTOR, 0xFFFFFFFFu), TSS(0, TSS_COLOROP, TOP_MODULATE),
                          TSS(0, TSS_COLORARG1, TA_TEXTURE), TSS(0, TSS_COLORARG2, TA_TFACTOR),
                          TSS(0, TSS_ALPHAOP, TOP_MODULATE), TSS(0, TSS_ALPHAARG1, TA_TEXTURE),
                          TSS(0, TSS_ALPHAARG2, TA_TFACTOR), TSS(1, TSS_COLOROP, TOP_SELECTARG1),
                          TSS(1, TSS_COLORARG1, TA_CURRENT), TSS(1, TSS_ALPHAOP, TOP_MODULATE),
                          TSS(1, TSS_ALPHAARG1, TA_TEXTURE), TSS(1, TSS_ALPHAARG2, TA_CURRENT),
                          TSS(0, TSS_TEXCOORDINDEX, 0), TSS(1, TSS_TEXCOORDINDEX, 1)}));
    const auto* mesh = dynamic_cast<CCustomD3DMesh2UVs*>(sea->GetCustomMesh());
    ASSERT_NE(mesh, nullptr);
    // The merged mesh holds 8 vertices carrying both texture sets, and 12 indices.
    ASSERT_EQ(mesh->vertices2UVs.size(), 8u);
    EXPECT_EQ(mesh->indices.size(), 12u);
    // (x, y, z) became (x, -z, y): the quads lay in z = 0 with y in 0..1.
    float highest = 0.0f;
    for (const tCustomVertex2UVs& v : mesh->vertices2UVs) {
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        EXPECT_GE(v.z, -1e-6f);
        highest = std::max(highest, v.z);
        // Every merged vertex gets opaque white diffuse.
        EXPECT_EQ(v.dwDiffuse, 0xFFFFFFFFu);
    }
    EXPECT_NEAR(highest, 1.0f, 1e-6f);
    // The second texture set is the foam's, the first the sea's (same shape
    // here, so equal).
    EXPECT_EQ(mesh->vertices2UVs[1].u1, mesh->vertices2UVs[1].u2);
    // The second texture is held weakly and must still be alive after the build.
    EXPECT_FALSE(mesh->texture2.expired());
    EXPECT_TRUE(static_cast<gaFrontendSeaShader*>(sea->GetCustomShader())->IsBuilt());
}

}  // namespace
