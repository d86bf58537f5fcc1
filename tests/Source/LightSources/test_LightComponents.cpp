// The light-source component and the darkness cover, read back from the
// custom mesh they fill.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CStaticGrid.h"
#include "Source/LightSources/CAIDarknessCover.h"
#include "Source/LightSources/CAILightSource.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/texture/CTexture.h"
#include "engine/xml/enXml.h"
#include "tests/Source/LightSources/LightTestXml.h"
#include "tests/engine/texture/ResourceTestWorld.h"
#include "tests/support/CLogCapture.h"

namespace
{
// Every test shares the manager singleton, so the fixtures clear it in both SetUp and TearDown to
// keep lights from leaking between cases.
CLightSourcesManager& Lights()
{
    return CLightSourcesManager::Instance();
}

// ---- the component ----

class LightComponent : public ::testing::Test
{
protected:
    // The entity the component follows; its translation becomes the light's node position.
    CEntity m_owner;

    void SetUp() override
    {
        Lights().Clear(true, false);
        // Puts the owner at (300, 200) so the first Tick can be checked to place the light's
        // single node there.
        m_owner.Matrix() = MatrixTranslation(300.0f, 200.0f, 0.0f);
    }
    void TearDown() override { Lights().Clear(true, false); }

    CAILightSource* Attach(const enXml& element)
    {
        // SetOwner is called before the component is appended to the owner's AI list; the test
        // keeps only the raw pointer.
        auto* component = new CAILightSource(element);
        component->SetOwner(&m_owner);
        m_owner.AppendPrefixAI(component);
        return component;
    }
};

TEST_F(LightComponent, FollowsItsEntityAndItsVisibility)
{
    enXml element(hashstring("AI"));
    element.AddChild("Options")->SetFloatSubParameter("fOuterRadius", 80.0f);
    CAILightSource* component = Attach(element);
    // Construction alone creates and registers no light; the first Tick does that.
    EXPECT_EQ(component->GetLight(), nullptr);
    EXPECT_TRUE(Lights().GetLights().empty());

    component->Tick();
    CLightSource* light = component->GetLight();
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->IsScenario());
    EXPECT_FLOAT_EQ(light->GetOptions().fOuterRadius, 80.0f);
    ASSERT_EQ(light->GetNodes().size(), 1u);
    EXPECT_EQ(light->GetNodes().front(), CVector2(300.0f, 200.0f));
    // For a one-node light at (300, 200), the point (300, 250) is 50 away, so the squared distance
    // is 50² = 2500.
    EXPECT_FLOAT_EQ(light->GetSquaredDistance(CVector2(300.0f, 250.0f)), 2500.0f);

    m_owner.Matrix() = MatrixTranslation(-40.0f, 10.0f, 0.0f);
    // The next Tick reads both the new translation and the updated global visibility, moving the
    // node and switching the light off in one step.
    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    component->Tick();
    EXPECT_EQ(light->GetNodes().front(), CVector2(-40.0f, 10.0f));
    EXPECT_FALSE(light->IsActive());
    m_owner.SetVisible(true);
    m_owner.UpdateGlobalVisibility();
    component->Tick();
    EXPECT_TRUE(light->IsActive());
    // Moving and hiding reuse the one light and never register a second.
    EXPECT_EQ(Lights().GetLights().size(), 1u);
}

TEST_F(LightComponent, ResetMakesANewLightAndTheLastOneGoesWithIt)
{
    CAILightSource* component = Attach(enXml(hashstring("AI")));
    component->Tick();
    const hashstring first = component->GetLightID();
    // Reset removes the registered light and clears the stored ID; the following Tick creates a
    // light under a different ID.
    component->Reset();
    EXPECT_EQ(Lights().GetLightSource(first, true), nullptr);
    EXPECT_TRUE(component->GetLightID().empty());
    component->Tick();
    EXPECT_NE(component->GetLightID(), first);
    ASSERT_NE(Lights().GetLightSource(component->GetLightID(), true), nullptr);

    // Someone else removing the light leaves the component idle, not dangling.
    CLogCapture log;
    // The manager is cleared behind the component's back. The next Tick fails the lookup, logs the
    // ID it kept and marks the component failed instead of using a stale light.
    Lights().Clear(true, false);
    component->Tick();
    EXPECT_TRUE(component->HasFailed());
    EXPECT_TRUE(log.Contains("CAILightSource: Error! Failed to get light source by ID: \"" + component->GetLightID().str() + "\""));
}

TEST_F(LightComponent, SavesItsOptionsAndMakesAFreshLightWhenRestored)
{
    enXml element(hashstring("AI"));
    element.AddChild("Options")->SetFloatSubParameter("fIntensity", -30.0f);
    CAILightSource* component = Attach(element);
    component->Tick();
    enXml saved(hashstring("AI"));
    // The saved state stores the light's current ID as the sLightID sub-parameter.
    ASSERT_TRUE(component->SaveState(saved));
    std::string id;
    saved.GetStringSubParameter("sLightID", id);
    EXPECT_EQ(id, component->GetLightID().str());

    CEntity        other;
    CAILightSource restored(other);
    // An AI element without saved options is refused.
    EXPECT_FALSE(restored.LoadState(enXml(hashstring("AI"))));
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_FLOAT_EQ(restored.GetOptions().fIntensity, -30.0f);
    // A restored component does not reuse the saved ID. Its first Tick creates a new light, so the
    // manager now holds two.
    restored.Tick();
    EXPECT_NE(restored.GetLightID(), component->GetLightID());
    EXPECT_EQ(Lights().GetLights().size(), 2u);
}

// ---- the darkness cover ----

class DarknessCover : public ResourceTestWorld
{
protected:
    CEntity                           m_owner;
    CModel*                           m_model = nullptr;
    std::unique_ptr<CAIDarknessCover> m_cover;   // not in the owner's lists: cases make several

    void SetUp() override
    {
        ResourceTestWorld::SetUp();
        Lights().Clear(true, false);
        m_model = new CModel();
        // The cover writes its grid into the model's custom mesh, so every case starts with an
        // empty one.
        m_model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
        m_owner.SetModel(m_model);
    }
    void TearDown() override
    {
        Lights().Clear(true, false);
        // Detaches any scroll root a case attached. Destroying the model manager keeps loaded mask
        // models from outliving the resource world.
        CStaticGrid::Instance().AttachToScene(nullptr);
        CXModelManager::DestroyInstance();
        ResourceTestWorld::TearDown();
    }

    void Attach(bool multiply = false, bool correct = false)
    {
        enXml element(hashstring("AI"));
        // With bMultiplySources the alphas of several lights multiply, so 63 and 63 give 63 * 63 /
        // 255, truncated to 15. Without it the lower alpha wins.
        element.SetBoolSubParameter("bMultiplySources", multiply);
        element.SetBoolSubParameter("bCorrectPositioning", correct);
        m_cover = std::make_unique<CAIDarknessCover>(element);
        m_cover->SetOwner(&m_owner);
    }
    void AddLights(const std::vector<tLightSpec>& specs)
    {
        Lights().CreateFromTopicXml(MakeLightSection(specs).get(), true);
        for (CLightSource& light : Lights().GetLights()) {
            // Phase 0 pins every light's flicker, so the computed colours are deterministic.
            light.SetPhaseTicks(0);
        }
    }
    // The default grid has 12 vertices per row, so vertex (i, j) sits at index j * 12 + i.
    const tCustomVertex& Vertex(int i, int j) const { return m_model->GetCustomMesh()->vertices[size_t(j * 12 + i)]; }
    uint32_t Colour(int i, int j) const { return Vertex(i, j).dwDiffuse; }
    // The top byte of the diffuse colour. In these checks 0 means fully clear and 255 means fully
    // dark.
    static uint32_t Alpha(uint32_t colour) { return colour >> 24; }

    // The level point of the default grid's vertex (i, j) without scrolling.
    static CVector2 At(int i, int j) { return CVector2(-15.0f + float(i) * 105.4f, -10.0f + float(j) * 78.8f); }
    // A one-node light at a level point, keeping the spec's default radii: 50 inner and 150 outer.
    static tLightSpec Plain(const CVector2& at, float intensity = 100.0f, uint32_t colour = 0xFFFFFFFFu)
    {
        tLightSpec spec;
        spec.nodes = {at};
        spec.fIntensity = intensity;
        spec.dwLightColor = colour;
        return spec;
    }
};

TEST_F(DarknessCover, BuildsItsGridOverTheScreen)
{
    Attach();
    m_cover->Tick();
    const CCustomD3DMesh& mesh = *m_model->GetCustomMesh();
    // One cell to spare right and below: 11 x 11 cells.
    ASSERT_EQ(mesh.vertices.size(), 144u);
    // There are 11 x 11 cells of two triangles each, so 121 x 6 = 726 indices over 12 x 12
    // vertices.
    EXPECT_EQ(mesh.indices.size(), 726u);
    EXPECT_FLOAT_EQ(m_cover->GetCellWidth(), 105.4f);
    EXPECT_FLOAT_EQ(m_cover->GetCellHeight(), 78.8f);
    EXPECT_FLOAT_EQ(Vertex(0, 0).x, -15.0f);
    EXPECT_FLOAT_EQ(Vertex(0, 0).y, -10.0f);
    // Vertex 10 sits at -15 + 10 * 105.4 = 1039 across and -10 + 10 * 78.8 = 778 down.
    EXPECT_NEAR(Vertex(10, 10).x, 1039.0f, 1e-3f);
    EXPECT_NEAR(Vertex(10, 10).y, 778.0f, 1e-3f);
    EXPECT_NEAR(Vertex(11, 11).x, 1144.4f, 1e-3f);
    EXPECT_NEAR(Vertex(11, 11).y, 856.8f, 1e-3f);
    EXPECT_NEAR(Vertex(1, 1).u, 105.4f / 128.0f, 1e-6f);   // no texture: 128 texels a side
    // Each cell is two triangles sharing the edge between vertex 1 and the next row's first
    // vertex, 12.
    EXPECT_EQ(std::vector<uint16_t>(mesh.indices.begin(), mesh.indices.begin() + 6),
              (std::vector<uint16_t>{0, 1, 12, 12, 1, 13}));
    // No light: everything opaque black.
    for (const tCustomVertex& v : mesh.vertices) {
        EXPECT_EQ(v.dwDiffuse, 0xFF000000u);
    }
}

TEST_F(DarknessCover, PlainLightsByDistance)
{
    // The light 100 units above vertex (5, 5), 21.2 below vertex (5, 4).
    const CVector2 light = At(5, 5) - CVector2(0.0f, 100.0f);
    // The light is 100 from vertex (5, 5) and 100 - 78.8 = 21.2 from vertex (5, 4), which is one
    // row up. So the near vertex is inside the 50 inner radius and the mid one lies between the
    // inner and outer radii.
    const struct
    {
        const char*           name;
        bool                  multiply;
        std::vector<tLightSpec> lights;
        uint32_t              near, mid;   // vertices (5, 4) and (5, 5)
    } cases[] = {
        {"one light", false, {Plain(light)}, 0x00FFFFFFu, 0x3F8F8F8Fu},
        {"two, the lower alpha wins", false, {Plain(light), Plain(light)}, 0x00FFFFFFu, 0x3F8F8F8Fu},
        {"two multiplied", true, {Plain(light), Plain(light)}, 0x00FFFFFFu, 0x0F8F8F8Fu},
        // A lit vertex is not touched by a later positive light ...
        {"lit stays", false, {Plain(light, 100.0f, 0xFF0000FFu), Plain(light, 100.0f, 0xFFFF0000u)}, 0x000000FFu,
         0x3F8F008Fu},
        // ... but a darkening one darkens it again.
        // 255 - trunc(255 * 0.25) = 192; alpha 0 + trunc(127.5); at 100: 0.375 of
        // the intensity, 143 - trunc(255 * 0.140625) = 108, alpha 63 + 95.
        {"darkened", false, {Plain(light), Plain(light, -50.0f)}, 0x7FC0C0C0u, 0x9E6C6C6Cu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty manager and a fresh cover, so the lights of an earlier
        // case do not add in.
        Lights().Clear(true, false);
        Attach(c.multiply);
        AddLights(c.lights);
        m_cover->Tick();
        EXPECT_EQ(Colour(5, 4), c.near);
        EXPECT_EQ(Colour(5, 5), c.mid);
        // Vertex (5, 7) is 100 + 2 * 78.8 = 257.6 from the light, past the 150 outer radius.
        EXPECT_EQ(Colour(5, 7), 0xFF000000u);   // beyond the outer radius
        EXPECT_EQ(Colour(0, 0), 0xFF000000u);
    }
}

TEST_F(DarknessCover, InactiveLightsAndAHiddenOwnerChangeNothing)
{
    Attach();
    AddLights({Plain(At(3, 3))});
    m_cover->Tick();
    // The light stands exactly on vertex (3, 3), inside the inner radius, so that vertex is clear
    // white.
    EXPECT_EQ(Colour(3, 3), 0x00FFFFFFu);
    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    // While the owner is hidden, the Tick leaves the mesh alone even though the light was switched
    // off. After the owner is shown again, the inactive light no longer counts.
    Lights().GetLights().front().SetActive(false);
    m_cover->Tick();
    EXPECT_EQ(Colour(3, 3), 0x00FFFFFFu);   // the last colours stay while hidden
    m_owner.SetVisible(true);
    m_owner.UpdateGlobalVisibility();
    m_cover->Tick();
    EXPECT_EQ(Colour(3, 3), 0xFF000000u);
}

// The grid shifts up and left by less than a cell, never down or right,
// which would bare the screen's edge; it still reaches past the far edges.
TEST_F(DarknessCover, FollowsTheScrollModuloOneCellAndCoversTheScreen)
{
    // The shift is the scroll taken modulo one cell and moved below zero when positive. For x:
    // -250 = -2 * 105.4 - 39.2 gives -39.2, and 250 = 2 * 105.4 + 39.2 gives 39.2 - 105.4 = -66.2.
    // For y: -137 = -2 * 78.8 + 20.6 gives 20.6 - 78.8 = -58.2. An exact multiple, 78.8, gives 0.
    const struct { float x, y, shiftX, shiftY; } cases[] = {
        {-250.0f, 137.0f, -39.2f, -20.6f},   // 137 = 78.8 + 58.2: 58.2 - 78.8
        {250.0f, -137.0f, -66.2f, -58.2f},
        {0.0f, 78.8f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Lights().Clear(true, false);
        CEntity root;
        // The static grid's root stands for the scroll; its global translation is the screen
        // offset the cover follows.
        root.SetGlobalMatrix(MatrixTranslation(c.x, c.y, 0.0f));
        CStaticGrid::Instance().AttachToScene(&root);
        Attach(false, true);
        // Vertex (i, j) stands for the level point of its grid position
        // minus the origin's screen position plus the shift.
        AddLights({Plain(At(3, 2) - CVector2(c.x, c.y) + CVector2(c.shiftX, c.shiftY))});
        m_cover->Tick();
        // The cover applies its shift through the owner's matrix, read back here from the
        // translation row.
        const CMatrix& shift = m_owner.GetMatrix();
        EXPECT_NEAR(shift.m[3][0], c.shiftX, 1e-3f);
        EXPECT_NEAR(shift.m[3][1], c.shiftY, 1e-3f);
        // The light lies on vertex (3, 2)'s level point for this scroll, so that vertex is fully
        // clear while the far vertex (5, 5) stays opaque.
        EXPECT_EQ(Alpha(Colour(3, 2)), 0u);
        EXPECT_EQ(Alpha(Colour(5, 5)), 255u);
        // After shifting, the grid still spans 0..1024 across and 0..768 down.
        EXPECT_LE(Vertex(0, 0).x + shift.m[3][0], 0.0f);
        EXPECT_LE(Vertex(0, 0).y + shift.m[3][1], 0.0f);
        EXPECT_GE(Vertex(11, 11).x + shift.m[3][0], 1024.0f);
        EXPECT_GE(Vertex(11, 11).y + shift.m[3][1], 768.0f);
        // Detached inside the loop because root is a local that goes out of scope at the end of
        // each case.
        CStaticGrid::Instance().AttachToScene(nullptr);
    }
}

TEST_F(DarknessCover, WithoutACustomMeshItSaysSoAndStaysIdle)
{
    CLogCapture log;
    // Without a custom mesh the cover has nowhere to write.
    m_model->SetCustomMesh(nullptr);
    Attach();
    m_cover->Tick();
    m_cover->Tick();
    // Two Ticks produce one message, so the failure is reported once and the cover then stays
    // idle.
    EXPECT_EQ(log.Count("CAIDarknessCover works only with custom mesh."), 1);
}

// ---- masked lights ----

// A flat quad in the x-z plane, 100 units a side around the origin, with
// texture coordinates over the whole texture.
std::string FlatQuad(bool withTextureCoordinates)
{
    std::string x = "xof 0303txt 0032\nMesh Window {\n4;\n-50;0;-50;,-50;0;50;,50;0;50;,50;0;-50;,\n"
                    "2;\n3;0,1,2;,3;0,2,3;;\nMeshNormals { 1; 0;1;0;; 2; 3;0,0,0;,3;0,0,0;; }\n";
    // Bare.x gets no MeshTextureCoords block, and the cover later fails to get deferral info for
    // it.
    if (withTextureCoordinates) {
        x += "MeshTextureCoords { 4; 0;1;,0;0;,1;0;,1;1;; }\n";
    }
    return x + "}\n";
}

class MaskedLight : public DarknessCover
{
protected:
    std::shared_ptr<CTexture> m_texture;

    void SetUp() override
    {
        DarknessCover::SetUp();
        // Written into the test world's files; the tests name them with backslash paths.
        Write("Models/Window.x", FlatQuad(true));
        Write("Models/Bare.x", FlatQuad(false));
    }
    void TearDown() override
    {
        m_texture.reset();
        DarknessCover::TearDown();
    }
    // The mask model's deferral texture becomes one texel of that format.
    void SetMaskTexel(ePixelFormat format, uint32_t value)
    {
        // A 1 x 1 texture with one level in the managed pool. The value is copied in at the
        // format's own byte width, so 16- and 8-bit formats take only part of it.
        m_texture = CTexture::CreateTexture(1, 1, 1, 0, format, POOL_MANAGED, false);
        ASSERT_NE(m_texture, nullptr);
        CRenderTexture* texture = m_texture->GetD3DTexture();
        tLockedRect     locked;
        ASSERT_EQ(texture->LockRect(0, locked, 0), STATUS_OK);
        std::memcpy(locked.bits, &value, BytesPerPixel(format));
        texture->UnlockRect(0);
        // Loads Window.x through the model manager. Deferral info must be available before its
        // texture is replaced with the one-texel texture.
        CD3DFile* file = CXModelManager::Instance().GetModelByFileName("Models\\Window.x", true);
        ASSERT_NE(file, nullptr);
        tMaterial               material;
        std::weak_ptr<CTexture> old;
        ASSERT_TRUE(file->GetDeferralInfo(material, old));
        file->SetTexture(m_texture);
    }
    tLightSpec Masked(const char* path) const
    {
        // Masked lights sit on vertex (5, 5), which the 100-wide quad covers, while (4, 5) is
        // 105.4 away and outside it.
        tLightSpec spec = Plain(At(5, 5));
        spec.sName = "Window";
        spec.sMaskXFilePath = path;
        return spec;
    }
};

TEST_F(MaskedLight, TexelsAreReadRawInEachFormat)
{
    // Channel values are used raw and not scaled to eight bits. A one-byte format acts as its own
    // brightness: A8 at 128 gives 255 - 128 = 127, and L8 at 0 gives 255.
    const struct
    {
        const char*  name;
        ePixelFormat format;
        uint32_t     texel;
        uint32_t     alpha;   // of the vertex under the mask
    } cases[] = {
        {"X8R8G8B8 white", PIXELFORMAT_X8R8G8B8, 0x00FFFFFFu, 0},
        {"A8R8G8B8", PIXELFORMAT_A8R8G8B8, 0x80402010u, 218},   // 255 - (64 + 32 + 16) / 3
        {"A1R5G5B5 white, 5 bits unspread", PIXELFORMAT_A1R5G5B5, 0xFFFFu, 224},
        {"R5G6B5 white, unspread", PIXELFORMAT_R5G6B5, 0xFFFFu, 214},   // 255 - (31 + 63 + 31) / 3
        {"L8 black", PIXELFORMAT_L8, 0x00u, 255},
        {"A8 grey", PIXELFORMAT_A8, 0x80u, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lights().Clear(true, false);
        SetMaskTexel(c.format, c.texel);
        Attach();
        AddLights({Masked("Models\\Window.x")});
        m_cover->Tick();
        // A tolerance of one allows for truncation of the averaged channels.
        EXPECT_NEAR(double(Alpha(Colour(5, 5))), double(c.alpha), 1.0);
        EXPECT_EQ(Colour(4, 5), 0xFF000000u);   // outside the quad
        EXPECT_TRUE(Lights().GetLights().front().IsActive());
        // Destroyed every round so the next SetMaskTexel reloads Window.x and attaches the new
        // texture.
        CXModelManager::DestroyInstance();
    }
}

TEST_F(MaskedLight, BadMasksAreSkippedOrSwitchedOff)
{
    CLogCapture log;
    // The texel format is not one the cover reads, so the Window.x light is passed over without a
    // log line.
    SetMaskTexel(PIXELFORMAT_A4R4G4B4, 0xFFFFu);   // not a mask format: skipped silently
    Attach();
    // The four masks cover an unread texture format, a missing file, a path that climbs out of the
    // data and a model without texture coordinates.
    AddLights({Masked("Models\\Window.x"), Masked("Models\\Missing.x"), Masked("..\\Models\\Window.x"),
               Masked("Models\\Bare.x")});
    // Drops lines logged while the lights were read, so the checks see only what the Tick logs.
    log.Clear();
    m_cover->Tick();
    EXPECT_EQ(Colour(5, 5), 0xFF000000u);
    EXPECT_TRUE(log.Contains("Warning! CAIDarknessCover::ProcessMaskedLightSource: Failed to obtain deferral info for the model \"Models\\Bare.x\"."));
    EXPECT_TRUE(log.Contains("outside the data"));
    std::vector<bool> active;
    for (const CLightSource& light : Lights().GetLights()) {
        active.push_back(light.IsActive());
    }
    // Only the Bare.x light is switched off; the missing file, the outside path and the unread
    // format leave their lights active.
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, false}));

    // A darkening mask does nothing.
    Lights().Clear(true, false);
    // The cover from above is reused, now with a white L8 mask on Window.x.
    SetMaskTexel(PIXELFORMAT_L8, 0xFFu);
    tLightSpec dark = Masked("Models\\Window.x");
    dark.fIntensity = -50.0f;
    AddLights({dark});
    m_cover->Tick();
    // A negative intensity under a mask leaves the vertex opaque black even beneath a white texel.
    EXPECT_EQ(Colour(5, 5), 0xFF000000u);
}
}   // namespace
