/*
 * Tests CTrophysManager on the folder and fixture from TrophyWorld.h. The Check methods update
 * counters under Game\\Trophys\\<id>. Crossing a threshold queues an "id,level" entry in
 * sGotNewTrophys (entries joined by semicolons), raises iNewLevel and stamps the level with the
 * fixed clock. Update then presents the queue one entry at a time and commits iNewLevel to iLevel
 * once a presentation ends, while CommitNewLevels does it all at once. Other tests cover texts,
 * totals, the publishing switch and script access.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/base/StringUtil.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptApiHooks.h"
#include "tests/Source/Trophys/TrophyWorld.h"

namespace
{

// The threshold given to a level that is not defined, so no counter reaches it.
constexpr int32_t kNever = std::numeric_limits<int32_t>::max();

TEST_F(TrophyTest, ThresholdsAreReadWithEveryPieceAndFilledUpWithNever)
{
    const struct
    {
        const char*          id;
        size_t               n;
        std::vector<int32_t> counters;
    } cases[] = {
        {"Fisher", 3, {1, 2, 3}},
        {"Woodcutter", 3, {1, 5, kNever}},
        {"Woodcutter", 0, {1, 5}},
        {"MushroomPicker", 3, {2, kNever, kNever}},
        {"Nowhere", 3, {kNever, kNever, kNever}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // n = 3 pads to three levels with the never value, n = 0 gives only the pieces defined,
        // and an unknown id gives never throughout.
        EXPECT_EQ(m_trophies.GetTrophyCounters(hashstring(c.id), c.n), c.counters);
    }
}

TEST_F(TrophyTest, ACounterJumpingLevelsAwardsOnlyTheHighestWithOneEntryAndOneStamp)
{
    m_trophies.CheckMerchantTrophy(2);
    EXPECT_EQ(Int("Game\\Trophys\\Merchant\\iItemsSold"), 2);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "");
    // Worked through: 2 + 9 = 11 passes 3, 6 and 9 at once, yet only level 3 is queued and
    // stamped.
    m_trophies.CheckMerchantTrophy(9);
    EXPECT_EQ(Int("Game\\Trophys\\Merchant\\iItemsSold"), 11);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Merchant,3");
    EXPECT_EQ(Text("Game\\Trophys\\Merchant\\sLevel3GotTime"), "07/03/09 08:05:09");
    EXPECT_EQ(Text("Game\\Trophys\\Merchant\\sLevel1GotTime"), "");
    EXPECT_EQ(m_trophies.GetTrophyLevel("Merchant", false), 3);
    // false reads the awarded level and true the committed one, still 0 because no Update has run.
    EXPECT_EQ(m_trophies.GetTrophyLevel("Merchant", true), 0);

    // At gold the counter stands still.
    m_trophies.CheckMerchantTrophy(4);
    EXPECT_EQ(Int("Game\\Trophys\\Merchant\\iItemsSold"), 11);
}

TEST_F(TrophyTest, TwoThresholdsStopAtSilverWhileTheCounterGoesOn)
{
    for (int i = 0; i < 8; ++i) {
        m_trophies.CheckWoodcutterTrophy();
    }
    EXPECT_EQ(Int("Game\\Trophys\\Woodcutter\\iTreesCut"), 8);
    EXPECT_EQ(m_trophies.GetTrophyLevel("Woodcutter", false), 2);
    // The first and fifth cuts queue bronze and silver; cuts after the fifth are still counted, up
    // to 8, but with no third threshold the level stays at 2.
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Woodcutter,1;Woodcutter,2");
}

TEST_F(TrophyTest, NothingCountsWithoutTheAbilityAndEarlierCountsStay)
{
    m_trophies.CheckFisherTrophy();
    m_inventory.RemoveAbility("Ability_Trophys");
    EXPECT_FALSE(m_trophies.IsTrophyCountingEnabled());
    for (int i = 0; i < 3; ++i) {
        m_trophies.CheckFisherTrophy();
        m_trophies.CheckRunnerTrophy(1e6f);
    }
    // The catch made before the ability was removed still counts; the three made after it do not.
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iFishesCatched"), 1);
    // The Runner distance was never written at all.
    EXPECT_EQ(Text("Game\\Trophys\\Runner\\fPathTravelled"), "");
    EXPECT_EQ(m_trophies.GetTrophyLevel("Fisher", false), 1);
}

TEST_F(TrophyTest, ValueTrophiesFollowWhatIsHeldAndNeverFall)
{
    m_inventory.AddMoney(25);
    // AddMoney alone awards: 25 passes 10 and 20 of the thresholds 10, 20, 30.
    EXPECT_EQ(m_trophies.GetTrophyLevel("Pearler", false), 2);
    m_inventory.AddMoney(-20);
    m_trophies.CheckPearlerTrophy();
    EXPECT_EQ(m_trophies.GetTrophyLevel("Pearler", false), 2);

    // AllUpgrades: the lowest level of the tools with levels, and nothing
    // while one of them is not owned.
    m_inventory.AddTool("Bag", true, false);
    // Axe is not owned yet, so the level is 0 even though Bag is owned.
    EXPECT_EQ(m_trophies.GetTrophyLevel("AllUpgrades", false), 0);
    m_inventory.AddTool("Axe", true, false);
    EXPECT_EQ(m_trophies.GetTrophyLevel("AllUpgrades", false), 1);
    m_inventory.SetToolLevel("Axe", 3, false);
    m_inventory.SetToolLevel("Bag", 2, false);
    m_trophies.CheckAllUpgradesTrophy();
    // The lower of Axe at 3 and Bag at 2 is 2, which meets threshold 2 of 1, 2, 3; Sack has no
    // levels and is left out.
    EXPECT_EQ(m_trophies.GetTrophyLevel("AllUpgrades", false), 2);

    // FullMap: the share uncovered, halves away from zero; no clouds, nothing.
    CBroker& broker = CBroker::Instance();
    m_trophies.CheckFullMapTrophy();
    EXPECT_EQ(m_trophies.GetTrophyLevel("FullMap", false), 0);
    broker.SetIntSubParameter("Game\\FullMap\\Clouds\\iNumCloudsTotal", 8);
    broker.SetIntSubParameter("Game\\FullMap\\Clouds\\iNumVisibleClouds", 2);
    m_trophies.CheckFullMapTrophy();
    // With 2 of 8 clouds still visible, 6/8 = 75% is uncovered, which meets the 75 of 50, 75, 100:
    // level 2.
    EXPECT_EQ(m_trophies.GetTrophyLevel("FullMap", false), 2);
}

TEST_F(TrophyTest, RecipesCountOnceEachAndMagicOnesForTheShaman)
{
    for (const char* recipe : {"Soup", "Soup", "Nope", "Brew"}) {
        m_trophies.CheckCookTrophy(recipe);
    }
    // Soup counts once, Nope is not a recipe, and Brew, being magic, goes only to the Shaman.
    EXPECT_EQ(Text("Game\\Trophys\\Cook\\sRecipesUsed"), "Soup");
    EXPECT_EQ(Text("Game\\Trophys\\Shaman\\sMagicRecipesUsed"), "Brew");
    m_trophies.CheckCookTrophy("Stew");
    EXPECT_EQ(Text("Game\\Trophys\\Cook\\sRecipesUsed"), "Soup,Stew");
    EXPECT_EQ(m_trophies.GetTrophyLevel("Cook", false), 2);
    // Two Cook recipes give level 2; one magic recipe gives the Shaman level 1.
    EXPECT_EQ(m_trophies.GetTrophyLevel("Shaman", false), 1);
}

TEST_F(TrophyTest, PickedItemsCountByTheirList)
{
    for (const char* item : {"Apple", "Banana", "Stone", "Mushroom", ""}) {
        m_trophies.CheckPickerTrophies(hashstring(item));
    }
    // Apple and Banana are fruits; Stone is on neither list.
    EXPECT_EQ(Int("Game\\Trophys\\FruitPicker\\iGotFruits"), 2);
    EXPECT_EQ(Int("Game\\Trophys\\MushroomPicker\\iGotMushrooms"), 2) << "the trailing comma lists the empty name";
    // The two mushrooms, the named one and the empty one, reach MushroomPicker's single threshold
    // of 2.
    EXPECT_EQ(m_trophies.GetTrophyLevel("MushroomPicker", false), 1);
}

TEST_F(TrophyTest, TheRunnerKeepsCountingPastAMillion)
{
    m_trophies.CheckRunnerTrophy(999999.0f);
    for (int i = 0; i < 4; ++i) {
        m_trophies.CheckRunnerTrophy(0.25f);
    }
    // 999999 plus four quarters is exactly 1000000, and the total is written as a plain number,
    // not in exponent form.
    EXPECT_EQ(Text("Game\\Trophys\\Runner\\fPathTravelled"), "1000000");
    EXPECT_EQ(m_trophies.GetTrophyLevel("Runner", false), 1);
    m_trophies.CheckRunnerTrophy(3.5f);
    EXPECT_EQ(Text("Game\\Trophys\\Runner\\fPathTravelled"), "1000003.5");
}

TEST_F(TrophyTest, AwardsRefuseUnusableIdentifiersAndNeverLowerALevel)
{
    for (const char* id : {"", "Game\\iMoney", "a/b"}) {
        SCOPED_TRACE(id);
        m_trophies.AddTrophy(id, 1);
        // The empty identifier, one with a backslash (the broker's path separator) and one with a
        // slash are each refused and logged.
        EXPECT_TRUE(m_log.Contains(FormatString("CTrophysManager::AddTrophy: Refused trophy \"%s\"", id)));
    }
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "");
    // The refused identifier did not create that path in the broker either.
    EXPECT_EQ(CBroker::Instance().FindNodeNoCreate("Game\\iMoney"), nullptr);

    m_trophies.AddTrophy("Fisher", 3);
    m_trophies.AddTrophy("Fisher", 1);
    // Fisher,1 after Fisher,3 is queued but does not lower iNewLevel.
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iNewLevel"), 3);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Fisher,3;Fisher,1");
    // Both presentations end; the later, lower one leaves gold committed.
    m_world->Entities().spawnable = {"Fisher SpawnSE"};
    for (int tick = 0; tick < 3; ++tick) {
        m_trophies.Update();
    }
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iLevel"), 3);
}

TEST_F(TrophyTest, TheQueueIsPresentedInOrderOneAtATime)
{
    CBroker& broker = CBroker::Instance();
    m_world->Entities().spawnable = {"Fisher SpawnSE"};
    m_world->Entities().bWindows = false;
    m_trophies.AddTrophy("Merchant", 1);
    m_trophies.Update();
    EXPECT_EQ(Int("Game\\Trophys\\Merchant\\iLevel"), 1) << "without a window it counts at once";
    EXPECT_EQ(m_world->Entities().CountAsked("NewTrophy Window"), 1);

    // The window is made by name: Fisher flies, Pearler waits behind it.
    m_world->Entities().bWindows = true;
    broker.SetStringSubParameter("Game\\Trophys\\sGotNewTrophys", "Fisher,1;Pearler,2");
    m_trophies.Update();
    // CountAsked counts requests for the window over the whole test, hence 2.
    EXPECT_EQ(m_world->Entities().CountAsked("NewTrophy Window"), 2);
    EXPECT_EQ(CAINewTrophyWindow::GetInstance()->GetShownID(), "Fisher");
    EXPECT_EQ(CAINewTrophyWindow::GetInstance()->GetShownLevel(), 1);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Pearler,2");
    // While this View flag is set, the flight is still running and nothing commits.
    broker.SetBoolSubParameter("View\\Trophy\\bSpawningATrophy", true);
    m_trophies.Update();
    // -1 means not committed yet: the path is still unset.
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iLevel"), -1);
    broker.SetBoolSubParameter("View\\Trophy\\bSpawningATrophy", false);

    // Fisher commits; Pearler has no flight, so it commits at once; one a tick.
    m_trophies.Update();
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iLevel"), 1);
    EXPECT_EQ(Int("Game\\Trophys\\Pearler\\iLevel"), 2);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "");

    // A malformed entry drops the queue.
    broker.SetStringSubParameter("Game\\Trophys\\sGotNewTrophys", "Fisher;Pearler,3");
    // "Fisher" has no level, and the whole queue goes with it, including the well-formed
    // Pearler,3.
    m_trophies.Update();
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "");
    EXPECT_EQ(Int("Game\\Trophys\\Pearler\\iLevel"), 2);
}

TEST_F(TrophyTest, WithoutAWindowTheEntryIsCommittedAtOnceAndLoggedOnce)
{
    m_world->Entities().bWindows = false;
    m_trophies.AddTrophy("Fisher", 1);
    m_trophies.AddTrophy("Merchant", 2);
    // Without a window each Update commits one entry, so Merchant waits for the next tick.
    m_trophies.Update();
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iLevel"), 1);
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Merchant,2");
    m_trophies.Update();
    EXPECT_EQ(Int("Game\\Trophys\\Merchant\\iLevel"), 2);
    // The failure is logged only once across both ticks.
    EXPECT_EQ(m_log.Count("CTrophysManager: Failed to obtain NewTrophy window AI."), 1);
}

TEST_F(TrophyTest, TheCommitRaisesEveryLevelEmptiesTheQueueAndDropsThePassword)
{
    CBroker& broker = CBroker::Instance();
    m_trophies.AddTrophy("Fisher", 2);
    m_trophies.AddTrophy("Unlisted", 1);
    broker.SetIntSubParameter("Game\\Trophys\\Pearler\\iLevel", 3);
    broker.SetIntSubParameter("Game\\Trophys\\Pearler\\iNewLevel", 1);
    broker.SetStringSubParameter("Game\\Trophys\\sZirvLogin", "ada");
    broker.SetStringSubParameter("Game\\Trophys\\sZirvPass", "secret");
    // Worked through: Fisher is raised from 0 to 2, Pearler keeps 3 because 1 is lower, and
    // Unlisted is not among the definitions, so it is skipped.
    m_trophies.CommitNewLevels();
    EXPECT_EQ(Int("Game\\Trophys\\Fisher\\iLevel"), 2);
    EXPECT_EQ(Int("Game\\Trophys\\Pearler\\iLevel"), 3);
    EXPECT_EQ(Int("Game\\Trophys\\Unlisted\\iLevel"), -1) << "only listed trophies";
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "");
    EXPECT_EQ(Text("Game\\Trophys\\sZirvLogin"), "ada");
    // The password node is deleted while the login stays.
    EXPECT_EQ(broker.FindNodeNoCreate("Game\\Trophys\\sZirvPass"), nullptr);
}

TEST_F(TrophyTest, TextsForTheWindows)
{
    m_trophies.AddTrophy("Fisher", 1);
    m_trophies.AddTrophy("Explorer", 1);
    m_trophies.AddTrophy("Scripted", 2);
    const struct
    {
        const char* id;
        int32_t     level;
        const char* icon;
        int32_t     coins;
        const char* display;
    } cases[] = {
        {"Fisher", 1, "ic_bt", 5, "Fisher\nBronze\nCatch a fish."},
        {"Fisher", 0, "", 0, "Fisher\nBronze\nCatch a fish."},
        {"Fisher", 2, "ic_st", 10, "Fisher\nic_st\nhint_fisher2"},
        {"Fisher", 3, "ic_gt", 20, "Fisher\nic_gt\n"},
        {"Explorer", 1, "ic_specialtrophy", 7, "tr_explorer\n"},
        {"Scripted", 2, "ic_specialtrophy", 0, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatString("%s %i", c.id, int(c.level)));
        // Levels 1 to 3 give ic_bt, ic_st and ic_gt, and level 0 gives no icon; Explorer and the
        // undefined Scripted get ic_specialtrophy.
        EXPECT_EQ(m_trophies.GetTrophyIcon(c.id, c.level), c.icon);
        // Coins come from the iCoins piece for the level: 0 at level 0 and 0 with no definition.
        EXPECT_EQ(m_trophies.GetTrophyCoins(c.id, c.level), c.coins);
        // The display text is name, icon text and hint joined by line feeds, each translated where
        // a translation exists and otherwise the key. Level 0 reads like level 1, Fisher at 3 has
        // an empty hint, and Explorer and Scripted get only the name line.
        EXPECT_EQ(m_trophies.GetTrophyDisplayText(c.id, c.level), c.display);
    }
    EXPECT_EQ(m_trophies.GetTrophyName("Scripted"), "");
    // Awarding an undefined identifier still stamps it.
    EXPECT_EQ(Text("Game\\Trophys\\Scripted\\sLevel2GotTime"), "07/03/09 08:05:09");

    int32_t total = 0;
    EXPECT_EQ(m_trophies.GetTrophyTotals(total), 2) << "Fisher 1 and Explorer 1; unlisted ones do not count";
    // Worked through: 30 is the number of thresholds over all twelve definitions, counting
    // Woodcutter's two and MushroomPicker's one.
    EXPECT_EQ(total, 3 + 3 + 3 + 3 + 2 + 3 + 1 + 3 + 2 + 3 + 3 + 1);
}

TEST_F(TrophyTest, PublishingIsOnWhenTheStoredFileTheCacheReadsNamesAServer)
{
    // With no publish file, the hint has no coin line.
    EXPECT_EQ(m_trophies.GetTrophyHint("Fisher", 1), "Catch a fish.");
    const struct
    {
        const char* file;
        const char* server;
        bool        enabled;
    } cases[] = {
        {"PublishTrophys.lbm", "trophies.example", true},
        {"PublishTrophys.lbm", "", false},
        {"PublishTrophys.xml", "trophies.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.server);
        CTempFolder program;
        enXml       document("PublishTrophys");
        document.SetStringSubParameter(hashstring("Server"), c.server);
        program.WriteFile(c.file, DocumentBytes(document));
        // Each case gets a fresh program folder; TearDown restores the folders afterwards.
        CPlatformFolders::SetTestProgramFolder(program.Path());
        // Only the packed .lbm with a non-empty Server turns publishing on; the same document
        // under .xml does not.
        EXPECT_EQ(m_trophies.IsPublishingEnabled(), c.enabled);
        if (c.enabled) {
            // With publishing on, the hint gains Fisher's level 1 coin value, 5.
            EXPECT_EQ(m_trophies.GetTrophyHint("Fisher", 1), "Catch a fish.\n(Brimmits +5)");
        }
    }
}

TEST_F(TrophyTest, ScriptsReadAwardAndAskThroughTheSharedInstance)
{
    // The hook registers the manager's script functions and is cleared after the run, so other
    // tests see none.
    ScriptApiHooks().Trophies = &RegisterTrophysManagerScriptFunctions;
    CTempFolder scripts;
    scripts.WriteFile("Scripts/Award.lub",
                      "local t = TrophysManagerInstance()\n"
                      "assert(t:IsTrophyCountingEnabled() == true)\n"
                      "t:AddTrophy('Explorer', 1)\n"
                      "assert(TrophysManagerInstance():GetTrophyLevel('Explorer', false) == 1)\n"
                      "assert(t:GetTrophyLevel('Explorer', true) == 0)\n");
    CPlatformFolders::SetTestProgramFolder(scripts.Path());
    EXPECT_EQ(CGameScript::RunScriptFile("Award.lua"), 0);
    ScriptApiHooks().Trophies = nullptr;
    // The script's award lands in the same queue, so the instance the script gets is the manager's
    // shared one.
    EXPECT_EQ(Text("Game\\Trophys\\sGotNewTrophys"), "Explorer,1");
}

}  // namespace
