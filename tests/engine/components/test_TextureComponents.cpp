// Texture scrolls, imposed texture matrices and textures switched by a broker
// value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/components/CAITextureComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// The length of a row's first three entries, so a scale can be checked whatever rotation the row
// carries.
float RowLength(const CMatrix& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

class TextureComponents : public ::testing::Test
{
protected:
    CEntity m_owner;
    CModel* m_model = nullptr;

    void SetUp() override
    {
        m_model = new CModel();
        // The texture-switch tests read the applied texture from this custom mesh.
        m_model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
        m_owner.SetModel(m_model);
    }
    // Removes the broker branch that TextureSwitch writes, so one test's "Test\sSign" cannot reach
    // the next.
    void TearDown() override { delete CBroker::Instance().FindNode("Test", false); }

    template <class T>
    T* Attach(const enXml& element)
    {
        T* component = new T(element);
        m_owner.AppendPrefixAI(component);
        return component;
    }
    const CMatrix& Matrix(int channel = 0) const { return m_model->m4x4Texture[channel]; }
    // The u offset must appear in [2][0] and [3][0] and v in [2][1] and [3][1], with the channel
    // flagged.
    void ExpectOffset(float u, float v, int channel = 0) const
    {
        EXPECT_NEAR(Matrix(channel).m[2][0], u, 1e-5f);
        EXPECT_NEAR(Matrix(channel).m[3][0], u, 1e-5f);
        EXPECT_NEAR(Matrix(channel).m[2][1], v, 1e-5f);
        EXPECT_NEAR(Matrix(channel).m[3][1], v, 1e-5f);
        EXPECT_TRUE(m_model->bTextureTransform[channel]);
    }
};

// fSpeed is per second and a tick is 1/60 s. Six gives 0.1 per tick along v; (3, 4, 0) normalised
// at 60 gives 0.6 and 0.8 per tick. The defaults give 0.03 along v.
TEST_F(TextureComponents, MoveScrollsByItsStepEveryTick)
{
    const struct
    {
        const char* name;
        bool        vectorGiven;
        CVector3    vector;
        float       speed;   // per second; < 0: not given
        float       u, v;    // per tick
    } cases[] = {
        {"defaults", false, {}, -1.0f, 0.0f, 0.03f},
        {"fSpeed 6", false, {}, 6.0f, 0.0f, 0.1f},
        {"(3, 4, 0) at 60", true, {3.0f, 4.0f, 0.0f}, 60.0f, 0.6f, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Re-running SetUp gives each case a new model on m_owner; the moves attached in earlier
        // cases are not ticked again.
        SetUp();
        enXml element("AI");
        if (c.vectorGiven) {
            element.SetVector3SubParameter("p3Vector", c.vector);
        }
        if (c.speed >= 0.0f) {
            element.SetFloatSubParameter("fSpeed", c.speed);
        }
        auto* move = Attach<CAITextureMove>(element);
        for (int tick = 1; tick <= 3; ++tick) {
            move->Tick();
            ExpectOffset(c.u * tick, c.v * tick);
        }
    }
}

TEST_F(TextureComponents, AZeroDirectionWarnsOnceAndNeverMoves)
{
    CLogCapture log;
    const int level = CDebugLog::Instance().GetDebugInfoLevel();
    // The warning is only written at this level; the old level is restored at the end.
    CDebugLog::Instance().SetDebugInfoLevel(2);
    enXml element("AI");
    element.SetVector3SubParameter("p3Vector", CVector3(0.0f, 0.0f, 0.0f));
    element.SetIntSubParameter("iTextureChannel", 1);
    auto* move = Attach<CAITextureMove>(element);
    EXPECT_EQ(log.Count("Warning: AI->CAITextureMove->Wrong vector p3Vector: (0, 0, 0)"), 1);
    for (int i = 0; i < 3; ++i) {
        move->Tick();
    }
    // The offset stays 0, yet the tick still flags channel 1. The warning was given at
    // construction and never again.
    ExpectOffset(0.0f, 0.0f, 1);
    EXPECT_EQ(log.Count("Wrong vector"), 1);
    CDebugLog::Instance().SetDebugInfoLevel(level);
}

TEST_F(TextureComponents, ARestoredMoveGoesOnFromItsOffset)
{
    enXml element("AI");
    element.SetFloatSubParameter("fSpeed", 6.0f);
    element.SetVector3SubParameter("p3Vector", CVector3(1.0f, 0.0f, 0.0f));
    auto* move = Attach<CAITextureMove>(element);
    for (int i = 0; i < 4; ++i) {
        move->Tick();
    }
    enXml saved("AI");
    ASSERT_TRUE(move->SaveState(saved));
    float speed = 0.0f;
    EXPECT_TRUE(saved.GetFloatSubParameter("fSpeed", speed));
    EXPECT_FLOAT_EQ(speed, 6.0f);

    CEntity restored;
    CModel* model = new CModel();
    restored.SetModel(model);
    auto* again = new CAITextureMove(restored);
    restored.AppendPrefixAI(again);
    ASSERT_TRUE(again->LoadState(saved));
    again->Tick();
    // Four ticks of 0.1 left the offset at 0.4; the restored move adds the next 0.1 from there, so
    // both the offset and the step were restored.
    EXPECT_NEAR(model->m4x4Texture[0].m[2][0], 0.5f, 1e-5f);
    EXPECT_NEAR(model->m4x4Texture[0].m[2][1], 0.0f, 1e-5f);
}

TEST_F(TextureComponents, ARotationKeepsTheScaleTheMatrixHad)
{
    m_model->m4x4Texture[0].m[0][0] = 2.0f;
    m_model->m4x4Texture[0].m[1][1] = 3.0f;
    enXml element("AI");
    element.SetVector3SubParameter("p3Rotation", CVector3(0.0f, 0.0f, 90.0f));
    auto* trs = Attach<CAISetTextureMatrixTRS>(element);
    trs->Tick();
    const CMatrix& m = Matrix();
    // A 90-degree turn keeps the lengths the rows had: row 0 (2, 0) becomes (0, 2) and row 1 (0,
    // 3) becomes (-3, 0).
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[0][1], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][0], -3.0f, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 0.0f, 1e-5f);
    EXPECT_TRUE(m_model->bTextureTransform[0]);

    // With a scale the rows take its lengths, whatever the matrix had.
    element.SetVector3SubParameter("p3Scale", CVector3(2.0f, 3.0f, 1.0f));
    m_model->m4x4Texture[1].m[0][0] = 7.0f;
    element.SetIntSubParameter("iTextureChannel", 1);
    Attach<CAISetTextureMatrixTRS>(element)->Tick();
    EXPECT_NEAR(RowLength(Matrix(1), 0), 2.0f, 1e-5f);
    EXPECT_NEAR(RowLength(Matrix(1), 1), 3.0f, 1e-5f);
    EXPECT_NEAR(Matrix(1).m[0][1], 2.0f, 1e-5f);
}

TEST_F(TextureComponents, AScaleAloneAndATranslationImposedEveryTick)
{
    enXml element("AI");
    element.SetVector3SubParameter("p3Scale", CVector3(4.0f, 0.5f, 1.0f));
    element.SetVector3SubParameter("p3Transform", CVector3(0.5f, 0.25f, 9.0f));
    auto* trs = Attach<CAISetTextureMatrixTRS>(element);
    trs->Tick();
    EXPECT_FLOAT_EQ(Matrix().m[0][0], 4.0f);
    EXPECT_FLOAT_EQ(Matrix().m[1][1], 0.5f);
    ExpectOffset(0.5f, 0.25f);
    // Changed by hand between ticks; the next tick writes the given translation over it.
    m_model->m4x4Texture[0].m[2][0] = 3.0f;   // another component moved it
    m_model->m4x4Texture[0].m[3][1] = -1.0f;
    trs->Tick();
    ExpectOffset(0.5f, 0.25f);
    // The third component of p3Transform, 9, does not reach [2][2].
    EXPECT_EQ(Matrix().m[2][2], 1.0f);
}

class TextureSwitch : public TextureComponents
{
protected:
    // A switch over "Test\sSign" with cases "a" and "b" and a default; the
    // entity file lies in "Entities\Demo".
    std::unique_ptr<enXml> Switch(bool withDefault, bool changeOnly = true)
    {
        auto root = std::make_unique<enXml>("AI");
        root->SetFileName(hashstring_filename("Entities\\Demo\\Sign.xml"));
        // The texture names are looked up under the entity file's folder, "Entities\Demo\".
        root->SetStringSubParameter("sBrokerValue", "Test\\sSign");
        if (!changeOnly) {
            root->SetBoolSubParameter("bChangeOnlyOnValueUpdate", false);
        }
        enXml* cases = root->AddChild("Switch");
        // "b" appears twice, and "01" and " 1" differ from "1" as text; the last case, "plain",
        // gets no texture.
        const char* values[] = {"a", "b", "b", "01", " 1"};
        const char* textures[] = {"a.png", "b.png", "second.png", "zero.png", "blank.png"};
        for (int i = 0; i < 5; ++i) {
            enXml* c = cases->AddChild("Case");
            c->SetStringAttribute("Value", values[i]);
            c->SetStringAttribute("sTexture", textures[i]);
        }
        cases->AddChild("Case")->SetStringAttribute("Value", "plain");
        if (withDefault) {
            cases->AddChild("Default")->SetStringAttribute("sTexture", "default.png");
        }
        return root;
    }
    std::shared_ptr<CTexture> Texture(const char* name) const
    {
        // The cache key joins the entity file's folder with the texture name.
        return CTextureCache::Instance().Find(std::string("Entities\\Demo\\") + name);
    }
    std::shared_ptr<CTexture> Shown() const { return m_model->GetCustomMesh()->texture.lock(); }
    // Sets the value (null: removes it), ticks, and gives what was applied
    // (null: nothing since the last look).
    std::shared_ptr<CTexture> Step(C_AI& component, const char* value)
    {
        if (value) {
            CBroker::Instance().SetStringSubParameter("Test\\sSign", value);
        } else {
            delete CBroker::Instance().FindNode("Test", false);
        }
        // The mesh's texture is cleared before each tick, so a non-null result means this tick
        // applied one.
        m_model->GetCustomMesh()->texture.reset();
        component.Tick();
        return Shown();
    }
};

TEST_F(TextureSwitch, FollowsTheValueAsItChanges)
{
    auto* sign = Attach<CAITextureSwitchByBroker>(*Switch(true));
    ASSERT_NE(Texture("a.png"), nullptr);   // loaded at construction
    EXPECT_EQ(Step(*sign, "a"), Texture("a.png"));
    // With change-only on, the same value again applies nothing.
    EXPECT_EQ(Step(*sign, "a"), nullptr);
    EXPECT_EQ(Step(*sign, "b"), Texture("b.png"));   // the first of two equal cases
    // A missing value selects the Default case.
    EXPECT_EQ(Step(*sign, nullptr), Texture("default.png"));
    EXPECT_EQ(Step(*sign, nullptr), nullptr);
    EXPECT_EQ(Step(*sign, "b"), Texture("b.png"));
    EXPECT_EQ(Step(*sign, "1"), Texture("default.png"));   // not "01", not " 1"
    EXPECT_EQ(Step(*sign, "1"), nullptr);
    // Matching is exact text, so "B" does not find "b".
    EXPECT_EQ(Step(*sign, "B"), Texture("default.png"));
}

TEST_F(TextureSwitch, WithoutDefaultOrTextureNothingIsApplied)
{
    auto* sign = Attach<CAITextureSwitchByBroker>(*Switch(false));
    EXPECT_EQ(Step(*sign, nullptr), nullptr);
    // Without a Default, a missing or unmatched value applies nothing.
    EXPECT_EQ(Step(*sign, "zzz"), nullptr);
    m_model->GetCustomMesh()->texture = Texture("a.png");
    sign->Tick();
    CBroker::Instance().SetStringSubParameter("Test\\sSign", "plain");
    sign->Tick();
    // A matched case without sTexture leaves the texture the model had.
    EXPECT_EQ(Shown(), Texture("a.png"));   // a case without a texture keeps the model's
}

TEST_F(TextureSwitch, EveryTickWhenAskedAndAWarningWithoutAModel)
{
    auto* sign = Attach<CAITextureSwitchByBroker>(*Switch(true, false));
    EXPECT_EQ(Step(*sign, "a"), Texture("a.png"));
    // With bChangeOnlyOnValueUpdate false the same value is applied again on every tick.
    EXPECT_EQ(Step(*sign, "a"), Texture("a.png"));

    CLogCapture log;
    CEntity bare;
    bare.SetName("Bare Sign");
    auto* lost = new CAITextureSwitchByBroker(*Switch(true));
    bare.AppendPrefixAI(lost);
    // The entity has no model, so the tick only logs the entity's name.
    lost->Tick();
    EXPECT_TRUE(log.Contains("CAITextureSwitchByBroker: Trying to apply texture to the entity without model. "
                             "Entity name: \"Bare Sign\""));
}

TEST_F(TextureSwitch, AMissingTextureFileIsTheCacheAndTheModelsBusiness)
{
    // The file does not exist: the reference is applied, and the texture
    // simply never loads when it is drawn.
    auto* sign = Attach<CAITextureSwitchByBroker>(*Switch(true));
    const std::shared_ptr<CTexture> shown = Step(*sign, "a");
    ASSERT_NE(shown, nullptr);
    // The reference is applied all the same; EnsureLoaded reports the file as not loaded.
    EXPECT_FALSE(shown->EnsureLoaded());
}
}
