/*
 * Checks the tab control against a small world of entities. The fixture makes a button entity and
 * a page entity with static AI for each of three tabs. It builds the control's element with one
 * "Tab" row per pair and attaches the control to a "Tabs" entity. Tests then step the control,
 * post button-pressed messages through the broker and read back which entities are visible. The
 * broker sub-parameter named by sActiveTabBrokerPath, or iDefaultTabIndex, picks the starting tab.
 */
#include "engine/frontend/CAIStatic.h"
#include "engine/frontend/CAITabControl.h"
#include "tests/engine/frontend/ControlsTestWorld.h"

class Tabs : public ControlsWorld
{
protected:
    // Tabs "Sound", "Video", "Keys": buttons B<name>, pages P<name>; `extra`
    // adds more "Tab" rows (button, page).
    CAITabControl* MakeTabs(std::vector<std::pair<const char*, std::string>> keys,
                            const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        for (const char* name : {"Sound", "Video", "Keys"}) {
            for (const std::string prefix : {"B", "P"}) {
                CEntity* entity = MakeEntity(prefix + name);
                entity->AppendSuffixAI(new CAIStatic(*MakeElement({{"sID", prefix + name}})));
                m_controls[prefix + name] = entity;
            }
        }
        // The caller's keys become attributes of the root element, and the rows go under its
        // "Tabs" child.
        std::unique_ptr<enXml> element = MakeElement(keys);
        enXml* tabs = element->AddChild(hashstring("Tabs"));
        std::vector<std::pair<std::string, std::string>> rows = {
            {"BSound", "PSound"}, {"BVideo", "PVideo"}, {"BKeys", "PKeys"}};
        rows.insert(rows.end(), extra.begin(), extra.end());
        for (const auto& row : rows) {
            enXml* tab = tabs->AddChild(hashstring("Tab"));
            // An empty button name leaves sButtonID unset, which gives a row with only a page,
            // like the first test's extra row.
            if (!row.first.empty()) {
                tab->SetStringAttribute(hashstring("sButtonID"), row.first);
            }
            tab->SetStringAttribute(hashstring("sWindowID"), row.second);
        }
        // A child that is not a "Tab" but carries a button ID. The first test's count of three
        // shows that neither it nor the row without a button becomes a tab.
        tabs->AddChild(hashstring("Note"))->SetStringAttribute(hashstring("sButtonID"), "BSound");
        // Kept so tests can hide and show the control's own entity.
        m_entity = MakeEntity("Tabs");
        CAITabControl* control = new CAITabControl(*element);
        m_entity->AppendSuffixAI(control);
        return control;
    }
    // The names of the visible buttons and pages, in order.
    std::string Visible() const
    {
        std::string shown;
        // std::map walks its keys in sorted order, so the string lists buttons before pages and
        // names alphabetically rather than in tab order, e.g. "BKeys BSound PVideo ".
        for (const auto& entry : m_controls) {
            if (entry.second->IsVisible()) {
                shown += entry.first + " ";
            }
        }
        return shown;
    }
    void Press(const std::string& id)
    {
        tMessage pressed;
        pressed.iID = MSG_BUTTON_PRESSED;
        pressed.sArgument = id;
        CMessagesBroker::Instance().PostMessage(pressed, -1);
    }

    std::map<std::string, CEntity*> m_controls;
    CEntity*                        m_entity = nullptr;
};

TEST_F(Tabs, StartsFromTheBrokerOrTheDefaultAndSwitchesOnPresses)
{
    // Nothing has set this path, so default index 1 picks the Video tab: PVideo shows and BVideo
    // hides, while the other buttons stay visible.
    CAITabControl* tabs = MakeTabs({{"sActiveTabBrokerPath", "View\\FreshTabs\\iTab"}, {"iDefaultTabIndex", "1"}},
                                   {{"", "PSound"}});   // no button: skipped
    EXPECT_EQ(tabs->GetTabs().size(), 3u);
    Step({tabs});
    EXPECT_EQ(Visible(), "BKeys BSound PVideo ");

    Press("BKeys");
    Step({tabs});
    EXPECT_EQ(Visible(), "BSound BVideo PKeys ");
    Press("Elsewhere");   // a button of no tab changes nothing
    Step({tabs});
    EXPECT_EQ(Visible(), "BSound BVideo PKeys ");
    int32_t index = -1;
    // Switching tabs leaves the path unset in the broker.
    EXPECT_FALSE(CBroker::Instance().GetIntSubParameter("View\\FreshTabs\\iTab", index));   // never written back
}

TEST_F(Tabs, BrokerIndexOutOfRangeShowsEveryButtonAndWithoutAPathNothingIsLaidOut)
{
    // Index 5 is past the three tabs, so every button is shown and no page is.
    CBroker::Instance().SetIntSubParameter("View\\Options\\iTab", 5);
    CAITabControl* tabs = MakeTabs({{"sActiveTabBrokerPath", "View\\Options\\iTab"}});
    Step({tabs});
    EXPECT_EQ(Visible(), "BKeys BSound BVideo ");
    // Put back to 0 so later readers of this path do not meet index 5.
    CBroker::Instance().SetIntSubParameter("View\\Options\\iTab", 0);

    // The entity manager and the map are both emptied before a second control is built.
    enEntityManager::DestroyInstance();
    m_controls.clear();
    CAITabControl* untouched = MakeTabs({{"iDefaultTabIndex", "2"}});
    Step({untouched});
    // Without a broker path, even iDefaultTabIndex 2 is ignored and every button and page keeps
    // its visibility.
    EXPECT_EQ(Visible(), "BKeys BSound BVideo PKeys PSound PVideo ");
}

TEST_F(Tabs, HiddenTabsMissPressesAndSharedButtonsLetTheLaterTabWin)
{
    // The fourth row reuses BVideo, paired with a page that does not exist.
    CAITabControl* tabs = MakeTabs({{"sActiveTabBrokerPath", "View\\Options\\iTab"}}, {{"BVideo", "Nowhere"}});
    CBroker::Instance().SetIntSubParameter("View\\Options\\iTab", 0);
    Step({tabs});
    // The BKeys press made while the entity is hidden leaves tab 0 active, as the check after
    // showing it again reads.
    m_entity->SetVisible(false);
    m_entity->UpdateGlobalVisibility();
    Press("BKeys");
    Step({tabs});
    m_entity->SetVisible(true);
    m_entity->UpdateGlobalVisibility();
    Step({tabs});
    EXPECT_EQ(Visible(), "BKeys BVideo PSound ");

    // Cleared so the warning counted below comes from this press.
    m_log.Clear();
    Press("BVideo");
    Step({tabs});
    // Tab 1 shows PVideo, then tab 3 (same button) hides it again.
    EXPECT_EQ(Visible(), "BKeys BSound ");
    EXPECT_GE(m_log.Count("Warning: Unable to find control by the following ID \"Nowhere\"."), 1);
}
