#include "engine/entity/EntityMath.h"
#include "engine/font/CFontManager.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "tests/engine/entity/EntityTestWorld.h"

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

using SceneInCode = EntityWorld;

// A small screen built in code: a label and two overlapping sprites. It
// ticks, sorts and draws on the null device, and a click takes the topmost
// sprite away on the following ticks.
TEST_F(SceneInCode, TicksSortsDrawsAndPicks)
{
    CNullRenderDevice device{tPresentParams{}};
    CFontManager::Instance().AddFont(hashstring("Menu"));
    CEntity* title = Make("title");
    title->SetTextLabel(true);
    title->SetTextLabelFont("Menu");
    title->SetText("Ostrel");
    CEntity* back = Sprite("back", 100, 100, 5);
    CEntity* front = Sprite("front", 110, 110, 1);
    front->AppendPrefixAI(new CClickToTake());
    const int32_t frontID = front->GetID();

    const auto frame = [&] {
        Manager().Update();
        device.BeginScene();
        Manager().Render(&device);
        device.EndScene();
    };
    frame();
    // Flat entities draw far to near: z 5, then z 1; the label last of the
    // three (it is created first but all share priority 60 and the label's
    // z is 0).
    std::vector<std::string> order;
    for (const CEntity* e : Manager().GetActiveEntities()) {
        order.push_back(e->GetName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"back", "front", "title"}));
    EXPECT_EQ(back->GetModel()->GetRenderCount(), 1);
    EXPECT_EQ(device.GetDrawCount(), 2);

    SetMouse(120, 120);   // over both sprites
    frame();               // picks: front is topmost
    EXPECT_EQ(gaHitManager::Instance().GetTopmostMouseHit(), front);
    frame();               // front sees itself under the cursor and goes
    EXPECT_EQ(Manager().GetEntityByID(frontID), nullptr);
    // One hitable entity is left, and picking needs two.
    EXPECT_EQ(gaHitManager::Instance().GetTopmostMouseHit(), nullptr);
    EXPECT_EQ(device.GetViolationCount(), 0);
}
