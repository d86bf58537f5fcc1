#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/files/Paths.h"
#include "engine/font/FontFlags.h"
#include "engine/frontend/CAIToolTip.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/engine/frontend/MouseHits.h"
#include "tests/support/CTempFolder.h"

// A tooltip box whose text has no font (measured 1 x 1) and margins that
// make it 100 wide and 30 high.
class ToolTipLayout : public FrontendWorld
{
protected:
    CAIToolTip* Make(const std::vector<std::pair<const char*, std::string>>& extra = {})
    {
        std::vector<std::pair<const char*, std::string>> keys = {
            {"fMarginLeft", "50"}, {"fMarginRight", "49"}, {"fMarginTop", "20"}, {"fMarginBottom", "9"},
            {"p3TextCornerPosition", "0,0,0"}};
        for (const auto& [key, value] : extra) {
            auto same = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return std::string(k.first) == key; });
            if (same != keys.end()) {
                same->second = value;
            } else {
                keys.emplace_back(key, value);
            }
        }
        owner = MakeEntity("ToolTip");
        owner->SetTextLabel(false);
        text = MakeEntity("Text");
        owner->AddChild(text);
        decoration = new CEntity();
        decoration->SetName("Arrow");
        decoration->Matrix().m[3][0] = 10.0f;
        decoration->Matrix().m[3][1] = -5.0f;
        owner->AddChild(decoration);
        CAIToolTip* toolTip = new CAIToolTip(*MakeElement(keys));
        owner->AppendSuffixAI(toolTip);
        return toolTip;
    }
    CEntity* owner = nullptr;
    CEntity* text = nullptr;
    CEntity* decoration = nullptr;
};

TEST_F(ToolTipLayout, TurnsAtTheScreenEdges)
{
    const struct { float x, y; bool left, down; } cases[] = {
        {500, 300, false, false}, {1000, 300, true, false}, {924, 300, false, false},
        {925, 300, true, false},  {500, 29, false, true},   {1000, 10, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        CAIToolTip* toolTip = Make();
        tToolTipParams params;
        params.sText = "";   // measured as 0 x 0: the box is the margins plus 1 x 1
        params.iFlags = 0;
        params.fSizeX = params.fSizeY = 1.0f;
        toolTip->Show(c.x, c.y, &params);
        EXPECT_FLOAT_EQ(toolTip->GetBoxWidth(), 100.0f);
        EXPECT_FLOAT_EQ(toolTip->GetBoxHeight(), 30.0f);
        EXPECT_EQ(toolTip->IsTurnedLeft(), c.left);
        EXPECT_EQ(toolTip->IsTurnedDown(), c.down);
        EXPECT_FLOAT_EQ(owner->GetGlobalMatrix().m[3][0], c.x);
        EXPECT_FLOAT_EQ(owner->GetGlobalMatrix().m[0][0], c.left ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(owner->GetGlobalMatrix().m[1][1], c.down ? -1.0f : 1.0f);
        // The text starts the left margin inside the box's left edge.
        owner->UpdateGlobalMatrix(true);
        const float boxLeft = c.left ? c.x - 100.0f : c.x;
        EXPECT_FLOAT_EQ(text->GetGlobalMatrix().m[3][0], boxLeft + 50.0f);
        EXPECT_FLOAT_EQ(text->GetMatrix().m[3][1], c.down ? -20.0f : -9.0f);
        EXPECT_EQ(text->GetTextFlags() & D3DFONT_ALIGN_TOP, c.down ? uint32_t(D3DFONT_ALIGN_TOP) : 0u);
    }
}

// An 800-wide box fits on neither side of an anchor in the middle: turned
// left, it slides right to start at the screen's left edge instead of
// running off it.
TEST_F(ToolTipLayout, ABoxTooWideForEitherSideStartsAtTheLeftEdge)
{
    CAIToolTip* toolTip = Make({{"fMarginLeft", "400"}, {"fMarginRight", "399"}});
    tToolTipParams params;
    params.sText = "";
    params.iFlags = 0;
    params.fSizeX = params.fSizeY = 1.0f;
    toolTip->Show(500.0f, 300.0f, &params);
    ASSERT_FLOAT_EQ(toolTip->GetBoxWidth(), 800.0f);
    EXPECT_TRUE(toolTip->IsTurnedLeft());
    EXPECT_FLOAT_EQ(owner->GetGlobalMatrix().m[3][0], 800.0f);
    owner->UpdateGlobalMatrix(true);
    EXPECT_FLOAT_EQ(text->GetGlobalMatrix().m[3][0], 400.0f) << "the text starts the left margin inside the box";
}

TEST_F(ToolTipLayout, ForcedTurnsAndDecorationsMirroredOnTheFirstTick)
{
    CAIToolTip* toolTip = Make({{"bTurnLeftForcedly", "1"}, {"bTurnDownForcedly", "1"}});
    text->SetTextFlags(D3DFONT_CENTERED_Y);
    owner->Matrix().m[3][0] = 300.0f;
    owner->Matrix().m[3][1] = 400.0f;
    toolTip->Tick();   // the first layout, where the entity stands
    EXPECT_TRUE(toolTip->IsTurnedLeft());
    EXPECT_TRUE(toolTip->IsTurnedDown());
    EXPECT_EQ(text->GetTextFlags(), uint32_t(D3DFONT_ALIGN_TOP));
    toolTip->Tick();   // the second layout mirrors the decorations once
    EXPECT_FLOAT_EQ(decoration->GetMatrix().m[3][0], 100.0f - 10.0f);
    EXPECT_FLOAT_EQ(decoration->GetMatrix().m[3][1], -30.0f + 5.0f);
    EXPECT_FLOAT_EQ(decoration->GetMatrix().m[0][0], -1.0f);
    toolTip->Tick();
    EXPECT_FLOAT_EQ(decoration->GetMatrix().m[3][0], 90.0f);
}

namespace {

// One frame with a unit quad mesh in the x-z plane, named `name`.
std::string XFrame(const char* name)
{
    return std::string("Frame ") + name + " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
           " Mesh { 4; 0;0;0;, 1;0;0;, 1;0;1;, 0;0;1;; 2; 3;0,2,1;, 3;0,3,2;; }\n}\n";
}

const CD3DFrame* FindFrame(const CD3DFrame* frame, const std::string& name)
{
    for (; frame; frame = frame->GetNext()) {
        if (frame->GetName() == name) {
            return frame;
        }
        if (const CD3DFrame* found = FindFrame(frame->GetFirstChild(), name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

// The background's nine frames follow the box: edges move to the far side
// and stretch along it, the middle stretches both ways, the bottom-left
// corner stays.
TEST_F(ToolTipLayout, StretchesTheNinePartBackgroundToTheBox)
{
    CTempFolder folder;
    std::string text = "xof 0303txt 0032\n";
    for (const char* name : {"LB", "L", "LT", "T", "RT", "R", "RB", "B", "M"}) {
        text += XFrame(name);
    }
    folder.WriteFile("Nine.x", text);
    CPlatformFolders::SetTestProgramFolder(folder.Path());
    CPlatformDisk::ForgetListings();
    struct tCleanUp
    {
        ~tCleanUp()
        {
            CXModelManager::DestroyInstance();
            CPlatformFolders::ResetTestFolders();
        }
    } cleanUp;
    CAIToolTip* toolTip = Make();
    CModel* model = new CModel();
    owner->SetModel(model);
    ASSERT_TRUE(model->CreateFromXFile("Nine.x"));
    toolTip->Show(200.0f, 300.0f, nullptr);   // 100 x 30, as above
    ASSERT_FLOAT_EQ(toolTip->GetBoxWidth(), 100.0f);

    const CD3DFrame* root = model->GetXFile();
    const struct { const char* name; float x, z, sx, sz; } cases[] = {
        {"LB", 0, 0, 1, 1},    {"L", 0, 0, 1, 30},  {"LT", 0, 30, 1, 1},   {"T", 0, 30, 100, 1},
        {"RT", 100, 30, 1, 1}, {"R", 100, 0, 1, 30}, {"RB", 100, 0, 1, 1}, {"B", 0, 0, 100, 1},
        {"M", 0, 0, 100, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CD3DFrame* frame = FindFrame(root, c.name);
        ASSERT_NE(frame, nullptr);
        const CMatrix& m = frame->GetMatrix();
        EXPECT_FLOAT_EQ(m.m[3][0], c.x);
        EXPECT_FLOAT_EQ(m.m[3][2], c.z);
        EXPECT_FLOAT_EQ(m.m[0][0], c.sx);
        EXPECT_FLOAT_EQ(m.m[2][2], c.sz);
        EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    }
    // The owner's bounds follow the stretched frames.
    EXPECT_NEAR(owner->GetLocalBB().vMax.x - owner->GetLocalBB().vMin.x, 101.0f, 1e-3f);
}

// The manager over an entity index that names a "ToolTip" entity file, and
// a control whose entity has a child under the mouse.
class ToolTipManager : public FrontendWorld
{
protected:
    ToolTipManager()
    {
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_folder.WriteFile("Entities/placeholder", "");
        enXml index;
        index.SetTag(hashstring("AllEntities"));
        enXml* entry = index.AddChild(hashstring("Entity"));
        entry->SetStringAttribute(hashstring("Name"), "ToolTip");
        entry->SetStringAttribute(hashstring("FileName"), "ToolTip.xml");
        EXPECT_TRUE(index.Save(GetModuleDirectory() + "AllEntities.xml"));
        enXml tip;
        tip.SetTag(hashstring("Entity"));
        tip.SetStringAttribute(hashstring("Name"), "ToolTip");
        tip.AddChild(hashstring("AIList"))
            ->AddChild(hashstring("SuffixAIList"))
            ->AddChild(hashstring("AI"))
            ->SetStringAttribute(hashstring("Name"), "CAIToolTip");
        EXPECT_TRUE(tip.Save(GetModuleDirectory() + "Entities\\ToolTip.xml"));
        CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
        CAIBoot::Instance().Clear();
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();

        managerEntity = MakeEntity("ToolTips");
        manager = new CAIToolTipManager(*MakeElement({}));
        managerEntity->AppendSuffixAI(manager);
        controlEntity = MakeEntity("Button");
        part = MakeEntity("Face");
        controlEntity->AddChild(part);
        control = MakeControl({{"sID", "Play"}, {"sToolTipText", "Start the game"}}, controlEntity);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 200.0f);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", 300.0f);
    }
    ~ToolTipManager() override { CPlatformFolders::ResetTestFolders(); }

    void Over(CEntity* entity)
    {
        std::vector<enHitManager::tHit>& hits = HitAccess::Hits(gaHitManager::Instance());
        hits.clear();
        if (entity) {
            enHitManager::tHit hit;
            hit.pFirst = entity;
            hits.push_back(hit);
        }
    }
    void Tick()
    {
        m_input.Devices().Poll();
        manager->Tick();
    }
    bool Shown() const { return manager->GetToolTipEntity() && manager->GetToolTipEntity()->IsVisible(); }

    // The first tick makes the tooltip entity; it starts hidden.
    void Start()
    {
        Over(nullptr);
        Tick();
        ASSERT_NE(manager->GetToolTipEntity(), nullptr);
        manager->GetToolTipEntity()->SetVisible(false);
    }

    CTempFolder        m_folder;
    CEntity*           managerEntity = nullptr;
    CAIToolTipManager* manager = nullptr;
    CEntity*           controlEntity = nullptr;
    CEntity*           part = nullptr;
    CTestControl*      control = nullptr;
};

TEST_F(ToolTipManager, ShowsAfterTheRestAndHidesOnAClick)
{
    Start();
    Over(part);   // the control is found by walking up from the hit
    Tick();
    for (int i = 1; i < 20; ++i) {
        Tick();
        ASSERT_FALSE(Shown()) << i;
    }
    Tick();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(manager->GetCurrentParams().sText, "Start the game");
    EXPECT_FLOAT_EQ(manager->GetToolTipEntity()->GetGlobalMatrix().m[3][0], 200.0f);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_FALSE(Shown());
    m_input.Replay().MouseButton(0, false);
    Tick();   // the control is current again from here
    for (int i = 1; i < 20; ++i) {
        Tick();
    }
    EXPECT_FALSE(Shown());
    Tick();
    EXPECT_TRUE(Shown());
}

TEST_F(ToolTipManager, TimeOutZeroAndDisabledControls)
{
    CTestControl* quick = MakeControl({{"sID", "Quick"}, {"sToolTipText", "Now"}, {"fToolTipTimeOut", "0"},
                                       {"bToolTipShowOnControlDisabled", "false"}});
    Start();
    Over(quick->GetOwner());
    Tick();
    EXPECT_FALSE(Shown());
    Tick();
    EXPECT_TRUE(Shown());
    // Straight onto another control while shown: replaced at once.
    Over(part);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 210.0f);
    Tick();
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(manager->GetToolTipEntity()->GetGlobalMatrix().m[3][0], 210.0f);
    // A disabled control that does not want its tooltip shown then.
    quick->SetEnabled(false);
    Over(quick->GetOwner());
    Tick();
    EXPECT_FALSE(Shown());
    Tick();
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipManager, NoTextNoToolTip)
{
    CTestControl* silent = MakeControl({{"sID", "Silent"}, {"fToolTipTimeOut", "0"}});
    Start();
    Over(silent->GetOwner());
    Tick();
    Tick();
    Tick();
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipManager, AForgottenControlBuildsItsTooltipAgainWithTheNewText)
{
    Start();
    Over(part);
    for (int i = 0; i < 21; ++i) {
        Tick();
    }
    ASSERT_TRUE(Shown());
    EXPECT_EQ(manager->GetCurrentParams().sText, "Start the game");
    // Without forgetting, the tooltip keeps the text it was built with.
    control->SetToolTipText("Continue");
    Tick();
    EXPECT_EQ(manager->GetCurrentParams().sText, "Start the game");
    CAIToolTipManager::ForgetControl(control);
    Tick();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(manager->GetCurrentParams().sText, "Continue");
    // Another control is not forgotten in its place.
    CAIToolTipManager::ForgetControl(nullptr);
    control->SetToolTipText("");
    control->SetOwnerID(hashstring("Nobody"));
    Tick();
    EXPECT_EQ(control->GetOwnerID(), hashstring("Nobody"));
    EXPECT_EQ(manager->GetCurrentParams().sText, "Continue");
}

// A question that holds the pointer (a pop-up waiting for its answer):
// a control outside it loses its shown tooltip at once and gets none however
// long the pointer rests, while the question's own controls keep theirs.
TEST_F(ToolTipManager, ADialogHoldingThePointerSilencesTheControlsOutsideIt)
{
    CTestDialog*  question = MakeDialog("Question");
    CTestControl* answer   = MakeControl({{"sID", "Question\\Ok"}, {"sOwnerID", "Question"}, {"sToolTipText", "Yes"}});
    Start();
    Over(part);
    for (int i = 0; i < 21; ++i) {
        Tick();
    }
    ASSERT_TRUE(Shown());
    question->bHoldsThePointer = true;
    Tick();
    EXPECT_FALSE(Shown());
    for (int i = 0; i < 60; ++i) {
        Tick();
        ASSERT_FALSE(Shown()) << i;
    }
    Over(answer->GetOwner());
    for (int i = 0; i < 21; ++i) {
        Tick();
    }
    EXPECT_TRUE(Shown());
    EXPECT_EQ(manager->GetCurrentParams().sText, "Yes");
    // Answered: straight from the shown tooltip onto the control outside,
    // which shows its own at once again.
    question->bHoldsThePointer = false;
    Over(part);
    Tick();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(manager->GetCurrentParams().sText, "Start the game");
}
