// The pools and the part every animal shares: filling, hand-outs and
// returns, the scene deleting animals under the pool, the hit-point watch,
// the busy cell, routes and the saved forms.
#include <gtest/gtest.h>

#include "tests/Source/Creatures/AnimalsTestWorld.h"

namespace
{

// Installs makers for three names: a boar with 5 hit points, a firefly, and a rock with no physics
// AI, which reaches the pool's path for entities that carry no animal.
class AnimalPools : public AnimalsTest
{
protected:
    void SetUp() override
    {
        AnimalsTest::SetUp();
        Animals().makers["Boar"] = [] {
            auto* entity = new CAnimalEntity();
            entity->SetName("Boar");
            entity->iHitPoints = entity->iMaxHitPoints = 5;
            entity->SetPhysicsAI(new CAIBoar(enXml("AI")));
            return entity;
        };
        Animals().makers["Firefly"] = [] {
            auto* entity = new CAnimalEntity();
            entity->SetName("Firefly");
            entity->SetPhysicsAI(new CAIFirefly(enXml("AI")));
            return entity;
        };
        Animals().makers["Rock"] = [] {
            auto* entity = new CAnimalEntity();
            entity->SetName("Rock");
            return entity;
        };
    }
    // Null when the entity's physics slot holds anything other than a boar.
    static CAIBoar* Boar(CEntity* entity) { return dynamic_cast<CAIBoar*>(entity->GetPhysicsAI()); }
};

TEST_F(AnimalPools, FillOnceHandOutExpandAndTakeBack)
{
    // Called twice, yet the boar maker is asked 15 times in all and the reservation is logged
    // once, so the second call fills nothing.
    CAIAnimalPhysics::InitPools();
    CAIAnimalPhysics::InitPools();
    EXPECT_EQ(Animals().asked["Boar"], 15);
    // Crab has no maker here; its single failed make ends that pool, and no reservation line is
    // written for it.
    EXPECT_EQ(Animals().asked["Crab"], 1) << "an unknown name stops its pool at once";
    EXPECT_EQ(m_log.Count("Reserved animals pool for \"Boar\": 15."), 1);
    EXPECT_EQ(m_log.Count("Reserved animals pool for \"Crab\""), 0);
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 15u);
    // Free pool entities are not pending in the entity manager's scene.
    EXPECT_TRUE(gaEntityManager::Instance().GetPendingEntities().empty()) << "free animals are in no scene";

    std::vector<CEntity*> boars;
    // Sixteen hand-outs from 15 reserved boars: the 16th expands the pool, and the expansion is
    // logged with the new size.
    for (int i = 0; i < 16; ++i) {
        boars.push_back(CAIAnimalPhysics::GetFromPool("Boar"));
        ASSERT_NE(boars.back(), nullptr);
    }
    EXPECT_EQ(m_log.Count("CAIAnimalPhysics:: Boars pool has been expanded to 16."), 1);
    EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Boar"), 16u);

    // Returned with these flags, the boar leaves the manager at once and becomes the only free
    // entry, since the 16 hand-outs had emptied the free list.
    CAIAnimalPhysics::ReturnToPool(boars.back(), false, true);
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 1u);
    EXPECT_FALSE(gaEntityManager::Instance().IsValidEntity(boars.back()));
    EXPECT_EQ(CAIAnimalPhysics::GetFromPool("Boar"), boars.back()) << "the returned boar is handed out again";

    // No firefly is free at this point, so the first hand-out expands that pool to 1; a name with
    // no maker gives null.
    EXPECT_NE(CAIAnimalPhysics::GetFromPool("Firefly"), nullptr);
    EXPECT_EQ(m_log.Count("CAIAnimalPhysics:: Fireflys pool has been expanded to 1."), 1);
    EXPECT_EQ(CAIAnimalPhysics::GetFromPool("Nothing"), nullptr);

    // Not in any in-use list: only the zones hear of it.
    CEntity* stray = Animals().makers["Boar"]();
    // The entity stays known to the manager, so this return neither deletes it nor removes it.
    CAIAnimalPhysics::ReturnToPool(stray, true, true);
    EXPECT_TRUE(gaEntityManager::Instance().IsValidEntity(stray));
}

TEST_F(AnimalPools, AHandOutIsResetAndItsFirstTickOnlyMarksTheCell)
{
    // The boar is dirtied before it goes back: watch state, a previous reading of 2 and 1 hit
    // point. Taking it out again must reset hit points to the maximum 5, the state to BOAR_DIG,
    // the forget counter to 10, and set bFirstTick.
    CEntity* entity = CAIAnimalPhysics::GetFromPool("Boar");
    CAIBoar* boar = Boar(entity);
    SetEntityPosition(*entity, CVector3(0.0f, 0.0f, 0.0f));
    AddLoopingAnimations(*entity, {"Dig", "Watch"});
    boar->eState = CAIBoar::BOAR_WATCH;
    boar->iPreviousHPs = 2;
    dynamic_cast<CAnimalEntity*>(entity)->iHitPoints = 1;
    CAIAnimalPhysics::ReturnToPool(entity, false, true);
    ASSERT_EQ(CAIAnimalPhysics::GetFromPool("Boar"), entity);

    EXPECT_EQ(dynamic_cast<CAnimalEntity*>(entity)->iHitPoints, 5);
    EXPECT_TRUE(boar->bFirstTick);
    EXPECT_EQ(boar->eState, CAIBoar::BOAR_DIG);
    EXPECT_EQ(boar->iForgetAboutPlayerCounter, 10);
    // The first tick marks the origin's collision cell with PickUpBit and takes the first
    // hit-point reading as the baseline; the state machine's counter stays 0 until the next frame.
    Frame();
    CollisionCell cell;
    ASSERT_TRUE(CLevel::WorldToCollisionCell(CVector2(0.0f, 0.0f), cell, true));
    EXPECT_EQ(boar->p2iBusyCell, cell);
    EXPECT_TRUE(Level().GetCollisionByte(cell) & PickUpBit);
    EXPECT_EQ(boar->iTickCounter, 0) << "the machine waits for the next tick";
    EXPECT_EQ(boar->iPreviousHPs, 5) << "the first reading after a reset is no hit";
    Frame();
    EXPECT_EQ(boar->iTickCounter, 1);
}

// A scene reset deletes the animals in it, and those waiting for their
// queued removal, under the pool: no entry may survive them.
TEST_F(AnimalPools, HandOutAfterTheSceneWasReset)
{
    // One boar stays in the scene; the other is returned with the first flag set, so it is counted
    // free while it waits for its queued removal.
    CEntity* kept = CAIAnimalPhysics::GetFromPool("Boar");
    CEntity* dying = CAIAnimalPhysics::GetFromPool("Boar");
    CAIAnimalPhysics::ReturnToPool(dying, true, false);
    ASSERT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 1u);
    EXPECT_TRUE(gaEntityManager::Instance().IsValidEntity(kept));
    // Deleting every entity must empty both lists, or a later hand-out could return a deleted
    // pointer.
    gaEntityManager::Instance().DeleteAllEntities();
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 0u);
    EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Boar"), 0u);
    // The emptied pool refills from the maker, and the new boar survives three frames.
    CEntity* fresh = CAIAnimalPhysics::GetFromPool("Boar");
    ASSERT_NE(fresh, nullptr);
    Frame(3);
    EXPECT_TRUE(gaEntityManager::Instance().IsValidEntity(fresh));
}

TEST_F(AnimalPools, AQueuedReturnIsNotHandedOutTwice)
{
    CEntity* dying = CAIAnimalPhysics::GetFromPool("Boar");
    Frame();
    // A queued return keeps the boar in the scene until the end of the next update, so the pool
    // hands out another boar. Once that frame has run, the returned boar is gone from the manager
    // and is the next one handed out.
    CAIAnimalPhysics::ReturnToPool(dying, true, false);
    CEntity* next = CAIAnimalPhysics::GetFromPool("Boar");
    EXPECT_NE(next, dying) << "still in the scene until the end of the update";
    Frame();
    EXPECT_FALSE(gaEntityManager::Instance().IsValidEntity(dying));
    EXPECT_TRUE(gaEntityManager::Instance().IsValidEntity(next));
    EXPECT_EQ(CAIAnimalPhysics::GetFromPool("Boar"), dying);
}

TEST_F(AnimalPools, AnEntityWithoutAnAnimalIsHandedOutUnresetAndLoggedOnce)
{
    // Two rocks are taken out of the scene and registered with the last argument false; MakeAnimal
    // passes true for the in-use list.
    for (int i = 0; i < 2; ++i) {
        CEntity* rock = Animals().makers["Rock"]();
        gaEntityManager::Instance().RemoveEntity(rock, true);
        CAIAnimalPhysics::RegisterInPool(rock, "Rock", false);
    }
    EXPECT_NE(CAIAnimalPhysics::GetFromPool("Rock"), nullptr);
    EXPECT_NE(CAIAnimalPhysics::GetFromPool("Rock"), nullptr);
    // Both rocks are handed out without a reset, and the missing component is logged once rather
    // than once per hand-out.
    EXPECT_EQ(m_log.Count("has no animal component in AIPhysics"), 1);
}

TEST_F(AnimalPools, ClearingAPoolDeletesOnlyItsFreeEntities)
{
    // One firefly is out and one is back: ClearPool deletes only the free one, and the handed-out
    // one stays valid and counted in use.
    CEntity* out = CAIAnimalPhysics::GetFromPool("Firefly");
    CEntity* back = CAIAnimalPhysics::GetFromPool("Firefly");
    CAIAnimalPhysics::ReturnToPool(back, false, true);
    CAIAnimalPhysics::ClearPool("Firefly");
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Firefly"), 0u);
    EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Firefly"), 1u);
    EXPECT_TRUE(gaEntityManager::Instance().IsValidEntity(out));
}

TEST_F(AnimalPools, TheHitPointWatch)
{
    struct tCase
    {
        const char* name;
        int32_t     maximum;
        std::vector<int32_t> points;   // set before each tick after the first
        int hits, deaths;
    };
    // Each case gives the maximum hit points, the readings set before each later tick, and the
    // expected OnHit and OnDeath calls. For example, readings 1 then 3 then 0 with maximum 5 give
    // a death and no hit. With maximum 0, the drop from 1 to 0 counts as a hit.
    const tCase cases[] = {
        {"5 to 3 is a hit", 5, {5, 3, 3}, 1, 0},
        {"3 to 0 is a death, not a hit", 5, {3, 0}, 0, 1},
        {"no maximum: 0 does not kill", 0, {0}, 1, 0},
    };
    // Overrides both hooks only to count the calls.
    struct CCounting : CAIBoar
    {
        using CAIBoar::CAIBoar;
        int  hits = 0, deaths = 0;
        void OnHit() override { ++hits; }
        void OnDeath() override { ++deaths; }
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* boar = MakeAnimal(new CCounting(enXml("AI")), "Boar", {}, CVector2(0.0f, 0.0f), c.maximum);
        auto* entity = dynamic_cast<CAnimalEntity*>(boar->GetOwner());
        entity->iHitPoints = 1;   // whatever the first reading is, it is no hit
        Frame();
        for (int32_t points : c.points) {
            entity->iHitPoints = points;
            Frame();
        }
        EXPECT_EQ(boar->hits, c.hits);
        // Only whether OnDeath ran is compared, not how many times.
        EXPECT_GE(boar->deaths, c.deaths);
        EXPECT_EQ(boar->deaths > 0, c.deaths > 0);
        // Killed and ticked, so each case's boar is gone before the next one is made.
        entity->Kill();
        Frame();
    }
}

// A straight line gives no waypoints; a path that is the start cell alone
// counts as arrived (the goal's centre is the destination).
TEST_F(AnimalPools, PlanningARoute)
{
    // The path finder's nodes are reserved before any planning.
    Level().GetPathFinder().ReserveNodes();
    auto*               boar = MakeAnimal(new CAIBoar(enXml("AI")), "Boar", {}, CVector2(0.0f, 0.0f));
    // Start and goal lie on one row, 6 cells apart. On open ground the route needs no waypoints,
    // and the destination is the goal cell's world centre.
    const CollisionCell start{480, 480}, goal{486, 480};
    ASSERT_TRUE(boar->PlanRouteToCell(start, goal));
    EXPECT_TRUE(boar->ap2Route.empty());
    EXPECT_EQ(boar->p2Destination, CLevel::CollisionCellToWorld(goal));

    // A wall across the line: a path around it, goal first.
    uint8_t* map = Level().EditCollisionMap();
    // A blocked column at x 483, from y 470 to 490, cuts the straight line, so the plan must go
    // around it.
    for (int y = 470; y <= 490; ++y) {
        map[size_t(y) * kCollisionGridSize + 483] = uint8_t(CollisionCellType::Blocked);
    }
    ASSERT_TRUE(boar->PlanRouteToCell(start, goal));
    ASSERT_FALSE(boar->ap2Route.empty());
    EXPECT_EQ(boar->ap2Route.front(), CLevel::CollisionCellToWorld(goal));

    // With the start cell itself blocked, planning may fail. If planning from start to start
    // succeeds, the stale waypoint must be cleared and the destination set to the start's centre.
    map[size_t(480) * kCollisionGridSize + 480] = uint8_t(CollisionCellType::Blocked);
    boar->ap2Route = {CVector2(1.0f, 1.0f)};
    if (boar->PlanRouteToCell(start, start)) {
        EXPECT_TRUE(boar->ap2Route.empty());
        EXPECT_EQ(boar->p2Destination, CLevel::CollisionCellToWorld(start));
    }
}

TEST_F(AnimalPools, RouteStepsLandOnEachWaypointExactly)
{
    auto* boar = MakeAnimal(new CAIBoar(enXml("AI")), "Boar", {}, CVector2(0.0f, 0.0f));
    // Traced at speed 2 from (0,0) toward (3,0): the first call reaches (2,0), and the second
    // lands exactly on (3,0) instead of overshooting. The third pops (3,4) as the new destination
    // without moving. Two more steps of 2 reach (3,4), and with no waypoint left the last call
    // returns false.
    boar->fWalkSpeed = 2.0f;
    boar->ap2Route = {CVector2(3.0f, 4.0f)};
    boar->p2Destination = CVector2(3.0f, 0.0f);
    EXPECT_TRUE(boar->MoveAlongRoute(false));
    EXPECT_EQ(Ground(*boar), CVector2(2.0f, 0.0f));
    EXPECT_TRUE(boar->MoveAlongRoute(false));
    EXPECT_EQ(Ground(*boar), CVector2(3.0f, 0.0f));
    EXPECT_TRUE(boar->MoveAlongRoute(false)) << "the next waypoint is taken without moving";
    EXPECT_EQ(Ground(*boar), CVector2(3.0f, 0.0f));
    EXPECT_EQ(boar->p2Destination, CVector2(3.0f, 4.0f));
    EXPECT_TRUE(boar->MoveAlongRoute(false));
    EXPECT_TRUE(boar->MoveAlongRoute(false));
    EXPECT_EQ(Ground(*boar), CVector2(3.0f, 4.0f));
    EXPECT_FALSE(boar->MoveAlongRoute(false));
    // The height follows the ground y: at y 4 it is (100000 - 4) * 0.000005, that is 0.49998.
    EXPECT_FLOAT_EQ(GetEntityPosition(*boar->GetOwner()).z, (100000.0f - 4.0f) * 0.000005f);
}

// Saved states are outside input.
TEST_F(AnimalPools, DamagedSavesAreReadSafely)
{
    // Bad input: a busy cell whose x of 960 is off the grid, an empty route item, a NaN coordinate
    // and state 42. LoadState still succeeds. The cell falls back to default and the state to 0,
    // each logged once. The empty item adds no point, and nothing from the NaN item on is kept,
    // which leaves (1,2) and (3,4).
    enXml saved("AI");
    saved.SetStringSubParameter("p2iBusyCell", "960,12");
    saved.SetStringSubParameter("ap2Route", "1,2;;3,4;nan,5;7,8");
    saved.SetIntSubParameter("eBoarState", 42);
    CAnimalEntity owner;
    CAIBoar       boar(owner);
    ASSERT_TRUE(boar.LoadState(saved));
    EXPECT_EQ(boar.p2iBusyCell, CollisionCell{});
    EXPECT_EQ(m_log.Count("busy cell (960, 12) is off the collision grid"), 1);
    ASSERT_EQ(boar.ap2Route.size(), 2u);
    EXPECT_EQ(boar.ap2Route[1], CVector2(3.0f, 4.0f));
    EXPECT_EQ(boar.eState, 0);
    EXPECT_EQ(m_log.Count("state 42 is not a state of the animal"), 1);
}

// Every animal saves, loads and saves again to the same keys; the loaded
// animal marks its busy cell again on its first tick.
TEST_F(AnimalPools, SaveLoadSaveKeepsEveryAnimal)
{
    // Six kinds, each built on the entity it is given, so the same values go through every
    // animal's save and load.
    const std::vector<std::pair<const char*, std::function<CAIAnimal*(CEntity&)>>> kinds = {
        {"Boar", [](CEntity& e) { return new CAIBoar(e); }},
        {"Crocodile", [](CEntity& e) { return new CAICrocodile(e); }},
        {"Ghost", [](CEntity& e) { return new CAIGhost(e); }},
        {"Quail", [](CEntity& e) { return new CAIQuail(e); }},
        {"Snake", [](CEntity& e) { return new CAISnake(e); }},
        {"Firefly", [](CEntity& e) { return new CAIFirefly(e); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        CAnimalEntity first;
        CAIAnimal*    original = kind.second(first);
        first.SetPhysicsAI(original);
        // The route values have power-of-two fractions, so they are exact as floats and their
        // saved text can match on the second save.
        original->p2iBusyCell = CollisionCell{481, 482};
        original->ap2Route = {CVector2(1.5f, -2.25f), CVector2(100.125f, 7.0f)};
        original->p2Destination = CVector2(0.5f, 0.25f);
        original->fWalkSpeed = 1.25f;
        enXml once("AI");
        ASSERT_TRUE(original->SaveState(once));

        auto*      second = new CAnimalEntity();
        CAIAnimal* loaded = kind.second(*second);
        second->SetPhysicsAI(loaded);
        ASSERT_TRUE(loaded->LoadState(once));
        // Loading puts the animal into its kind's in-use list.
        EXPECT_EQ(CAIAnimalPhysics::GetInUseCount(kind.first), 1u);
        enXml twice("AI");
        ASSERT_TRUE(loaded->SaveState(twice));
        // ToText lists every key and value in order, so a key that is lost or reformatted on load
        // shows up as a difference here.
        EXPECT_EQ(ToText(once), ToText(twice));

        SetEntityPosition(*second, CVector3(0.0f, 0.0f, 0.0f));
        // The loaded busy cell is not marked until the first tick. After it, exactly one cell
        // carries PickUpBit, and killing the entity clears both that cell and the in-use entry.
        EXPECT_FALSE(Level().GetCollisionByte(CollisionCell{481, 482}) & PickUpBit);
        Frame();
        EXPECT_TRUE(Level().GetCollisionByte(CollisionCell{481, 482}) & PickUpBit);
        EXPECT_EQ(BusyCells(), 1);
        second->Kill();
        Frame();
        EXPECT_EQ(BusyCells(), 0) << "the cell goes with the animal";
        EXPECT_EQ(CAIAnimalPhysics::GetInUseCount(kind.first), 0u);
    }
}

}  // namespace
