/*
 * Tests of the entity manager's update cycle. They run on the EntityWorld fixture, here named
 * EntityManager. Each test builds entities with Make, attaches CRecordingAI components that append
 * tags to a journal, calls Manager().Update() one or more times, and checks the pending and active
 * lists, the lookups and the log in m_log. Several tests touch process-wide singletons (the game
 * manager's pause flag, the message board, the hit manager, the debug log), so the state they set
 * is part of what later updates see.
 */
#include "engine/broker/CMessagesBroker.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
// Ticks count per entity name.
struct tTickCounter
{
    // Tags in the order the recording components ran, one entry per tick of each component.
    std::vector<std::string> journal;
    // Linear scan counting exact matches; for a journal of {"first", "spawned", "first"},
    // Count("first") gives 2 and Count("firs") gives 0.
    int Count(const std::string& tag) const
    {
        int n = 0;
        for (const std::string& s : journal) {
            n += s == tag ? 1 : 0;
        }
        return n;
    }
};
}

using EntityManager = EntityWorld;

TEST_F(EntityManager, NewEntitiesWaitForTheNextUpdateAndJoinAtTheEnd)
{
    tTickCounter ticks;
    CEntity* first = Make("first");
    first->AppendPrefixAI(new CRecordingAI(ticks.journal, "first", [&](CRecordingAI&) {
        // The recording component journals its tag before calling back, so the count is 1 only
        // during the first tick and exactly one entity is spawned.
        if (ticks.Count("first") == 1) {
            Make("spawned")->AppendPrefixAI(new CRecordingAI(ticks.journal, "spawned"));
        }
    }));
    // Make leaves the entity pending until the next Update moves it to the active list.
    EXPECT_EQ(Manager().GetPendingEntities().size(), 1u);
    EXPECT_EQ(Manager().GetEntityByName("first"), first);   // pending entities are found

    Manager().Update();
    // An entity made during an update is not ticked by that same update.
    EXPECT_EQ(ticks.Count("spawned"), 0);
    ASSERT_EQ(Manager().GetPendingEntities().size(), 1u);
    EXPECT_NE(Manager().GetEntityByName("spawned"), nullptr);

    Manager().Update();
    EXPECT_EQ(ticks.Count("spawned"), 1);
    // Once it joins, it goes after the entities already active, so "first" keeps its place at the
    // front.
    ASSERT_EQ(Manager().GetActiveEntities().size(), 2u);
    EXPECT_EQ(Manager().GetActiveEntities().back()->GetName(), "spawned");
}

TEST_F(EntityManager, KillsTakeEffectAtTheEndOfTheUpdate)
{
    tTickCounter ticks;
    CEntity* root = Make("root");
    CEntity* child = Make("child", root);
    CEntity* other = Make("other");
    other->AppendPrefixAI(new CRecordingAI(ticks.journal, "other"));
    Manager().Update();

    // Killed between updates: skipped by the next one and deleted at its end.
    const int32_t childID = child->GetID();
    // The kill only marks the child; removal from the tree and deletion wait for the update.
    child->Kill();
    Manager().Update();
    EXPECT_EQ(Manager().GetEntityByID(childID), nullptr);
    // Deleting the child also unlinks it from its parent's child list.
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_TRUE(Manager().IsValidEntity(root));

    // Killed during the update (by another entity's component), with its
    // child, and the child killed as well in the same tick: all gone in the
    // same update, each logged.
    CEntity* grandchild = Make("grandchild", Make("victim"));
    // Make returns the child, so the victim is reached through the parent link.
    CEntity* victim = grandchild->GetParent();
    Manager().Update();
    const int32_t victimID = victim->GetID(), grandchildID = grandchild->GetID();
    // A suffix component on "other" kills during the update, after the victim may already have
    // ticked, which checks that deaths in mid-update are also applied at its end.
    other->AppendSuffixAI(new CRecordingAI(ticks.journal, "killer", [&](CRecordingAI&) {
        if (CEntity* v = Manager().GetEntityByID(victimID)) {
            v->Kill();
            v->Kill();   // twice: logged twice, deleted once
            if (CEntity* g = Manager().GetEntityByID(grandchildID)) {
                g->Kill();
            }
        }
    }));
    Manager().Update();
    EXPECT_EQ(Manager().GetEntityByID(victimID), nullptr);
    EXPECT_EQ(Manager().GetEntityByID(grandchildID), nullptr);
    // Two Kill calls give two log lines even though the entity is deleted once.
    EXPECT_EQ(m_log.Count("Entity \"victim\" was killed."), 2);
    EXPECT_EQ(Manager().GetActiveEntities().size(), 2u);   // root and other
}

TEST_F(EntityManager, RemoveLaterTakesEntitiesOutAliveAfterTheUpdate)
{
    tTickCounter ticks;
    CEntity* parent = Make("parent");
    CEntity* leaving = Make("leaving", parent);
    CEntity* below = Make("below", leaving);
    leaving->AppendPrefixAI(new CRecordingAI(ticks.journal, "leaving"));
    Manager().Update();
    EXPECT_EQ(ticks.Count("leaving"), 1);

    // The second call on the same ID does nothing because the first has already queued the entity.
    Manager().RemoveEntityLater(leaving->GetID());
    Manager().RemoveEntityLater(leaving->GetID());   // the second finds nothing
    Manager().Update();
    EXPECT_EQ(ticks.Count("leaving"), 2);   // still ticked in that update
    // Removal takes the whole subtree out of the manager alive: "leaving" is cut from its parent,
    // while "below" stays attached to it.
    EXPECT_FALSE(Manager().IsValidEntity(leaving));
    EXPECT_FALSE(Manager().IsValidEntity(below));
    EXPECT_EQ(leaving->GetParent(), nullptr);
    EXPECT_EQ(below->GetParent(), leaving);

    // Removed entities survive DeleteAllEntities and may come back.
    Manager().DeleteAllEntities();
    EXPECT_TRUE(Manager().GetActiveEntities().empty());
    // AddEntity with a null parent brings back the subtree, parent first and then child, as
    // pending entries.
    Manager().AddEntity(leaving, nullptr);
    ASSERT_EQ(Manager().GetPendingEntities().size(), 2u);
    EXPECT_EQ(Manager().GetPendingEntities()[0], leaving);
    EXPECT_EQ(Manager().GetPendingEntities()[1], below);
    Manager().Update();
    EXPECT_EQ(ticks.Count("leaving"), 3);
}

TEST_F(EntityManager, PausedGameSkipsPausableRoots)
{
    tTickCounter ticks;
    CEntity* pausable = Make("pausable");
    pausable->SetPausable(true);
    pausable->AppendPrefixAI(new CRecordingAI(ticks.journal, "pausable"));
    Make("always")->AppendPrefixAI(new CRecordingAI(ticks.journal, "always"));
    // The pause flag lives on the global game manager, so the test clears it again afterwards to
    // leave it unpaused.
    enGameManager::Instance().bGamePaused = true;
    Manager().Update();
    // Only the pausable root is skipped; the other root still ticks.
    EXPECT_EQ(ticks.Count("pausable"), 0);
    EXPECT_EQ(ticks.Count("always"), 1);
    enGameManager::Instance().bGamePaused = false;
    Manager().Update();
    EXPECT_EQ(ticks.Count("pausable"), 1);
}

// A message posted before the update is current while the entities tick;
// one posted during the tick waits for the next update.
TEST_F(EntityManager, UpdateAdvancesTheMessageBoardFirst)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    std::vector<std::string> journal;
    Make("e")->AppendPrefixAI(new CRecordingAI(journal, "tick", [&](CRecordingAI&) {
        journal.push_back(board.HasMessage(MSG_LOAD_SCENE, false) ? "LoadScene" : "-");
        journal.push_back(board.HasMessage(MSG_RESET_SCENE, false) ? "ResetScene" : "-");
        // The journal holds three entries ("tick" plus two checks) only during the first tick, so
        // ResetScene is posted exactly once, mid-update.
        if (journal.size() == 3) {
            board.PostMessageText("ResetScene", -1);
        }
    }));
    board.PostMessageText("LoadScene(Game.xml)", -1);
    Manager().Update();
    Manager().Update();
    // First update: LoadScene (posted before it) is visible, ResetScene is not; second update:
    // LoadScene is gone and ResetScene, posted during the first tick, is now current.
    const std::vector<std::string> expected = {"tick", "LoadScene", "-", "tick", "-", "ResetScene"};
    EXPECT_EQ(journal, expected);
}

TEST_F(EntityManager, HitableQueriesCountPendingEntitiesWithAMask)
{
    CEntity* plain = Make("plain");
    CEntity* hitable = Make("hitable");
    hitable->SetHitGroupMask(0x10000);
    // A pending entity with a nonzero hit group mask already passes the hitable queries before it
    // joins.
    EXPECT_TRUE(Manager().IsValidHitableEntity(hitable));
    EXPECT_EQ(Manager().GetHitableEntityByID(hitable->GetID()), hitable);
    Manager().Update();
    EXPECT_TRUE(Manager().IsValidHitableEntityID(hitable->GetID()));
    EXPECT_FALSE(Manager().IsValidHitableEntity(plain));
    EXPECT_EQ(Manager().GetHitableEntities().size(), 1u);
    hitable->SetHitGroupMask(0);   // cleared after joining: still leaves the list
    // Deleting the entity directly, not through the manager, still takes it out of the hitable
    // list.
    delete hitable;
    EXPECT_TRUE(Manager().GetHitableEntities().empty());
    // A negative ID is not a valid entity ID.
    EXPECT_FALSE(Manager().IsValidEntityID(-5));
}

// An entity deleted between updates must not leave records that name it.
TEST_F(EntityManager, DeletingAnEntityPurgesItsHitRecords)
{
    CEntity* a = Make("a");
    CEntity* b = Make("b");
    CEntity* c = Make("c");
    for (CEntity* e : {a, b, c}) {
        e->SetHitGroupMask(0x10010000);   // Mouse and Hitable
        e->SetHitsWithMask(0x10000000);
        e->SetLocalBB(Box(0, 0, 0, 10, 10, 1));
    }
    // The mouse point (5, 5) lies inside all three 10 by 10 boxes.
    SetMouse(5, 5);
    Manager().Update();   // they join and get their world boxes
    Manager().Update();   // the mouse picks among the boxes as drawn
    gaHitManager& hits = gaHitManager::Instance();
    // Three entities that all hit each other give the three pairs a-b, a-c and b-c.
    ASSERT_EQ(hits.GetHits().size(), 3u);
    ASSERT_EQ(hits.GetMouseHits().size(), 3u);

    delete b;
    for (const enHitManager::tHit& hit : hits.GetHits()) {
        EXPECT_NE(hit.pFirst, b);
        EXPECT_NE(hit.pSecond, b);
    }
    // Deleting b drops the two pairs that name it, leaving only a-c, and its mouse hit, leaving 2
    // of 3.
    EXPECT_EQ(hits.GetHits().size(), 1u);
    EXPECT_EQ(hits.GetMouseHits().size(), 2u);
    Manager().RemoveEntity(a, true);
    // With a taken out, c is the top mouse hit; a is still alive here and is deleted by the test
    // afterwards.
    EXPECT_EQ(hits.GetTopmostMouseHit(), c);
    delete a;
}

TEST_F(EntityManager, DumpWritesTheTree)
{
    CEntity* root = Make("root");
    Make("kid", root);
    Manager().Update();
    // Made after the update, "new" is still pending and is dumped under "New Entities:".
    Make("new");
    CDebugLog::Instance().SetDebugInfoLevel(2);
    Manager().DumpActiveEntities(nullptr, 1);
    const std::vector<std::string> lines = m_log.Lines();
    EXPECT_TRUE(m_log.Contains("Active Entities:"));
    // Each level of depth adds one tab in front of the entity's name.
    EXPECT_TRUE(m_log.Contains("\troot (visible)"));
    EXPECT_TRUE(m_log.Contains("\t\tkid (visible)"));
    EXPECT_TRUE(m_log.Contains("New Entities:"));
    // At these levels the component lists are not written.
    EXPECT_FALSE(m_log.Contains("PrefixAIList"));
}

TEST_F(EntityManager, PlacingCreationFlattensAndAddsThePlacement)
{
    // The factory map is keyed by the name that CreateEntityByName hashes.
    Manager().makers["thing"] = [] { return new CEntity(); };
    CMatrix tilted = MatrixRotationX(kPi / 3);
    tilted.m[3][0] = 4.0f;
    CEntity* e = Manager().CreateEntityByName(hashstring_entityname("thing"), tilted, true);
    ASSERT_NE(e, nullptr);
    // cos(pi/3) is 0.5; the flattened placement has 0.5 on the first two diagonal entries, 1 on
    // the third, and keeps the x translation of 4.
    EXPECT_NEAR(e->GetMatrix().m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(e->GetMatrix().m[1][1], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(e->GetMatrix().m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(e->GetMatrix().m[3][0], 4.0f);
    // A ClassID with no registered maker yields null and an error line naming it.
    EXPECT_EQ(Manager().CreateEntityByClassID("centity"), nullptr);
    EXPECT_TRUE(m_log.Contains("Failed to create entity by ClassID: \"centity\" -- unregistered ClassID."));
}
