// The task list window and the task bar: filling a slot from a task element
// (icons kept, counts and colours, texts by type, frames, the info button),
// the list's slots, and the bar's switching, fading, stepping, following of
// obtained items and highlights, with the panel that slides the open list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CAITaskListWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIStatic.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace {

// Registers the item, tool and inhabitant ids that a task slot looks up. Each inhabitant's
// sRealName is "name_" plus its id, and the tests read that back as the slot's NPC name and
// tooltip, e.g. "name_Tobin" for Tobin. Shell is registered as an item but gets no icon
// description below, and "Pebble" and "Nobody" are in no catalogue at all.
void ReadCatalogues()
{
    CGameAssets& assets = CGameAssets::Instance();
    enXml items(hashstring("Items"));
    for (const char* id : {"Banana", "Apple", "Shell"}) {
        items.AddChild(hashstring("Item"))->SetStringAttribute(hashstring("sID"), id);
    }
    assets.ReadItems(items);
    enXml tools(hashstring("Tools"));
    tools.AddChild(hashstring("Tool"))->SetStringAttribute(hashstring("sID"), "Axe");
    assets.ReadTools(tools);
    enXml npcs(hashstring("NPCs"));
    for (const char* id : {"Tobin", "Mara", "Gorm", "Bran", "Elder", "Ada"}) {
        enXml* npc = npcs.AddChild(hashstring("NPC"));
        npc->SetStringAttribute(hashstring("sID"), id);
        npc->SetStringAttribute(hashstring("sRealName"), std::string("name_") + id);
    }
    assets.ReadNPCs(npcs);
}

// Fixture for one task slot on its own. It writes the slot template to disk and fills Game\\Tasks
// and the inventory through the broker, so a test can call FillTaskSlot directly with no window
// around the slot.
class TaskWindowsTest : public GameWindowsWorld
{
protected:
    TaskWindowsTest()
    {
        // The broker is a singleton that outlives each test, so these branches are emptied first.
        // Otherwise tasks, held items, window flags or pointer state from an earlier test would
        // leak into this one.
        for (const char* branch : {"Game", "Windows", "View", "Mouse"}) {
            CBroker::Instance().FindNode(branch, true)->DeleteChildren();
        }
        ReadCatalogues();
        std::vector<std::unique_ptr<enXml>> files;
        std::vector<std::pair<std::string, const enXml*>> indexed;
        // Descriptions are indexed by entity name. The "<id> Icon" entries give inhabitants and
        // items their icons, and "TaskBar Cell Highlight" is the entity that Highlights counts.
        // Shell and Nobody have no entry, so they get no icon.
        for (const char* name : {"Tobin Icon", "Mara Icon", "Gorm Icon", "Bran Icon", "Elder Icon", "Ada Icon",
                                 "Banana Icon", "Apple Icon", "Axe Icon", "TaskBar Cell Highlight"}) {
            files.push_back(EntityDescription(name));
            indexed.emplace_back(name, files.back().get());
        }
        Index(indexed);
        WritePlain("IconPlace.xml", "Icon Place");
        WritePlain("RedFrame.xml", "Red Frame");
        WritePlain("GreenFrame.xml", "Green Frame");
        WritePlain("Amount.xml", "Amount");
        WritePlain("NPCName.xml", "NPC Name");
        WritePlain("TaskText.xml", "Task Text");
        WritePlain("Info.xml", "Info Button");
        // The NPC button and each item button nest the same icon place and frame files. Because of
        // that, the tests can ask any button for "Icon Place", "Red Frame" or "Green Frame" by
        // name.
        std::unique_ptr<enXml> npcButton = EntityDescription("NPC Btn");
        for (const char* child : {"IconPlace.xml", "RedFrame.xml", "GreenFrame.xml"}) {
            AddSubEntity(*npcButton, child);
        }
        WriteEntityFile("NPCBtn.xml", *npcButton);
        std::unique_ptr<enXml> slot = EntityDescription("TaskSlot");
        AddSubEntity(*slot, "NPCBtn.xml");
        AddSubEntity(*slot, "NPCName.xml");
        AddSubEntity(*slot, "TaskText.xml");
        // Five item buttons, named "Item Btn 1" to "Item Btn 5". A task's sixth item has no button
        // to go to, as ItemListsEndAtAnEmptyNameOrAZeroAmount checks.
        for (int i = 1; i <= 5; ++i) {
            std::unique_ptr<enXml> button = EntityDescription("Item Btn " + std::to_string(i));
            for (const char* child : {"IconPlace.xml", "Amount.xml", "RedFrame.xml", "GreenFrame.xml"}) {
                AddSubEntity(*button, child);
            }
            const std::string file = "ItemBtn" + std::to_string(i) + ".xml";
            WriteEntityFile(file, *button);
            AddSubEntity(*slot, file);
        }
        AddSubEntity(*slot, "Info.xml");
        WriteEntityFile("TaskSlot.xml", *slot);
        // Ten slots of ten give room for everything that Hold writes. Any test that wipes Game
        // must write these two values again.
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 10);
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
    }
    // Destroys the entity manager's instance when each test ends, so slots and icons made in one
    // test do not carry into the next.
    ~TaskWindowsTest() override { enEntityManager::DestroyInstance(); }

    void WritePlain(const char* file, const char* name)
    {
        const std::unique_ptr<enXml> root = EntityDescription(name);
        WriteEntityFile(file, *root);
    }
    // A slot made from the template, on its own.
    static CEntity* MakeSlot()
    {
        // Each call builds a new entity tree from TaskSlot.xml in the Entities folder under the
        // module directory, where the constructor wrote it.
        return gaEntityManager::Instance().CreateEntityFromFile(GetModuleDirectory() + "Entities\\TaskSlot.xml");
    }
    // Gives the slot's buttons controls, so that they carry tooltips.
    static void AddControls(CEntity& slot, const std::string& prefix)
    {
        // The NPC button, the Info Button and the five item buttons make seven buttons in all.
        // FillTaskSlot's tooltips are read through these controls, and
        // InfoButtonShowsOnlyWithAFullDescription shows that the info button stays hidden on a
        // slot without them.
        std::vector<CEntity*> buttons = {slot.GetChildByName("NPC Btn"), slot.GetChildByName("Info Button")};
        for (int i = 1; i <= 5; ++i) {
            buttons.push_back(slot.GetChildByName("Item Btn " + std::to_string(i)));
        }
        for (CEntity* button : buttons) {
            // Each control's sID is the prefix followed by the button's name, e.g. "T\\NPC Btn",
            // so no two buttons of one slot share an id.
            button->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", prefix + button->GetName()}})));
        }
    }

    // Appends a new child, tagged with the inhabitant's id, under Game\\Tasks. Calling it twice
    // with one id gives two children with the same tag, which is why some tests delete a node
    // before adding the same inhabitant again. Every attribute is written as a string except
    // bCompleted.
    static enXml* AddTask(const char* npc, const char* type, bool done = false, const char* overrideText = "",
                          const char* fullInfo = "")
    {
        enXml* task = CBroker::Instance().FindNode("Game\\Tasks", true)->AddChild(hashstring(npc));
        task->SetStringAttribute(hashstring("sType"), type);
        task->SetBoolAttribute(hashstring("bCompleted"), done);
        task->SetStringAttribute(hashstring("sOverrideText"), overrideText);
        task->SetStringAttribute(hashstring("sTaskFullInfo"), fullInfo);
        return task;
    }
    // Amounts are written as string attributes, so a test can pass "0", "-2" or any other text,
    // and the slot must parse it.
    static enXml* AddObtainTask(const char* npc, const std::vector<std::pair<std::string, std::string>>& items)
    {
        enXml* task = AddTask(npc, "Obtain Item");
        enXml* list = task->AddChild(hashstring("ItemsList"));
        for (const auto& item : items) {
            enXml* entry = list->AddChild(hashstring("Item"));
            entry->SetStringAttribute(hashstring("sName"), item.first);
            entry->SetStringAttribute(hashstring("iAmount"), item.second);
        }
        return task;
    }
    // Slots are numbered from 1, and the default is the first slot. A later Hold on the same slot
    // overwrites both the id and the amount, so the slot then holds only the new item.
    static void Hold(const char* item, int amount, int slot = 1)
    {
        const std::string path = "Game\\Inventory\\Slots\\Slot" + std::to_string(slot) + "\\";
        CBroker::Instance().SetStringSubParameter(path + "sItemID", item);
        CBroker::Instance().SetIntSubParameter(path + "iAmount", amount);
    }

    // What a filled slot shows, read back from its entities.
    static CEntity* Icon(const CEntity& button)
    {
        // An icon is the first child of the button's "Icon Place". A button without that place, or
        // with an empty place, gives null.
        const CEntity* place = button.GetChildByName("Icon Place");
        return place ? place->GetFirstChild() : nullptr;
    }
    static std::string IconName(const CEntity& button)
    {
        const CEntity* icon = Icon(button);
        return icon ? icon->GetName() : std::string();
    }
    static bool Shown(const CEntity* entity) { return entity && entity->IsVisible(); }
    static CEntity* Item(const CEntity& slot, int i) { return slot.GetChildByName("Item Btn " + std::to_string(i)); }
    static CEntity* Npc(const CEntity& slot) { return slot.GetChildByName("NPC Btn"); }
    // "<no control>" differs from every real tooltip, including an empty one. A slot built without
    // AddControls therefore fails an equality check visibly rather than passing as "".
    static std::string ToolTip(const CEntity* entity)
    {
        CAIFrontendControl* control = CFrontendManager::Instance().FindControlByEntity(entity);
        return control ? control->GetToolTipText() : std::string("<no control>");
    }
    // The shown item buttons as "icon amount", joined by "; ".
    static std::string Items(const CEntity& slot)
    {
        // Hidden buttons are skipped, so "" means no item button shows. Each shown button adds its
        // icon name, a space and its amount text, e.g. "Banana Icon 2/3". An empty amount leaves a
        // trailing space, as in "Gorm Icon ".
        std::string text;
        for (int i = 1; i <= 5; ++i) {
            const CEntity* button = Item(slot, i);
            if (Shown(button)) {
                text += (text.empty() ? "" : "; ") + IconName(*button) + " " +
                        button->GetChildByName("Amount")->GetText();
            }
        }
        return text;
    }
};


// ---- one slot ----

TEST_F(TaskWindowsTest, ItemCountsColourAndFrameByWhatIsHeld)
{
    CEntity* slot = MakeSlot();
    ASSERT_NE(slot, nullptr);
    // Each row gives the item, the need as the task writes it, the amount held, whether the item
    // is a tool, the expected "held/needed" text and whether that counts as enough. Because 5/5 is
    // enough, enough means held is at least the need. Example: 3 of 5 is not enough, while 7 of 5
    // and 5 of 5 are.
    const struct { const char* item; const char* need; int held; bool tool; const char* text; bool enough; } cases[] = {
        {"Banana", "5", 3, false, "3/5", false},
        {"Banana", "5", 7, false, "7/5", true},
        {"Banana", "5", 5, false, "5/5", true},
        {"Axe", "1", 0, true, "0/1", false},
        {"Axe", "1", 1, true, "1/1", true},
        {"Pebble", "2", 0, false, "0/2", false},   // in no catalogue: never held
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.text);
        // Wiping Game clears the previous pass's task and held amount. The wipe also removes the
        // inventory sizes set in the constructor, so they are written again before Hold.
        CBroker::Instance().FindNode("Game", true)->DeleteChildren();
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 10);
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
        if (c.tool) {
            // A tool is given through Game\\Tools\\<id>\\bAvailable, not through an inventory
            // slot. The expected texts show it counting as 1 when that flag is true and 0 when it
            // is false.
            CBroker::Instance().SetBoolSubParameter("Game\\Tools\\Axe\\bAvailable", c.held > 0);
        } else if (c.held > 0) {
            Hold(c.item, c.held);
        }
        const enXml* task = AddObtainTask("Tobin", {{c.item, c.need}});
        // The same slot entity is refilled on every pass. Each pass therefore also checks that a
        // refill replaces the previous case's amount, colour and frames.
        CAITaskListWindow::FillTaskSlot(task, *slot);
        const CEntity* button = Item(*slot, 1);
        EXPECT_TRUE(Shown(button));
        EXPECT_EQ(button->GetChildByName("Amount")->GetText(), c.text);
        EXPECT_EQ(button->GetChildByName("Amount")->GetTextColor(),
                  c.enough ? CAITaskListWindow::GetEnoughColor() : CAITaskListWindow::GetNotEnoughColor());
        EXPECT_EQ(Shown(button->GetChildByName("Green Frame")), c.enough);
        EXPECT_EQ(Shown(button->GetChildByName("Red Frame")), !c.enough);
        // A task with one needed item fills only the first button and leaves the second hidden.
        EXPECT_FALSE(Shown(Item(*slot, 2)));
    }
    // These are the default colours. TaskListTest builds a window whose dwEnoughItemsColor changes
    // what GetEnoughColor returns for every slot, so the colour is shared rather than kept per
    // slot.
    EXPECT_EQ(CAITaskListWindow::GetEnoughColor(), 0xFF00FF00u);
    EXPECT_EQ(CAITaskListWindow::GetNotEnoughColor(), 0xFF000000u);
}

TEST_F(TaskWindowsTest, TextsButtonsAndFramesFollowTheTasksType)
{
    CEntity* slot = MakeSlot();
    ASSERT_NE(slot, nullptr);
    // Controls are needed for the tooltip checks on the NPC button and the item buttons further
    // down.
    AddControls(*slot, "T\\");
    const CEntity* text = slot->GetChildByName("Task Text");

    // A trigger task's text is its type, then a newline, then the sTriggerID value in brackets, so
    // "Gate" gives "Interract With Trigger\n(Gate)". The task is created completed, so the NPC
    // button shows its completed frame.
    enXml* trigger = AddTask("Tobin", "Interract With Trigger", true);
    trigger->SetStringSubParameter(hashstring("sTriggerID"), "Gate");
    CAITaskListWindow::FillTaskSlot(trigger, *slot);
    EXPECT_EQ(text->GetText(), "Interract With Trigger\n(Gate)");
    EXPECT_EQ(slot->GetChildByName("NPC Name")->GetText(), "name_Tobin");
    EXPECT_EQ(IconName(*Npc(*slot)), "Tobin Icon");
    EXPECT_EQ(ToolTip(Npc(*slot)), "name_Tobin");
    EXPECT_TRUE(Shown(Npc(*slot)->GetChildByName("Green Frame"))) << "a completed task";
    EXPECT_FALSE(Shown(Npc(*slot)->GetChildByName("Red Frame")));
    EXPECT_EQ(Items(*slot), "");

    // A contact task puts the contact's icon and real name on the second item button and leaves
    // the first item button hidden. The task is open, so the red frame shows on the NPC button.
    enXml* contact = AddTask("Mara", "Contact With");
    contact->SetStringSubParameter(hashstring("sContactNPC"), "Gorm");
    CAITaskListWindow::FillTaskSlot(contact, *slot);
    EXPECT_EQ(text->GetText(), "ic_talkto");
    EXPECT_TRUE(Shown(Npc(*slot)->GetChildByName("Red Frame"))) << "an open task";
    EXPECT_FALSE(Shown(Item(*slot, 1)));
    EXPECT_EQ(Items(*slot), "Gorm Icon ") << "the contact alone, on the second button";
    EXPECT_EQ(ToolTip(Item(*slot, 2)), "name_Gorm");

    // An override text is shown translated (a plain text as it is), with no
    // items, whatever the type.
    enXml* overridden = AddObtainTask("Gorm", {{"Banana", "2"}});
    // The override is set after creation, replacing the empty sOverrideText that AddTask wrote.
    // Refilling the slot makes it take effect at once.
    overridden->SetStringAttribute(hashstring("sOverrideText"), "ic_wants");
    CAITaskListWindow::FillTaskSlot(overridden, *slot);
    EXPECT_EQ(text->GetText(), "ic_wants");
    EXPECT_EQ(Items(*slot), "");
    // A second override on the same task replaces the first on the next refill; here the key comes
    // back translated as "Done".
    overridden->SetStringAttribute(hashstring("sOverrideText"), "ic_profcompleted");
    CAITaskListWindow::FillTaskSlot(overridden, *slot);
    EXPECT_EQ(text->GetText(), "Done");

    // Type names are matched exactly. "obtain item" in lower case gets the same default text as
    // "Scripted", not the "Obtain Item" text.
    const struct { const char* type; const char* text; } types[] = {
        {"Obtain Item", "ic_wants"},           {"Move To Location", "ic_explore"},
        {"Apply Item", "ic_wanttouse"},        {"Scripted", "wants something from you..."},
        {"obtain item", "wants something from you..."},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        EXPECT_EQ(CAITaskListWindow::GetTaskText(*AddTask("Bran", t.type)), t.text);
        // Removes this pass's Bran, so Game\\Tasks does not gather one Bran child per pass.
        delete CBroker::Instance().FindNode("Game\\Tasks\\Bran", false);
    }
}

TEST_F(TaskWindowsTest, InfoButtonShowsOnlyWithAFullDescription)
{
    CEntity* slot = MakeSlot();
    AddControls(*slot, "T\\");
    const CEntity* info = slot->GetChildByName("Info Button");
    // The fifth argument is sTaskFullInfo. A non-empty value shows the info button and becomes its
    // tooltip.
    CAITaskListWindow::FillTaskSlot(AddTask("Tobin", "Contact With", false, "", "Find Gorm by the hut"), *slot);
    EXPECT_TRUE(Shown(info));
    EXPECT_EQ(ToolTip(info), "Find Gorm by the hut");
    CAITaskListWindow::FillTaskSlot(AddTask("Gorm", "Contact With", false, "", "ic_profcompleted"), *slot);
    EXPECT_EQ(ToolTip(info), "Done") << "a key of the table, translated";
    // An empty sTaskFullInfo hides the info button again when the same slot is refilled.
    CAITaskListWindow::FillTaskSlot(AddTask("Mara", "Contact With"), *slot);
    EXPECT_FALSE(Shown(info));

    // Without a control the button stays hidden.
    CEntity* bare = MakeSlot();
    // This slot has no controls, so even a non-empty description leaves its info button hidden.
    CAITaskListWindow::FillTaskSlot(AddTask("Gorm", "Contact With", false, "", "text"), *bare);
    EXPECT_FALSE(Shown(bare->GetChildByName("Info Button")));
}

TEST_F(TaskWindowsTest, ItemListsEndAtAnEmptyNameOrAZeroAmount)
{
    CEntity* slot = MakeSlot();
    // Two bananas are held, so every Banana line reads 2 over its need and every Apple line reads
    // 0 over its need.
    Hold("Banana", 2);
    // Each row shows where the list stops. An empty name stops it before "Apple", and an amount of
    // "0" stops it before the second Banana. A negative "-2" does not stop it and is shown as
    // read. A sixth item finds no sixth button, and an empty list shows nothing.
    const struct { std::vector<std::pair<std::string, std::string>> items; const char* shown; } cases[] = {
        {{{"Banana", "1"}, {"", "3"}, {"Apple", "1"}}, "Banana Icon 2/1"},
        {{{"Apple", "1"}, {"Banana", "0"}, {"Banana", "1"}}, "Apple Icon 0/1"},
        {{{"Banana", "-2"}}, "Banana Icon 2/-2"},
        {{{"Apple", "1"}, {"Apple", "2"}, {"Apple", "3"}, {"Apple", "4"}, {"Apple", "5"}, {"Banana", "1"}},
         "Apple Icon 0/1; Apple Icon 0/2; Apple Icon 0/3; Apple Icon 0/4; Apple Icon 0/5"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Removes the whole task branch so that only this pass's task exists. delete on a null
        // pointer does nothing, so a branch that is not there yet is harmless.
        delete CBroker::Instance().FindNode("Game\\Tasks", false);
        CAITaskListWindow::FillTaskSlot(AddObtainTask("Tobin", c.items), *slot);
        EXPECT_EQ(Items(*slot), c.shown);
    }
    // A task without "ItemsList" and a null task show no items at all.
    CAITaskListWindow::FillTaskSlot(AddTask("Mara", "Obtain Item"), *slot);
    // Refilling the slot with a task that has no "ItemsList" also clears the items left by the
    // last case above.
    EXPECT_EQ(Items(*slot), "");
}

TEST_F(TaskWindowsTest, RefillsKeepRightIconsAndEmptyingClearsEverything)
{
    CEntity* slot = MakeSlot();
    Hold("Banana", 1);
    // One banana of three is held first, then two. The amount text must change while the NPC icon
    // and the item icon stay the very same entity objects.
    const enXml* tobin = AddObtainTask("Tobin", {{"Banana", "3"}});
    CAITaskListWindow::FillTaskSlot(tobin, *slot);
    const CEntity* npcIcon = Icon(*Npc(*slot));
    const CEntity* itemIcon = Icon(*Item(*slot, 1));
    ASSERT_NE(npcIcon, nullptr);
    ASSERT_NE(itemIcon, nullptr);
    Hold("Banana", 2);
    CAITaskListWindow::FillTaskSlot(tobin, *slot);
    EXPECT_EQ(Icon(*Npc(*slot)), npcIcon) << "kept, so its animation goes on";
    EXPECT_EQ(Icon(*Item(*slot, 1)), itemIcon);
    EXPECT_EQ(Items(*slot), "Banana Icon 2/3");

    // A different inhabitant replaces the icon. The old NPC icon is killed and the place ends up
    // with exactly one child, so refills do not pile up icons.
    CAITaskListWindow::FillTaskSlot(AddObtainTask("Mara", {{"Apple", "1"}}), *slot);
    EXPECT_EQ(IconName(*Npc(*slot)), "Mara Icon") << "replaced at once";
    EXPECT_TRUE(npcIcon->IsKilled());
    EXPECT_EQ(Npc(*slot)->GetChildByName("Icon Place")->GetChildCount(), 1);

    // An inhabitant without an icon leaves the place empty.
    CAITaskListWindow::FillTaskSlot(AddTask("Nobody", "Contact With"), *slot);
    // "Nobody" is neither in the catalogue nor in the icon index, so both the icon place and the
    // name come out empty.
    EXPECT_EQ(Icon(*Npc(*slot)), nullptr);
    EXPECT_EQ(slot->GetChildByName("NPC Name")->GetText(), "");

    // A null task empties everything a fill can set: the icon, the name, the text, both frames,
    // the items and the info button.
    CAITaskListWindow::FillTaskSlot(nullptr, *slot);
    EXPECT_EQ(Icon(*Npc(*slot)), nullptr);
    EXPECT_EQ(slot->GetChildByName("NPC Name")->GetText(), "");
    EXPECT_EQ(slot->GetChildByName("Task Text")->GetText(), "");
    EXPECT_FALSE(Shown(Npc(*slot)->GetChildByName("Red Frame")));
    EXPECT_FALSE(Shown(Npc(*slot)->GetChildByName("Green Frame")));
    EXPECT_EQ(Items(*slot), "");
    EXPECT_FALSE(Shown(slot->GetChildByName("Info Button")));

    // A slot missing its children is filled as far as it goes.
    CEntity* bare = MakeEntity("Bare");
    // MakeEntity gives an entity with no children. The fill finds none of its parts by name and
    // adds none of them.
    CAITaskListWindow::FillTaskSlot(tobin, *bare);
    EXPECT_EQ(bare->GetChildCount(), 0);
}

// ---- the list window ----


class TaskListTest : public TaskWindowsTest
{
protected:
    // Builds a list window whose child "Slots Window" is a slot grid with one column and a
    // vertical step of -100, made from TaskSlot.xml. The CAITaskListWindow is attached after the
    // pane is already under its entity.
    TaskListTest()
    {
        m_listEntity = MakeEntity("TaskList Window");
        m_listEntity->SetTextLabel(false);
        CEntity* pane = MakeEntity("Slots Window");
        pane->SetTextLabel(false);
        std::unique_ptr<enXml> element =
            MakeElement({{"iNumSlotsHoriz", "1"}, {"fSlotsIntervalVert", "-100"}, {"sSlotTemplate", "TaskSlot.xml"}});
        // The element's file name puts it in the Entities folder, next to the TaskSlot.xml
        // template that the pane names.
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
        pane->SetLifeTimeAI(new CAISlotsWindow(*element));
        m_listEntity->AddChild(pane);
        // Zero fade times make ShowNow and HideNow take effect without a fade. dwEnoughItemsColor
        // replaces the enough colour that every slot uses, which the first list test reads back.
        m_list = new CAITaskListWindow(*MakeElement({{"sID", "Windows\\TaskList"},
                                                     {"fShowFadeInTime", "0"},
                                                     {"fHideFadeOutTime", "0"},
                                                     {"bAllowMovement", "false"},
                                                     {"dwEnoughItemsColor", "ff00c000"}}));
        m_listEntity->AppendSuffixAI(m_list);
    }
    // Slots are children of the pane named Slot1, Slot2 and so on. The result is null before the
    // pane has built them and beyond the last one.
    CEntity* ListSlot(int n) const
    {
        return m_listEntity->GetChildByName("Slots Window")->GetChildByName("Slot" + std::to_string(n));
    }

    CEntity*           m_listEntity = nullptr;
    CAITaskListWindow* m_list = nullptr;
};


TEST_F(TaskListTest, ShowsTheFirstTasksInOrderAndEmptiesTheSlotsBeyond)
{
    for (const char* npc : {"Tobin", "Mara", "Gorm", "Bran", "Elder", "Ada"}) {
        AddTask(npc, "Contact With");
    }
    // Six tasks exist but the window has four slots, so only the first four tasks, in the order
    // they were added, are shown.
    EXPECT_EQ(m_list->GetSlotCount(), 4);
    EXPECT_EQ(CAITaskListWindow::GetEnoughColor(), 0xFF00C000u);
    m_list->UpdateContents();
    // UpdateContents before any tick builds no slots; the first tick builds them.
    EXPECT_EQ(ListSlot(1), nullptr) << "nothing before the first tick";
    Tick();
    ASSERT_TRUE(m_list->AreSlotsBuilt());
    const char* shown[] = {"Tobin Icon", "Mara Icon", "Gorm Icon", "Bran Icon"};
    for (int n = 1; n <= 4; ++n) {
        ASSERT_NE(ListSlot(n), nullptr);
        EXPECT_EQ(IconName(*Npc(*ListSlot(n))), shown[n - 1]);
    }
    EXPECT_EQ(ListSlot(5), nullptr);
    // Slot 2 sits one vertical step of -100 from slot 1.
    EXPECT_FLOAT_EQ(ListSlot(2)->GetGlobalMatrix().m[3][1], -100.0f);

    // Removing the last four tasks leaves Tobin and Mara. RefreshAllWindows must keep Tobin's icon
    // object and empty slots 3 and 4 completely, with no text or frame left showing.
    const CEntity* tobin = Icon(*Npc(*ListSlot(1)));
    for (const char* npc : {"Gorm", "Bran", "Elder", "Ada"}) {
        delete CBroker::Instance().FindNode(std::string("Game\\Tasks\\") + npc, false);
    }
    CWindowsManager::Instance().RefreshAllWindows();
    EXPECT_EQ(Icon(*Npc(*ListSlot(1))), tobin);
    EXPECT_EQ(IconName(*Npc(*ListSlot(2))), "Mara Icon");
    for (int n = 3; n <= 4; ++n) {
        EXPECT_EQ(Icon(*Npc(*ListSlot(n))), nullptr);
        EXPECT_EQ(ListSlot(n)->GetChildByName("Task Text")->GetText(), "");
        EXPECT_FALSE(Shown(Npc(*ListSlot(n))->GetChildByName("Red Frame")));
    }

    // Once a second, in any state.
    AddTask("Gorm", "Contact With");
    for (int i = 0; i < 60; ++i) {
        Tick();
    }
    // Gorm is third in task order after Tobin and Mara, so the periodic refresh alone places him
    // in slot 3.
    EXPECT_EQ(IconName(*Npc(*ListSlot(3))), "Gorm Icon");
}

// ---- the task bar ----


class TaskBarTest : public TaskListTest
{
protected:
    // The bar entity sits under the panel. Its single slot is renamed "Slot", and the three
    // controls get ids equal to their names, which presses and the visibility checks use. The
    // bar's element is empty, so its period and fade length keep their defaults, 300 and 30 ticks.
    TaskBarTest()
    {
        m_panel = MakeEntity("TaskBar Panel");
        m_panel->SetTextLabel(false);
        // fShiftYPerTask 100 and fShiftTime 1.6667 set the panel's slide, which
        // ThePanelSlidesTheOpenListIntoPlace traces.
        m_panel->AppendSuffixAI(new CAITaskBarPanel(*MakeElement({{"fShiftYPerTask", "100"}, {"fShiftTime", "1.6667"}})));
        m_barEntity = MakeEntity("TaskBar");
        m_barEntity->SetTextLabel(false);
        m_slot = MakeSlot();
        m_slot->SetName("Slot");
        m_barEntity->AddChild(m_slot);
        m_panel->AddChild(m_barEntity);
        for (const char* id : {"TaskBar Up", "TaskBar Down", "HUD\\TaskList"}) {
            CEntity* button = MakeEntity(id);
            button->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", id}})));
            m_barEntity->AddChild(button);
        }
        m_bar = new CAITaskBar(*MakeElement({}));
        m_barEntity->AppendSuffixAI(m_bar);
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }
    // Reads whether the bar's slot shows from View\\bShowTaskBarSlot; a missing value reads as
    // false. The value is false while the old task fades out and the next one fades in.
    static bool SlotFlag() { return CBroker::Instance().GetBoolSubParameterRet("View\\bShowTaskBarSlot", false); }
    std::string Current() const { return m_bar->GetCurrentTask(); }
    // Counts, by name, the highlight entities among the icon's direct children. A null icon counts
    // 0.
    int Highlights(const CEntity* icon) const
    {
        int count = 0;
        for (const CEntity* child = icon ? icon->GetFirstChild() : nullptr; child; child = child->GetNext()) {
            count += child->GetName() == "TaskBar Cell Highlight" ? 1 : 0;
        }
        return count;
    }

    CEntity*    m_panel = nullptr;
    CEntity*    m_barEntity = nullptr;
    CEntity*    m_slot = nullptr;
    CAITaskBar* m_bar = nullptr;
};


TEST_F(TaskBarTest, OneTaskNeverSwitchesAndHidesTheArrows)
{
    // 700 ticks cover more than two auto-switch periods of 300, yet with a single task the slot
    // never fades.
    AddObtainTask("Tobin", {{"Banana", "4"}});
    EXPECT_EQ(m_bar->GetAutoSwitchPeriod(), 300);
    EXPECT_EQ(m_bar->GetFadeLength(), 30);
    for (int i = 0; i < 700; ++i) {
        Tick();
        ASSERT_TRUE(SlotFlag()) << "tick " << i;
    }
    EXPECT_EQ(Current(), "Tobin");
    EXPECT_EQ(IconName(*Npc(*m_slot)), "Tobin Icon");
    // With one task there is nothing to step to or list, so both arrows are hidden and the list
    // button is disabled.
    EXPECT_FALSE(CAIDialog::IsControlVisible(hashstring("TaskBar Up"), false));
    EXPECT_FALSE(CAIDialog::IsControlVisible(hashstring("TaskBar Down"), false));
    EXPECT_FALSE(CAIDialog::IsControlEnabled(hashstring("HUD\\TaskList")));
    // Four bananas meet Tobin's need of four, but there is no other task to bring forward.
    Hold("Banana", 4);
    m_bar->FindTaskForObtainedItems(hashstring("Banana"));
    EXPECT_EQ(Current(), "Tobin");

    // A second task brings the arrows and the list button back within 20 ticks.
    AddTask("Mara", "Contact With");
    Ticks(20);
    EXPECT_TRUE(CAIDialog::IsControlVisible(hashstring("TaskBar Up"), false));
    EXPECT_TRUE(CAIDialog::IsControlEnabled(hashstring("HUD\\TaskList")));
}

TEST_F(TaskBarTest, SwitchesAfterThePeriodWithAFadeOfItsLength)
{
    AddTask("Tobin", "Contact With");
    AddTask("Mara", "Contact With");
    AddTask("Gorm", "Contact With");
    // Starting from a known task makes the order fixed: Mara comes after Tobin.
    ASSERT_TRUE(m_bar->ShowTask(hashstring("Tobin")));
    // falseAt records the first tick on which the slot is hidden, and trueAt the first later tick
    // on which it shows again. The loop ends once trueAt is set.
    int falseAt = -1, trueAt = -1;
    for (int i = 1; i <= 400 && trueAt < 0; ++i) {
        Tick();
        if (!SlotFlag() && falseAt < 0) {
            falseAt = i;
            EXPECT_EQ(Current(), "Tobin") << "the old task fades out";
        } else if (SlotFlag() && falseAt >= 0) {
            trueAt = i;
        }
    }
    // The fade starts at tick 300, the default period, and the next task shows 30 ticks later, the
    // fade length, i.e. at tick 330.
    EXPECT_EQ(falseAt, 300);
    EXPECT_EQ(trueAt - falseAt, 30);
    EXPECT_EQ(Current(), "Mara");
    EXPECT_EQ(IconName(*Npc(*m_slot)), "Mara Icon");

    // A task shown on request cancels a fade under way.
    Ticks(300);
    // Another full period counted from Mara's showing has started the next fade, so the bar is
    // mid-fade here.
    ASSERT_TRUE(m_bar->IsFading());
    EXPECT_TRUE(m_bar->ShowTask(hashstring("Tobin")));
    EXPECT_FALSE(m_bar->IsFading());
    EXPECT_TRUE(SlotFlag());
    // An id with no task returns false and leaves the current task in place.
    EXPECT_FALSE(m_bar->ShowTask(hashstring("Nobody")));
    EXPECT_EQ(Current(), "Tobin");
}

TEST_F(TaskBarTest, ArrowsWrapAtBothEnds)
{
    AddTask("Tobin", "Contact With");
    AddTask("Mara", "Contact With");
    AddTask("Gorm", "Contact With");
    // Each row is the start task, the pressed control and the expected task. Down after the last
    // task wraps to the first, and Up before the first wraps to the last. "taskbar down" in lower
    // case is a different id and changes nothing, and the list button does not step.
    const struct { const char* from; const char* press; const char* to; } cases[] = {
        {"Gorm", "TaskBar Down", "Tobin"}, {"Tobin", "TaskBar Up", "Gorm"},   {"Mara", "TaskBar Down", "Gorm"},
        {"Mara", "TaskBar Up", "Tobin"},   {"Mara", "taskbar down", "Mara"},  {"Mara", "HUD\\TaskList", "Mara"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.press);
        ASSERT_TRUE(m_bar->ShowTask(hashstring(c.from)));
        PostButtonPressed(c.press);
        Tick();
        EXPECT_EQ(Current(), c.to);
        // A press restarts the auto-switch count, so after the single tick it is at most 1.
        EXPECT_LE(m_bar->GetAutoSwitchCounter(), 1);
    }
}

TEST_F(TaskBarTest, AMouseRestingOnTheBarHoldsTheTask)
{
    AddTask("Tobin", "Contact With");
    AddTask("Mara", "Contact With");
    m_bar->ShowTask(hashstring("Tobin"));
    // While the pointer rests on the NPC icon, the count is held at 0, and 300 ticks pass without
    // a switch.
    Point(Icon(*Npc(*m_slot)));
    Ticks(300);
    EXPECT_TRUE(SlotFlag());
    EXPECT_EQ(m_bar->GetAutoSwitchCounter(), 0) << "the period starts again";
    // After the pointer leaves, the count starts again from 0: 299 ticks later the slot still
    // shows, and tick 300 starts the fade.
    Point(nullptr);
    Ticks(299);
    EXPECT_TRUE(SlotFlag());
    Tick();
    EXPECT_FALSE(SlotFlag());
}

TEST_F(TaskBarTest, AnObtainedItemBringsForwardTheTaskThatStillNeedsIt)
{
    AddTask("Tobin", "Contact With");
    // Mara needs Apple 1 and Banana 4, Gorm needs Banana 9, and Tobin needs no items.
    AddObtainTask("Mara", {{"Apple", "1"}, {"Banana", "4"}});
    AddObtainTask("Gorm", {{"Banana", "9"}});
    m_bar->ShowTask(hashstring("Tobin"));
    // Holding 4 meets Mara's 4, and she is shown. Holding 5 passes her need, so Gorm, who needs 9,
    // is chosen. Holding 10 passes both needs, and the bar stays on Tobin. So a task is brought
    // forward only while the held amount has not gone past its need.
    const struct { int held; const char* shown; } cases[] = {{4, "Mara"}, {5, "Gorm"}, {10, "Tobin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        // Each pass starts from Tobin, so its result does not depend on the pass before.
        m_bar->ShowTask(hashstring("Tobin"));
        Hold("Banana", c.held);
        CAITaskBar::HighlightTasksForItem(hashstring("Banana"));
        EXPECT_EQ(Current(), c.shown);
    }
    // The item's icon in the shown task gets two highlights per request.
    m_bar->ShowTask(hashstring("Mara"));
    // Mara still needs bananas at three held. Banana is her second item, so the second button's
    // icon gets the highlights and the Apple button's icon gets none.
    Hold("Banana", 3);
    CAITaskBar::HighlightTasksForItem(hashstring("Banana"));
    EXPECT_EQ(Current(), "Mara");
    EXPECT_EQ(Highlights(Icon(*Item(*m_slot, 2))), 2);
    EXPECT_EQ(Highlights(Icon(*Item(*m_slot, 1))), 0);
    CAITaskBar::ShowAndHighlightTask(hashstring("Mara"));
    EXPECT_EQ(Highlights(Icon(*Npc(*m_slot))), 2);
    // An unknown task, and an item that no task needs (Shell), leave the current task alone.
    CAITaskBar::ShowAndHighlightTask(hashstring("Nobody"));
    CAITaskBar::HighlightTasksForItem(hashstring("Shell"));
    EXPECT_EQ(Current(), "Mara");
}

TEST_F(TaskBarTest, TheOpenListFreezesTheBarAndTheMovieModeHoldsIt)
{
    AddTask("Tobin", "Contact With");
    AddTask("Mara", "Contact With");
    m_bar->ShowTask(hashstring("Tobin"));
    EXPECT_FALSE(CAITaskBar::IsTaskListOpen());
    Tick();
    // The list counts as open from ShowNow on, without waiting for a tick.
    m_list->ShowNow();
    EXPECT_TRUE(CAITaskBar::IsTaskListOpen());
    Tick();
    // While the list is open, the bar itself is hidden through View\\bShowTaskBar.
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("View\\bShowTaskBar", true));
    // A press, 400 ticks, a request to show a task and an item highlight must all leave both the
    // task and the switch count unchanged while the list is open.
    const int32_t before = m_bar->GetAutoSwitchCounter();
    PostButtonPressed("TaskBar Down");
    Ticks(400);
    EXPECT_EQ(Current(), "Tobin");
    EXPECT_EQ(m_bar->GetAutoSwitchCounter(), before);
    CAITaskBar::ShowTaskIfListClosed(hashstring("Mara"));
    CAITaskBar::HighlightTasksForItem(hashstring("Banana"));
    EXPECT_EQ(Current(), "Tobin");

    // HideNow closes the list at once, and a request made right after it takes effect.
    m_list->HideNow();
    EXPECT_FALSE(CAITaskBar::IsTaskListOpen());
    CAITaskBar::ShowTaskIfListClosed(hashstring("Mara"));
    EXPECT_EQ(Current(), "Mara");

    // In movie mode, 400 ticks, which is more than a period, pass with no switch, and the slot
    // keeps showing.
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    Ticks(400);
    EXPECT_EQ(Current(), "Mara");
    EXPECT_TRUE(SlotFlag());
}

TEST_F(TaskBarTest, ThePanelSlidesTheOpenListIntoPlace)
{
    for (const char* npc : {"Tobin", "Mara", "Gorm", "Bran"}) {
        AddTask(npc, "Contact With");
    }
    // The panel's AI is the first suffix AI that was appended to its entity.
    CAITaskBarPanel* panel = dynamic_cast<CAITaskBarPanel*>(m_panel->GetSuffixAIs().front());
    ASSERT_NE(panel, nullptr);
    // The shift length reads back as the fShiftYPerTask value.
    EXPECT_EQ(panel->GetShiftLength(), 100);
    Tick();
    m_list->ShowNow();
    // The bar notices in its tick, the panel in the one after.
    Ticks(2);
    // The open list is moved under the panel.
    EXPECT_EQ(m_listEntity->GetParent(), m_panel);
    // Four tasks at 100 each give a target of 300, which fits (4 − 1) × 100; with one task the
    // panel stays at 0, as the end of this test shows.
    EXPECT_FLOAT_EQ(panel->GetTargetOffset(), 300.0f);
    Ticks(50);
    // The offset moves evenly: half the way, 150, after 50 ticks and all 300 after 100 ticks, so
    // the 1.6667 s shift time spans 100 ticks here.
    EXPECT_NEAR(panel->GetCurrentOffset(), 150.0f, 0.01f);
    Ticks(50);
    EXPECT_FLOAT_EQ(panel->GetCurrentOffset(), 300.0f);
    EXPECT_FLOAT_EQ(m_panel->GetTrajectoryMatrix().m[3][1], 300.0f);

    // Closing slides the panel back to 0 within 102 ticks, and the list stays under the panel.
    m_list->HideNow();
    Ticks(102);
    EXPECT_FLOAT_EQ(panel->GetCurrentOffset(), 0.0f);
    EXPECT_EQ(m_listEntity->GetParent(), m_panel) << "stays on the panel";

    // With one task the panel stays and the list closes once it is there.
    for (const char* npc : {"Mara", "Gorm", "Bran"}) {
        delete CBroker::Instance().FindNode(std::string("Game\\Tasks\\") + npc, false);
    }
    // With only Tobin left, opening the list neither moves the panel nor leaves the list open
    // after three ticks.
    m_list->ShowNow();
    Ticks(3);
    EXPECT_FLOAT_EQ(panel->GetCurrentOffset(), 0.0f);
    EXPECT_FALSE(CAITaskBar::IsTaskListOpen());
}

}  // namespace
