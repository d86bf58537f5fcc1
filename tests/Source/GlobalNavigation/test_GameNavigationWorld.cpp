// Trips over the running game's world: portal objects found in the
// interactive-object registry, landings from the scenario topic's tags, and
// a portal carrying the hero across when he arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GlobalNavigation/CGameNavigationWorld.h"
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/InteractiveObjects/CAIPortal.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{
// Each map cell spans three collision cells a side, so 3 * x + 1 picks the middle one.
// MapCentre(140, 160) is collision cell (421, 481), turned into a level point.
CVector2 MapCentre(int x, int y)
{
    return CLevel::CollisionCellToWorld(CollisionCell{3 * x + 1, 3 * y + 1});
}

// A portal on its own entity at a level point (the view stays at the
// origin, so the entity's screen place is the point plus half a unit).
struct tPortal
{
    // The owner is placed before the component is made, and the component gets its owner last. sID
    // is the name the navigation world finds the portal by, and sDestination is the topic tag it
    // carries the hero to.
    tPortal(const char* id, const char* destination, const CVector2& at)
    {
        owner.Matrix().m[3][0] = at.x + 0.5f;
        owner.Matrix().m[3][1] = at.y + 0.5f;
        enXml element("AI");
        element.SetStringSubParameter("sID", id);
        element.SetStringSubParameter("sDestination", destination);
        component = std::make_unique<CAIPortal>(element);
        component->SetOwner(&owner);
    }
    // The component goes while its owner entity still exists. Destroying a tPortal is how the
    // fourth test takes the ferry away in the middle of a walk.
    ~tPortal() { component.reset(); }

    CEntity                    owner;
    std::unique_ptr<CAIPortal> component;
};

// Counts calls of the trip-end callback handed to NavigateTo. It is shared by the whole file, so
// each SetUp zeroes it.
int  s_iReached = 0;
void OnReached(void*) { ++s_iReached; }

class GameNavigationWorld : public ::testing::Test
{
protected:
    CTempFolder               m_program;
    // The level, the managers and the topic are process-wide instances, so each test sees what the
    // last one left unless TearDown undoes it.
    CLevel&                   m_level = CLevelManager::Instance().GetLevel();
    CGlobalNavigationManager& m_navigation = CGlobalNavigationManager::Instance();
    CGameNavigationWorld&     m_world = CGameNavigationWorld::Instance();
    CScenarioTopic&           m_topic = CScenarioTopic::Instance();
    // The topic acts on this player character when it moves "Hero".
    CAIPlayerCharacter        m_hero;
    // Tests count exact log lines, so the capture is cleared once setup has finished logging.
    CLogCapture               m_log;

    void SetUp() override
    {
        // This must come before LoadTopic, which reads Scenario/Topic1.lbm from the program
        // folder.
        CPlatformFolders::SetTestProgramFolder(m_program.Path());
        CDebugLog::Instance().SetDebugInfoLevel(5);
        // The path finder needs its nodes before the hero can plan any walk.
        m_level.GetPathFinder().ReserveNodes();
        uint8_t* map = m_level.EditCollisionMap();
        // Every collision cell is zeroed, so no obstacle is left over from another test.
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // Map columns below 160 are the Meadow, the rest the Island.
        uint8_t* locations = m_level.GetLocationsGrid();
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                // With the catalogue below, value 1 is Meadow and 5 is Island. The hero at column
                // 140 starts in the Meadow (group Mainland), and the landing at column 170 is on
                // the Island.
                locations[row * kMapGridSize + column] = column < 160 ? 1 : 5;
            }
        }
        enXml catalogue("Locations");
        // Location numbers are catalogue positions, from Wilds 0 and Meadow 1 up to Island 5, and
        // the grid values refer to these numbers.
        for (const char* id : {"Wilds", "Meadow", "Shore", "Swamp", "Pocket", "Island"}) {
            catalogue.AddChild("Location")->SetStringAttribute("sID", id);
        }
        CGameAssets::Instance().ReadLocations(catalogue);
        enXml root("GlobalNavigation");
        // There is one group, Mainland, holding Meadow and Shore. There is one portal, from
        // Mainland to the Island through the object "Ferry", landing at the tag IslandLanding.
        enXml* group = root.AddChild("Groups")->AddChild("Group");
        group->SetStringAttribute("ID", "Mainland");
        group->SetStringAttribute("Locations", "Meadow,Shore");
        enXml* portal = root.AddChild("Portals")->AddChild("Portal");
        portal->SetStringAttribute("From", "Mainland");
        portal->SetStringAttribute("To", "Island");
        portal->SetStringAttribute("InteractiveObject", "Ferry");
        portal->SetStringAttribute("TargetTag", "IslandLanding");
        m_navigation.Initialize(root);
        // The game's own world is plugged in, so portal lookups go to real interactive objects and
        // topic tags.
        m_navigation.SetWorld(&m_world);

        enXml topic("Topic");
        topic.AddChild("ScenarioTopicGraph");
        enXml* tag = topic.AddChild("Tags")->AddChild("Tag");
        tag->SetStringAttribute("sName", "IslandLanding");
        // The landing tag lies at the centre of map cell (170, 160). It is written as "x,y,0" with
        // a facing angle of 90.
        const CVector2 landing = MapCentre(170, 160);
        tag->SetStringAttribute("p3Origin", std::to_string(landing.x) + "," + std::to_string(landing.y) + ",0");
        tag->SetStringAttribute("fDirectionAngle", "90");
        std::vector<uint8_t> bytes;
        // The topic is stored as binary XML under the file name that LoadTopic(1, ...) reads.
        BinaryXmlWriteDocument(topic, bytes);
        m_program.WriteFile("Scenario/Topic1.lbm", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(m_topic.LoadTopic(1, true));
        // After the topic, which attaches the view to the hero again.
        CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);

        // The hero starts at column 140, ten cells short of the ferry at 150, and the log drops
        // everything setup wrote.
        s_iReached = 0;
        m_hero.SetPosition(MapCentre(140, 160));
        m_log.Clear();
    }
    void TearDown() override
    {
        // The path is reset and the world detached first, so no trip outlives the test. Then the
        // topic, the location grid, the assets, the ViewPort node and the folders are reset in
        // turn.
        m_navigation.ResetPath();
        m_navigation.SetWorld(nullptr);
        m_topic.ClearTopic(true);
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(0));
        CGameAssets::Instance().Clear();
        delete CBroker::Instance().FindNode("ViewPort", false);
        CPlatformFolders::ResetTestFolders();
    }

    // Ticks the hero until he stands still (at most `limit` ticks).
    void WalkToTheEnd(int limit = 3000)
    {
        // Standing still means four things at once: not moving, no route left, no trip running and
        // no walk waiting. Reaching the limit just returns, and the caller's checks then fail.
        for (int tick = 0; tick < limit; ++tick) {
            m_hero.Tick();
            if (!m_hero.IsMoving() && m_hero.GetRoute().empty() && !m_navigation.IsTripRunning() &&
                !m_hero.HasPendingWalk()) {
                return;
            }
        }
    }
};

TEST_F(GameNavigationWorld, PortalObjectsAreFoundByIDWithTheirState)
{
    // Before any portal exists the ID is unknown, which is a different state from an object that
    // exists but cannot be used.
    EXPECT_EQ(m_world.GetObjectState(hashstring("Ferry")), CNavigationWorld::OBJECT_MISSING);
    tPortal ferry("Ferry", "IslandLanding", MapCentre(150, 160));
    CEntity hiddenParent;
    const struct
    {
        const char* name;
        void (*change)(tPortal&, CEntity&);
        CNavigationWorld::eObjectState state;
    } cases[] = {
        {"usable", [](tPortal&, CEntity&) {}, CNavigationWorld::OBJECT_USABLE},
        {"disabled", [](tPortal& p, CEntity&) { p.component->eObjState = 2; }, CNavigationWorld::OBJECT_UNUSABLE},
        {"hidden", [](tPortal& p, CEntity&) { p.owner.SetVisible(false); }, CNavigationWorld::OBJECT_UNUSABLE},
        // Off the screen the level hides the layer, not the object.
        {"layer hidden",
         [](tPortal& p, CEntity& parent) {
             parent.SetVisible(false);
             parent.AddChild(&p.owner);
             parent.UpdateGlobalVisibility();
         },
         CNavigationWorld::OBJECT_USABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a usable, visible, unparented ferry, because the lines after the
        // check undo every change: eObjState goes back to 0, the owner is made visible and it is
        // detached from the hidden parent.
        c.change(ferry, hiddenParent);
        EXPECT_EQ(m_world.GetObjectState(hashstring("Ferry")), c.state);
        ferry.component->eObjState = 0;
        ferry.owner.SetVisible(true);
        // Only the layer case gives the ferry a parent.
        if (ferry.owner.GetParent()) {
            hiddenParent.RemoveChild(&ferry.owner);
        }
    }
    CVector2 landing;
    // Tag positions come from the loaded topic. An unknown tag returns false and logs nothing.
    EXPECT_TRUE(m_world.GetTagPosition(hashstring("IslandLanding"), landing));
    EXPECT_EQ(landing, MapCentre(170, 160));
    EXPECT_FALSE(m_world.GetTagPosition(hashstring("Atlantis"), landing));
    EXPECT_FALSE(m_log.Contains("Atlantis"));
}

TEST_F(GameNavigationWorld, TheFerryCarriesTheHeroAndTheTripEndsAtTheTarget)
{
    tPortal        ferry("Ferry", "IslandLanding", MapCentre(150, 160));
    const CVector2 target = MapCentre(180, 160);
    // Meadow and Island lie in different groups, so the manager plans through the portal. The
    // logged path runs from node 1024, the Mainland group, to node 5, the Island.
    ASSERT_TRUE(m_navigation.NavigateTo(target, nullptr, &OnReached, this, nullptr));
    EXPECT_EQ(m_log.Count("CGlobalNavigationManager: Path from 1024 to 5: [1024->5: IO=\"Ferry\", "
                          "TargetTag=\"IslandLanding\"]."),
              1);
    // The trip begins with a walk towards the ferry rather than the target.
    ASSERT_TRUE(m_hero.HasPendingWalk());

    bool     landed = false;
    CVector2 before = m_hero.GetGroundPosition();
    // before keeps the position from the tick just before the jump, so after the loop it tells
    // where the hero was carried from. Only an exact match with the landing ends the loop.
    for (int tick = 0; tick < 3000 && !landed; ++tick) {
        before = m_hero.GetGroundPosition();
        // The ferry carries him under its fade (the screens cannot be made
        // here, so each fade ends at once).
        ferry.component->Tick();
        m_hero.Tick();
        landed = m_hero.GetGroundPosition() == MapCentre(170, 160);
    }
    ASSERT_TRUE(landed);
    ferry.component->Tick();   // the fade-in, and movie mode ends
    // He was carried from beside the ferry.
    EXPECT_LT(Length(before - MapCentre(150, 160)), 60.0f);
    EXPECT_EQ(m_log.Count("Target reached! Interaction with \"Ferry\""), 1);
    // The hero faces along the tag's fDirectionAngle of 90.
    EXPECT_EQ(m_hero.GetDirection(), int32_t(GetDirectionFromAngle(90.0f)));
    // Landing is not the end of the trip: the callback waits for the last walk, to the target at
    // column 180.
    EXPECT_EQ(s_iReached, 0);

    WalkToTheEnd();
    EXPECT_EQ(s_iReached, 1);
    CollisionCell at, goal;
    // Arrival is checked by collision cell, not by exact point.
    CLevel::WorldToCollisionCell(m_hero.GetGroundPosition(), at, true);
    CLevel::WorldToCollisionCell(target, goal, true);
    EXPECT_EQ(at, goal);
    EXPECT_FALSE(m_log.Contains("no way"));
}

TEST_F(GameNavigationWorld, APortalWithAnUnknownDestinationLeavesTheHeroWhereHeIs)
{
    // The ferry stands one map cell from the hero, so the walk to it is short.
    tPortal ferry("Ferry", "Atlantis", MapCentre(141, 160));
    // The portal starts the walk itself. Its destination tag is unknown, so on arrival this is
    // logged once and the hero stays beside the portal.
    ASSERT_TRUE(ferry.component->WalkHeroToObject(false));
    WalkToTheEnd();
    const CVector2 stop = m_hero.GetGroundPosition();
    EXPECT_EQ(m_log.Count("CAIPortal: Destination object does not exist: \"Atlantis\""), 1);
    EXPECT_LT(Length(stop - MapCentre(141, 160)), 60.0f);

    // No walk at all without a hero object to call back (a null context).
    CAIInteractiveObject::OnTargetReached(nullptr);
    CAIInteractiveObject::OnTargetFailed(nullptr);
    EXPECT_EQ(m_hero.GetGroundPosition(), stop);
}

TEST_F(GameNavigationWorld, AFerryGoingAwayStopsTheWalkToItWithoutCallingBack)
{
    auto ferry = std::make_unique<tPortal>("Ferry", "IslandLanding", MapCentre(150, 160));
    // After 20 ticks the hero is still on the way to the ferry.
    ASSERT_TRUE(m_navigation.NavigateTo(MapCentre(180, 160), nullptr, &OnReached, this, nullptr));
    for (int tick = 0; tick < 20; ++tick) {
        m_hero.Tick();
    }
    // Destroying the portal ends both the pending walk and the trip, and the callback is never
    // called.
    ferry.reset();
    EXPECT_FALSE(m_hero.HasPendingWalk());
    EXPECT_FALSE(m_navigation.IsTripRunning());
    WalkToTheEnd();
    EXPECT_EQ(s_iReached, 0);
    EXPECT_FALSE(m_log.Contains("Target reached!"));
    // The hero moved only during those 20 ticks, so he is still within 25 units of his start.
    EXPECT_LT(Length(m_hero.GetGroundPosition() - MapCentre(140, 160)), 25.0f);
}

TEST_F(GameNavigationWorld, MovingObjectsToTagsOfTheTopic)
{
    // Each failure logs its cause: an unknown tag for a known object, or an unknown object for a
    // known tag.
    EXPECT_FALSE(m_topic.MoveObject("Hero", "Atlantis"));
    EXPECT_EQ(m_log.Count("CScenarioTopic::MoveObject: Failed to move object \"Hero\" -- target tag \"Atlantis\" "
                          "was not found."),
              1);
    EXPECT_FALSE(m_topic.MoveObject("Nobody", "IslandLanding"));
    EXPECT_EQ(m_log.Count("CScenarioTopic::MoveObject: Failed to move object \"Nobody\" -- object does not exist."), 1);
    // The landing tag is found by ID as a topic object of its own type. An unknown ID gives -1 and
    // is logged.
    EXPECT_EQ(m_topic.GetObjectTypeByID("IslandLanding", false), 2);
    EXPECT_EQ(m_topic.GetObjectTypeByID("Nobody", true), -1);
    EXPECT_EQ(m_log.Count("CScenarioTopic::GetObjectTypeByID: Failed for object \"Nobody\" -- object does not exist."),
              1);

    // A successful move puts the hero exactly on the tag point, and his topic position has z 0.
    ASSERT_TRUE(m_topic.MoveObject("Hero", "IslandLanding"));
    EXPECT_EQ(m_hero.GetGroundPosition(), MapCentre(170, 160));
    CVector3 hero;
    ASSERT_TRUE(m_topic.GetObjectPosition("Hero", hero, true));
    EXPECT_EQ(hero, CVector3(MapCentre(170, 160).x, MapCentre(170, 160).y, 0.0f));
}
}   // namespace
