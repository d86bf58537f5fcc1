// Each animal against a hero that stands where the test puts him and a
// seeded generator: the states it goes through, on which ticks, and what it
// does to the hero, with and without the protection magics (the broker's
// "View\Magic\bMagic3Active" and "bMagic4Active").
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/app/CD3DApplication.h"
#include "tests/Source/Creatures/AnimalsTestWorld.h"

namespace
{

// Adds helpers that record an animal's state changes frame by frame, build a boar with its
// animations, and post the mushroom message.
class AnimalTraces : public AnimalsTest
{
protected:
    // The states, "s@frame" at each change, over `frames` frames.
    std::string Trace(const int32_t& state, int frames)
    {
        // Frames before reading the state through the reference. Because last starts at -1, frame
        // 1 is always written unless the state itself is -1.
        std::ostringstream text;
        int                last = -1;
        for (int i = 1; i <= frames; ++i) {
            Frame();
            if (state != last) {
                text << (last == -1 ? "" : " ") << state << '@' << i;
                last = state;
            }
        }
        return text.str();
    }
    // The states visited in order, without ticks.
    static std::string Path(const std::string& trace)
    {
        // Keeps the part of each item before '@': "0@1 5@12 6@20" gives "056". Callers read the
        // result one character per state.
        std::istringstream in(trace);
        std::string        item, path;
        while (in >> item) {
            path += item.substr(0, item.find('@'));
        }
        return path;
    }
    CAIBoar* Boar(const CVector2& at, const enXml& element = enXml("AI"))
    {
        // A boar with six looping animations, 5 hit points and the default zone, placed at `at`.
        return MakeAnimal(new CAIBoar(element), "Boar", {"Dig", "Watch", "Walk", "Hit", "Run", "Attack"}, at);
    }
    static void PostMushroom()
    {
        // The entity update advances the board: the message is on it
        // during the next frame alone.
        CMessagesBroker& board = CMessagesBroker::Instance();
        // Updates the board until nothing is pending before posting, so the new message is the
        // only one on it.
        while (board.GetPendingCount() > 0) {
            board.Update();
        }
        board.PostMessageText("MSG_MUSHROOM_PICKEDUP()", -1);
    }
};

// The deaf ticks after a reset, the alert's "Watch" played out, the charge
// and one bite per attack; under the protection magic the shorter
// distance keeps the boar digging.
TEST_F(AnimalTraces, TheBoarHuntsTheHeroUnlessHeIsProtected)
{
    for (const bool protectedHero : {false, true}) {
        SCOPED_TRACE(protectedHero ? "magic 3" : "unprotected");
        // Reseeded in each round so both rounds draw the same random numbers.
        CRandom::Seed(7);
        MakeHero(CVector2(40.0f, 0.0f));
        Protect(3, protectedHero);
        enXml element("AI");
        // The hero stands 40 away, beyond this detection distance. Per the comment above, under
        // magic 3 the shorter distance keeps the boar digging, while the unprotected boar notices
        // him.
        element.SetFloatSubParameter("fDetectDistancePP", 20.0f);
        element.SetFloatSubParameter("fEatingTime", 10.0f);
        CAIBoar* boar = Boar(CVector2(0.0f, 0.0f), element);
        boar->Reset();
        const std::string trace = Trace(boar->eState, 200);
        // Protected, the boar stays in state 0 for all 200 frames, and the hero's energy is
        // untouched.
        if (protectedHero) {
            EXPECT_EQ(trace, "0@1");
            EXPECT_FLOAT_EQ(Energy(), 100.0f);
        } else {
            // Frame 1 sets the animal up; 10 deaf ticks; noticed on frame 12.
            EXPECT_EQ(trace.substr(0, 9), "0@1 5@12 ");
            // After digging, the path repeats 5, 6, 7, and each 7 costs the hero 10 energy: three
            // 7s leave 70.
            EXPECT_EQ(Path(trace).substr(0, 7), "0567567");
            EXPECT_GT(Played("wild_boar_run"), 0);
            int bites = 0;
            for (const char s : Path(trace)) {
                bites += s == '7';
            }
            EXPECT_FLOAT_EQ(Energy(), 100.0f - 10.0f * float(bites));
        }
        // The scene and energy are reset so the protected round starts alike.
        enEntityManager::Instance().DeleteAllEntities();
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
    }
}

// A boar made without its animation system never leaves its first state,
// even beside the hero, and the entity is named once.
TEST_F(AnimalTraces, ABoarWithoutAnimationsStandsAndSaysSoOnce)
{
    MakeHero(CVector2(40.0f, 0.0f));
    enXml element("AI");
    element.SetFloatSubParameter("fDetectDistancePP", 20.0f);
    CAIBoar* boar = MakeAnimal(new CAIBoar(element), "Boar", {}, CVector2(0.0f, 0.0f));
    // Sixty frames next to the hero leave the state at 0, and the missing animation system is
    // logged once, not once per frame.
    boar->Reset();
    EXPECT_EQ(Trace(boar->eState, 60), "0@1");
    EXPECT_FLOAT_EQ(Energy(), 100.0f);
    EXPECT_EQ(m_log.Count("Warning: CAIAnimal: entity \"Boar\" has no CAICharacterAnimationSystem"), 1);
}

// A bow beyond the three levels has no shooting distance: clicks on a boar
// name the level once.
TEST_F(AnimalTraces, ABowBeyondItsLevelsIsNamedOnceOnClicks)
{
    MakeHero(CVector2(150.0f, 0.0f));
    // A level-4 bow with arrows, the hero 150 away: two clicks log the missing shooting distance
    // once.
    GiveTool("Bow", 4);
    CInventoryManager::Instance().AddItemToInventory("Arrows", 5, false, false);
    CAIBoar* boar = Boar(CVector2(0.0f, 0.0f));
    Frame();
    boar->OnClick();
    boar->OnClick();
    EXPECT_EQ(m_log.Count("Warning: CAIAnimal: the tool \"Bow\" has level 4"), 1);
}

TEST_F(AnimalTraces, TheBoarGivesUpTheChase)
{
    struct tCase
    {
        const char* name;
        std::function<void(CAIPlayerCharacter&, CAIBoar&)> lose;
        // The forget counter the boar must have after the loss.
        int forget;
    };
    const tCase cases[] = {
        {"the hero walks away", [](CAIPlayerCharacter& hero, CAIBoar&) { hero.SetGroundPosition(CVector2(300.0f, 0.0f)); }, 0},
        {"a movie starts", [](CAIPlayerCharacter&, CAIBoar&) { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true); }, 0},
        {"the chase leaves the zone",
         [](CAIPlayerCharacter&, CAIBoar& boar) {
             // The zone is far from the boar and the margin is 10, so the charge is outside the
             // zone at once.
             boar.zoneWorld = tZoneRect{500.0f, 500.0f, 600.0f, 600.0f};
             boar.fMaxDistanceFromZone = 10.0f;
         },
         180},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAIPlayerCharacter* hero = MakeHero(CVector2(60.0f, 0.0f));
        CAIBoar*            boar = Boar(CVector2(0.0f, 0.0f));
        // Each case waits up to 100 frames for the charge, applies its loss, and expects one frame
        // to return the boar to BOAR_WATCH. Only leaving the zone sets the forget counter, to 180.
        ASSERT_GT(FrameUntil([&] { return boar->eState == CAIBoar::BOAR_CHARGE; }, 100), 0);
        c.lose(*hero, *boar);
        Frame();
        EXPECT_EQ(boar->eState, CAIBoar::BOAR_WATCH);
        EXPECT_EQ(boar->iForgetAboutPlayerCounter, c.forget);
        // Cleared so the movie case does not carry over into the next one.
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
        enEntityManager::Instance().DeleteAllEntities();
    }
}

TEST_F(AnimalTraces, TheBoarRecoilsFromHitsAndDies)
{
    // Only these two names may be spawned as plain entities: the hit splash and the meat.
    Entities().makeable = {"Boar Hit Splash", "Meat"};
    enXml element("AI");
    element.SetStringSubParameter("sSpawnOnDeath", "Meat");
    CAIBoar* boar = Boar(CVector2(0.0f, 0.0f), element);
    auto*    entity = dynamic_cast<CAnimalEntity*>(boar->GetOwner());
    Frame(3);
    // A 2-point hit while digging: the next frame shows BOAR_HIT and one splash, then the boar
    // runs away. One frame into the flight, the single busy cell is the flight's goal.
    entity->TakeDamage(2);
    Frame();
    EXPECT_EQ(boar->eState, CAIBoar::BOAR_HIT);
    EXPECT_EQ(Entities().asked["Boar Hit Splash"], 1);
    ASSERT_GT(FrameUntil([&] { return boar->eState == CAIBoar::BOAR_RUN_AWAY; }, 50), 0);
    Frame();
    EXPECT_EQ(BusyCells(), 1) << "the busy cell moved to the flight's goal";

    // Alert, charging or attacking: only the splash.
    MakeHero(CVector2(30.0f, 0.0f));
    // With the counter at 0, the boar can take up the new hero within the 100 frames.
    boar->iForgetAboutPlayerCounter = 0;
    ASSERT_GT(FrameUntil([&] { return boar->eState == CAIBoar::BOAR_CHARGE; }, 100), 0);
    entity->TakeDamage(1);
    Frame();
    EXPECT_EQ(boar->eState, CAIBoar::BOAR_CHARGE);
    EXPECT_EQ(Entities().asked["Boar Hit Splash"], 2);

    // Ten damage against a maximum of 5 kills the boar. Within one frame the death sound plays and
    // Meat spawns once. The pool also takes the boar back, reset to BOAR_DIG, and its busy cell is
    // cleared.
    entity->TakeDamage(10);
    Frame();
    EXPECT_EQ(Played("wild_boar_death"), 1);
    EXPECT_EQ(Entities().asked["Meat"], 1);
    EXPECT_EQ(boar->eState, CAIBoar::BOAR_DIG) << "reset by the pool";
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 1u);
    EXPECT_FALSE(gaEntityManager::Instance().IsValidEntity(entity)) << "gone at the end of the update";
    EXPECT_EQ(BusyCells(), 0);
}

TEST_F(AnimalTraces, DiggingLastsItsTimeAndAtMostItsWindow)
{
    // Across five seeds, an eating time of 100/60 with a deviation of 10/60 must give a dig of 100
    // to 110 ticks, the time and the time plus deviation, each times 60.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        CRandom::Seed(seed);
        enXml element("AI");
        element.SetFloatSubParameter("fEatingTime", 100.0f / 60.0f);
        element.SetFloatSubParameter("fEatingTimeDeviation", 10.0f / 60.0f);
        CAIBoar* boar = Boar(CVector2(0.0f, 0.0f), element);
        // The set-up frame is left out of the count.
        Frame();
        const int ticks = FrameUntil([&] { return boar->eState != CAIBoar::BOAR_DIG; }, 200);
        EXPECT_GE(ticks, 100);
        EXPECT_LE(ticks, 110);
        enEntityManager::Instance().DeleteAllEntities();
    }
}

// The same seed and the same input replay the same walk, tick for tick; a
// save taken mid-stroll resumes the route without planning anew.
TEST_F(AnimalTraces, AStrollReplaysAndResumesFromASave)
{
    CAIBoar* original = nullptr;
    // Each run reseeds and makes a boar that digs for 0.1 with no deviation. It records the state
    // and ground position after every frame, and saves at the end when `saved` is given.
    // `original` keeps the last boar made.
    auto     run = [&](int frames, enXml* saved) {
        CRandom::Seed(11);
        enXml element("AI");
        element.SetFloatSubParameter("fEatingTime", 0.1f);
        element.SetFloatSubParameter("fEatingTimeDeviation", 0.0f);
        CAIBoar* boar = Boar(CVector2(0.0f, 0.0f), element);
        original = boar;
        std::ostringstream path;
        for (int i = 0; i < frames; ++i) {
            Frame();
            path << boar->eState << ':' << Ground(*boar).x << ',' << Ground(*boar).y << ' ';
        }
        if (saved) {
            boar->SaveState(*saved);
        }
        return path.str();
    };
    const std::string first = run(40, nullptr);
    enEntityManager::Instance().DeleteAllEntities();
    EXPECT_EQ(run(40, nullptr), first);
    EXPECT_NE(first.find(" 2:"), std::string::npos) << "the boar strolls";

    enEntityManager::Instance().DeleteAllEntities();
    enXml saved("AI");
    // After 22 frames the boar is walking. Its position, its zone and its current goal are read
    // before the scene and the pools are cleared; the goal is the first route point, or the
    // destination when no point is left.
    run(22, &saved);
    const CVector2 where = Ground(*original);
    ASSERT_EQ(original->eState, CAIBoar::BOAR_WALK);
    const tCellRect zone = original->zoneCells;
    const CVector2 goal = original->ap2Route.empty() ? original->p2Destination : original->ap2Route.front();
    enEntityManager::Instance().DeleteAllEntities();
    CAIAnimalPhysics::ClearPools();

    // The boar is rebuilt by hand where the first one stopped. The loaded route must bring it to
    // the same goal, within 0.01, before it leaves BOAR_WALK.
    auto* entity = new CAnimalEntity();
    entity->iHitPoints = entity->iMaxHitPoints = 5;   // the entity's own saved part
    auto* loaded = new CAIBoar(*entity);
    entity->SetPhysicsAI(loaded);
    AddLoopingAnimations(*entity, {"Dig", "Watch", "Walk"});
    SetEntityPosition(*entity, CVector3(where.x, where.y, 0.0f));
    ASSERT_TRUE(loaded->LoadState(saved));
    loaded->zoneCells = zone;   // the zones' work on the first tick
    ASSERT_GT(FrameUntil([&] { return loaded->eState != CAIBoar::BOAR_WALK; }, 400), 0);
    EXPECT_NEAR(Ground(*loaded).x, goal.x, 0.01f);
    EXPECT_NEAR(Ground(*loaded).y, goal.y, 0.01f);
}

// The crocodile is kept off by the protection magic (3), the ghost by the
// second sight (4); the ghost's attack never hurts.
TEST_F(AnimalTraces, CrocodileAndGhostProtections)
{
    struct tCase
    {
        const char* kind;
        int         magic;
        bool        chases;
    };
    // Each kind is tried with no magic, its own magic and the other one; only its own magic stops
    // the attack.
    const tCase cases[] = {
        {"Crocodile", 0, true}, {"Crocodile", 3, false}, {"Crocodile", 4, true},
        {"Ghost", 0, true},     {"Ghost", 4, false},     {"Ghost", 3, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " magic " + std::to_string(c.magic));
        MakeHero(CVector2(50.0f, 0.0f));
        if (c.magic) {
            Protect(c.magic, true);
        }
        enXml element("AI");
        element.SetFloatSubParameter("fDetectDistancePP", 30.0f);
        // The explicit CAICrocodile argument makes MakeAnimal take the ghost as a CAICrocodile, so
        // both kinds share one pointer type and the CROC_ state checks.
        CAICrocodile* animal = std::string(c.kind) == "Ghost"
                                   ? MakeAnimal<CAICrocodile>(new CAIGhost(element), "Ghost", {"Idle", "Walk", "Hit", "Run", "Attack"}, CVector2())
                                   : MakeAnimal(new CAICrocodile(element), "Crocodile", {"Idle", "Walk", "Hit", "Run", "Attack"}, CVector2());
        animal->Reset();
        animal->zoneCells = tCellRect{};   // it stays where it is
        const bool attacked = FrameUntil([&] { return animal->eState == CAICrocodile::CROC_ATTACK; }, 150) > 0;
        EXPECT_EQ(attacked, c.chases);
        Frame();
        const bool bites = c.chases && std::string(c.kind) == "Crocodile";
        // One frame after the attack state begins, a crocodile bite has cost 10 energy, and a
        // ghost's attack costs nothing.
        EXPECT_FLOAT_EQ(Energy(), bites ? 90.0f : 100.0f);
        enEntityManager::Instance().DeleteAllEntities();
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        // Deleting the View node clears the magic flags before the next case.
        delete CBroker::Instance().FindNode("View", false);
    }
}

TEST_F(AnimalTraces, ACrocodileThatLeftItsZoneIgnoresTheHeroForItsIdleTimes)
{
    MakeHero(CVector2(50.0f, 0.0f));
    enXml element("AI");
    element.SetFloatSubParameter("fIdleTime", 1.0f);
    element.SetFloatSubParameter("fIdleTimeDeviation", 0.5f);
    CAICrocodile* croc = MakeAnimal(new CAICrocodile(element), "Crocodile", {"Idle", "Walk", "Hit", "Run", "Attack"}, CVector2());
    croc->zoneWorld = tZoneRect{-20.0f, -20.0f, -10.0f, -10.0f};
    croc->fMaxDistanceFromZone = 5.0f;
    croc->zoneCells = tCellRect{};
    // Noticed and given up on the same tick: the chase starts outside.
    ASSERT_EQ(FrameUntil([&] { return croc->iForgetAboutPlayerCounter == 90; }, 50), 2);
    EXPECT_EQ(croc->eState, CAICrocodile::CROC_IDLE);
    Frame(89);
    EXPECT_EQ(croc->iForgetAboutPlayerCounter, 1);
    EXPECT_EQ(croc->eState, CAICrocodile::CROC_IDLE);
}

TEST_F(AnimalTraces, TheQuailRunsFromTheHeroAndTakesOffWhenBlocked)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "open");
        // The hero is 50 north of the quail, within its fear distance, so the quail runs south.
        MakeHero(CVector2(0.0f, 50.0f));
        CAIQuail* quail = MakeAnimal(new CAIQuail(enXml("AI")), "Quail", {"Eat", "Walk", "Watch", "FastRun", "Fly"}, CVector2());
        if (blocked) {
            CollisionCell cell;
            // The cell 2 units south of the quail is made solid, so its first running step hits
            // it.
            ASSERT_TRUE(CLevel::WorldToCollisionCell(CVector2(0.0f, -2.0f), cell, true));
            Level().EditCollisionMap()[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)] = 1;
        }
        Frame(2);
        ASSERT_EQ(quail->eQuailState, CAIQuail::QUAIL_RUN) << "the hero is within its fear distance";
        Frame();
        if (blocked) {
            EXPECT_EQ(quail->eQuailState, CAIQuail::QUAIL_FLY);
            EXPECT_EQ(Ground(*quail), CVector2()) << "the blocked step is taken back";
        } else {
            const int ticks = FrameUntil([&] { return quail->eQuailState != CAIQuail::QUAIL_RUN; }, 100);
            // With the step taken on the frame before, 50 steps of 2 bring the quail to y -100,
            // where it switches to watching.
            EXPECT_EQ(ticks, 49) << "100 units at 2 a tick";
            EXPECT_EQ(quail->eQuailState, CAIQuail::QUAIL_WATCH);
            EXPECT_NEAR(Ground(*quail).y, -100.0f, 0.01f);
        }
        EXPECT_EQ(Played("bird_run"), blocked ? 2 : 1);
        enEntityManager::Instance().DeleteAllEntities();
        // The whole map is cleared so the open round is not blocked.
        uint8_t* map = Level().EditCollisionMap();
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
    }
}

TEST_F(AnimalTraces, AShotQuailSendsItsNeighboursUpEvenUnderProtection)
{
    // Under magic 3 the quails ignore the hero. Yet a death 30 away makes the near quail fly,
    // while the one 60 away does not.
    Protect(3, true);
    MakeHero(CVector2(0.0f, 10.0f));
    const char* names[] = {"Eat", "Walk", "Watch", "FastRun", "Fly"};
    auto make = [&](float x) {
        return MakeAnimal(new CAIQuail(enXml("AI")), "Quail", {names[0], names[1], names[2], names[3], names[4]}, CVector2(x, 0.0f));
    };
    CAIQuail* shot = make(0.0f);
    CAIQuail* near = make(30.0f);
    CAIQuail* far = make(60.0f);
    Frame(5);
    EXPECT_EQ(near->eQuailState, CAIQuail::QUAIL_EAT) << "no run from a protected hero";
    dynamic_cast<CAnimalEntity*>(shot->GetOwner())->iHitPoints = 0;
    Frame();
    EXPECT_EQ(Played("bird_death"), 1);
    Frame();
    EXPECT_EQ(near->eQuailState, CAIQuail::QUAIL_FLY);
    EXPECT_NE(far->eQuailState, CAIQuail::QUAIL_FLY);
    // The frame counter is moved 3 ahead and the death point onto the far quail: that death is too
    // old to count, so the far quail still does not fly.
    CD3DApplication::FrameCounter += 3;
    CAIQuail::LastDeathPoint() = Ground(*far);
    Frame();
    EXPECT_NE(far->eQuailState, CAIQuail::QUAIL_FLY) << "three ticks later the death is old";
}

TEST_F(AnimalTraces, TheFlightClimbsFadesTheShadowAndLeavesTheView)
{
    // The view follows the hero: the quail starts well inside it.
    MakeHero(CVector2(0.0f, 100.0f));
    enXml element("AI");
    // A fly speed of 0.5 and no fear distance: the flight is started by hand below.
    element.SetFloatSubParameter("fFlySpeed", 0.5f);
    element.SetFloatSubParameter("fFearDistance", 0.0f);
    CAIQuail* quail = MakeAnimal(new CAIQuail(element), "Quail", {"Eat", "Walk", "Watch", "FastRun", "Fly"}, CVector2());
    CEntity*  shadow = Child(quail->GetOwner(), "Shadow");
    Frame();
    quail->eQuailState = CAIQuail::QUAIL_FLY;
    quail->iTickCounter = 0;
    Frame(100);
    // After 100 ticks at 0.5 the climb is 50. The shadow sits at (44.72, 22.36), 50 units from the
    // quail along a 2:1 slope.
    EXPECT_FLOAT_EQ(quail->fFlyUpPos, 50.0f);
    const CVector3 s = GetEntityPosition(*shadow);
    EXPECT_NEAR(s.x, 44.72f, 0.01f);
    EXPECT_NEAR(s.y, 22.36f, 0.01f);
    EXPECT_NEAR(Ground(*quail).y, -50.0f - 50.0f, 0.01f) << "50 flown away from the hero, 50 climbed";
    ASSERT_GT(FrameUntil([&] { return quail->eQuailState != CAIQuail::QUAIL_FLY; }, 2000), 0);
    Frame();
    // Once the quail leaves the view the flight ends. A frame later the quail is back in the pool,
    // and its shadow is at the origin.
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Quail"), 1u) << "gone: back in the pool";
    EXPECT_EQ(GetEntityPosition(*shadow), CVector3());
}

TEST_F(AnimalTraces, SnakesWaitForAMushroomAndDieSlowly)
{
    MakeHero(CVector2(60.0f, 0.0f));
    Entities().makeable = {"Skin"};
    enXml element("AI");
    element.SetStringSubParameter("sSpawnOnDeath", "Skin");
    element.SetFloatSubParameter("fDetectDistance", 30.0f);
    CAISnake* snake = MakeAnimal(new CAISnake(element), "Snake", {"Idle", "Creep", "Creep2Idle", "Attack", "Death"}, CVector2());
    snake->zoneCells = tCellRect{};
    // For 300 frames without a mushroom the snake stays in states below SNAKE_CREEP_TO_HERO,
    // though the hero is near.
    for (int i = 0; i < 300; ++i) {
        Frame();
        ASSERT_LT(snake->eState, CAISnake::SNAKE_CREEP_TO_HERO) << "deaf without a mushroom";
    }
    // The mushroom message is read on the next frame and starts the creep at once. Chase and
    // attack follow, and one frame into the attack the hero has lost 10 energy.
    PostMushroom();
    Frame();
    EXPECT_EQ(snake->eState, CAISnake::SNAKE_CREEP_TO_HERO);
    ASSERT_GT(FrameUntil([&] { return snake->eState == CAISnake::SNAKE_CHASE; }, 100), 0);
    ASSERT_GT(FrameUntil([&] { return snake->eState == CAISnake::SNAKE_ATTACK; }, 100), 0);
    Frame();
    EXPECT_FLOAT_EQ(Energy(), 90.0f);

    dynamic_cast<CAnimalEntity*>(snake->GetOwner())->iHitPoints = 0;
    Frame();
    EXPECT_EQ(snake->eState, CAISnake::SNAKE_DYING);
    PostMushroom();
    Frame();
    EXPECT_EQ(snake->eState, CAISnake::SNAKE_DYING) << "a mushroom does not interrupt a death";
    // The pool takes the snake back no sooner than 6 frames later. The skin spawns once and not
    // again in the frames that follow.
    const int ticks = FrameUntil([&] { return CAIAnimalPhysics::GetFreeCount("Snake") == 1; }, 50);
    EXPECT_GE(ticks, 6) << "the body stays while \"Death\" plays";
    EXPECT_EQ(Played("snake_death"), 1);
    EXPECT_EQ(Entities().asked["Skin"], 1);
    Frame(3);
    EXPECT_EQ(Entities().asked["Skin"], 1);
}

TEST_F(AnimalTraces, FirefliesDriftAndGatherAtASpot)
{
    enXml element("AI");
    element.SetFloatSubParameter("fWalkSpeed", 3.0f);
    CAIFirefly* firefly = MakeAnimal(new CAIFirefly(element), "Firefly", {}, CVector2());
    const CVector2 zoneCentre(0.0f, 0.0f);
    // While hovering past its first tick, the firefly keeps its centre 200 from the origin, the
    // zone's centre, and its hover counter never exceeds 200.
    for (int i = 0; i < 300; ++i) {
        Frame();
        if (firefly->eState == CAIFirefly::FIREFLY_HOVER && firefly->iTickCounter > 1) {
            ASSERT_NEAR(std::sqrt(DistanceSquared(firefly->p2Centre, zoneCentre)), 200.0f, 0.01f);
            ASSERT_LE(firefly->iTickCounter, 200);
        }
    }
    // No spot exists yet, so no spot is chosen.
    EXPECT_EQ(firefly->iSpotID, -1);

    // A mouse-hittable entity carrying a spot, 100 units away, must be picked within 21 frames.
    // Two hundred frames later the firefly is within 53 of it: 50 plus one step of 3.
    CEntity* mushroom = new CEntity();
    mushroom->SetHitGroupMask(CAIInteractiveObject::kMouseHitGroup);
    mushroom->AppendSuffixAI(new CAIFireflySpot(enXml("AI")));
    const CVector2 here = Ground(*firefly);
    SetEntityPosition(*mushroom, CVector3(here.x + 100.0f, here.y, 0.0f));
    ASSERT_GT(FrameUntil([&] { return firefly->iSpotID == mushroom->GetID(); }, 21), 0);
    EXPECT_EQ(firefly->eState, CAIFirefly::FIREFLY_TRAVEL);
    Frame(200);
    EXPECT_LE(std::sqrt(DistanceSquared(Ground(*firefly), CVector2(here.x + 100.0f, here.y))), 50.0f + 3.0f);

    const int32_t spot = mushroom->GetID();
    // Killing the spot's entity empties the spot list on the next frame.
    mushroom->Kill();
    Frame();
    EXPECT_TRUE(CAIFireflySpot::GetSpots().empty());
    Frame(20);
    EXPECT_NE(firefly->iSpotID, spot) << "a spot whose entity is gone is forgotten on the next search";
}

TEST_F(AnimalTraces, TheFirefliesArrivalIsRelative)
{
    // IsAt is relative: 9 off 1000 (0.9 per cent) is at and 11 off is not. Against a zero
    // coordinate an absolute 0.01 applies, and -1000 against 1000 is not at.
    const struct
    {
        CVector2 position, target;
        bool     at;
    } cases[] = {
        {{1009.0f, 500.0f}, {1000.0f, 500.0f}, true},   // 0.9 per cent off
        {{1011.0f, 500.0f}, {1000.0f, 500.0f}, false},
        {{0.009f, 5.0f}, {0.0f, 5.0f}, true},           // a zero coordinate: within 0.01
        {{0.02f, 5.0f}, {0.0f, 5.0f}, false},
        {{-1000.0f, 5.0f}, {1000.0f, 5.0f}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAIFirefly::IsAt(c.position, c.target), c.at) << c.position.x << "," << c.position.y;
    }
}

}  // namespace
