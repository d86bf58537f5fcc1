// The clickable object base: hit groups, hovering, clicks, arrival, the
// default interaction and the saved state with its link refusal.
#include "Source/TasksManager/CTasksManager.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

namespace {

// Builds an AI element holding each key pair as a string sub-parameter; the caller owns it through
// the returned pointer.
std::unique_ptr<enXml> Element(std::initializer_list<std::pair<const char*, const char*>> keys)
{
    auto element = std::make_unique<enXml>("AI");
    for (const auto& key : keys) {
        element->SetStringSubParameter(key.first, key.second);
    }
    return element;
}

class InteractiveObjectTest : public WorldObjectsTest
{
};

TEST_F(InteractiveObjectTest, TheMaskFollowsTheRequirementsWithinTenTicks)
{
    // No requirement: the entity file's mask is never rewritten.
    CAIInteractiveObject* plain = Make<CAIInteractiveObject>(*Element({{"sID", "Plain"}}), 0, 0, nullptr, 0x30000);
    CAIInteractiveObject* needsAxe = Make<CAIInteractiveObject>(*Element({{"sRequiresTool", "Axe"}}));
    Frame();
    EXPECT_EQ(plain->GetOwner()->GetHitGroupMask(), 0x30000u);
    // Without the Axe the object is only hitable, not clickable by mouse.
    EXPECT_EQ(needsAxe->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    GiveTool("Axe", 1);
    int ticks = 0;
    // The loop is capped at 20 frames, so a mask that never flips fails the check below instead of
    // hanging. The check expects the flip within at most 10 frames.
    while (needsAxe->GetOwner()->GetHitGroupMask() != CAIInteractiveObject::kMouseHitGroup && ticks < 20) {
        Frame();
        ++ticks;
    }
    EXPECT_LE(ticks, 10);
    // Thirty more frames show that the refresh never touches an object with no requirement.
    Frame(30);
    EXPECT_EQ(plain->GetOwner()->GetHitGroupMask(), 0x30000u);
}

TEST_F(InteractiveObjectTest, HoverOfTheOwnerOrAChildButNotAGrandchild)
{
    CAIInteractiveObject* object = Make<CAIInteractiveObject>(*Element({{"sMouseCursor", "Hand"}}));
    CEntity* child = Child(object->GetOwner(), "Part");
    CEntity* grandchild = Child(child, "Leaf");
    const struct
    {
        const char* what;
        CEntity*    pointed;
        int32_t     state;
    } cases[] = {
        {"owner", object->GetOwner(), CAIInteractiveObject::STATE_HOVER},
        {"child", child, CAIInteractiveObject::STATE_HOVER},
        {"grandchild", grandchild, CAIInteractiveObject::STATE_IDLE},
        {"nothing", nullptr, CAIInteractiveObject::STATE_IDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cursor is blanked each round, so only a hover that sets Hand can make it non-empty.
        // A direct child counts as the object; a grandchild and empty space do not.
        CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
        Point(c.pointed);
        Frame();
        EXPECT_EQ(object->eObjState, c.state);
        std::string cursor;
        CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
        EXPECT_EQ(cursor,
                  c.state == CAIInteractiveObject::STATE_HOVER ? "Hand" : "");
    }
    // Hidden, it keeps its last state.
    Point(object->GetOwner());
    Frame();
    // Once hidden and then pointed away from, the object no longer updates its state.
    object->GetOwner()->SetVisible(false);
    object->GetOwner()->UpdateGlobalVisibility();
    Point(nullptr);
    Frame();
    EXPECT_EQ(object->eObjState, CAIInteractiveObject::STATE_HOVER);
}

TEST_F(InteractiveObjectTest, DisabledOrInMovieModeTheMouseIsIgnored)
{
    auto* pickUp = Make<CAIInteractiveObject>(*Element({{"sID", "Thing"}}));
    CPickUpObjectsManager::Instance().RegisterObject(pickUp);
    // A second object sits alone on the pick-up stack, so the stack size shows whether a click
    // reached the first one.
    auto* stacked = Make<CAIInteractiveObject>(*Element({}));
    CPickUpObjectsManager::Instance().RegisterObject(stacked);
    ASSERT_TRUE(CPickUpObjectsManager::Instance().AddToStack(stacked));

    // Disable and Enable are each called twice to show that repeated calls leave the same state
    // and mask.
    pickUp->Disable();
    pickUp->Disable();
    EXPECT_EQ(pickUp->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    Point(pickUp->GetOwner());
    Button(true);
    Frame();
    EXPECT_EQ(pickUp->eObjState, CAIInteractiveObject::STATE_DISABLED);
    EXPECT_EQ(CPickUpObjectsManager::Instance().GetStackSize(), 1u) << "no click reached the object";

    pickUp->Enable();
    pickUp->Enable();
    EXPECT_EQ(pickUp->eObjState, CAIInteractiveObject::STATE_IDLE);
    EXPECT_EQ(pickUp->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kMouseHitGroup);

    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    // The button is released for a frame before each press, so every press is a fresh click.
    Button(false);
    Frame();
    Button(true);
    Frame();
    EXPECT_EQ(pickUp->eObjState, CAIInteractiveObject::STATE_IDLE);
    EXPECT_EQ(CPickUpObjectsManager::Instance().GetStackSize(), 1u);

    // Out of movie mode the click of a plain object empties the stack.
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
    Button(false);
    Frame();
    Button(true);
    Frame();
    // The object is still pointed at, so it ends in hover.
    EXPECT_EQ(pickUp->eObjState, CAIInteractiveObject::STATE_HOVER);
    EXPECT_EQ(CPickUpObjectsManager::Instance().GetStackSize(), 0u);
    // Both objects were registered by hand, so they are unregistered by hand too.
    CPickUpObjectsManager::Instance().UnregisterObject(pickUp);
    CPickUpObjectsManager::Instance().UnregisterObject(stacked);
}

TEST_F(InteractiveObjectTest, ArrivalTellsScenarioAndTasksEvenWhenTheInteractionStops)
{
    CAIInteractiveObject* gate = Make<CAIInteractiveObject>(
        *Element({{"sID", "Gate"}, {"sRequiresAbility", "Ability_Plant"}, {"sOnInteractionSendMessage", "ResetScene"}}));
    CTasksManager::Instance().CreateContactWithTask("Tobin", "Gate", "", "");
    // OnTargetReached is static and is also given null, which must be ignored. With the gate, the
    // scenario log and the task are told even though the unmet Ability_Plant requirement keeps the
    // message from being posted.
    CAIInteractiveObject::OnTargetReached(gate);
    CAIInteractiveObject::OnTargetReached(nullptr);
    EXPECT_TRUE(m_log.Contains("Target reached! Interaction with \"Gate\""));
    EXPECT_TRUE(CTasksManager::Instance().IsTaskCompletedForNPC("Tobin"));
    EXPECT_EQ(CMessagesBroker::Instance().GetPendingCount(), 0u) << "the unmet requirement stops the interaction";
}

TEST_F(InteractiveObjectTest, TheDefaultInteractionRunsEveryActionOnce)
{
    Entities().makeable = {"Spark"};
    CAIInteractiveObject* sign = Make<CAIInteractiveObject>(*Element({{"sOnInteractionSpawnEntity", "Spark"},
                                                                   {"sOnInteractionRunScript", "..\\outside.lua"},
                                                                   {"sOnInteractionSendMessage", "ResetScene"},
                                                                   {"sOnInteractionPlaySound", "sign_creak"}}));
    sign->Interact();
    EXPECT_EQ(Entities().asked["Spark"], 1);
    EXPECT_EQ(CMessagesBroker::Instance().GetPendingCount(), 1u);
    EXPECT_EQ(Played("sign_creak"), 1);
    // The script name reaches outside its folder and is expected to be refused with a logged
    // error. If not, the log lines are printed with the failure.
    EXPECT_TRUE(m_log.Contains("Error! Refused script name")) << testing::PrintToString(m_log.Lines());
}

TEST_F(InteractiveObjectTest, SavedStateLoadsEqualAndDropsLinks)
{
    CAIInteractiveObject* object = Make<CAIInteractiveObject>(*Element({{"sID", "Sign"},
                                                                     {"sMouseCursor", "Hand"},
                                                                     {"sRequiresTool", "Axe"},
                                                                     {"sOnInteractionSpawnText", "hello"},
                                                                     {"sOnInteractionSendMessage", "ResetScene"}}));
    object->Disable();
    enXml saved("AI");
    ASSERT_TRUE(object->SaveState(saved));
    CEntity owner;
    // The restored object sits on a bare owner. Saving it again must give the same bytes, so no
    // field is lost or changed.
    CAIInteractiveObject restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    enXml again("AI");
    restored.SaveState(again);
    EXPECT_EQ(DocumentBytes(again), DocumentBytes(saved));
    EXPECT_EQ(restored.eObjState, CAIInteractiveObject::STATE_DISABLED);

    // Each link command put into the saved message is dropped to an empty string on load and named
    // in the log.
    for (const char* link : {"OpenWebLink(http://example.org)", "OpenLocalLink(x.html)", "OpenHighScoreLink()"}) {
        SCOPED_TRACE(link);
        saved.SetStringSubParameter("sOnInteractionSendMessage", link);
        ASSERT_TRUE(restored.LoadState(saved));
        EXPECT_EQ(restored.sOnInteractionSendMessage, "");
        EXPECT_TRUE(m_log.Contains(std::string("CAIInteractiveObject::LoadState: the saved message \"") + link));
    }
}

}  // namespace
