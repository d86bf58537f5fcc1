// The motion trail (frames, fades, lifetimes, set-up failures, the 16-bit
// limit) and the full-screen mesh effects (grid, 4:3 fit, wave formulas,
// holding the render target).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/base/AffineMath.h"
#include "engine/components/CAIFSRTMeshEffect.h"
#include "engine/components/CAIFrameEffectTrace.h"
#include "engine/components/EffectComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentTickTest.h"
#include "tests/engine/components/EffectsTestWorld.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/engine/model/XText.h"

namespace
{

// Builds a model whose mesh is an empty custom mesh, which is where the trail and the screen
// effects write the vertices these tests inspect. The returned pointer is handed straight to an
// entity's SetModel.
CModel* CustomMeshModel()
{
    auto* model = new CModel();
    model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
    return model;
}

class Trail : public EffectsTestWorld
{
protected:
    // "Models\<name>": `quads` unit quads in one mesh with one material.
    std::string WriteQuads(const std::string& name, int quads)
    {
        return Write("Models/" + name, XFile(XMesh("Q", quads, 0, 0, {""})));
    }
    // A parent with the X-file model at `position`, and the trail entity
    // under it carrying the component made from `keys`.
    CAIFrameEffectTrace* Make(std::initializer_list<std::pair<const char*, const char*>> keys,
                              const CVector3& position = {}, int quads = 1)
    {
        // Each call makes a new parent and trail and overwrites m_parent and m_trail, so after a
        // second Make, Step and Mesh act only on the newest pair. The parent's global matrix is
        // updated last so that the first tick already sees the parent at `position`.
        m_parent = New("Flyer");
        auto* model = new CModel();
        EXPECT_TRUE(model->CreateFromXFile(WriteQuads("quads" + std::to_string(quads) + ".x", quads)));
        m_parent->SetModel(model);
        m_parent->SetMatrix(MatrixTranslation(position.x, position.y, position.z));
        m_trail = New("Flyer Trace", m_parent);
        m_trail->SetModel(CustomMeshModel());
        enXml element("AI");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* trace = new CAIFrameEffectTrace(element);
        m_trail->AppendPrefixAI(trace);
        m_parent->UpdateGlobalMatrix(true);
        return trace;
    }
    CCustomD3DMesh& Mesh() { return *m_trail->GetModel()->GetCustomMesh(); }
    // Moves the parent by dx and ticks the trace once.
    void Step(CAIFrameEffectTrace& trace, float dx = 1.0f)
    {
        // The parent's local translation in row 3 is moved and its global matrix refreshed before
        // the tick, so each tick samples the moved position.
        m_parent->Matrix().m[3][0] += dx;
        m_parent->UpdateGlobalMatrix(true);
        trace.Tick();
    }
    // With Make's default of one quad, each frame is one four-vertex copy, so frame n starts at
    // vertex 4n. Alpha is the top byte of the packed diffuse colour. This indexing does not hold
    // for models with more quads.
    uint32_t AlphaOfFrame(size_t frame) { return Mesh().vertices[frame * 4].dwDiffuse >> 24; }

    CEntity* m_parent = nullptr;
    CEntity* m_trail = nullptr;
};

TEST_F(Trail, FramesFadeByAgeAndGoAtAlphaFiveOrAfterTheirLifetime)
{
    CAIFrameEffectTrace* trace = Make({{"fAlphaFallOffSpeed", "0.05"}});
    for (int i = 0; i < 3; ++i) {
        Step(*trace);
    }
    // Three frames of four vertices each give the 12 vertices.
    ASSERT_EQ(trace->GetFrameCount(), 3u);
    ASSERT_EQ(Mesh().vertices.size(), 12u);
    // These values fit 255 × (1 − 0.05 × age) truncated: age 2 gives 229.5 → 229, age 1 gives
    // 242.25 → 242, and the newest frame keeps 255.
    EXPECT_EQ(AlphaOfFrame(0), 229u);   // oldest first
    EXPECT_EQ(AlphaOfFrame(1), 242u);
    EXPECT_EQ(AlphaOfFrame(2), 255u);
    for (int i = 0; i < 30; ++i) {
        Step(*trace);
    }
    // Age 19 has alpha 12; age 20 has 0 and is gone.
    EXPECT_EQ(trace->GetFrameCount(), 20u);
    EXPECT_EQ(AlphaOfFrame(0), 12u);

    // Only a lifetime key is set here. This Make replaces m_parent, so Step moves the new parent.
    // After 45 steps 31 frames remain, so a frame is dropped only once its age passes 30 ticks.
    CAIFrameEffectTrace* timed = Make({{"fSegmentTimeToLive", "0.5"}});
    for (int i = 0; i < 45; ++i) {
        Step(*timed);
    }
    EXPECT_EQ(timed->GetFrameCount(), 31u);   // ages 0 ... 30
}

TEST_F(Trail, OneFrameDrawsNothingAndTheIndicesCountOnPerCopy)
{
    CAIFrameEffectTrace* trace = Make({{"bRevertFrames", "false"}});
    Step(*trace);
    EXPECT_EQ(trace->GetFrameCount(), 1u);
    EXPECT_TRUE(Mesh().vertices.empty());
    EXPECT_TRUE(Mesh().indices.empty());
    Step(*trace);
    ASSERT_EQ(Mesh().vertices.size(), 8u);
    // Two frames make two copies of the quad: 2 × 4 vertices and 2 × 6 indices.
    ASSERT_EQ(Mesh().indices.size(), 12u);
    for (size_t i = 0; i < 6; ++i) {
        // The second copy repeats the first copy's index pattern, shifted by one copy's 4
        // vertices.
        EXPECT_EQ(Mesh().indices[i + 6], Mesh().indices[i] + 4);
    }
}

TEST_F(Trail, TheDetachedTrailStaysInTheWorld)
{
    // The parent sits at (5, 6, 7), and the trail's own local matrix is set to z 1 before the
    // first tick. That tick detaches the trail and puts its world placement into its local matrix.
    CAIFrameEffectTrace* trace = Make({}, CVector3(5, 6, 7));
    m_trail->SetMatrix(MatrixTranslation(0, 0, 1));
    m_parent->UpdateGlobalMatrix(true);
    trace->Tick();
    EXPECT_EQ(m_trail->GetParent(), nullptr);
    EXPECT_FALSE(m_parent->GetFirstChild());
    ExpectMatrixNear(m_trail->GetMatrix(), MatrixTranslation(0, 0, 15));   // its world z + the parent's
    // The frame is the parent's world transform after the trail's own base,
    // flattened to z 0.
    ASSERT_EQ(trace->GetFrameCount(), 1u);
    ExpectMatrixNear(trace->GetFrames().front().m4x4Frame, MatrixTranslation(5, 6, 0));

    // Moving the parent 10 along x puts the newest frame at x 15; its flattened z stays 0.
    Step(*trace, 10.0f);
    ExpectMatrixNear(trace->GetFrames().back().m4x4Frame, MatrixTranslation(15, 6, 0));
    // The template is the quad turned +90 degrees about x: (x, y, z) -> (x, -z, y).
    const tCustomVertex& first = Mesh().vertices[0];
    const tCustomVertex& copy = Mesh().vertices[4];
    // Vertex 4 is the same corner in the second frame's copy, so the two differ by exactly the 10
    // the parent moved.
    EXPECT_NEAR(copy.x - first.x, 10.0f, 1e-4f);
    bool upright = false;
    for (size_t i = 0; i < 4; ++i) {
        upright = upright || std::fabs(Mesh().vertices[i].z) > 0.5f;   // the quad's y became z
        EXPECT_NEAR(Mesh().vertices[i].y, 6.0f, 1e-4f);                // its z (0) became -y
    }
    EXPECT_TRUE(upright);
}

TEST_F(Trail, HidingTheParentClearsTheTrailAndItsLossFadesItOut)
{
    CAIFrameEffectTrace* trace = Make({{"fAlphaFallOffSpeed", "0.25"}});
    for (int i = 0; i < 3; ++i) {
        Step(*trace);
    }
    // Once the parent is hidden and its global visibility refreshed, the next tick drops every
    // frame and empties the mesh. Showing the parent again starts a trail from zero.
    m_parent->SetVisible(false);
    m_parent->UpdateGlobalVisibility();
    Step(*trace);
    EXPECT_EQ(trace->GetFrameCount(), 0u);
    EXPECT_TRUE(Mesh().vertices.empty());
    m_parent->SetVisible(true);
    m_parent->UpdateGlobalVisibility();
    Step(*trace);
    Step(*trace);
    EXPECT_EQ(trace->GetFrameCount(), 2u);   // a new trail

    // Frames of ages 2 and 1 on the first tick without the parent fade out
    // over four ticks; the tick that finds none left kills the trail.
    delete m_parent;
    // After the delete, m_parent dangles, so this loop ticks the trace directly instead of calling
    // Step. The trail is not deleted with the parent because the first tick detached it.
    for (int i = 0; i < 4; ++i) {
        trace->Tick();
        EXPECT_FALSE(m_trail->IsKilled());
    }
    EXPECT_EQ(trace->GetFrameCount(), 0u);
    EXPECT_TRUE(Mesh().vertices.empty());
    trace->Tick();
    EXPECT_TRUE(m_trail->IsKilled());
}

TEST_F(Trail, TheSetUpFailuresLogOnceAndLeaveTheTrailIdle)
{
    // Every expected message ends with the trail entity's name and this same suffix.
    const std::string entity = "(Entity \"Flyer Trace\"). Doing nothing.";
    const struct
    {
        const char* name;
        int         kind;
        const char* message;
    } cases[] = {
        {"no custom mesh", 0, "Entity model should use custom mesh."},
        {"no parent", 1, "Entity should be attached to parent to work properly."},
        {"a parent without a model", 2, "Failed to get model from the parent."},
        {"a parent model without an X file", 3, "Failed to get model from the parent."},
        {"an X file without a deferral form", 4, "Failed to get deferral info from the parent model."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        // Kind 1 has no parent, kind 2 a parent with no model, kind 3 a parent whose model is a
        // custom mesh instead of an X file, and kind 4 an X-file model with a two-material mesh.
        // Kind 0 gets a working one-quad parent, but its trail gets no model.
        CEntity* parent = c.kind == 1 ? nullptr : New("Parent");
        if (c.kind == 3) {
            parent->SetModel(CustomMeshModel());
        } else if (c.kind == 4) {
            auto* model = new CModel();
            ASSERT_TRUE(model->CreateFromXFile(Write("Models/two.x", XFile(XMesh("M", 2, 0, 0, {"", ""})))));
            parent->SetModel(model);
        } else if (c.kind != 2 && parent) {
            auto* model = new CModel();
            ASSERT_TRUE(model->CreateFromXFile(WriteQuads("one.x", 1)));
            parent->SetModel(model);
        }
        CEntity* trail = New("Flyer Trace", parent);
        if (c.kind != 0) {
            trail->SetModel(CustomMeshModel());
        }
        // Built from the entity alone, with no element of keys.
        auto* trace = new CAIFrameEffectTrace(*trail);
        trail->AppendPrefixAI(trace);
        for (int i = 0; i < 3; ++i) {
            trace->Tick();
        }
        // Three ticks produce one log line: a failed set-up is reported once, not on every tick,
        // and the trace stays not set up with no frames.
        EXPECT_EQ(m_log.Count(std::string("CAIFrameEffectTrace: Error! ") + c.message + " " + entity), 1);
        EXPECT_FALSE(trace->IsSetUp());
        EXPECT_EQ(trace->GetFrameCount(), 0u);
        // A failed set-up leaves the hierarchy unchanged, unlike a working trail, which detaches
        // on its first tick.
        EXPECT_EQ(trail->GetParent(), parent);   // not detached
    }
}

TEST_F(Trail, ACopyCountPastTheIndexRangeDropsTheOldestFrames)
{
    // 4,096 quads: 16,384 vertices a copy, so three copies fit and a fourth
    // would wrap the 16-bit indices.
    CAIFrameEffectTrace* trace = Make({}, {}, 4096);
    for (int i = 0; i < 5; ++i) {
        Step(*trace);
    }
    EXPECT_EQ(trace->GetFrameCount(), 3u);
    ASSERT_EQ(Mesh().vertices.size(), 3u * 16384u);
    uint16_t largest = 0;
    for (const uint16_t index : Mesh().indices) {
        largest = std::max(largest, index);
    }
    // The largest index is the last vertex of the third copy: 3 × 16,384 − 1 = 49,151.
    EXPECT_EQ(largest, 3 * 16384 - 1);
}

TEST_F(Trail, AChildDetachingMidTickCostsItsSiblingsNothing)
{
    // Update on the parent ticks its children's components. The trail's first tick detaches it
    // from the very child list being walked, and the journal shows that the sibling, added after
    // the trail, was still ticked exactly once.
    Make({});
    std::vector<std::string> journal;
    CEntity* sibling = New("Sibling", m_parent);
    sibling->AppendPrefixAI(new CRecordingAI(journal, "sibling"));
    m_parent->Update();
    EXPECT_EQ(m_trail->GetParent(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"sibling"}));
}

class ScreenEffects : public EffectsTestWorld
{
protected:
    // The camera manager's screen is global, so SetUp saves it before resizing and TearDown
    // restores it after each test.
    void SetUp() override
    {
        EffectsTestWorld::SetUp();
        m_screen = CCameraManager::GetScreen();
        UseBackBuffer(1024, 768);
    }
    void TearDown() override
    {
        CCameraManager::SetScreen(m_screen);
        EffectsTestWorld::TearDown();
    }
    // Resets the null device and the camera manager's screen to the same size, so the back buffer
    // and the screen size the effects read agree.
    void UseBackBuffer(uint32_t width, uint32_t height)
    {
        tPresentParams params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        ASSERT_EQ(m_device->Reset(params), STATUS_OK);
        tCameraScreen screen;
        screen.backBufferWidth = width;
        screen.backBufferHeight = height;
        CCameraManager::SetScreen(screen);
    }
    template <class T>
    T* Make(std::initializer_list<std::pair<const char*, const char*>> keys, const CVector3& position = {})
    {
        m_owner = New("Waves");
        m_owner->SetModel(CustomMeshModel());
        m_owner->SetMatrix(MatrixTranslation(position.x, position.y, position.z));
        enXml element("AI");
        // The target name is set before the caller's keys so that a key can override it, as the
        // unnamed-target test does with an empty name.
        element.SetStringSubParameter("sRenderTarget", "Screen Waves");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* effect = new T(element);
        m_owner->AppendPrefixAI(effect);
        return effect;
    }
    CCustomD3DMesh& Mesh() { return *m_owner->GetModel()->GetCustomMesh(); }

    tCameraScreen m_screen;
    CEntity*      m_owner = nullptr;
};

TEST_F(ScreenEffects, TheDefaultGridCoversTheScreen)
{
    auto* waves = Make<CAIFSWavesEffect>({{"fShiftAmplitudeY", "0"}});
    waves->Tick();
    // An 11 × 11 grid of vertices forms 10 × 10 cells, and two triangles per cell give 100 × 6 =
    // 600 indices.
    ASSERT_EQ(Mesh().vertices.size(), 121u);
    ASSERT_EQ(Mesh().indices.size(), 600u);
    // In the first cell, vertices 0 and 1 are on the top row and 11 and 12 lie below them, since
    // rows are 11 vertices apart.
    EXPECT_EQ((std::vector<uint16_t>(Mesh().indices.begin(), Mesh().indices.begin() + 6)),
              (std::vector<uint16_t>{0, 1, 11, 11, 1, 12}));
    for (int j = 0; j <= 10; ++j) {
        for (int i = 0; i <= 10; ++i) {
            const tCustomVertex& v = Mesh().vertices[size_t(j * 11 + i)];
            // Cells are 1024 / 10 = 102.4 wide and 768 / 10 = 76.8 tall, with texture coordinates
            // in steps of 0.1. With fShiftAmplitudeY at 0 the positions stay on this plain grid.
            EXPECT_NEAR(v.x, i * 102.4f, 1e-3f);
            EXPECT_NEAR(v.y, j * 76.8f, 1e-3f);
            EXPECT_NEAR(v.u, i * 0.1f, 1e-6f);
            EXPECT_NEAR(v.v, j * 0.1f, 1e-6f);
        }
    }
    // A live texture shows the mesh is bound to the named render target.
    EXPECT_FALSE(Mesh().texture.expired());
}

TEST_F(ScreenEffects, AWideBackBufferShowsOnlyTheCentredFourByThreePart)
{
    UseBackBuffer(1280, 800);
    auto* waves = Make<CAIFSWavesEffect>({{"fShiftAmplitudeY", "0"}});
    waves->Tick();
    ASSERT_EQ(Mesh().vertices.size(), 121u);
    // The 4:3 part of an 800-high buffer is 1066.67 wide, leaving 106.67 on each side. That gives
    // 106.67 / 1280 = 0.0833 for the first u and 1 − 0.0833 = 0.9167 for the last, while v keeps
    // its full 0 to 1.
    EXPECT_NEAR(Mesh().vertices[0].u, 0.0833333f, 1e-5f);
    EXPECT_NEAR(Mesh().vertices[10].u, 0.9166667f, 1e-5f);
    EXPECT_NEAR(Mesh().vertices[0].v, 0.0f, 1e-6f);
    EXPECT_NEAR(Mesh().vertices[120].v, 1.0f, 1e-6f);
}

TEST_F(ScreenEffects, WavesAndRingsMoveTheVerticesByTheirFormulas)
{
    auto* waves = Make<CAIFSWavesEffect>({});
    for (int t = 1; t <= 3; ++t) {
        waves->Tick();
        for (size_t n = 0; n < 121; ++n) {
            const float x0 = float(n % 11) * 102.4f, y0 = float(n / 11) * 76.8f;
            // With default keys, after t ticks each vertex's x is shifted by 10 × sin(y0 + 0.1 ×
            // t); y is never moved.
            ASSERT_NEAR(Mesh().vertices[n].x, x0 + 10.0f * std::sin(y0 + 0.1f * float(t)), 1e-2f) << n;
            ASSERT_NEAR(Mesh().vertices[n].y, y0, 1e-3f);
        }
    }

    // The owner sits at the middle of the 1024 × 768 screen, and the expected positions below are
    // measured from it.
    auto* rings = Make<CAIFSRingWavesEffect>({{"fShiftPhaseMultiplier", "0.05"}}, CVector3(512, 384, 0));
    rings->Tick();
    rings->Tick();
    for (size_t n = 0; n < 121; ++n) {
        const int   i = int(n % 11), j = int(n / 11);
        const float x0 = float(i) * 102.4f - 512.0f, y0 = float(j) * 76.8f - 384.0f;
        float       x = x0, y = y0;
        // The distance counts y twice, so equal distances form rings that are wider than tall.
        // After two ticks the phase offset is 2 × 0.1.
        const float d = std::sqrt(x0 * x0 + 4.0f * y0 * y0);
        // Border vertices, and any vertex too close to the centre to divide by, stay put. The
        // others move along their line from the centre by s, with the y part doubled.
        if (i > 0 && i < 10 && j > 0 && j < 10 && d > 1.1920929e-07f) {
            const float s = std::sin(d * 0.05f - 2.0f * 0.1f) * 10.0f;
            x = x0 + s * x0 / d;
            y = y0 + s * 2.0f * y0 / d;
        }
        ASSERT_NEAR(Mesh().vertices[n].x, x, 1e-2f) << n;
        ASSERT_NEAR(Mesh().vertices[n].y, y, 1e-2f) << n;
    }
    // Vertex 60 is i 5, j 5, which lies exactly on the owner, where d is 0.
    EXPECT_FLOAT_EQ(Mesh().vertices[60].x, 0.0f);   // the vertex at the owner stays
}

TEST_F(ScreenEffects, TheTargetIsHeldOnlyWhileTheOwnerIsVisible)
{
    auto* waves = Make<CAIFSWavesEffect>({});
    // The manager is a single shared instance, so a null lookup by name shows that nothing holds
    // the target.
    CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    waves->Tick();
    EXPECT_TRUE(waves->IsHoldingTarget());
    ASSERT_NE(targets.GetRenderTarget("Screen Waves"), nullptr);
    m_owner->SetVisible(false);
    m_owner->UpdateGlobalVisibility();
    // Hiding the owner releases the target on the next tick and leaves the mesh texture expired;
    // showing it again reacquires both.
    waves->Tick();
    EXPECT_FALSE(waves->IsHoldingTarget());
    EXPECT_EQ(targets.GetRenderTarget("Screen Waves"), nullptr);
    EXPECT_TRUE(Mesh().texture.expired());
    m_owner->SetVisible(true);
    m_owner->UpdateGlobalVisibility();
    waves->Tick();
    EXPECT_TRUE(waves->IsHoldingTarget());
    EXPECT_FALSE(Mesh().texture.expired());
    delete m_owner;   // the destructor gives the target back
    EXPECT_EQ(targets.GetRenderTarget("Screen Waves"), nullptr);
}

TEST_F(ScreenEffects, WithoutACustomMeshOrATargetNameNothingHappens)
{
    // A plain model has no custom mesh, so the effect logs once over two ticks and never takes the
    // target. The iNumCellsX of 0 is still raised to 1.
    CEntity* bare = New("Bare");
    bare->SetModel(new CModel());
    enXml element("AI");
    element.SetStringSubParameter("sRenderTarget", "Screen Waves");
    element.SetIntSubParameter("iNumCellsX", 0);
    auto* waves = new CAIFSWavesEffect(element);
    bare->AppendPrefixAI(waves);
    waves->Tick();
    waves->Tick();
    EXPECT_EQ(m_log.Count("CAIFSRTMeshEffect works only with custom mesh."), 1);
    EXPECT_FALSE(waves->IsHoldingTarget());
    EXPECT_EQ(waves->GetNumCellsX(), 1);   // read as at least 1

    // An empty sRenderTarget overrides the fixture's name; no target is taken, but the mesh is
    // still filled.
    auto* unnamed = Make<CAIFSRingWavesEffect>({{"sRenderTarget", ""}});
    unnamed->Tick();
    EXPECT_FALSE(unnamed->IsHoldingTarget());
    EXPECT_EQ(Mesh().vertices.size(), 121u);   // the grid is built all the same
}

TEST(EffectFactory, TheClassesAreMadeByName)
{
    // Registers the effect classes and expects each listed name to create its class.
    ExpectMadeByName(&RegisterEffectComponentClasses,
                     {"CAIParticleGenerator", "CAICloudsGenerator", "CAISparksGenerator", "CAIStarsGenerator",
                      "CAIFrameEffectTrace", "CAIFSWavesEffect", "CAIFSRingWavesEffect"});
}

}  // namespace
