/*
 * Tests for frontend parts that are not controls: the absolute mouse cursor, the frontend starter
 * and the frontend classes of the AI factory. The fixture makes the cursor read its client size
 * from m_iWidth and m_iHeight, and deletes the broker's Mouse node before and after each test so
 * that no values carry over between tests. Cursor tests move the replayed mouse, poll the devices
 * and tick the cursor, then read the entity's position, the broker's Mouse values and which image
 * children are globally visible. Factory tests build components from XML elements by their Name
 * attribute and run entity manager updates.
 */
#include "tests/engine/frontend/FrontendTestWorld.h"

#include "engine/broker/CBroker.h"
#include "engine/entity/CAIBoot.h"
#include "engine/frontend/CAIFrontendStarter.h"
#include "engine/frontend/CAIMouseAbs.h"
#include "engine/frontend/FrontendClasses.h"

class FrontendComponents : public FrontendWorld
{
protected:
    FrontendComponents()
    {
        // The lambda captures this, so a later change to m_iWidth or m_iHeight, as in the
        // minimised-window test, reaches the cursor on its next tick. The destructor clears the
        // lambda before the fixture goes away.
        CAIMouseAbs::SetClientSizeSource([this](int& w, int& h) {
            w = m_iWidth;
            h = m_iHeight;
            return true;
        });
        delete CBroker::Instance().FindNode("Mouse", false);
    }
    ~FrontendComponents() override
    {
        CAIMouseAbs::SetClientSizeSource({});
        enEntityManager::DestroyInstance();
        delete CBroker::Instance().FindNode("Mouse", false);
    }

    // The cursor entity with one child per cursor image.
    CAIMouseAbs* MakeCursor()
    {
        CEntity* cursor = MakeEntity("Mouse Cursor");
        for (const char* image : {"Arrow", "Hand", "Wait"}) {
            cursor->AddChild(MakeEntity(image));
        }
        // The component is created only after the image children exist on the cursor entity.
        CAIMouseAbs* component = new CAIMouseAbs(*cursor);
        cursor->AppendSuffixAI(component);
        return component;
    }

    // Lists each globally visible child in child order, each followed by a semicolon, so an empty
    // string means nothing shows.
    static std::string ShownImages(const CEntity* cursor)
    {
        std::string shown;
        for (const CEntity* child = cursor->GetFirstChild(); child; child = child->GetNext()) {
            if (child->IsVisibleGlobal()) {
                shown += child->GetName() + ";";
            }
        }
        return shown;
    }

    // -999 is the fallback for a missing broker value, so a missing value cannot match any
    // expected coordinate.
    static float BrokerFloat(const char* path) { return CBroker::Instance().GetFloatSubParameterRet(path, -999.0f); }

    int m_iWidth = 800, m_iHeight = 600;
    // This fallback for string reads tells a missing value apart from the empty string the cursor
    // writes back.
    const std::string m_sUnset = "?";
};

TEST_F(FrontendComponents, CursorFollowsTheMouseInLogicalCoordinates)
{
    CAIMouseAbs* cursor = MakeCursor();
    // Logical coordinates are pixels scaled to 1024 by 768 and truncated toward zero. For example,
    // 799 times 1024/800 is 1022.72, which gives 1022, and -10 gives -12.8, which gives -12.
    const struct { int x, y; float lx, ly; } cases[] = {
        {400, 300, 512, 384},
        {1, 1, 1, 1},          // 1024 / 800 and 768 / 600, truncated
        {799, 599, 1022, 766},
        {-10, 700, -12, 896},  // outside the window: not clamped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        m_input.Replay().MoveMouseTo(c.x, c.y);
        m_input.Devices().Poll();
        cursor->Tick();
        // The position is read from the translation row of the owner's matrix.
        EXPECT_EQ(cursor->GetOwner()->GetMatrix().m[3][0], c.lx);
        EXPECT_EQ(cursor->GetOwner()->GetMatrix().m[3][1], c.ly);
        EXPECT_EQ(BrokerFloat("Mouse\\fXPosition"), c.lx);
        EXPECT_EQ(BrokerFloat("Mouse\\fYPosition"), c.ly);
        EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", false));
    }
}

TEST_F(FrontendComponents, AMinimisedWindowLeavesTheCursorAlone)
{
    CAIMouseAbs* cursor = MakeCursor();
    m_input.Replay().MoveMouseTo(400, 300);
    m_input.Devices().Poll();
    cursor->Tick();
    // With a zero client height the cursor keeps its last position, 400 scaled to 512, instead of
    // following the move to 10,10.
    m_iHeight = 0;
    m_input.Replay().MoveMouseTo(10, 10);
    m_input.Devices().Poll();
    cursor->Tick();
    EXPECT_EQ(cursor->GetOwner()->GetMatrix().m[3][0], 512.0f);
    EXPECT_EQ(BrokerFloat("Mouse\\fXPosition"), 512.0f);
}

TEST_F(FrontendComponents, CursorShowsTheRequestedImageForOneTick)
{
    CAIMouseAbs* cursor = MakeCursor();
    const CEntity* entity = cursor->GetOwner();
    // With no request, only the Arrow image shows.
    cursor->Tick();
    EXPECT_EQ(ShownImages(entity), "Arrow;");

    // The request is matched without case, so hand shows Hand. The cursor then writes the request
    // back as empty, so the request lasts only one tick.
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "hand");
    cursor->Tick();
    EXPECT_EQ(ShownImages(entity), "Hand;");
    EXPECT_EQ(CBroker::Instance().GetStringSubParameterRet("Mouse\\sCursor", m_sUnset), "");

    cursor->Tick();
    EXPECT_EQ(ShownImages(entity), "Arrow;");

    // An image name that matches no child hides every image.
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "NoSuchImage");
    cursor->Tick();
    EXPECT_EQ(ShownImages(entity), "");
}

// A window hangs the dragged item's icon on the cursor: it shows whatever
// picture the cursor shows, and the pictures still change.
TEST_F(FrontendComponents, AnIconHungOnTheCursorLaterRidesAlongShown)
{
    CAIMouseAbs* cursor = MakeCursor();
    CEntity*     entity = cursor->GetOwner();
    cursor->Tick();
    // The holder is added after the first tick. It stays visible for a named, an empty and an
    // unknown request, and it shows alongside Hand.
    entity->AddChild(MakeEntity("DragNDrop Icon Holder"));
    for (const char* request : {"Hand", "", "NoSuchImage"}) {
        SCOPED_TRACE(request);
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", request);
        cursor->Tick();
        EXPECT_TRUE(entity->GetChildByName("DragNDrop Icon Holder")->IsVisibleGlobal());
    }
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "Hand");
    cursor->Tick();
    EXPECT_EQ(ShownImages(entity), "Hand;DragNDrop Icon Holder;");
}

TEST_F(FrontendComponents, CursorLiveInstanceAndVisibilityOnDestruction)
{
    // GetLiveInstance follows the most recently made cursor. Deleting the older one's entity
    // leaves it on the newer one, and deleting the newer one leaves it null.
    CAIMouseAbs* first = MakeCursor();
    first->Tick();
    EXPECT_EQ(CAIMouseAbs::GetLiveInstance(), first);
    CAIMouseAbs* second = MakeCursor();
    EXPECT_EQ(CAIMouseAbs::GetLiveInstance(), second);
    delete first->GetOwner();
    EXPECT_EQ(CAIMouseAbs::GetLiveInstance(), second);
    // Deleting a cursor, even one that is no longer the live instance, leaves Mouse\\bVisible
    // false in the broker.
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", true));
    delete second->GetOwner();
    EXPECT_EQ(CAIMouseAbs::GetLiveInstance(), nullptr);
}

// Through the factory and the entity update, as a scene builds them.
TEST_F(FrontendComponents, StarterStartsPostsOnceAndMayDie)
{
    // CreateAI below resolves the element's Name attribute against the frontend classes registered
    // here.
    CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
    CAIBoot::Instance().Clear();
    MakeDialog("Menu");
    MakeDialog("Other");

    const struct { const char* name; bool die; } cases[] = {{"stays", false}, {"dies", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the manager stopped, no dialog active and no pending messages, so
        // the counts below come from this starter alone.
        Manager().Stop();
        Manager().DeactivateDialog();
        DrainMessages();
        std::unique_ptr<enXml> element = MakeElement({{"sStartDialogID", "Other"}, {"bDieOnFinish", c.die ? "true" : "false"}});
        element->SetStringAttribute(hashstring("Name"), "CAIFrontendStarter");
        // The starter gets two sMessage children, and only TextMessage(Hi) is counted; over six
        // updates it must appear exactly once.
        element->AddChild(hashstring("sMessage"))->SetStringAttribute(hashstring("Value"), "MusicStart(Menu)");
        element->AddChild(hashstring("sMessage"))->SetStringAttribute(hashstring("Value"), "TextMessage(Hi)");
        CEntity* holder = MakeEntity(std::string("Starter ") + c.name);
        C_AI* starter = CAIBoot::CreateAI(element.get(), holder);
        ASSERT_NE(starter, nullptr);
        holder->AppendSuffixAI(starter);

        int seen = 0;
        for (int tick = 0; tick < 6; ++tick) {
            gaEntityManager::Instance().Update();
            for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
                seen += message.iID == MSG_TEXT_MESSAGE && message.sArgument == "Hi" ? 1 : 0;
            }
        }
        EXPECT_EQ(seen, 1);
        // The starter leaves the manager running and switching to the dialog named by
        // sStartDialogID.
        EXPECT_TRUE(Manager().IsRunning());
        EXPECT_EQ(Manager().GetSwitchTarget(), hashstring("Other"));
        // With bDieOnFinish set, the starter's entity is killed, the kill is logged once, and the
        // entity can no longer be found by name.
        EXPECT_EQ(m_log.Count("was killed."), c.die ? 1 : 0);
        EXPECT_EQ(gaEntityManager::Instance().GetEntityByName(std::string("Starter ") + c.name) != nullptr, !c.die);
        m_log.Clear();
    }
}

TEST_F(FrontendComponents, FactoryMakesDialogsThatRegisterAndKillOnlyDialogs)
{
    CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
    CAIBoot::Instance().Clear();
    // The plain dialog survives, while the profiler and statistics dialogs are killed on the first
    // update.
    const struct { const char* name; bool killed; } cases[] = {
        {"CAIDialog", false},
        {"CAIProfilerDialog", true},
        {"CAIStatisticsDialog", true},
        {"CAIGameStatisticsDialog", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<enXml> element = MakeElement({{"sID", c.name}});
        element->SetStringAttribute(hashstring("Name"), c.name);
        CEntity* holder = MakeEntity(c.name);
        C_AI* dialog = CAIBoot::CreateAI(element.get(), holder);
        ASSERT_NE(dialog, nullptr);
        holder->AppendSuffixAI(dialog);
        // Creation alone registers each dialog with the manager under its sID, before any update.
        EXPECT_EQ(Manager().FindDialog(hashstring(c.name)), dialog);
        gaEntityManager::Instance().Update();
        EXPECT_EQ(gaEntityManager::Instance().GetEntityByName(c.name) == nullptr, c.killed);
        // A killed dialog's entity is gone, and so is its registration.
        EXPECT_EQ(Manager().FindDialog(hashstring(c.name)) == nullptr, c.killed);
    }
    // Frontend elements restore no saved state.
    std::unique_ptr<enXml> state = MakeElement({});
    // LoadAI finds the class by the Name attribute, but returns null and logs that loading is not
    // implemented.
    state->SetStringAttribute(hashstring("Name"), "CAIDialog");
    EXPECT_EQ(CAIBoot::LoadAI(state.get(), MakeEntity("Restored")), nullptr);
    EXPECT_EQ(m_log.Count("Trying to load AI with no loading implemented!"), 1);
}
