// The seedbed's cycle, bait and plants; the dead tree's strokes, stump and
// respawn; both saved mid-state.
#include <set>

#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "engine/entity/COstEntity.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

namespace {

class SeedbedTest : public WorldObjectsTest
{
protected:
    // A bed with "Normal" and "Hole" at (100, 100); the timers are 1 s.
    CAISeedbed* MakeBed(const char* plants = "Carrot", const char* maxBaits = "0")
    {
        enXml element("AI");
        element.SetStringSubParameter("sID", "Seedbed");
        element.SetStringSubParameter("sPlantsList", plants);
        element.SetStringSubParameter("iMaxRandomNumBaits", maxBaits);
        // All three timers are 1 s, which the tick loops below count as 60 ticks.
        for (const char* key : {"fSeedToUnripeTime", "fUnripeToRipeTime", "fSelfBuryTime"}) {
            element.SetFloatSubParameter(key, 1.0f);
        }
        CAISeedbed* bed = Make<CAISeedbed>(element, 100.0f, 100.0f);
        // Normal and Hole are looked up by name under the bed's entity.
        m_normal = Child(bed->GetOwner(), "Normal");
        m_hole = Child(bed->GetOwner(), "Hole");
        return bed;
    }
    // Returns the names of the live children of Normal, comma-separated. Killed children are
    // skipped because they may still be attached.
    std::string Stages() const
    {
        std::string names;
        for (const CEntity* c = m_normal->GetFirstChild(); c; c = c->GetNext()) {
            if (!c->IsKilled()) {
                names += (names.empty() ? "" : ",") + c->GetName();
            }
        }
        return names;
    }
    CEntity* m_normal = nullptr;
    CEntity* m_hole = nullptr;
};

TEST_F(SeedbedTest, DigPlantGrowAndTakeWithExactTickCounts)
{
    Entities().makeable = {"Sprout", "Carrot Small", "Carrot"};
    CAIPlayerCharacter* hero = MakeHero(CVector2(100.0f, 100.0f));
    CAISeedbed* bed = MakeBed();
    GiveTool("Spade", 1);

    // The bed is put on the stack and reached directly; arrival takes it off the stack and starts
    // the digging.
    CPickUpObjectsManager::Instance().AddToStack(bed);
    CAIInteractiveObject::OnTargetReached(static_cast<CAIInteractiveObject*>(bed));
    EXPECT_FALSE(CPickUpObjectsManager::Instance().IsInStack(bed));
    ASSERT_TRUE(hero->IsDigging());
    // Spade level 1 takes three strokes: one tick short of WorkTicks(3) the bed is still normal,
    // and the next tick makes the hole.
    Frame(WorkTicks(3) - 1);
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_NORMAL) << "three strokes with the first spade";
    Frame();
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_HOLE);
    EXPECT_FALSE(hero->IsDigging());
    EXPECT_EQ(Amount("Bait"), 3) << "the first digging gives three whatever the maximum";
    EXPECT_TRUE(m_hole->IsVisible());
    EXPECT_FALSE(m_normal->IsVisible());
    EXPECT_EQ(bed->sMouseCursor, "Seed");
    EXPECT_EQ(bed->sRequiresAbility, "Ability_Plant");

    // The hero stands by: the hole waits however long.
    Frame(600);
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_HOLE);

    // Without a seed, Interact starts no pick-up. With a seed it does, and planting lands on the
    // last tick of WorkTicks(1).
    bed->Interact();
    EXPECT_FALSE(hero->IsPickingUp()) << "no seed";
    CInventoryManager::Instance().AddItemToInventory("Seed", 1, false, true);
    bed->Interact();
    ASSERT_TRUE(hero->IsPickingUp());
    Frame(WorkTicks(1) - 1);
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_HOLE);
    Frame();
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_SPROUT) << "planted between the pick-up's parts";
    EXPECT_EQ(bed->sPlant, "Carrot");
    EXPECT_EQ(Amount("Seed"), 0);
    EXPECT_EQ(Played("hero_plant"), 1);
    // The bed is disabled while it grows, so it cannot be clicked until it is ripe.
    EXPECT_TRUE(bed->IsDisabled());
    EXPECT_EQ(Stages(), "Sprout");
    Frame(kSteps);
    EXPECT_FALSE(hero->IsPickingUp());

    // The timers, tick by tick on the bed alone.
    bed->iTickCounter = 0;
    for (int i = 0; i < 59; ++i) {
        bed->Tick();
    }
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_SPROUT);
    bed->Tick();
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_UNRIPE);
    EXPECT_EQ(Stages(), "Carrot Small");
    for (int i = 0; i < 59; ++i) {
        bed->Tick();
    }
    EXPECT_TRUE(bed->IsDisabled());
    bed->Tick();
    EXPECT_TRUE(bed->IsRipe());
    EXPECT_FALSE(bed->IsDisabled()) << "clickable on the tick it ripens";
    EXPECT_EQ(bed->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kMouseHitGroup);
    EXPECT_EQ(Stages(), "Carrot");

    // Harvesting takes WorkTicks(2) and gives one Carrot. The bed goes back to normal with the Dig
    // cursor and no stage shown.
    bed->Interact();
    Frame(WorkTicks(2));
    EXPECT_FALSE(hero->IsPickingUp());
    EXPECT_EQ(Amount("Carrot"), 1);
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_NORMAL);
    EXPECT_EQ(bed->sMouseCursor, "Dig");
    EXPECT_EQ(Stages(), "");

    // Dug again: no bait with a maximum of 0; the hole fills once he leaves.
    bed->Interact();
    Frame(WorkTicks(3));
    // Bait stays at 3, because with a maximum of 0 this second digging adds none.
    EXPECT_EQ(Amount("Bait"), 3);
    ASSERT_TRUE(bed->IsHole());
    Frame(100);
    EXPECT_TRUE(bed->IsHole());
    // The hole held through 100 frames while the hero was at the bed. He is now moved 601 units
    // away, and the hole fills on the next frame.
    hero->SetGroundPosition(CVector2(100.0f, 701.0f));
    Frame();
    EXPECT_EQ(bed->eSeedbedState, CAISeedbed::BED_NORMAL);
}

TEST_F(SeedbedTest, OnlyThePartOfTheBaitThatFitsIsTaken)
{
    MakeHero(CVector2(0.0f, 0.0f));
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 1);
    // One slot already holds 8 Bait, so only 2 of the 3 from the digging are taken. It ends at 10
    // with the take sound and no error.
    CInventoryManager::Instance().AddItemToInventory("Bait", 8, false, true);
    CAISeedbed* bed = MakeBed();
    // OnActionDone is called directly, standing in for the end of the digging.
    CAISeedbed::OnActionDone(static_cast<CAIInteractiveObject*>(bed));
    EXPECT_EQ(Amount("Bait"), 10);
    EXPECT_EQ(Played("object_take"), 1);
    EXPECT_EQ(Played("error"), 0);
    EXPECT_TRUE(bed->IsHole());
}

TEST_F(SeedbedTest, NoSpadeNoDigging)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(0.0f, 0.0f));
    CAISeedbed* bed = MakeBed();
    bed->Interact();
    EXPECT_FALSE(hero->IsDigging());
    // With Spade level 7 and the third level's count set to 0, digging takes a single stroke, and
    // the hole appears on tick WorkTicks(1).
    GiveTool("Spade", 7);
    bed->iSpadeLevelDigs[2] = 0;
    bed->Interact();
    ASSERT_TRUE(hero->IsDigging()) << "a level past 3 digs as 3, a count below 1 as 1";
    Frame(WorkTicks(1) - 1);
    EXPECT_FALSE(bed->IsHole());
    Frame();
    EXPECT_TRUE(bed->IsHole());
}

TEST_F(SeedbedTest, ThreePlantingsGiveThreePlants)
{
    MakeHero(CVector2(0.0f, 0.0f));
    std::set<std::string> grown;
    for (int i = 0; i < 3; ++i) {
        // The list splits on both ; and , into A, B and C. Each fresh bed goes straight to a hole
        // and is planted, and the three plantings must cover all three plants.
        CAISeedbed* bed = MakeBed("A;B,C");
        bed->SetState(CAISeedbed::BED_HOLE);
        CInventoryManager::Instance().AddItemToInventory("Seed", 1, false, true);
        CAISeedbed::OnActionDone(static_cast<CAIInteractiveObject*>(bed));
        grown.insert(bed->sPlant);
    }
    EXPECT_EQ(grown, (std::set<std::string>{"A", "B", "C"}));
}

TEST_F(SeedbedTest, ASproutingBedLoadsEqual)
{
    // Empty entries are kept: Carrot;;Apple, loads as four entries, two of them empty.
    CAISeedbed* bed = MakeBed("Carrot;;Apple,");
    bed->SetState(CAISeedbed::BED_SPROUT);
    bed->Disable();
    bed->sPlant = "Carrot";
    bed->iTickCounter = 17;
    bed->iSeedToUnripeTicks = 2;   // 2/60 s is where six digits lose a tick
    enXml saved("AI");
    ASSERT_TRUE(bed->SaveState(saved));
    CEntity owner;
    CAISeedbed restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_EQ(restored.sPlantsList, (std::vector<std::string>{"Carrot", "", "Apple", ""}));
    EXPECT_EQ(restored.iSeedToUnripeTicks, 2);
    enXml again("AI");
    restored.SaveState(again);
    EXPECT_EQ(DocumentBytes(again), DocumentBytes(saved));
}

class DeadTreeTest : public WorldObjectsTest
{
protected:
    CAIDeadTree* MakeTree(const char* lumber = "1")
    {
        auto* entity = new CAnimalEntity();
        // The owner is an animal entity, so the tree can take damage against 100 hit points.
        entity->iHitPoints = entity->iMaxHitPoints = 100;
        enXml element("AI");
        element.SetStringSubParameter("sID", "Dead Tree");
        element.SetStringSubParameter("iLumberAmount", lumber);
        CAIDeadTree* tree = Make<CAIDeadTree>(element, 0.0f, 0.0f, entity);
        m_normal = Child(entity, "Normal");
        m_stump = Child(entity, "Stump");
        return tree;
    }
    int32_t HitPoints(const CAIDeadTree* tree) const
    {
        // Reads the hit points from the owner, which MakeTree made a CAnimalEntity.
        return dynamic_cast<const CAnimalEntity*>(tree->GetOwner())->iHitPoints;
    }
    CEntity* m_normal = nullptr;
    CEntity* m_stump = nullptr;
};

TEST_F(DeadTreeTest, TheAxeLevelSetsTheDamageAndTheStrokes)
{
    const struct
    {
        int32_t level, damage, strokes;
    } cases[] = {{1, 34, 3}, {2, 51, 2}, {3, 101, 1}};
    Entities().makeable = {"Lumber"};
    CAIPlayerCharacter* hero = MakeHero(CVector2(0.0f, 0.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        m_log.Clear();
        // The log and the asked counts are cleared, so each level is counted on its own.
        Entities().asked.clear();
        CAIDeadTree* tree = MakeTree();
        GiveTool("Axe", c.level);
        tree->Interact();
        ASSERT_TRUE(hero->IsLumbering());
        int ticks = 0;
        // The loop is capped at 1000 frames. After the first stroke, when more strokes follow, the
        // hit points must show one stroke's damage.
        while (hero->IsLumbering() && ticks < 1000) {
            Frame();
            if (++ticks == WorkTicks(1) && c.strokes > 1) {
                EXPECT_EQ(HitPoints(tree), 100 - c.damage);
            }
        }
        // The chopping lasts exactly one WorkTicks span per stroke.
        EXPECT_EQ(ticks, WorkTicks(c.strokes));
        EXPECT_EQ(tree->eTreeState, CAIDeadTree::TREE_STUMP);
        EXPECT_TRUE(tree->IsDisabled());
        EXPECT_TRUE(m_stump->IsVisible());
        EXPECT_FALSE(m_normal->IsVisible());
        EXPECT_EQ(Entities().asked["Lumber"], 1);
        EXPECT_EQ(Played("hero_chop_end"), 1);
        // The tree is killed, so the next level works on a fresh one.
        tree->GetOwner()->Kill();
    }
}

TEST_F(DeadTreeTest, NoAxeNoChoppingAndNoLumberStillFells)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(0.0f, 0.0f));
    CAIDeadTree* tree = MakeTree("0");
    tree->Interact();
    EXPECT_FALSE(hero->IsLumbering());
    // OnChoppingFinished, called directly, fells the tree even with iLumberAmount 0. A count of 0
    // shows that Lumber was never asked for.
    CAIDeadTree::OnChoppingFinished(static_cast<CAIInteractiveObject*>(tree));
    EXPECT_EQ(tree->eTreeState, CAIDeadTree::TREE_STUMP);
    EXPECT_EQ(Entities().asked.count("Lumber"), 0u);
    EXPECT_EQ(Played("hero_chop_end"), 1);
}

TEST_F(DeadTreeTest, TheStumpWaitsWhileTheHeroIsWithinTheDistance)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(600.0f, 0.0f));
    CAIDeadTree* tree = MakeTree();
    // Hit points are set to -2 before felling; they are back to 100 once the tree stands again.
    dynamic_cast<CAnimalEntity*>(tree->GetOwner())->iHitPoints = -2;
    // With the tree at the origin and the hero at x 600, a thousand frames pass and the stump
    // stays.
    CAIDeadTree::OnChoppingFinished(static_cast<CAIInteractiveObject*>(tree));
    Frame(1000);
    EXPECT_EQ(tree->eTreeState, CAIDeadTree::TREE_STUMP) << "exactly at the distance is near";

    // Saved mid-wait, restored as a stump with its count.
    enXml saved("AI");
    ASSERT_TRUE(tree->SaveState(saved));
    CAnimalEntity owner;
    // The restored owner gets a Stump child by hand, because LoadState shows the stump through
    // that child.
    CEntity* stump = new CEntity();
    stump->SetName("Stump");
    owner.AddChild(stump);
    CAIDeadTree restored(owner);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_TRUE(restored.IsDisabled());
    EXPECT_TRUE(stump->IsVisible());
    EXPECT_EQ(restored.iTickCounter, tree->iTickCounter);
    enXml again("AI");
    restored.SaveState(again);
    EXPECT_EQ(DocumentBytes(again), DocumentBytes(saved));

    // At 600.01 the hero is just past the distance, and with the wait already served, the tree
    // stands again on the next frame.
    hero->SetGroundPosition(CVector2(600.01f, 0.0f));
    Frame();
    EXPECT_EQ(tree->eTreeState, CAIDeadTree::TREE_STANDING);
    EXPECT_EQ(HitPoints(tree), 100);
    EXPECT_FALSE(tree->IsDisabled());
    EXPECT_TRUE(m_normal->IsVisible());
    EXPECT_FALSE(m_stump->IsVisible());
}

}  // namespace

namespace {

TEST_F(DeadTreeTest, ATreeThatGoesAwayMidChopIsNeverCalledBack)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(0.0f, 0.0f));
    CAIDeadTree* tree = MakeTree();
    GiveTool("Axe", 1);
    tree->Interact();
    ASSERT_TRUE(hero->IsLumbering());
    // One stroke takes 34 damage. Killing the tree then must stop the hero on the next frame and
    // never play the chop end.
    Frame(WorkTicks(1));
    ASSERT_EQ(HitPoints(tree), 100 - 34) << "one stroke landed";
    ASSERT_TRUE(hero->IsLumbering());
    tree->GetOwner()->Kill();
    Frame();
    EXPECT_FALSE(hero->IsLumbering());
    Frame(100);
    EXPECT_EQ(Played("hero_chop_end"), 0);
}

}  // namespace

namespace {

TEST_F(SeedbedTest, DamagedCountsFromASaveNeitherOverflowNorWrap)
{
    MakeHero(CVector2(0.0f, 0.0f));
    // The bait maximum and the tick counter are both set to 2147483647, the largest int32_t.
    CAISeedbed* bed = MakeBed("Carrot", "2147483647");
    CBroker::Instance().SetBoolSubParameter("Game\\SeedBed\\bDoOnceHack", false);
    bed->iTickCounter = 2147483647;
    // One Tick at the largest value must leave the counter there instead of wrapping negative.
    bed->Tick();
    EXPECT_EQ(bed->iTickCounter, 2147483647);
    // Digging with that maximum must still make a hole and leave a non-negative Bait amount.
    CAISeedbed::OnActionDone(static_cast<CAIInteractiveObject*>(bed));
    EXPECT_TRUE(bed->IsHole());
    EXPECT_GE(Amount("Bait"), 0);
}

}  // namespace
