/*
 * Tests CModel built from "Model" descriptions. The areas covered are a table of keys and their
 * bad values, broken documents, a Model element inside another document, X-file bounds and
 * caching, material override, custom textures, cloning, clip planes and the filter-name parser.
 * Every case writes a fresh numbered description through the fixture's Create and then checks
 * public fields and the fixture log. The fixture destroys the X-model cache between tests, so
 * counts such as GetCount start from an empty cache.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/shader/EngineShaders.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"
#include "tests/engine/model/ModelTestWorld.h"

namespace {

class ModelDescription : public ModelTestWorld
{
};

// Rotated entries come from sine and cosine, which are not exact at 90 degrees, so they are
// compared within 1e-5.
bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-5f;
}

TEST_F(ModelDescription, EveryKeyAndItsBadValues)
{
    using tCheck = std::function<void(const CModel&)>;
    // One row per case: a trace name, the keys added to the description, a check on the built
    // model and an expected log fragment.
    const struct
    {
        const char* name;
        tKeys       keys;
        tCheck      check;
        const char* logLine;   // expected in the log, or null
    } cases[] = {
        {"defaults", {},
         [](const CModel& m) {
             // "Test" is the Name attribute the fixture's Create writes.
             EXPECT_EQ(m.sName, "Test");
             EXPECT_TRUE(m.bCachable);
             EXPECT_TRUE(m.bZBufferEnable);
             EXPECT_TRUE(m.bZWriteEnable);
             EXPECT_TRUE(m.bReceiveShadow);
             EXPECT_FALSE(m.bUseAlpha || m.bAlphaTest || m.b2D || m.bDeferrable || m.bEnableLighting ||
                          m.bEnableDynamicLighting || m.bCastShadow || m.bNormalizeNormals || m.bEnableSpecular ||
                          m.bHasLocalTransform || m.bTextureTransform[0]);
             EXPECT_EQ(m.eAlphaFunc, ALPHA_NORMAL);
             EXPECT_EQ(m.eCullMode, CULL_CW);
             EXPECT_EQ(m.eTextureAddressMode, TADDRESS_WRAP);
             EXPECT_EQ(m.eMipFilter, TEXF_POINT);
             EXPECT_EQ(m.eMinMagFilter, TEXF_POINT);
             // All bits set is the default texture factor.
             EXPECT_EQ(m.dwTextureFactor, 0xFFFFFFFFu);
             EXPECT_EQ(m.m4x4Local, IdentityMatrix);
             EXPECT_EQ(m.GetCustomShader(), nullptr);
             EXPECT_FALSE(m.materialOverride.bEnabled);
         },
         nullptr},
        {"alpha Test in any case turns blending off",
         {{"bUseAlpha", "true"}, {"sAlphaFunction", "tEsT"}},
         [](const CModel& m) {
             // "tEsT" shows the alpha function is matched ignoring case. Alpha test clears
             // bUseAlpha, so depth writes and shadow receiving keep their defaults, unlike
             // blending.
             EXPECT_EQ(m.eAlphaFunc, ALPHA_TEST);
             EXPECT_FALSE(m.bUseAlpha);
             EXPECT_TRUE(m.bAlphaTest);
             EXPECT_TRUE(m.bZWriteEnable);
             EXPECT_TRUE(m.bReceiveShadow);
         },
         nullptr},
        {"alpha Add", {{"bUseAlpha", "true"}, {"sAlphaFunction", "add"}},
         [](const CModel& m) { EXPECT_EQ(m.eAlphaFunc, ALPHA_ADD); }, nullptr},
        {"alpha Saturate", {{"sAlphaFunction", "Saturate"}},
         [](const CModel& m) { EXPECT_EQ(m.eAlphaFunc, ALPHA_SATURATE); }, nullptr},
        {"alpha TFactor", {{"sAlphaFunction", "TFACTOR"}},
         [](const CModel& m) { EXPECT_EQ(m.eAlphaFunc, ALPHA_TFACTOR); }, nullptr},
        {"unknown alpha function", {{"sAlphaFunction", "Glow"}},
         [](const CModel& m) { EXPECT_EQ(m.eAlphaFunc, ALPHA_NORMAL); },
         "Warning! Unknown alpha function specified: Glow. Applying \"Normal\". ("},
        {"empty alpha function", {{"sAlphaFunction", ""}},
         [](const CModel& m) { EXPECT_EQ(m.eAlphaFunc, ALPHA_NORMAL); }, nullptr},
        {"blending writes no depth and receives no shadow", {{"bUseAlpha", "true"}},
         [](const CModel& m) {
             // Blending alone turns off both depth writes and shadow receiving.
             EXPECT_TRUE(m.bUseAlpha);
             EXPECT_FALSE(m.bZWriteEnable);
             EXPECT_FALSE(m.bReceiveShadow);
         },
         nullptr},
        {"blending with depth writes asked", {{"bUseAlpha", "true"}, {"bZWriteEnable", "true"}, {"bReceiveShadow", "TRUE"}},
         [](const CModel& m) {
             // Explicit keys win over that, and "TRUE" in upper case is read as true.
             EXPECT_TRUE(m.bZWriteEnable);
             EXPECT_TRUE(m.bReceiveShadow);
         },
         nullptr},
        {"cull CCW", {{"sCullMode", "ccw"}}, [](const CModel& m) { EXPECT_EQ(m.eCullMode, CULL_CCW); }, nullptr},
        {"cull NONE", {{"sCullMode", "NONE"}}, [](const CModel& m) { EXPECT_EQ(m.eCullMode, CULL_NONE); }, nullptr},
        {"unknown cull mode is ignored", {{"sCullMode", "BOTH"}},
         [](const CModel& m) { EXPECT_EQ(m.eCullMode, CULL_CW); }, nullptr},
        {"address MIRROR", {{"sTextureAddressMode", "Mirror"}},
         [](const CModel& m) { EXPECT_EQ(m.eTextureAddressMode, TADDRESS_MIRROR); }, nullptr},
        {"address CLAMP", {{"sTextureAddressMode", "CLAMP"}},
         [](const CModel& m) { EXPECT_EQ(m.eTextureAddressMode, TADDRESS_CLAMP); }, nullptr},
        {"unknown address mode is ignored", {{"sTextureAddressMode", "BORDER"}},
         [](const CModel& m) { EXPECT_EQ(m.eTextureAddressMode, TADDRESS_WRAP); }, nullptr},
        {"filters", {{"sMIPFilter", "linear"}, {"sMINMAGFilter", "Anisotropic"}},
         [](const CModel& m) {
             EXPECT_EQ(m.eMipFilter, TEXF_LINEAR);
             EXPECT_EQ(m.eMinMagFilter, TEXF_ANISOTROPIC);
         },
         nullptr},
        {"mip filter NONE", {{"sMIPFilter", "none"}}, [](const CModel& m) { EXPECT_EQ(m.eMipFilter, TEXF_NONE); },
         nullptr},
        {"unknown filter", {{"sMINMAGFilter", "Cubic"}, {"sMIPFilter", "LINEAR"}},
         [](const CModel& m) {
             // The unknown min/mag name falls back to point filtering while the mip key in the
             // same document still parses.
             EXPECT_EQ(m.eMinMagFilter, TEXF_POINT);
             EXPECT_EQ(m.eMipFilter, TEXF_LINEAR);
         },
         "Unknown texture filter type met: Cubic. Setting POINT."},
        {"flags",
         {{"bZBufferEnable", "FALSE"}, {"bZWriteEnable", "false"}, {"bEnableLighting", "true"},
          {"bEnableDynamicLighting", "1"}, {"bCastShadow", "yes"}, {"bReceiveShadow", "false"},
          {"bNormalizeNormals", "true"}, {"b2D", "true"}, {"bCachable", "false"}, {"bDeferrable", "true"}},
         [](const CModel& m) {
             // "1" and "yes" read as true for the lighting and shadow flags, as the next check
             // shows.
             EXPECT_FALSE(m.bZBufferEnable || m.bZWriteEnable || m.bReceiveShadow || m.bCachable);
             EXPECT_TRUE(m.bEnableLighting && m.bEnableDynamicLighting && m.bCastShadow && m.bNormalizeNormals &&
                         m.b2D && m.bDeferrable);
             // A flat custom mesh is not turned.
             EXPECT_FALSE(m.bHasLocalTransform);
         },
         nullptr},
        {"texture factor", {{"dwTextureFactor", "80ff8000"}},
         [](const CModel& m) { EXPECT_EQ(m.dwTextureFactor, 0x80FF8000u); }, nullptr},
        {"rotation about z", {{"p3Rotation", "0,0,90"}},
         [](const CModel& m) {
             EXPECT_TRUE(m.bHasLocalTransform);
             // A 90-degree turn about z sends the x row to (0,1,0,0): cos 90 is near 0 and sin 90
             // is 1.
             EXPECT_TRUE(Near(m.m4x4Local.m[0][0], 0) && Near(m.m4x4Local.m[0][1], 1) &&
                         Near(m.m4x4Local.m[0][2], 0) && Near(m.m4x4Local.m[0][3], 0));
         },
         nullptr},
        {"unit scale alone changes nothing", {{"p3Scale", "1,1,1"}},
         [](const CModel& m) {
             // A scale of 1,1,1 alone leaves the flag off and the matrix identity.
             EXPECT_FALSE(m.bHasLocalTransform);
             EXPECT_EQ(m.m4x4Local, IdentityMatrix);
         },
         nullptr},
        {"position, rotation and scale",
         {{"p3Position", "1,2,3"}, {"p3Scale", "2,3,0"}, {"p3Rotation", "90,0,0"}},
         [](const CModel& m) {
             EXPECT_TRUE(m.bHasLocalTransform);
             const CMatrix& l = m.m4x4Local;
             // A turn about x leaves the x row in place, scaled by 2.
             EXPECT_TRUE(Near(l.m[0][0], 2) && Near(l.m[0][1], 0) && Near(l.m[0][2], 0));
             // X turned by 90 degrees: the y row becomes z, scaled by 3.
             EXPECT_TRUE(Near(l.m[1][1], 0) && Near(l.m[1][2], 3));
             // A zero scale flattens the z row.
             EXPECT_TRUE(Near(l.m[2][0], 0) && Near(l.m[2][1], 0) && Near(l.m[2][2], 0));
             // The position lands in the fourth row exactly, untouched by rotation and scale.
             EXPECT_EQ(l.m[3][0], 1.0f);
             EXPECT_EQ(l.m[3][1], 2.0f);
             EXPECT_EQ(l.m[3][2], 3.0f);
             EXPECT_EQ(l.m[3][3], 1.0f);
         },
         nullptr},
        {"texture shift", {{"p3ShiftUVW", "0.5,0,0"}},
         [](const CModel& m) {
             // A u shift of 0.5 appears in both m[2][0] and m[3][0] of stage 0's texture matrix,
             // while v stays 0.
             EXPECT_TRUE(m.bTextureTransform[0]);
             EXPECT_EQ(m.m4x4Texture[0].m[2][0], 0.5f);
             EXPECT_EQ(m.m4x4Texture[0].m[3][0], 0.5f);
             EXPECT_EQ(m.m4x4Texture[0].m[2][1], 0.0f);
         },
         nullptr},
        {"zero texture shift", {{"p3ShiftUVW", "0,0,0"}},
         [](const CModel& m) { EXPECT_FALSE(m.bTextureTransform[0]); }, nullptr},
        {"specular keys read only with bEnableSpecular",
         {{"p3SpecularColor", "1,1,1"}, {"fSpecularPower", "8"}},
         [](const CModel& m) {
             // Without bEnableSpecular the specular colour keeps a negative value, which is how
             // the override marks a colour as not given.
             EXPECT_FALSE(m.materialOverride.bEnabled);
             EXPECT_LT(m.materialOverride.p3Specular.x, 0.0f);
         },
         nullptr},
        {"material override",
         {{"p3DiffuseColor", "0.5,0.25,1"}, {"bEnableSpecular", "true"}, {"fSpecularPower", "8"}},
         [](const CModel& m) {
             // A diffuse key alone enables the override; the ambient colour, not given, stays
             // negative.
             EXPECT_TRUE(m.materialOverride.bEnabled);
             EXPECT_TRUE(m.bEnableSpecular);
             EXPECT_EQ(m.materialOverride.p3Diffuse.y, 0.25f);
             EXPECT_LT(m.materialOverride.p3Ambient.x, 0.0f);
             EXPECT_EQ(m.materialOverride.fSpecularPower, 8.0f);
         },
         nullptr},
        {"custom shader", {{"sCustomShader", "enTFactorSaturateShader"}},
         [](const CModel& m) { EXPECT_NE(dynamic_cast<enTFactorSaturateShader*>(m.GetCustomShader()), nullptr); },
         nullptr},
        {"unknown custom shader", {{"sCustomShader", "enGlowShader(1)"}},
         [](const CModel& m) { EXPECT_EQ(m.GetCustomShader(), nullptr); },
         "Failed to create shader instance by name: \"enGlowShader\" -- unregistered class name. (File: \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log so each fragment is matched only against this case's output.
        m_log.Clear();
        tKeys keys = c.keys;
        // Prepending bUseCustomMesh lets every case build without an X file; without a file or
        // this flag, Create fails.
        keys.insert(keys.begin(), {"bUseCustomMesh", "true"});
        const std::unique_ptr<CModel> model = Create(keys);
        ASSERT_NE(model, nullptr);
        c.check(*model);
        // A null fragment means nothing is checked, not that the log must be empty.
        if (c.logLine) {
            EXPECT_TRUE(m_log.Contains(c.logLine));
        }
    }
}

TEST_F(ModelDescription, BadDocuments)
{
    WriteQuad();
    // The root is "Entity". The expected message names the document "wrong.lbm", not the written
    // "Wrong.xml".
    const std::string wrongRoot = WriteDescription("Models\\Wrong.xml", {{"FileName", "Quad.x"}}, "W", "Entity");
    CModel model;
    EXPECT_FALSE(model.Create(wrongRoot, false));
    EXPECT_TRUE(m_log.Contains("Failed to create Model by XML: "));
    EXPECT_TRUE(m_log.Contains("wrong.lbm -- tag name must be \"Model\"."));

    // Without a file and without a custom mesh only a template loads.
    EXPECT_EQ(Create({{"bUseCustomMesh", "false"}}), nullptr);
    EXPECT_TRUE(m_log.Contains(
        "\". Model file was not specified and custom mesh use flag was not set."));
    // With skipMesh, a description with neither file nor custom mesh still loads as a template.
    const std::unique_ptr<CModel> asTemplate = Create({{"bUseAlpha", "true"}}, true);
    ASSERT_NE(asTemplate, nullptr);
    EXPECT_TRUE(asTemplate->bUseAlpha);

    CModel missing;
    // A missing description makes Create return false and log the load failure.
    EXPECT_FALSE(missing.Create(EnginePath("Models\\Nowhere.xml"), false));
    EXPECT_TRUE(m_log.Contains("Failed to load XML: "));

    EXPECT_EQ(Create({{"FileName", "Absent.x"}}), nullptr);
}

TEST_F(ModelDescription, AModelElementInsideAnotherDocument)
{
    WriteQuad();
    enXml entity{hashstring("Entity")};
    enXml* const element = entity.AddChild(hashstring("Model"));
    element->SetStringAttribute(hashstring("Name"), "Inline");
    element->SetStringSubParameter(hashstring("FileName"), "Quad.x");
    // The in-memory entity is never saved; its file name is the only location the element has for
    // resolving "Quad.x".
    entity.SetFileName(hashstring_filename(EnginePath("Models\\Entity.lbm")));
    CModel model;
    ASSERT_TRUE(model.Create(*element, false));
    EXPECT_EQ(model.sName, "Inline");
    EXPECT_NE(model.GetXFile(), nullptr);   // found beside the entity's document
    CModel wrong;
    // Passing the Entity root instead of its Model child fails the tag check.
    EXPECT_FALSE(wrong.Create(entity, false));
    EXPECT_TRUE(m_log.Contains("Entity.lbm -- tag name must be \"Model\"."));
}

TEST_F(ModelDescription, XFileBoundsTransformAndFrames)
{
    WriteQuad();
    const std::unique_ptr<CModel> model = Create({{"FileName", "Quad.x"}, {"p3Position", "10,0,0"}});
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetXFile(), nullptr);
    // The model holds the cached instance, the same pointer the manager returns for that path.
    EXPECT_EQ(model->GetXFile(), CXModelManager::Instance().GetModelByFileName(EnginePath("Models\\Quad.x"), true));
    // The frame without a matrix mirrors x: the quad spans -1..0, moved by 10.
    EXPECT_FLOAT_EQ(model->b3LocalBB.vMin.x, 9.0f);
    EXPECT_FLOAT_EQ(model->b3LocalBB.vMax.x, 10.0f);
    EXPECT_FLOAT_EQ(model->b3LocalBB.vMax.y, 1.0f);
    // The farthest corner from the origin is (10,1,0), so the radius is sqrt(10*10 + 1*1) =
    // sqrt(101).
    EXPECT_NEAR(model->fBoundingRadius, std::sqrt(10.0f * 10.0f + 1.0f), 1e-4f);
    EXPECT_GT(model->localSphere.fRadius, 0.0f);
    model->NextFrame();
    // After NextFrame, this quad file, which has no frames to step through, leaves the index at
    // -1.
    EXPECT_EQ(model->iFrameIndex, -1);

    // A flat X-file model is turned a quarter about x even without a transform key.
    const std::unique_ptr<CModel> flat = Create({{"FileName", "Quad.x"}, {"b2D", "true"}});
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->bHasLocalTransform);
    // The quarter turn about x moves the y row into z, so m[1][2] is 1.
    EXPECT_NEAR(flat->m4x4Local.m[1][2], 1.0f, 1e-6f);

    // Not cachable: a file of the model's own.
    const std::unique_ptr<CModel> own = Create({{"FileName", "Quad.x"}, {"bCachable", "false"}});
    ASSERT_NE(own, nullptr);
    // The non-cachable model gets its own file, yet the cache still holds only the one shared
    // entry.
    EXPECT_NE(own->GetXFile(), model->GetXFile());
    EXPECT_EQ(CXModelManager::Instance().GetCount(), 1u);
}

TEST_F(ModelDescription, MaterialOverrideAndCustomTextureReachTheSharedFile)
{
    WriteQuad();
    // A second texture beside the quad, named by sCustomTexture relative to the description's
    // folder.
    Write("Models\\other.tga", MakeTga(2, 2, 0xFFFF0000u));
    const std::unique_ptr<CModel> model =
        Create({{"FileName", "Quad.x"}, {"p3DiffuseColor", "-1,0,0"}, {"p3AmbientColor", "0.5,0.5,0.5"},
                {"sCustomTexture", "other.tga"}});
    ASSERT_NE(model, nullptr);
    CD3DMesh* const mesh = model->GetXFile()->GetFirstChild()->GetMesh();
    ASSERT_NE(mesh, nullptr);
    const tMaterial& material = mesh->Materials()[0];
    EXPECT_EQ(material.diffuse.r, 1.0f);      // a negative red: not given
    // The ambient key also sets the emissive colour, and the alpha is forced to 1.
    EXPECT_EQ(material.ambient.g, 0.5f);
    EXPECT_EQ(material.emissive.b, 0.5f);
    EXPECT_EQ(material.ambient.a, 1.0f);
    // The warning appears because the custom texture goes onto a file shared through the cache.
    EXPECT_TRUE(m_log.Contains("CModel::Create(): Warning! Applying custom texture to cacheable mesh ("));
    const std::shared_ptr<CTexture> custom = model->GetCustomTexture().lock();
    ASSERT_NE(custom, nullptr);
    // The shared mesh's first texture slot now holds the custom texture, so every model using this
    // cached file draws with it.
    EXPECT_EQ(mesh->Textures()[0].lock(), custom);
}

TEST_F(ModelDescription, CustomTextureOnACustomMesh)
{
    Write("Models\\Art\\paint.tga", MakeTga(2, 2, 0xFF00FF00u));
    // The texture path is resolved from the Models folder where the description was written.
    const std::unique_ptr<CModel> model = Create({{"bUseCustomMesh", "true"}, {"sCustomTexture", "Art\\paint.tga"}});
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetCustomMesh(), nullptr);
    const std::shared_ptr<CTexture> texture = model->GetCustomMesh()->texture.lock();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, model->GetCustomTexture().lock());
    // A custom mesh belongs to its model alone, so no cache warning is logged.
    EXPECT_FALSE(m_log.Contains("Applying custom texture to cacheable mesh"));
}

TEST_F(ModelDescription, SetTextureNeedsAMesh)
{
    // A template built with no keys and skipMesh has no mesh, so SetTexture fails and logs the
    // reason.
    const std::unique_ptr<CModel> model = Create({}, true);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->SetTexture(std::weak_ptr<CTexture>()));
    EXPECT_TRUE(m_log.Contains("CModel::SetTexture(): Can't apply custom texture -- mesh is not specified ("));
}

TEST_F(ModelDescription, CloneCopiesSettingsWithAShaderOfItsOwn)
{
    const std::unique_ptr<CModel> original =
        Create({{"bUseAlpha", "true"}, {"sAlphaFunction", "Add"}, {"p3Position", "1,0,0"},
                {"sCustomShader", "enAlphaShader(bUseVertColor=false)"}},
               true);
    ASSERT_NE(original, nullptr);
    // A plane added before cloning shows that clip planes are copied.
    original->AddClipPlane(CPlane{1, 0, 0, 0});
    const std::unique_ptr<CModel> clone = original->Clone();
    EXPECT_EQ(clone->sName, "Test");
    EXPECT_TRUE(clone->bUseAlpha);
    EXPECT_EQ(clone->eAlphaFunc, ALPHA_ADD);
    EXPECT_EQ(clone->m4x4Local, original->m4x4Local);
    EXPECT_EQ(clone->clipPlanes.size(), 1u);
    EXPECT_EQ(clone->GetDescriptionFile(), original->GetDescriptionFile());
    const auto* shader = dynamic_cast<enAlphaShader*>(clone->GetCustomShader());
    ASSERT_NE(shader, nullptr);
    // The clone gets a distinct shader instance, built with the same bUseVertColor=false argument.
    EXPECT_NE(clone->GetCustomShader(), original->GetCustomShader());
    EXPECT_FALSE(shader->bUseVertColor);
    // The state block is not carried over; the clone starts at 0.
    EXPECT_EQ(clone->GetStateBlock(), 0u);
}

TEST_F(ModelDescription, ClipPlanesAndPointTest)
{
    const std::unique_ptr<CModel> model = Create({{"bUseCustomMesh", "true"}});
    ASSERT_NE(model, nullptr);
    // With no planes, every point counts as inside.
    EXPECT_TRUE(model->IsPointInsideClipPlanes(0, 0, 0));
    // AddClipPlane returns each plane's index in order: 0, then 1.
    EXPECT_EQ(model->AddClipPlane(CPlane{1, 0, 0, 0}), 0);
    EXPECT_EQ(model->AddClipPlane(CPlane{0, 1, 0, 0}), 1);
    // With planes x > 0 and y > 0, the point (1,1,0) is inside.
    EXPECT_TRUE(model->IsPointInsideClipPlanes(1, 1, 0));
    EXPECT_FALSE(model->IsPointInsideClipPlanes(0, 1, 0));   // on the plane is outside
    model->SetClipPlane(1, CPlane{0, -1, 0, 0});
    // Replacing plane 1 with the -y plane flips its side, so (1,1,0) is now outside.
    EXPECT_FALSE(model->IsPointInsideClipPlanes(1, 1, 0));
    model->ClearClipPlanes();
    // After clearing, any point is inside again.
    EXPECT_TRUE(model->IsPointInsideClipPlanes(-5, -5, 0));
}

TEST(ModelFilterNames, ParseIgnoresCase)
{
    EXPECT_EQ(ParseTextureFilterType("aNiSoTrOpIc"), TEXF_ANISOTROPIC);
    EXPECT_EQ(ParseTextureFilterType("none"), TEXF_NONE);
    // An empty name falls back to point filtering.
    EXPECT_EQ(ParseTextureFilterType(""), TEXF_POINT);
}

}  // namespace
