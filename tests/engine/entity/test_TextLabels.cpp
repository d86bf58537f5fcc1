#include "engine/entity/EntityMath.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/font/FontFlags.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTexture.h"
#include "engine/options/enGlobalOptions.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/render/CDeferralRenderer.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/engine/font/FontTestWorld.h"

// Entities with the real fonts on the null device.
class TextLabels : public FontTestWorld
{
protected:
    void SetUp() override
    {
        FontTestWorld::SetUp();
        SetUpEntityWorld();
        COverlayRenderer::Instance().Clear();
    }
    void TearDown() override
    {
        TearDownEntityWorld();
        COverlayRenderer::Instance().Clear();
        enGlobalOptions::Instance().bRenderBoundingBoxes = false;
        FontTestWorld::TearDown();
    }

    CEntity* Label(const std::string& name, const std::string& text, float x, float y)
    {
        CEntity* e = new CEntity();
        e->SetName(name);
        e->SetTextLabel(true);
        e->SetText(text);
        e->SetMatrix(MatrixTranslation(x, y, 0));
        e->UpdateGlobalMatrix(false);
        return e;
    }

    int CountDraws() const
    {
        return CountCalls(tRenderCall::DRAW_PRIMITIVE) + CountCalls(tRenderCall::DRAW_INDEXED_PRIMITIVE) +
               CountCalls(tRenderCall::DRAW_PRIMITIVE_UP) + CountCalls(tRenderCall::DRAW_INDEXED_PRIMITIVE_UP);
    }
};

TEST_F(TextLabels, BoundsFollowTheFontFlags)
{
    CD3DFont* font = MakeOutlineFont(16);
    ASSERT_NE(font, nullptr);
    CEntity* label = Label("label", "abcd", 100, 50);
    ASSERT_TRUE(label->SetTextLabelFont("Sans"));
    const CVector2 size = font->MeasureTextScaled("abcd", 1.0f, 1.0f);
    ASSERT_GT(size.x, 0.0f);
    ASSERT_GT(size.y, 0.0f);
    const struct { uint32_t flags; float x0, y0; } cases[] = {
        {0, 100, 50 - size.y},
        {D3DFONT_CENTERED_X | D3DFONT_CENTERED_Y, 100 - size.x / 2, 50 - size.y / 2},
        {D3DFONT_ALIGN_RIGHT | D3DFONT_ALIGN_TOP, 100 - size.x, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        label->SetTextFlags(c.flags);
        label->UpdateWorldBoundingBox(true);
        EXPECT_FLOAT_EQ(label->GetWorldBB().vMin.x, c.x0);
        EXPECT_FLOAT_EQ(label->GetWorldBB().vMin.y, c.y0);
        EXPECT_FLOAT_EQ(label->GetWorldBB().vMax.x, c.x0 + size.x);
        EXPECT_FLOAT_EQ(label->GetWorldBB().vMax.z, 0.0f);
    }
}

// A label with two clip planes switches exactly planes 0 and 1 on for its
// own text and off afterwards; one without a font draws nothing, not even
// its debug box.
TEST_F(TextLabels, DrawThroughTheirClipPlanes)
{
    MakeOutlineFont(16);
    CEntity* label = Label("label", "hi", 10, 20);
    ASSERT_TRUE(label->SetTextLabelFont("Sans"));
    label->AddTextClipPlane({0, 1, 0, 5});
    label->AddTextClipPlane({0, -1, 0, 100});
    Label("no font", "unseen", 300, 300);
    enGlobalOptions::Instance().bRenderBoundingBoxes = true;
    const int flushes = CDeferralRenderer::Instance().GetFlushCount();
    gaEntityManager::Instance().Update();
    m_device->EnableCallLog(true);
    m_device->ClearCallLog();

    gaEntityManager::Instance().Render(m_device.get());

    std::vector<uint32_t> enables;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::SET_RENDER_STATE && call.a == RS_CLIPPLANEENABLE) {
            enables.push_back(call.b);
        }
    }
    EXPECT_EQ(enables, (std::vector<uint32_t>{3u, 0u}));
    EXPECT_EQ(CountCalls(tRenderCall::SET_CLIP_PLANE), 2);
    float plane[4];
    m_device->GetClipPlane(0, plane);
    EXPECT_FLOAT_EQ(plane[1], 1.0f);
    EXPECT_FLOAT_EQ(plane[3], -15.0f);   // y > -5 in the label is y > 15 on the screen
    EXPECT_GT(CountDraws(), 0);
    // The label flushes the batches before its text; the frame once more.
    EXPECT_EQ(CDeferralRenderer::Instance().GetFlushCount(), flushes + 2);
    // One rectangle (four segments) for the label's box, none for the other.
    EXPECT_EQ(COverlayRenderer::Instance().Get2D().lines.size(), 8u);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}

namespace
{
// Picks itself up when it is topmost under the cursor, as world objects do.
class CClickToTake : public C_AI
{
public:
    void Tick() override
    {
        if (gaHitManager::Instance().GetTopmostMouseHit() == GetOwner()) {
            GetOwner()->Kill();
        }
    }
};

CEntity* Sprite(const std::string& name, float x, float y, float z)
{
    CEntity* e = new CEntity();
    e->SetName(name);
    auto* model = new CModel();
    model->b2D = true;
    model->b3LocalBB = {CVector3(0, 0, 0), CVector3(32, 32, 0)};
    e->SetModel(model);
    e->UpdateBoundsFromModel();
    e->SetMatrix(MatrixTranslation(x, y, z));
    e->SetHitGroupMask(0x10000);
    return e;
}
}

// A small screen built in code: a title and two overlapping sprites. It
// ticks, sorts and draws on the null device, and a click takes the topmost
// sprite away in the frame the cursor comes over it.
TEST_F(TextLabels, ASceneBuiltInCodeTicksSortsDrawsAndPicks)
{
    MakeOutlineFont(16);
    CEntity* title = Label("title", "Ostrel", 0, 0);
    title->SetTextLabelFont("Sans");
    CEntity* back = Sprite("back", 100, 100, 5);
    CEntity* front = Sprite("front", 110, 110, 1);
    front->AppendPrefixAI(new CClickToTake());
    const auto backTexture = GiveTexturedTriangle(*back->GetModel());
    const auto frontTexture = GiveTexturedTriangle(*front->GetModel());
    const int32_t frontID = front->GetID();
    gaEntityManager& manager = gaEntityManager::Instance();

    const auto frame = [&] {
        manager.Update();
        manager.Render(m_device.get());
    };
    frame();
    // All three are flat (priority -1 for the code-built sprites, which no
    // description gave one; 60 would come with their files): far to near.
    std::vector<std::string> order;
    for (const CEntity* e : manager.GetActiveEntities()) {
        order.push_back(e->GetName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"back", "front", "title"}));
    // The sprite drew: its state block was recorded and its mesh drawn.
    EXPECT_NE(back->GetModel()->GetStateBlock(), 0u);
    EXPECT_GE(CountCalls(tRenderCall::DRAW_INDEXED_PRIMITIVE_UP), 2);

    SetBrokerMouse(120, 120, true);   // over both sprites
    // The picking runs before the components: front sees itself topmost
    // under this frame's cursor and goes in the same frame.
    frame();
    EXPECT_EQ(manager.GetEntityByID(frontID), nullptr);
    EXPECT_EQ(gaHitManager::Instance().GetTopmostMouseHit(), back);
    frame();
    // One hitable entity is left, and picking needs two.
    EXPECT_EQ(gaHitManager::Instance().GetTopmostMouseHit(), nullptr);
    EXPECT_EQ(m_device->GetViolationCount(), 0);
}
