/*
 * Tests how queued tools and abilities are presented before they are granted. A tool added to
 * Game\\Tools\\sGotNewTools is taken one per Update into sFlyingToolID and shown in the new-tool
 * window, and it is granted only when its flight ends. The fixture adds a CBonusWorld to the
 * inventory fixture; its entity manager lists which presentation entities may be spawned and
 * records each one asked for. Tick raises View\\Tool\\bSpawningATool whenever a new flight begins,
 * so a flight lasts until a test lowers that flag by hand. The tests also cover busy flags,
 * dialogs, missing windows and the commit that follows a load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Source/InventoryManager/CBonusPresentation.h"
#include "engine/frontend/CAIDialog.h"
#include "tests/Source/InventoryManager/BonusWorld.h"
#include "tests/Source/InventoryManager/InventoryWorld.h"

namespace
{

class BonusPresentationTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The world is made after the base SetUp and destroyed before the base TearDown, the
        // reverse of the base fixture's order.
        m_world = std::make_unique<CBonusWorld>();
        // Only these entity names can be spawned. A test that clears the list sees tools and
        // abilities granted without any flight.
        Entities().spawnable = {"Axe SpawnSE", "Spade SpawnSE", "Bag SpawnSE", "Loud SpawnSE", "Keen SpawnSE"};
    }
    void TearDown() override
    {
        m_world.reset();
        InventoryTest::TearDown();
    }

    static CBonusEntityManager& Entities() { return CBonusWorld::Entities(); }
    static void SetFlag(const char* path, bool on) { CBroker::Instance().SetBoolSubParameter(path, on); }

    // One tick of the presentation; then the fixture's flight entity sets
    // its spawning flag as it starts, as the demo's entities do.
    void Tick()
    {
        // The flying tool is read before Update so a new flight can be told apart from one that
        // merely continues. The flag is raised only when the new value is non-empty, so a tick
        // that ends the last flight raises nothing.
        const std::string flying = BrokerText("Game\\Tools\\sFlyingToolID");
        m_inventory.Update();
        if (BrokerText("Game\\Tools\\sFlyingToolID") != flying && !BrokerText("Game\\Tools\\sFlyingToolID").empty()) {
            SetFlag("View\\Tool\\bSpawningATool", true);
        }
    }

    std::unique_ptr<CBonusWorld> m_world;
};

// The queue Axe;Spade;Bag is walked one flight at a time. The tick after a flight's flag is
// lowered grants the landed tool and starts the next in the same Update, so the granted list
// always trails the flying tool by one step.
TEST_F(BonusPresentationTest, ThreeToolsFlyInTurnEachGrantedWhenItsFlightEnds)
{
    for (const char* tool : {"Axe", "Spade", "Bag"}) {
        // With the second argument false, the tool joins the sGotNewTools queue instead of being
        // granted.
        ASSERT_TRUE(m_inventory.AddTool(tool, false, true));
    }
    const struct
    {
        const char* flying;
        const char* queue;
        const char* granted;
    } steps[] = {
        {"Axe", "Spade;Bag", ""},
        {"Spade", "Bag", "Axe"},
        {"Bag", "", "Axe Spade"},
        {"", "", "Axe Spade Bag"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.flying);
        Tick();
        EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), step.flying);
        EXPECT_EQ(BrokerText("Game\\Tools\\sGotNewTools"), step.queue);
        std::string granted;
        for (const char* tool : {"Axe", "Spade", "Bag"}) {
            if (m_inventory.IsToolAvailable(tool)) {
                granted += (granted.empty() ? "" : " ") + std::string(tool);
            }
        }
        EXPECT_EQ(granted, step.granted);
        // An empty flying name marks the final step, where no window is shown and no flight needs
        // ending.
        if (*step.flying) {
            EXPECT_EQ(CAINewToolWindow::GetInstance()->GetShownID(), step.flying);
            // The flight holds the next one for as long as it runs.
            Tick();
            // Two more ticks while bSpawningATool is still set must leave the same tool flying.
            // Lowering the flag lets the next step's tick grant it.
            Tick();
            EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), step.flying);
            SetFlag("View\\Tool\\bSpawningATool", false);
        }
    }
    // CountAsked counts requests for an entity, so 1 across three flights means the window is
    // looked up rather than remade.
    EXPECT_EQ(Entities().CountAsked("NewTool Window"), 1) << "the window is made once and then found";
}

// Each hold is set after Axe is queued: two updates must start no flight. Once the hold is
// released, one update starts the flight and the next grants it, because nothing here raises
// bSpawningATool.
TEST_F(BonusPresentationTest, EachBusyFlagDialogPauseMovieAndMenuHoldsAQueuedTool)
{
    const std::function<void(bool)> holds[] = {
        [](bool on) { SetFlag("View\\Trophy\\bSpawningATrophy", on); },
        [](bool on) { SetFlag("View\\Trophy\\bMovingATrophy2Slot", on); },
        [](bool on) { SetFlag("View\\Collection\\bSpawningItem", on); },
        [](bool on) { SetFlag("View\\Collection\\bMovingItem2Slot", on); },
        [](bool on) { SetFlag("View\\Tool\\bSpawningATool", on); },
        [](bool on) { SetFlag("View\\Tool\\bMovingATool2Slot", on); },
        [](bool on) { SetFlag("View\\Ability\\bSpawningAnAbility", on); },
        [](bool on) { SetFlag("View\\Ability\\bMovingAnAbility2Slot", on); },
        [](bool on) { enGameManager::Instance().bGamePaused = on; },
        [](bool on) { SetFlag("Game\\bMovieModeOn", on); },
        [](bool on) { CFrontendManager::Instance().SetRunning(on); },
    };
    for (size_t i = 0; i < std::size(holds); ++i) {
        SCOPED_TRACE(i);
        // Clearing between rounds drops the previous round's granted Axe and broker flags, so each
        // round queues Axe afresh.
        ClearBroker();
        ASSERT_TRUE(m_inventory.AddTool("Axe", false, true));
        holds[i](true);
        m_inventory.Update();
        m_inventory.Update();
        EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), "");
        EXPECT_EQ(BrokerText("Game\\Tools\\sGotNewTools"), "Axe");
        holds[i](false);
        m_inventory.Update();
        EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), "Axe");
        m_inventory.Update();
        EXPECT_TRUE(m_inventory.IsToolAvailable("Axe"));
    }

    // The bonus windows, the trophy room, the collection and help hold it as
    // the active dialog; another dialog does not.
    for (const char* dialog : {"Windows\\TrophyRoom", "Windows\\NewTool", "Help", "Windows\\Inventory"}) {
        SCOPED_TRACE(dialog);
        ClearBroker();
        enXml element("AI");
        element.SetStringSubParameter(hashstring("sID"), dialog);
        CAIDialog window(element);
        // A dialog built from an element with this sID and activated by its hash becomes the
        // active dialog.
        ASSERT_TRUE(CFrontendManager::Instance().ActivateDialog(hashstring(dialog)));
        ASSERT_TRUE(m_inventory.AddTool("Axe", false, true));
        m_inventory.Update();
        const bool holding = std::string(dialog) != "Windows\\Inventory";
        // For Windows\\Inventory the first update already starts Axe's flight. After deactivation
        // the next update grants it, so the flying leaf is empty again.
        EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), holding ? "" : "Axe");
        CFrontendManager::Instance().DeactivateDialog();
        m_inventory.Update();
        EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), holding ? "Axe" : "");
        // This extra update grants Axe in the holding cases, so each round finishes with nothing
        // flying.
        m_inventory.Update();
    }
}

TEST_F(BonusPresentationTest, AToolOrAbilityWithoutFlightOrWindowIsGrantedAtOnceAndTheRestWaits)
{
    // No presentation entity: granted on the tick it is taken; one per tick.
    Entities().spawnable.clear();
    // With no spawnable entities, one Update takes only the head of the queue and grants it at
    // once, never setting sFlyingToolID.
    ASSERT_TRUE(m_inventory.AddTool("Axe", false, true));
    ASSERT_TRUE(m_inventory.AddTool("Spade", false, true));
    m_inventory.Update();
    EXPECT_TRUE(m_inventory.IsToolAvailable("Axe"));
    EXPECT_EQ(BrokerText("Game\\Tools\\sGotNewTools"), "Spade");
    EXPECT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), "");

    // No window either: still nothing is dropped, and the line comes once.
    Entities().bWindows = false;
    // Without windows, three ticks still grant Spade, Loud and Keen and empty the ability queue.
    // Each manager logs its missing window only once across those ticks.
    Entities().DropWindows();
    ASSERT_TRUE(m_inventory.AddAbility("Loud", false));
    ASSERT_TRUE(m_inventory.AddAbility("Keen", false));
    for (int tick = 0; tick < 3; ++tick) {
        m_inventory.Update();
    }
    EXPECT_TRUE(m_inventory.IsToolAvailable("Spade"));
    EXPECT_TRUE(m_inventory.IsAbilityAvailable("Loud"));
    EXPECT_TRUE(m_inventory.IsAbilityAvailable("Keen"));
    EXPECT_EQ(BrokerText("Game\\Abilities\\sGotNewAbilities"), "");
    EXPECT_EQ(m_log.Count("CToolsManager: Failed to obtain NewTool window AI."), 1);
    EXPECT_EQ(m_log.Count("CAbilitiesManager: Failed to obtain NewAbility window AI."), 1);
    // Zero requests for Keen's flight entity shows that no flight was even attempted without a
    // window.
    EXPECT_EQ(Entities().CountAsked("Keen SpawnSE"), 0) << "no flight without a window to describe it";
}

// A tool in flight holds the ability queue. Loud waits until bSpawningATool is lowered, and then a
// single Update grants Axe, starts Loud's flight and shows Loud in the ability window.
TEST_F(BonusPresentationTest, AnAbilityQueuedDuringAToolsFlightWaitsForIt)
{
    ASSERT_TRUE(m_inventory.AddTool("Axe", false, true));
    Tick();
    ASSERT_TRUE(m_inventory.AddAbility("Loud", false));
    m_inventory.Update();
    EXPECT_EQ(BrokerText("Game\\Abilities\\sFlyingAbilityID"), "");
    SetFlag("View\\Tool\\bSpawningATool", false);
    m_inventory.Update();
    EXPECT_TRUE(m_inventory.IsToolAvailable("Axe"));
    EXPECT_EQ(BrokerText("Game\\Abilities\\sFlyingAbilityID"), "Loud");
    EXPECT_EQ(CAINewAbilityWindow::GetInstance()->GetShownID(), "Loud");
    m_inventory.Update();
    EXPECT_TRUE(m_inventory.IsAbilityAvailable("Loud"));
}

TEST_F(BonusPresentationTest, TheCommitAfterALoadGrantsEverythingFlyingOrQueuedWithoutPresenting)
{
    CBroker& broker = CBroker::Instance();
    broker.SetStringSubParameter("Game\\Tools\\sFlyingToolID", "Axe");
    broker.SetStringSubParameter("Game\\Tools\\sGotNewTools", "Spade;Bag");
    broker.SetStringSubParameter("Game\\Abilities\\sFlyingAbilityID", "Loud");
    broker.SetStringSubParameter("Game\\Abilities\\sGotNewAbilities", "Keen;;Silent");
    // The commit grants the flying entry and every queued piece, including the empty piece between
    // Keen and Silent, which is logged as an unknown ability. All four leaves end empty.
    m_inventory.CommitPendingToolsAndAbilities();
    for (const char* tool : {"Axe", "Spade", "Bag"}) {
        EXPECT_TRUE(m_inventory.IsToolAvailable(tool)) << tool;
    }
    for (const char* ability : {"Loud", "Keen", "Silent"}) {
        EXPECT_TRUE(m_inventory.IsAbilityAvailable(ability)) << ability;
    }
    for (const char* path : {"Game\\Tools\\sFlyingToolID", "Game\\Tools\\sGotNewTools",
                             "Game\\Abilities\\sFlyingAbilityID", "Game\\Abilities\\sGotNewAbilities"}) {
        EXPECT_EQ(BrokerText(path), "") << path;
    }
    EXPECT_TRUE(m_log.Contains("CInventoryManager: Trying to add ability with unknown ID: \"\". Skipping."))
        << "the empty piece is granted like any other";
    // The Update after the commit must ask for no presentation entity at all.
    m_inventory.Update();
    EXPECT_TRUE(Entities().asked.empty()) << "no presentation starts";
}

TEST_F(BonusPresentationTest, AFlightOfAGameLeftBehindIsNotGrantedIntoTheLoadedOne)
{
    ASSERT_TRUE(m_inventory.AddTool("Axe", false, true));
    Tick();
    ASSERT_EQ(BrokerText("Game\\Tools\\sFlyingToolID"), "Axe");
    // Dropping the Game branch removes Axe's flight. The commit and the Update that follows must
    // not grant Axe from anything kept of the old game.
    ClearBroker();
    m_inventory.CommitPendingToolsAndAbilities();
    m_inventory.Update();
    EXPECT_FALSE(m_inventory.IsToolAvailable("Axe"));
}

}  // namespace
