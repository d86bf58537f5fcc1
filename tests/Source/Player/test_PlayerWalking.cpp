// The hero on a level made here: clicks, routes, running, energy, the view,
// walk callbacks and the approach to fishing water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"

namespace
{
// The hero's start cell; the clicks, walls and water are placed around it.
const CollisionCell kHeroCell{480, 480};

// The world point at a cell's centre, where clicks and walks land.
CVector2 Centre(int x, int y)
{
    return CLevel::CollisionCellToWorld(CollisionCell{x, y});
}

// Callback counts for the walk tests, reset in SetUp.
int  s_iReached = 0;
int  s_iCancelled = 0;
void OnReached(void*) { ++s_iReached; }
void OnCancelled(void*) { ++s_iCancelled; }

// The defaults MakeHero uses. The energy test's numbers assume a runRate of 10.
struct tHeroParameters
{
    bool  defaultRun = false;
    bool  alwaysRunOnDanger = false;
    float runRate = 10.0f;
};

class PlayerWalking : public ::testing::Test
{
protected:
    CLevel&             m_level = CLevelManager::Instance().GetLevel();
    InputTestWorld      m_input{false, false};
    CLogCapture         m_log;
    std::unique_ptr<CEntity> m_hero;
    CAIPlayerCharacter* m_player = nullptr;
    CAICharacterAnimationSystem* m_animations = nullptr;

    void SetUp() override
    {
        // The level is a singleton shared by every test, so its path-finder nodes are reserved
        // only once for the whole run.
        static bool s_bReserved = false;
        if (!s_bReserved) {
            m_level.GetPathFinder().ReserveNodes();
            s_bReserved = true;
        }
        CDebugLog::Instance().SetDebugInfoLevel(5);
        uint8_t* map = m_level.EditCollisionMap();
        // Every collision cell starts as open ground (0).
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        ClearBroker();
        s_iReached = s_iCancelled = 0;
        MakeHero(tHeroParameters());
    }
    void TearDown() override
    {
        m_hero.reset();
        m_level.ClearTemporaryBlock();
        ClearBroker();
    }
    static void ClearBroker()
    {
        for (const char* branch : {"Game", "ViewPort", "Mouse"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }

    // The old hero is reset first so that it is destroyed before the new one is built, not after.
    void MakeHero(const tHeroParameters& parameters)
    {
        m_hero.reset();
        m_hero = std::make_unique<CEntity>();
        m_hero->SetName("Hero");
        // One animation entity for each state named in sAnimations.
        for (const char* name : {"Idle", "Walk", "Run", "Sprint"}) {
            m_hero->AddChild(MakeAnimationEntity(name, 4, 2));
        }
        enXml system("AI");
        system.SetStringSubParameter("sAnimations", "Idle,Walk,Run,Sprint");
        system.SetStringSubParameter("sInitialAnimation", "Idle");
        m_animations = new CAICharacterAnimationSystem(system);
        m_hero->SetLifeTimeAI(m_animations);

        enXml element("AI");
        // Speeds are units per tick: the energy test runs 2 units a tick.
        element.SetFloatSubParameter("fWalkSpeed", 1.0f);
        element.SetFloatSubParameter("fRunSpeed", 2.0f);
        element.SetFloatSubParameter("fSprintSpeed", 4.0f);
        // Energy is spent per 1000 units moved: 5 walking, runRate running, 40 sprinting.
        element.SetFloatSubParameter("fEnergyConsumptionWalk", 5.0f);
        element.SetFloatSubParameter("fEnergyConsumptionRun", parameters.runRate);
        element.SetFloatSubParameter("fEnergyConsumptionSprint", 40.0f);
        element.SetBoolSubParameter("bDefaultIsRunMode", parameters.defaultRun);
        element.SetBoolSubParameter("bAlwaysRunOnDanger", parameters.alwaysRunOnDanger);
        m_player = new CAIPlayerCharacter(element);
        m_hero->AppendSuffixAI(m_player);
        m_player->SetPosition(Centre(kHeroCell.x, kHeroCell.y));
    }

    // The view origin. Mouse subtracts it to turn a level point into screen coordinates.
    CVector2 View() const
    {
        CVector3 view;
        CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
        return CVector2(view.x, view.y);
    }
    // The cursor over a level point, with the left button as given from the
    // next tick's poll on.
    void Mouse(const CVector2& levelPoint, bool down)
    {
        const CVector2 screen = levelPoint - View();
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", screen.x);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", screen.y);
        m_input.Replay().MouseButton(0, down);
    }
    // Polling before the player tick lets that tick see any input replayed since the last one.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_input.Devices().Poll();
            m_player->Tick();
        }
    }
    // The first waypoint if there is a route, else the final destination.
    CVector2 Goal() const { return m_player->GetRoute().empty() ? m_player->GetDestination() : m_player->GetRoute().front(); }
    CollisionCell CellOf(const CVector2& point) const
    {
        CollisionCell cell;
        CLevel::WorldToCollisionCell(point, cell, true);
        return cell;
    }
    // The collision map is row-major: y times the grid size, plus x.
    void SetCell(int x, int y, uint8_t type) { m_level.EditCollisionMap()[y * kCollisionGridSize + x] = type; }
    // Ticks until the hero stands still (at most `limit`).
    int WalkToTheEnd(int limit = 2000)
    {
        int ticks = 0;
        // Keeps ticking while the hero moves, has waypoints, or is off the destination by any
        // distance.
        while (ticks < limit && (m_player->IsMoving() || !m_player->GetRoute().empty() ||
                                 Length(m_player->GetDestination() - m_player->GetGroundPosition()) > 0.0f)) {
            Tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(PlayerWalking, AClickOnOpenGroundWalksStraightToTheCellCentre)
{
    // The press is (3, 2) off the cell's centre, yet the destination is the centre exactly.
    Mouse(Centre(490, 480) + CVector2(3.0f, 2.0f), true);
    Tick();
    Mouse(Centre(490, 480), false);
    // Open ground needs no waypoints, so the route stays empty and the hero walks straight.
    EXPECT_TRUE(m_player->GetRoute().empty());
    const CVector2 target = Centre(490, 480);
    EXPECT_FLOAT_EQ(m_player->GetDestination().x, target.x);
    EXPECT_FLOAT_EQ(m_player->GetDestination().y, target.y);
    EXPECT_TRUE(m_player->IsMoving());
    EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring("Walk"));
    // A click along +x gives this direction.
    EXPECT_EQ(m_player->GetDirection(), CD_DownRight);
    const int frameBefore = m_animations->GetAnimationFrame();
    // One tick of the walk animation moves its frame on.
    m_animations->GetActiveAnimation()->Tick();
    EXPECT_NE(m_animations->GetAnimationFrame(), frameBefore);

    WalkToTheEnd();
    EXPECT_EQ(m_player->GetGroundPosition(), target);
    EXPECT_FALSE(m_player->IsMoving());
    EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring("Idle"));
}

TEST_F(PlayerWalking, AClickIntoAWalledPocketEndsAtTheNearestReachableCell)
{
    // Walls at distance 3 around 500,480 (rows 477 and 483, columns 497 and 503) enclose the
    // clicked cell.
    for (int d = -3; d <= 3; ++d) {
        for (const auto& cell : {CollisionCell{500 + d, 477}, CollisionCell{500 + d, 483}, CollisionCell{497, 480 + d},
                                 CollisionCell{503, 480 + d}}) {
            SetCell(cell.x, cell.y, 1);
        }
    }
    Mouse(Centre(500, 480), true);
    Tick();
    Mouse(Centre(500, 480), false);
    // Some walk was planned even though the clicked cell is unreachable.
    EXPECT_FALSE(m_player->GetRoute().empty() && m_player->GetDestination() == m_player->GetGroundPosition());
    const CollisionCell goal = CellOf(Goal());
    // The nearest cells outside the walls are 4 away in a straight line, e.g. 496,480 beside the
    // 497 column.
    EXPECT_FLOAT_EQ(std::hypot(float(goal.x - 500), float(goal.y - 480)), 4.0f);
    WalkToTheEnd();
    EXPECT_EQ(CellOf(m_player->GetGroundPosition()), goal);
}

TEST_F(PlayerWalking, AHeldButtonReplansEveryTenTicksButNotNearTheHero)
{
    // The first press plans at once.
    Mouse(Centre(505, 480), true);
    Tick();
    EXPECT_EQ(CellOf(Goal()), (CollisionCell{505, 480}));
    Mouse(Centre(505, 495), true);   // dragged on
    // Ticks 2 to 10 keep the first plan; tick 11 re-plans to the dragged cell.
    for (int tick = 2; tick <= 10; ++tick) {
        Tick();
        ASSERT_EQ(CellOf(Goal()), (CollisionCell{505, 480})) << tick;
    }
    Tick();
    EXPECT_EQ(CellOf(Goal()), (CollisionCell{505, 495}));

    // A new press within ten ticks of that plan is ignored.
    Mouse(Centre(505, 495), false);
    Tick();
    // This fresh press comes two ticks after tick 11's plan, inside its ten ticks.
    Mouse(Centre(460, 480), true);
    Tick();
    EXPECT_EQ(CellOf(Goal()), (CollisionCell{505, 495}));

    // Held close to the hero: never re-planned.
    Mouse(m_player->GetGroundPosition(), false);
    // 12 idle ticks let the ten-tick window pass.
    Tick(12);
    // The held point stays within 15 units of the hero, so the hold never triggers a re-plan.
    Mouse(m_player->GetGroundPosition() + CVector2(15.0f, 0.0f), true);
    Tick();   // a press plans once
    const CVector2 planned = Goal();
    Mouse(m_player->GetGroundPosition() + CVector2(0.0f, 15.0f), true);
    Tick(25);
    EXPECT_EQ(Goal(), planned);
}

TEST_F(PlayerWalking, ClicksOffTheScreenDoNothing)
{
    // A press at screen x 1024 leaves the destination at the hero's feet.
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 1024.0f);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", 10.0f);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_EQ(m_player->GetDestination(), m_player->GetGroundPosition());
}

TEST_F(PlayerWalking, TheRunDecisionWeighsShiftEnergyAndTheDefault)
{
    const struct
    {
        const char* name;
        bool        defaultRun, alwaysOnDanger, shift;
        float       energy;   // < 0: absent (50)
        bool        running;
    } cases[] = {
        {"walk by default", false, false, false, 80.0f, false},
        {"shift runs", false, false, true, 5.0f, true},
        {"run by default", true, false, false, -1.0f, true},
        {"shift walks", true, false, true, 80.0f, false},
        {"tired walks", true, false, false, 19.0f, false},
        {"tired, no danger", true, true, false, 19.0f, false},
        {"at the threshold", true, false, false, 20.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the hero on a clean broker, so its energy is either set or absent.
        ClearBroker();
        tHeroParameters parameters;
        parameters.defaultRun = c.defaultRun;
        parameters.alwaysRunOnDanger = c.alwaysOnDanger;
        MakeHero(parameters);
        if (c.energy >= 0.0f) {
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", c.energy);
        }
        if (c.shift) {
            m_input.Replay().KeyDown(KEY_RIGHTSHIFT);
        }
        // A walk of 50 units; one tick decides between running and walking and picks the
        // animation.
        m_player->WalkToPoint(m_player->GetGroundPosition() + CVector2(50.0f, 0.0f), nullptr, nullptr);
        Tick();
        // Released so the next case starts without Shift.
        m_input.Replay().KeyUp(KEY_RIGHTSHIFT);
        EXPECT_EQ(m_player->IsRunning(), c.running);
        EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring(c.running ? "Run" : "Walk"));
    }
}

TEST_F(PlayerWalking, RunningSpendsEnergyAndWarnsOnceWhenTired)
{
    // Running 2 units a tick at 10 per 1000 costs 0.02 a tick, so the energy starts 2.5 ticks
    // above the threshold.
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 20.05f);
    m_input.Replay().KeyDown(KEY_LEFTSHIFT);
    m_player->WalkToPoint(m_player->GetGroundPosition() + CVector2(40.0f, 0.0f), nullptr, nullptr);
    Tick();
    EXPECT_NEAR(GetPlayerEnergy(), 20.03f, 1e-4f);   // 10 per 1000 units, 2 units a tick
    EXPECT_EQ(m_log.Count("Can't create entity by name: Flying Text Message"), 0);
    // Energy crosses 20 on the third tick (20.05 minus 0.06 is 19.99), and that crossing logs the
    // one warning.
    Tick(5);
    EXPECT_NEAR(GetPlayerEnergy(), 19.93f, 1e-4f);
    EXPECT_EQ(m_log.Count("Can't create entity by name: Flying Text Message"), 1);

    // 0.01 is less than one tick's 0.02, so the energy stops at 0 instead of going negative, and
    // no second warning comes.
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 0.01f);
    Tick(3);
    EXPECT_FLOAT_EQ(GetPlayerEnergy(), 0.0f);
    EXPECT_EQ(m_log.Count("Can't create entity by name: Flying Text Message"), 1);
}

TEST_F(PlayerWalking, TheLastStepLandsOnTheGoalAndReachedComesOnce)
{
    const CVector2 start = m_player->GetGroundPosition();
    // At walk speed 1, three ticks land exactly on a point 3 units away.
    m_player->WalkToPoint(start + CVector2(3.0f, 0.0f), &OnReached, nullptr);
    Tick(3);
    EXPECT_EQ(m_player->GetGroundPosition(), start + CVector2(3.0f, 0.0f));
    EXPECT_EQ(s_iReached, 0);
    // OnReached fires on the tick after landing, and only once.
    Tick();
    EXPECT_EQ(s_iReached, 1);
    Tick(3);
    EXPECT_EQ(s_iReached, 1);
    EXPECT_FALSE(m_player->HasPendingWalk());
}

TEST_F(PlayerWalking, AReplacedWalkIsCancelledOnceAndNeverReached)
{
    CEntity target;
    const CVector2 point = Centre(490, 490);
    // The target's matrix holds a screen position: the level point minus the view, plus 0.5, the
    // same offset the hero's matrix gets.
    const CVector3 view = GetViewportOrigin(true);
    target.Matrix().m[3][0] = point.x - view.x + 0.5f;
    target.Matrix().m[3][1] = point.y - view.y + 0.5f;
    ASSERT_TRUE(m_player->WalkToEntity(&target, &OnReached, &target, &OnCancelled));
    // A walk to an entity temporarily blocks the entity's cell.
    EXPECT_FALSE(m_level.GetTemporaryBlock().IsEmpty());
    // A new walk cancels the entity walk, so OnCancelled fires once.
    m_player->WalkToPoint(m_player->GetGroundPosition() + CVector2(2.0f, 0.0f), nullptr, nullptr);
    EXPECT_EQ(s_iCancelled, 1);
    WalkToTheEnd();
    // Cancelling afterwards fires nothing more, and the block is already gone.
    m_player->CancelPendingWalk(true);
    EXPECT_EQ(s_iCancelled, 1);
    EXPECT_EQ(s_iReached, 0);
    EXPECT_TRUE(m_level.GetTemporaryBlock().IsEmpty());

    // Walked to the end, the walk to an entity stops beside its blocked cell.
    ASSERT_TRUE(m_player->WalkToEntity(&target, &OnReached, &target, &OnCancelled));
    WalkToTheEnd();
    EXPECT_EQ(s_iReached, 1);
    const CollisionCell at = CellOf(m_player->GetGroundPosition());
    // The hero ends within one cell of 490,490 in each axis, but not on it, since that cell is
    // blocked.
    EXPECT_LE(std::max(std::abs(at.x - 490), std::abs(at.y - 490)), 1);
    EXPECT_NE(at, (CollisionCell{490, 490}));
}

TEST_F(PlayerWalking, AWalkWithinADistanceArrivesWithWaypointsLeft)
{
    // Column 485 lies between the hero at 480 and the target at 490, so the route has to go round
    // it.
    for (int y = 470; y <= 495; ++y) {
        SetCell(485, y, 1);   // a wall between the hero and the target
    }
    CEntity target;
    const CVector2 point = Centre(490, 480);
    const CVector3 view = GetViewportOrigin(true);
    target.Matrix().m[3][0] = point.x - view.x + 0.5f;
    target.Matrix().m[3][1] = point.y - view.y + 0.5f;
    ASSERT_TRUE(m_player->WalkToEntityWithin(&target, 100.0f, &OnReached, nullptr, &OnCancelled));
    EXPECT_FLOAT_EQ(m_player->GetStopDistance(), 100.0f);
    int ticks = 0;
    while (s_iReached == 0 && ticks < 2000) {
        Tick();
        ++ticks;
    }
    EXPECT_EQ(s_iReached, 1);
    // The goal is the free cell beside the target's blocked one.
    EXPECT_LE(Length(point - m_player->GetGroundPosition()), 100.0f + 20.0f);
    // The hero stopped near the 100-unit limit, not on top of the target.
    EXPECT_GT(Length(point - m_player->GetGroundPosition()), 80.0f);
    EXPECT_TRUE(m_player->GetRoute().empty());
    EXPECT_EQ(m_player->GetDestination(), m_player->GetGroundPosition());
}

TEST_F(PlayerWalking, TheViewFollowsInWholeUnits)
{
    // The view is the origin minus (512, 384), rounded to the nearest whole unit: 100.5 → 101,
    // -0.6 → -1, -0.4 → 0.
    const struct { CVector2 origin; CVector2 view; } cases[] = {
        {{612.5f, 484.5f}, {101.0f, 101.0f}},
        {{511.4f, 383.6f}, {-1.0f, 0.0f}},
        {{0.0f, 0.0f}, {-512.0f, -384.0f}},
    };
    for (const auto& c : cases) {
        m_player->SetPosition(c.origin);
        EXPECT_EQ(View(), c.view);
        // The hero's matrix holds its screen position: origin minus view, plus 0.5.
        EXPECT_FLOAT_EQ(m_hero->GetMatrix().m[3][0], c.origin.x - c.view.x + 0.5f);
        EXPECT_FLOAT_EQ(m_hero->GetMatrix().m[3][1], c.origin.y - c.view.y + 0.5f);
    }
    // After the last case the hero is at 0,0, and the screen centre maps back to it.
    const CVector2 centre = GetScreenCentreLevelPoint();
    EXPECT_EQ(centre, CVector2(0.0f, 0.0f));

    // Detached, the view keeps its last origin wherever the hero goes.
    CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);
    m_player->SetPosition(CVector2(3000.0f, 100.0f));
    EXPECT_EQ(View(), CVector2(-512.0f, -384.0f));
}

TEST_F(PlayerWalking, AClickOnFishingWaterWalksToTheShoreAndNeverFishesFacingUp)
{
    // Deep water up the screen, a strip of shallow water before it.
    for (int y = 440; y < 480; ++y) {
        for (int x = 440; x < 480; ++x) {
            const int sum = x + y;
            // The bands run across the diagonal: x+y below 948 is deep water (3), 948 to 951 is
            // shallow (2), and the rest is ground. The hero's sum of 960 puts him on ground.
            SetCell(x, y, sum < 948 ? 3 : (sum < 952 ? 2 : 0));
        }
    }
    CBroker::Instance().SetBoolSubParameter("Game\\Tools\\FishingRod\\bAvailable", true);
    // Cleared, so the test sees hovering over deep water with the rod set the cursor to Floater.
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
    Mouse(Centre(468, 468), false);
    Tick();
    std::string cursor;
    CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
    EXPECT_EQ(cursor, "Floater");

    Mouse(Centre(468, 468), true);
    Tick();
    Mouse(Centre(468, 468), false);
    EXPECT_TRUE(m_player->IsFishingPending());
    const CollisionCell shore = CellOf(Goal());
    EXPECT_EQ(m_level.GetCollisionByte(shore), 2);
    // With x equal to y and a sum of 948 to 951, the shore cell is 474,474 or 475,475.
    EXPECT_EQ(shore.x, shore.y);   // on the line to the hero

    m_log.Clear();
    WalkToTheEnd();
    // One tick after arrival settles the pending fishing.
    Tick();
    EXPECT_FALSE(m_player->IsFishingPending());
    EXPECT_EQ(m_player->GetDirection(), CD_UpRight);
    EXPECT_EQ(m_animations->GetDirection(), CD_UpRight);
    EXPECT_TRUE(m_player->IsInWater());
    // No bait: the hint instead of the fishing game.
    EXPECT_TRUE(m_player->IsMovingAllowed());
    // The hint is counted through the log line its entity request leaves.
    EXPECT_EQ(m_log.Count("Can't create entity by name: Flying Text Message"), 1);
}

TEST_F(PlayerWalking, TheLocationUnderTheHeroComesFromTheMapGrid)
{
    CollisionCell mapCell;
    ASSERT_TRUE(CLevel::WorldToMapCell(m_player->GetGroundPosition(), mapCell));
    m_level.GetLocationsGrid()[mapCell.y * kMapGridSize + mapCell.x] = 5;
    // The location is read from the locations grid at the hero's map cell.
    EXPECT_EQ(m_player->GetCurrentLocation(), 5);
    // A point far off the map gives location 0.
    m_player->SetGroundPosition(CVector2(0.0f, -20000.0f));
    EXPECT_EQ(m_player->GetCurrentLocation(), 0);
    // Puts the cell back to 0.
    m_level.GetLocationsGrid()[mapCell.y * kMapGridSize + mapCell.x] = 0;
}
}   // namespace
