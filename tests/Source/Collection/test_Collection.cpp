/*
 * Drives the collection manager through its broker parameters and checks when a found item starts
 * to count. An item added to the inventory, or queued in "Game\Collection\sGotNewCollectionItems",
 * is shown in the new-item window and named in "sFlyingItemID" by the next Update. HasItem turns
 * true only once an Update finds "View\Collection\bSpawningItem" down after the flight began. The
 * fixture builds a bonus world on top of the inventory fixture, and the catalogue read from it
 * lists OldCoin alone. The cases cover finding an item again, queue order with an empty entry,
 * pause, a missing window and the commit after a load.
 */
#include <gtest/gtest.h>

#include "Source/Collection/CCollectionManager.h"
#include "tests/Source/InventoryManager/BonusWorld.h"
#include "tests/Source/InventoryManager/InventoryWorld.h"

namespace
{

// Adds a bonus world to the inventory fixture and gives short helpers for the broker flags the
// collection manager reads.
class CollectionTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The bonus world is made after the inventory setup and dropped before its teardown, so it
        // lives entirely inside the inventory world.
        m_world = std::make_unique<CBonusWorld>();
        // Of these four spawnable names, the first test expects the collection list built from
        // them to hold OldCoin alone.
        CBonusWorld::Entities().spawnable = {"A SpawnSE", "B SpawnSE", " SpawnSE", "OldCoin SpawnSE"};
    }
    void TearDown() override
    {
        m_world.reset();
        InventoryTest::TearDown();
    }

    // Raising and then clearing this flag is how the tests play out a presentation: the flight
    // ends on the first Update that finds it false.
    static void Spawning(bool on) { CBroker::Instance().SetBoolSubParameter("View\\Collection\\bSpawningItem", on); }
    // Empty whenever no item is in flight.
    static std::string Flying() { return BrokerText("Game\\Collection\\sFlyingItemID"); }
    // Made once the test's catalogue is read: its list comes from there.
    static CCollectionManager& Collection() { return CCollectionManager::Instance(); }

    // Owned by the fixture and reset in TearDown, before the inventory fixture tears down.
    std::unique_ptr<CBonusWorld> m_world;
};

TEST_F(CollectionTest, AFoundItemCountsOnlyOnceItsPresentationHasEnded)
{
    EXPECT_EQ(Collection().GetCollectionItems(), std::vector<hashstring>{hashstring("OldCoin")});
    // Adding to the inventory does not count the item yet; the next Update only starts its flight
    // and shows it in the window.
    ASSERT_TRUE(m_inventory.AddItemToInventory("OldCoin", 1, false, true));
    EXPECT_FALSE(Collection().HasItem("OldCoin"));
    Collection().Update();
    EXPECT_EQ(Flying(), "OldCoin");
    EXPECT_EQ(CAINewCollectionItemWindow::GetInstance()->GetShownID(), "OldCoin");
    // While the spawning flag is up, an Update keeps the flight running and the item uncounted;
    // the Update after it drops commits the item and clears the flying ID.
    Spawning(true);
    Collection().Update();
    EXPECT_FALSE(Collection().HasItem("OldCoin"));
    Spawning(false);
    Collection().Update();
    EXPECT_TRUE(Collection().HasItem("OldCoin"));
    EXPECT_EQ(Flying(), "");

    // Found again: said so, and presented again.
    m_log.Clear();
    // AddItem on an owned item logs a warning but still queues a second presentation, which the
    // next Update starts.
    Collection().AddItem("OldCoin");
    EXPECT_TRUE(m_log.Contains("Warning! We already have \"OldCoin\"!"));
    Collection().Update();
    EXPECT_EQ(Flying(), "OldCoin");
}

TEST_F(CollectionTest, QueuedItemsFlyOneAfterAnotherAnEmptyPieceIncluded)
{
    // Entries are split on ';', so "A;;B" is three pieces, the middle one empty, and the empty
    // piece is presented as an ID of its own.
    CBroker::Instance().SetStringSubParameter("Game\\Collection\\sGotNewCollectionItems", "A;;B");
    // A tool's flight holds the collection back, so that one pop-up never
    // closes another.
    CBroker::Instance().SetBoolSubParameter("View\\Tool\\bSpawningATool", true);
    // While a tool is flying, Update neither starts a flight nor takes anything from the queue,
    // which stays "A;;B".
    Collection().Update();
    EXPECT_EQ(Flying(), "");
    EXPECT_EQ(BrokerText("Game\\Collection\\sGotNewCollectionItems"), "A;;B");
    CBroker::Instance().SetBoolSubParameter("View\\Tool\\bSpawningATool", false);
    const char* const expected[] = {"A", "", "B"};
    // Each Update that finds the spawning flag down ends the running flight and starts the next
    // queued piece in the same tick, so the window shows A, then "", then B.
    for (const char* id : expected) {
        SCOPED_TRACE(id);
        Collection().Update();
        EXPECT_EQ(CAINewCollectionItemWindow::GetInstance()->GetShownID(), id);
        Spawning(true);
        Collection().Update();
        Spawning(false);
    }
    // This Update ends B's flight with the queue empty, so no new flight starts and the queue
    // string is left empty.
    Collection().Update();
    EXPECT_TRUE(Collection().HasItem("A"));
    EXPECT_TRUE(Collection().HasItem("B"));
    EXPECT_EQ(BrokerText("Game\\Collection\\sGotNewCollectionItems"), "");
}

TEST_F(CollectionTest, PausedTheRunningOneEndsButNoNewOneStarts)
{
    CBroker::Instance().SetStringSubParameter("Game\\Collection\\sGotNewCollectionItems", "A;B");
    Collection().Update();
    // Paused, the Update still commits A, which was flying, but starts nothing, so B stays alone
    // in the queue.
    enGameManager::Instance().bGamePaused = true;
    Collection().Update();
    EXPECT_TRUE(Collection().HasItem("A"));
    EXPECT_EQ(Flying(), "");
    EXPECT_EQ(BrokerText("Game\\Collection\\sGotNewCollectionItems"), "B");
}

TEST_F(CollectionTest, WithoutWindowOrFlightTheItemIsFoundAtOnceAndNothingIsDropped)
{
    // With no window, each entry is committed on the Update that takes it, one entry per Update,
    // and the window failure is logged once over both entries.
    CBonusWorld::Entities().bWindows = false;
    CBroker::Instance().SetStringSubParameter("Game\\Collection\\sGotNewCollectionItems", "A;B");
    Collection().Update();
    EXPECT_TRUE(Collection().HasItem("A"));
    EXPECT_FALSE(Collection().HasItem("B")) << "one entry a tick";
    Collection().Update();
    EXPECT_TRUE(Collection().HasItem("B"));
    EXPECT_EQ(m_log.Count("CCollectionManager: Failed to obtain NewCollectionItem window AI."), 1);
}

TEST_F(CollectionTest, TheCommitAfterALoadFindsTheFlyingAndQueuedItems)
{
    CBroker& broker = CBroker::Instance();
    // A load can leave one item in flight and others queued; CommitPendingItems counts all of them
    // at once, without presenting them, and clears both parameters.
    broker.SetStringSubParameter("Game\\Collection\\sFlyingItemID", "A");
    broker.SetStringSubParameter("Game\\Collection\\sGotNewCollectionItems", "B;OldCoin");
    Collection().CommitPendingItems();
    for (const char* id : {"A", "B", "OldCoin"}) {
        EXPECT_TRUE(Collection().HasItem(id)) << id;
    }
    EXPECT_EQ(Flying(), "");
    EXPECT_EQ(BrokerText("Game\\Collection\\sGotNewCollectionItems"), "");
    // The Update that follows finds nothing pending and asks the world for no entity.
    Collection().Update();
    EXPECT_TRUE(CBonusWorld::Entities().asked.empty());
}

}  // namespace
