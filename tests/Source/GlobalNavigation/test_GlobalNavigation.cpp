// Trips between locations: reading the groups and portals, the portal route,
// starting a trip and following it to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{
// Locations by number: 0 Beach, 1 Meadow, 2 Forest, 3 Cave, 4 Hills, 5 Island, 6 Lagoon.
const char* const kLocations[] = {"Beach", "Meadow", "Forest", "Cave", "Hills", "Island", "Lagoon"};

// A navigation world answered from maps the tests fill. An ID not in objects is OBJECT_MISSING,
// and a tag not in tags is not found. Each WalkHeroToObject call is recorded in walks and succeeds
// unless refuse is set.
class CFakeWorld : public CNavigationWorld
{
public:
    std::map<std::string, eObjectState> objects;
    std::map<std::string, CVector2>     tags;
    std::vector<std::string>            walks;
    bool                                refuse = false;

    eObjectState GetObjectState(const hashstring& id) const override
    {
        const auto found = objects.find(id.str());
        return found == objects.end() ? OBJECT_MISSING : found->second;
    }
    bool WalkHeroToObject(const hashstring& id) override
    {
        // The walk is recorded even when refused, so tests can see that it was tried.
        walks.push_back(id.str());
        return !refuse;
    }
    bool GetTagPosition(const hashstring& tag, CVector2& out) const override
    {
        const auto found = tags.find(tag.str());
        if (found == tags.end()) {
            return false;
        }
        out = found->second;
        return true;
    }
};

// The centre of a map cell as a level point.
CVector2 MapCentre(int x, int y)
{
    // For example, MapCentre(160, 160) is collision cell (481, 481) as a level point.
    return CLevel::CollisionCellToWorld(CollisionCell{3 * x + 1, 3 * y + 1});
}

// Every test shares this counter, so each SetUp zeroes it.
int  s_iReached = 0;
void OnReached(void*) { ++s_iReached; }

class GlobalNavigation : public ::testing::Test
{
protected:
    CLevel&                  m_level = CLevelManager::Instance().GetLevel();
    CGlobalNavigationManager& m_navigation = CGlobalNavigationManager::Instance();
    // This is a fixture member, so TearDown detaches it from the manager before it is destroyed.
    CFakeWorld               m_world;
    CAIPlayerCharacter       m_hero;
    CLogCapture              m_log;

    void SetUp() override
    {
        // All tests share the level, so its path nodes are reserved only once per run.
        static bool s_bReserved = false;
        if (!s_bReserved) {
            m_level.GetPathFinder().ReserveNodes();
            s_bReserved = true;
        }
        CDebugLog::Instance().SetDebugInfoLevel(5);
        uint8_t* map = m_level.EditCollisionMap();
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // Columns of map cells: Meadow, then the Lagoon, then the Island.
        uint8_t* locations = m_level.GetLocationsGrid();
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                // Columns below 150 are Meadow (1), 150 to 169 the Lagoon (6) and the rest the
                // Island (5). The hero at 140 is in the Meadow, LagoonLanding at 160 in the
                // Lagoon, and IslandLanding at 180 and the usual target at 190 on the Island.
                locations[row * kMapGridSize + column] = column < 150 ? 1 : (column < 170 ? 6 : 5);
            }
        }
        enXml catalogue("Locations");
        // The catalogue order gives the location numbers listed above.
        for (const char* id : kLocations) {
            catalogue.AddChild("Location")->SetStringAttribute("sID", id);
        }
        CGameAssets::Instance().ReadLocations(catalogue);

        // Both portal objects are usable and both landings are known unless a test changes them.
        m_world.objects = {{"Boat", CNavigationWorld::OBJECT_USABLE}, {"Raft", CNavigationWorld::OBJECT_USABLE}};
        m_world.tags = {{"LagoonLanding", MapCentre(160, 160)}, {"IslandLanding", MapCentre(180, 160)}};
        m_navigation.SetWorld(&m_world);
        s_iReached = 0;
        m_hero.SetPosition(MapCentre(140, 160));
        m_log.Clear();
    }
    void TearDown() override
    {
        m_navigation.ResetPath();
        m_navigation.SetWorld(nullptr);
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(0));
        CGameAssets::Instance().Clear();
        delete CBroker::Instance().FindNode("ViewPort", false);
    }

    // Groups and portals as attribute lists.
    void Load(const std::vector<std::pair<const char*, const char*>>& groups,
              const std::vector<std::vector<const char*>>& portals)
    {
        enXml root("GlobalNavigation");
        enXml* groupList = root.AddChild("Groups");
        for (const auto& group : groups) {
            enXml* element = groupList->AddChild("Group");
            element->SetStringAttribute("ID", group.first);
            element->SetStringAttribute("Locations", group.second);
        }
        enXml* portalList = root.AddChild("Portals");
        // A portal with fewer than four entries leaves the rest of its attributes unset, while an
        // empty string is written as an empty attribute.
        for (const auto& portal : portals) {
            enXml* element = portalList->AddChild("Portal");
            const char* keys[4] = {"From", "To", "InteractiveObject", "TargetTag"};
            for (size_t i = 0; i < 4 && i < portal.size(); ++i) {
                element->SetStringAttribute(keys[i], portal[i]);
            }
        }
        m_navigation.Initialize(root);
    }
    void LoadTheIslandChain()
    {
        // The chain has two hops. Mainland goes to the Lagoon by Boat, landing at LagoonLanding.
        // The Lagoon, a plain location, goes to the Island by Raft, landing at IslandLanding.
        Load({{"Mainland", "Beach,Meadow;Forest"}},
             {{"Mainland", "Lagoon", "Boat", "LagoonLanding"}, {"Lagoon", "Island", "Raft", "IslandLanding"}});
    }
};

TEST_F(GlobalNavigation, BrokenGroupsAndPortalsAreLoggedAndSkipped)
{
    // The two broken groups are the one with an empty ID and the one whose list holds only
    // separators. Atlantis is dropped from Mainland but the group stays. The second Mainland is a
    // duplicate, Hills collides with a location, and North takes Meadow again, which is logged.
    Load({{"", "Beach"},
          {"Empty", ";,"},
          {"Mainland", "Beach,Meadow,Atlantis"},
          {"Mainland", "Cave"},
          {"Hills", "Cave"},
          {"North", "Forest,Meadow"}},
         {{"Mainland", "Lagoon", "Boat", ""},
          {"Nowhere", "Lagoon", "Boat", "LagoonLanding"},
          {"North", "Elsewhere", "Boat", "LagoonLanding"},
          {"North", "Lagoon", "Boat", "LagoonLanding"}});
    const struct { const char* line; int count; } expected[] = {
        {"CGlobalNavigationManager::Initialize: Broken group met. Skipping.", 2},
        {"CGlobalNavigationManager::Initialize: Wrong location ID met. Skipping. (Atlantis)", 1},
        {"CGlobalNavigationManager::Initialize: Duplicated group name met. Skipping. (Mainland)", 1},
        {"CGlobalNavigationManager::Initialize: Group ID must not match any LocationID! Skipping. (Hills)", 1},
        {"CGlobalNavigationManager::Initialize: Double group assign of location met. (Meadow)", 1},
        {"CGlobalNavigationManager::Initialize: Broken portal met. Skipping. (Mainland, Lagoon, Boat, )", 1},
        {"CGlobalNavigationManager::Initialize: Unknown ID in the portal \"From\" field met. Skipping. (Nowhere)", 1},
        {"CGlobalNavigationManager::Initialize: Unknown ID in the portal \"To\" field met. Skipping. (Elsewhere)", 1},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(m_log.Count(e.line), e.count) << e.line;
    }
    // Two groups survive, Mainland and North. Meadow ends up in North, group 1, so the later
    // assignment wins and Beach is left alone in group 0. Cave and the locations after it have no
    // group (-1).
    ASSERT_EQ(m_navigation.GetGroups().size(), 2u);
    EXPECT_EQ(m_navigation.GetLocationGroups(), (std::vector<int32_t>{0, 1, 1, -1, -1, -1, -1}));
    // Only the last portal survives. The empty TargetTag breaks the first, and the next two name
    // unknown IDs.
    ASSERT_EQ(m_navigation.GetPortals().size(), 1u);
    // Group nodes are numbered from 1024 in load order, so North, the second group, is 1025. The
    // Lagoon keeps its location number 6.
    EXPECT_EQ(m_navigation.GetPortals()[0].iFrom, 1025);
    EXPECT_EQ(m_navigation.GetPortals()[0].iTo, 6);
}

TEST_F(GlobalNavigation, ChainedPortalsAreWalkedInTravelOrder)
{
    LoadTheIslandChain();
    const CVector2 target = MapCentre(190, 160);
    // The plan covers both hops at once, but only the walk to the Boat starts.
    ASSERT_TRUE(m_navigation.NavigateTo(target, nullptr, &OnReached, this, nullptr));
    EXPECT_EQ(m_log.Count("CGlobalNavigationManager: Path from 1024 to 5: [1024->6: IO=\"Boat\", "
                          "TargetTag=\"LagoonLanding\"][6->5: IO=\"Raft\", TargetTag=\"IslandLanding\"]."),
              1);
    EXPECT_EQ(m_world.walks, (std::vector<std::string>{"Boat"}));
    ASSERT_EQ(m_navigation.GetRoute().size(), 2u);

    // Not quite at the landing: nothing happens.
    m_hero.SetPosition(MapCentre(160, 160) + CVector2(1.0f, 0.0f));
    // Update checks the hero against the next landing. Being 1.0 unit off is not there yet, while
    // 0.99 off below counts as arrived.
    m_navigation.Update();
    EXPECT_EQ(m_navigation.GetRoute().size(), 2u);
    // Carried across: the next portal.
    m_hero.SetPosition(MapCentre(160, 160) + CVector2(0.99f, 0.0f));
    m_navigation.Update();
    // Arriving at a landing starts the walk to the next portal and drops the finished hop from the
    // route.
    EXPECT_EQ(m_world.walks, (std::vector<std::string>{"Boat", "Raft"}));
    EXPECT_EQ(m_navigation.GetRoute().size(), 1u);

    // Across the last one the final walk keeps the trip's callback.
    m_hero.SetPosition(MapCentre(180, 160));
    m_navigation.Update();
    // Past the last landing the trip is over, and only the hero's walk to the target remains.
    EXPECT_FALSE(m_navigation.IsTripRunning());
    EXPECT_TRUE(m_hero.HasPendingWalk());
    // The walk's end is its first route point if it has one, otherwise its destination. Either way
    // it must fall in the target's collision cell.
    const CVector2 goal = m_hero.GetRoute().empty() ? m_hero.GetDestination() : m_hero.GetRoute().front();
    CollisionCell goalCell, targetCell;
    CLevel::WorldToCollisionCell(goal, goalCell, true);
    CLevel::WorldToCollisionCell(target, targetCell, true);
    EXPECT_EQ(goalCell, targetCell);
}

TEST_F(GlobalNavigation, WithinOneGroupOrWithoutAUsablePortalTheHeroWalksDirectly)
{
    const struct
    {
        const char* name;
        int         targetColumn;
        CNavigationWorld::eObjectState boat;
        const char* line;
    } cases[] = {
        {"same group", 100, CNavigationWorld::OBJECT_USABLE, nullptr},
        {"hidden boat", 190, CNavigationWorld::OBJECT_UNUSABLE,
         "CGlobalNavigationManager: Failed to navigate from 1024 to 5 -- no way. Using simple navigation."},
        {"no boat", 190, CNavigationWorld::OBJECT_MISSING, "-- no way. Using simple navigation."},
    };
    // Each case reloads the navigation and repaints column 100, so earlier cases leave nothing
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        m_world.walks.clear();
        // Here Mainland also holds Cave, so column 100 is in the hero's own group.
        Load({{"Mainland", "Beach,Meadow,Forest,Cave"}},
             {{"Mainland", "Lagoon", "Boat", "LagoonLanding"}, {"Lagoon", "Island", "Raft", "IslandLanding"}});
        for (int row = 0; row < kMapGridSize; ++row) {
            m_level.GetLocationsGrid()[row * kMapGridSize + 100] = 3;   // the Cave, in the same group
        }
        m_world.objects["Boat"] = c.boat;
        // In every case no portal walk is made and no trip runs, yet the hero still gets a direct
        // walk. Only the failing cases log why.
        ASSERT_TRUE(m_navigation.NavigateTo(MapCentre(c.targetColumn, 160), nullptr, &OnReached, nullptr, nullptr));
        EXPECT_TRUE(m_world.walks.empty());
        EXPECT_FALSE(m_navigation.IsTripRunning());
        EXPECT_TRUE(m_hero.HasPendingWalk());
        if (c.line) {
            EXPECT_EQ(m_log.Count(c.line), 1);
        }
        EXPECT_FALSE(m_log.Contains("Path from"));
    }
}

TEST_F(GlobalNavigation, FailuresEndTheTrip)
{
    LoadTheIslandChain();
    const CVector2 target = MapCentre(190, 160);

    // A missing landing fails the whole plan at once, even though IslandLanding belongs to the
    // second hop.
    m_world.tags.erase("IslandLanding");
    EXPECT_FALSE(m_navigation.NavigateTo(target, nullptr, &OnReached, nullptr, nullptr));
    EXPECT_EQ(m_log.Count("CGlobalNavigationManager: Failed to obtain tag position. (IslandLanding)"), 1);
    EXPECT_FALSE(m_navigation.IsTripRunning());
    m_world.tags["IslandLanding"] = MapCentre(180, 160);

    // A refused walk to the first portal also fails navigation and leaves no trip.
    m_world.refuse = true;
    EXPECT_FALSE(m_navigation.NavigateTo(target, nullptr, &OnReached, nullptr, nullptr));
    EXPECT_EQ(m_log.Count("CGlobalNavigationManager: Failed to walk towards interactive object for navigation -- "
                          "no way. (Boat)"),
              1);
    EXPECT_FALSE(m_navigation.IsTripRunning());
    m_world.refuse = false;

    // A point far below the map cannot be navigated to.
    EXPECT_FALSE(m_navigation.NavigateTo(CVector2(0.0f, -20000.0f), nullptr, &OnReached, nullptr, nullptr));

    // An object going away mid-trip ends the trip whose final walk reports to it.
    int object = 0;
    // ResetPathOfContext ends the trip only for the context given to NavigateTo. The fixture is
    // not that context; &object is.
    ASSERT_TRUE(m_navigation.NavigateTo(target, nullptr, &OnReached, &object, nullptr));
    EXPECT_FALSE(m_navigation.ResetPathOfContext(this));
    EXPECT_TRUE(m_navigation.IsTripRunning());
    EXPECT_TRUE(m_navigation.ResetPathOfContext(&object));
    EXPECT_FALSE(m_navigation.IsTripRunning());
}

TEST_F(GlobalNavigation, ALocationPastTheCatalogueHasNoGroupAndIsLoggedOnce)
{
    LoadTheIslandChain();
    for (int row = 0; row < kMapGridSize; ++row) {
        // 200 lies past the seven catalogue entries.
        m_level.GetLocationsGrid()[row * kMapGridSize + 100] = 200;
    }
    // Meadow, location 1, belongs to Mainland, whose node is 1024.
    EXPECT_EQ(m_navigation.GetNodeOfLocation(1), 1024);
    // Both calls still succeed through direct walks. The unknown location is logged only on the
    // first call, while each call logs the failed route.
    EXPECT_TRUE(m_navigation.NavigateTo(MapCentre(100, 160), nullptr, &OnReached, nullptr, nullptr));
    EXPECT_TRUE(m_navigation.NavigateTo(MapCentre(100, 170), nullptr, &OnReached, nullptr, nullptr));
    EXPECT_EQ(m_log.Count("Location 200 is not in the locations catalogue"), 1);
    EXPECT_EQ(m_log.Count("Failed to navigate from 1024 to 200 -- no way."), 2);
    EXPECT_TRUE(m_hero.HasPendingWalk());
}
}   // namespace
