/*
 * Drives the task manager singleton through its creation calls, its update and its event handlers,
 * then checks each task's attributes and the highlights left on a task bar. SetUp builds a bar
 * entity with one child icon per giver and appends a CAITaskBar to it. The helpers read a task
 * through HasTaskForNPC, and they count the highlight marks found under an icon. Each test creates
 * tasks, then changes the bag or raises a contact, trigger, location or item use, then calls
 * UpdateTasks or an On… handler before it reads the results. TearDown destroys the entity manager
 * before the inventory fixture's own teardown runs.
 */
#include <gtest/gtest.h>

#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAITaskBar.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "tests/Source/InventoryManager/InventoryWorld.h"
#include "tests/Source/Windows/EntityIndexFiles.h"

namespace
{

// Builds on InventoryTest, whose m_inventory and m_log the tests use to fill the bag and to find
// logged lines.
class TasksTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        SetBag(8, 10);
        // A task bar showing every giver's icon, so that each highlight
        // leaves its two marks under the icon.
        const std::unique_ptr<enXml> highlight = EntityDescription("TaskBar Cell Highlight");
        // Registers the highlight's description under the name that Highlights() counts; if the
        // index cannot be written, SetUp stops here.
        ASSERT_TRUE(WriteEntityIndex({{"TaskBar Cell Highlight", highlight.get()}}));
        enEntityManager::DestroyInstance();
        m_bar = new CEntity();
        // Each icon is named "<npc> Icon", the form Highlights() looks up; Ada, given a task in
        // one test, has no icon and is never passed to Highlights().
        for (const char* npc : {"Tobin", "Mara", "Gorm", "Bran", "Elder"}) {
            CEntity* icon = new CEntity();
            icon->SetName(std::string(npc) + " Icon");
            m_bar->AddChild(icon);
        }
        // Shown() reaches this bar through CAITaskBar::GetLiveInstance rather than through m_bar.
        m_bar->AppendSuffixAI(new CAITaskBar(*m_bar));
    }
    void TearDown() override
    {
        enEntityManager::DestroyInstance();
        InventoryTest::TearDown();
    }

    // Dereferences HasTaskForNPC's result unchecked, so callers must name an NPC that has a task;
    // the answer is false if the attribute is absent.
    static bool Completed(const char* npc)
    {
        bool completed = false;
        CTasksManager::Instance().HasTaskForNPC(npc)->GetBoolAttribute("bCompleted", completed);
        return completed;
    }
    // An "ItemsList" of (name, amount) items.
    static std::unique_ptr<enXml> ItemsList(const std::vector<std::pair<const char*, int>>& items)
    {
        auto list = std::make_unique<enXml>(hashstring("ItemsList"));
        for (const auto& item : items) {
            enXml* child = list->AddChild("Item");
            child->SetStringAttribute("sName", item.first);
            child->SetIntAttribute("iAmount", item.second);
        }
        return list;
    }
    static std::string Attribute(const char* npc, const char* key)
    {
        // Starting from "?" makes an absent attribute fail any comparison with real text instead
        // of matching an empty string.
        std::string value = "?";
        CTasksManager::Instance().HasTaskForNPC(npc)->GetStringAttribute(hashstring(key), value);
        return value;
    }
    int Highlights(const char* npc) const
    {
        int marks = 0;
        const CEntity* icon = m_bar->GetChildByName(std::string(npc) + " Icon");
        for (const CEntity* child = icon->GetFirstChild(); child; child = child->GetNext()) {
            marks += child->GetName() == "TaskBar Cell Highlight" ? 1 : 0;
        }
        // Each highlight adds two children with that name under the icon, so 4 marks make 2
        // highlights; an odd count is rounded down.
        return marks / 2;
    }
    std::string Shown() const { return CAITaskBar::GetLiveInstance()->GetCurrentTask(); }

    // The same object that the static helpers reach through CTasksManager::Instance().
    CTasksManager& m_tasks = CTasksManager::Instance();
    CEntity*       m_bar   = nullptr;
};

TEST_F(TasksTest, OneTaskPerNamedNPCAndTheFirstStays)
{
    const struct
    {
        const char* npc;
        const char* line;
    } refused[] = {
        {"", "Failed to create task \"Contact With\" for event with empty NPC name."},
        {"Gate\\Keeper", "for NPC \"Gate\\Keeper\" -- the name holds a path separator."},
        {"Gate/Keeper", "for NPC \"Gate/Keeper\" -- the name holds a path separator."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        // Each refusal returns null and logs its own line; the other arguments are valid, so only
        // the NPC name causes the refusal.
        EXPECT_EQ(m_tasks.CreateContactWithTask(c.npc, "Mara", "", ""), nullptr);
        EXPECT_TRUE(m_log.Contains(c.line));
    }
    EXPECT_EQ(CTasksManager::GetNumTasks(), 0);
    EXPECT_EQ(CBroker::Instance().FindNodeNoCreate("Game\\Tasks"), nullptr) << "counting creates nothing";

    ASSERT_NE(m_tasks.CreateContactWithTask("Tobin", "Mara", "Talk", "Talk to Mara"), nullptr);
    EXPECT_EQ(Shown(), "Tobin");
    EXPECT_EQ(m_tasks.CreateInteractWithTriggerTask("Tobin", "HutDoor", "", ""), nullptr);
    EXPECT_TRUE(m_log.Contains("Failed to create task \"Interract With Trigger\" for NPC \"Tobin\". Task for this NPC "
                               "already exists (\"Contact With\")."));
    const enXml* task = m_tasks.HasTaskForNPC("Tobin");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(Attribute("Tobin", "sType"), "Contact With");
    EXPECT_EQ(Attribute("Tobin", "sOverrideText"), "Talk");
    EXPECT_EQ(Attribute("Tobin", "sTaskFullInfo"), "Talk to Mara");
    EXPECT_EQ(CTasksManager::GetNumTasks(), 1);

    // Without the refusal the old task makes way.
    ASSERT_NE(m_tasks.CreateTaskForNPC("Tobin", "Scripted", "", "", false), nullptr);
    // The type changes while the count stays at 1, so the old task was replaced rather than joined
    // by a second one.
    EXPECT_EQ(Attribute("Tobin", "sType"), "Scripted");
    EXPECT_EQ(CTasksManager::GetNumTasks(), 1);
}

TEST_F(TasksTest, MissingTasksAnswerCompletedRefuseClosingAndCloseAllSaysSo)
{
    // A missing task answers "completed" but still logs the failure.
    EXPECT_TRUE(m_tasks.IsTaskCompletedForNPC("Nobody"));
    EXPECT_TRUE(m_log.Contains("CTasksManager::IsTaskCompletedForNPC: Failed for NPC \"Nobody\". Task for this NPC "
                               "does not exist."));
    EXPECT_FALSE(m_tasks.CloseTaskForNPC("Nobody"));
    EXPECT_TRUE(m_log.Contains("CTasksManager::CloseTaskForNPC: Failed to close task for NPC \"Nobody\"."));

    m_tasks.UpdateTasks();
    EXPECT_NE(CBroker::Instance().FindNodeNoCreate("Game\\Tasks"), nullptr) << "the update makes the branch";
    // With no tasks left, closing all logs no warning; the second call at 210, made while Tobin's
    // task is still open, logs the forced close and empties the list.
    m_tasks.CloseAllTasks(false);
    EXPECT_FALSE(m_log.Contains("There are still task(s) active"));
    m_tasks.CreateMoveToLocationTask("Tobin", "Shore", "", "");
    m_tasks.CreateApplyItemTask("Mara", "Axe", "Tree", "", "");
    EXPECT_TRUE(m_tasks.CloseTaskForNPC("Mara"));
    m_tasks.CloseAllTasks(false);
    EXPECT_TRUE(m_log.Contains("CTasksManager: There are still task(s) active -- closing forcedly."));
    EXPECT_EQ(CTasksManager::GetNumTasks(), 0);

    // Tasks live as children under Game\Tasks, so a hand-made node with an unknown sType is
    // visited by the update and logged.
    CBroker::Instance().FindNode("Game\\Tasks\\Odd", true)->SetStringAttribute("sType", "Fetch");
    m_tasks.UpdateTasks();
    EXPECT_TRUE(m_log.Contains("CTasksManager: Wrong task name met! (\"Fetch\")"));
}

TEST_F(TasksTest, ObtainItemFollowsTheBagBothWaysAndCountsOwnedTools)
{
    ASSERT_NE(m_tasks.CreateObtainItemTask("Tobin", *ItemsList({{"Apple", 3}}), "", ""), nullptr);
    ASSERT_NE(m_tasks.CreateObtainItemTask("Mara", *ItemsList({{"Axe", 1}, {"X", 1}}), "", ""), nullptr);
    ASSERT_NE(m_tasks.CreateObtainItemTask("Gorm", *ItemsList({}), "", ""), nullptr);
    ASSERT_NE(m_tasks.CreateObtainItemTask("Bran", *ItemsList({{"Nothing", 1}}), "", ""), nullptr);

    // 2 of the 3 apples Tobin asks for do not complete his task; the third one at 233 does, and
    // that change adds one highlight.
    m_inventory.AddItemToInventory("Apple", 2, false, true);
    m_tasks.UpdateTasks();
    EXPECT_FALSE(Completed("Tobin"));
    EXPECT_TRUE(Completed("Gorm")) << "an empty list is done at once";
    EXPECT_FALSE(Completed("Bran")) << "an item no catalogue knows is never held";
    EXPECT_EQ(Highlights("Tobin"), 0);

    m_inventory.AddItemToInventory("Apple", 1, false, true);
    m_tasks.UpdateTasks();
    EXPECT_TRUE(Completed("Tobin"));
    EXPECT_EQ(Highlights("Tobin"), 1);
    m_tasks.UpdateTasks();
    EXPECT_EQ(Highlights("Tobin"), 1) << "only a change is highlighted";
    // Dropping to 2 apples undoes the completion, and this change in the other direction also
    // highlights, which brings the total to 2.
    m_inventory.RemoveItemFromInventory("Apple", 1, false);
    m_tasks.UpdateTasks();
    EXPECT_FALSE(Completed("Tobin"));
    EXPECT_EQ(Highlights("Tobin"), 2);

    m_inventory.AddItemToInventory("X", 1, false, true);
    m_tasks.UpdateTasks();
    EXPECT_FALSE(Completed("Mara"));
    // The axe is added as a tool, not as an item, and with X already held it completes Mara's
    // two-item list.
    m_inventory.AddTool("Axe", true, false);
    m_tasks.UpdateTasks();
    EXPECT_TRUE(Completed("Mara"));
}

TEST_F(TasksTest, ScriptedTasksFollowTheirConditionAndKeepTheirStateWhenTheScriptFails)
{
    const struct
    {
        const char* script;
        bool        invert;
        bool        before;
        bool        after;
    } cases[] = {
        {"ConditionTrue.lua", false, false, true},
        {"ConditionTrue.lua", true, true, false},
        {"ConditionFalse.lua", false, true, false},
        {"ConditionFalse.lua", true, false, true},
        {"Missing.lua", false, true, true},
        {"..\\ConditionFalse.lua", false, true, true},
        {"/etc/passwd", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.invert ? " inverted" : ""));
        // Each case starts clean: no tasks, an empty log and no marks under Elder's icon, so the
        // highlight count covers only this case.
        m_tasks.CloseAllTasks(true);
        m_log.Clear();
        m_bar->GetChildByName("Elder Icon")->DeleteChildren();
        enXml* task = m_tasks.CreateScriptedTask("Elder", c.script, c.invert, "", "");
        ASSERT_NE(task, nullptr);
        // Seeds the completed state, so the cases can show whether the update changed it or kept
        // it.
        task->SetBoolAttribute("bCompleted", c.before);
        m_tasks.UpdateTasks();
        EXPECT_EQ(Completed("Elder"), c.after);
        // A highlight appears only when the update changed the state; a refused or missing script
        // keeps the seeded value (true stays true, false stays false).
        EXPECT_EQ(Highlights("Elder"), c.before != c.after ? 1 : 0);
    }
    EXPECT_TRUE(CTasksManager::EvaluateCondition("ConditionTrue.lua", false));
    // A missing script gives false even when inverted, unlike a present script that yields false,
    // which inversion turns into true.
    EXPECT_FALSE(CTasksManager::EvaluateCondition("Missing.lua", true)) << "a link with no script is not taken";
}

TEST_F(TasksTest, ContactsAndTriggersCompleteEveryTaskNamingThemAndNothingElse)
{
    m_tasks.CreateContactWithTask("Tobin", "Mara", "", "");
    m_tasks.CreateContactWithTask("Gorm", "Mara", "", "");
    m_tasks.CreateContactWithTask("Bran", "Elder", "", "");
    m_tasks.CreateInteractWithTriggerTask("Elder", "HutDoor", "", "");
    m_tasks.CreateApplyItemTask("Mara", "Axe", "HutDoor", "", "");
    // The location is named "Mara", so the contact with Mara at 294 is shown (at 313) not to
    // complete a Move To Location task.
    m_tasks.CreateMoveToLocationTask("Ada", "Mara", "", "");

    m_tasks.OnContactWithNPC(hashstring("Mara"));
    EXPECT_TRUE(Completed("Tobin"));
    EXPECT_TRUE(Completed("Gorm"));
    EXPECT_FALSE(Completed("Bran"));
    // A second contact completes Tobin's already completed task again and adds a second highlight.
    m_tasks.OnContactWithNPC(hashstring("Mara"));
    EXPECT_EQ(Highlights("Tobin"), 2) << "a completed task is set and highlighted again";

    // The return value is true only when some task names the trigger.
    EXPECT_FALSE(m_tasks.OnTriggerActivated(hashstring("Gate")));
    EXPECT_TRUE(m_tasks.OnTriggerActivated(hashstring("HutDoor")));
    EXPECT_TRUE(Completed("Elder"));

    m_inventory.AddTool("Axe", true, false);
    m_tasks.UpdateTasks();
    EXPECT_FALSE(Completed("Mara")) << "holding the item completes no Apply Item task";
    EXPECT_FALSE(Completed("Ada")) << "nor a Move To Location one";

    // The Move To Location task names its place ("Mara" here): arriving
    // elsewhere does nothing, arriving there ends it.
    EXPECT_FALSE(m_tasks.OnLocationReached(hashstring("Island")));
    EXPECT_FALSE(Completed("Ada"));
    EXPECT_TRUE(m_tasks.OnLocationReached(hashstring("Mara")));
    EXPECT_TRUE(Completed("Ada"));
}

TEST_F(TasksTest, AnItemUsedOnItsObjectCompletesTheTasksWaitingForThatPairOnly)
{
    m_tasks.CreateApplyItemTask("Bran", "Amulet", "Altar", "", "");
    m_tasks.CreateApplyItemTask("Gorm", "Axe", "Altar", "", "");
    m_tasks.CreateApplyItemTask("Mara", "Amulet", "HutDoor", "", "");
    m_tasks.CreateContactWithTask("Tobin", "Altar", "", "");
    const struct
    {
        const char* item;
        const char* target;
        bool        waiting;
    } cases[] = {{"Amulet", "Altar", true}, {"Axe", "Altar", true},  {"Amulet", "HutDoor", true},
                 {"Axe", "HutDoor", false}, {"", "Altar", false},    {"Amulet", "altar", false},
                 {"Amulet", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on " + c.target);
        // The match is exact and case-sensitive ("altar" fails), an empty item or target matches
        // nothing, and Tobin's contact task naming Altar does not count.
        EXPECT_EQ(m_tasks.IsWaitingForItemOn(c.item, c.target), c.waiting);
    }

    // The answer is false when no Apply Item task waits for that pair, even though each name
    // appears in some other task.
    EXPECT_FALSE(m_tasks.OnItemApplied("Axe", "HutDoor"));
    EXPECT_TRUE(m_tasks.OnItemApplied("Amulet", "Altar"));
    EXPECT_TRUE(Completed("Bran"));
    EXPECT_EQ(Highlights("Bran"), 1);
    for (const char* other : {"Gorm", "Mara", "Tobin"}) {
        EXPECT_FALSE(Completed(other)) << other;
    }
    // Done once: the object waits for that item no more.
    EXPECT_FALSE(m_tasks.IsWaitingForItemOn("Amulet", "Altar"));
    // Once done, the same pair completes nothing, returns false and adds no highlight.
    EXPECT_FALSE(m_tasks.OnItemApplied("Amulet", "Altar"));
    EXPECT_EQ(Highlights("Bran"), 1);
}

}  // namespace
