// Zones of a topic: world rectangles, the view test, building, clearing and
// saving the zones, switching them, and the camera limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace
{

// The cell corners go into iLeft, iTop, iRight and iBottom. When global is false no "bGlobal" is
// written at all.
struct tZoneSpec
{
    const char* type;   // null: no "sType"
    const char* id;
    int         left, top, right, bottom;
    bool        global;
};

void AddZone(enXml& section, const tZoneSpec& spec)
{
    enXml* zone = section.AddChild("Zone");
    if (spec.type) {
        zone->SetStringAttribute("sType", spec.type);
    }
    zone->SetStringAttribute("sID", spec.id);
    zone->SetIntAttribute("iLeft", spec.left);
    zone->SetIntAttribute("iTop", spec.top);
    zone->SetIntAttribute("iRight", spec.right);
    zone->SetIntAttribute("iBottom", spec.bottom);
    if (spec.global) {
        zone->SetBoolSubParameter("bGlobal", true);
    }
}

// Zones are added in the order given, and that order is the one Ids later reports for a fresh
// manager.
std::unique_ptr<enXml> MakeSection(const std::vector<tZoneSpec>& specs)
{
    auto section = std::make_unique<enXml>(hashstring("Zones"));
    for (const tZoneSpec& spec : specs) {
        AddZone(*section, spec);
    }
    return section;
}

std::vector<std::string> Ids(const CZonesManager& manager)
{
    std::vector<std::string> ids;
    for (const CZone* zone : manager.GetZones()) {
        ids.push_back(zone->sID.str());
    }
    return ids;
}

// Every test gets its own manager. Deleting the broker's children before and after each test drops
// the "ViewPort" origin and camera shift, so one test's camera never reaches another.
class ZonesTest : public ::testing::Test
{
protected:
    CZonesManager manager;
    CLogCapture   log;

    void SetUp() override
    {
        CBroker::Instance().DeleteChildren();
        ZonesViewRect() = tZoneRect();
    }
    void TearDown() override { CBroker::Instance().DeleteChildren(); }
    static void SetOrigin(float x, float y)
    {
        // The origin only takes effect through manager.Update: IsInView changes only after an
        // update.
        CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(x, y, 0.0f));
    }
};

// The smallest x comes from corner (10,20): (10 - 20) * 16.67 = -166.67, less the 30 margin. The
// largest comes from (14,20): -6 * 16.67 = -100, plus 30. For a single cell at (5,5) the x extent
// is 0, so the rectangle's width is the two margins, 60.
TEST_F(ZonesTest, WorldRectanglesSpanTheCornerCellsWithAMargin)
{
    CZone zone;
    zone.iLeft = 10, zone.iTop = 20, zone.iRight = 14, zone.iBottom = 20;
    zone.ComputeWorldRect();
    // Corners (10,20), (14,20): x = (c - r) * 16.67, y = (c + r) * 8.33 - 8025.
    EXPECT_NEAR(zone.worldRect.minX, -166.66666f - 30.0f, 1e-3);
    EXPECT_NEAR(zone.worldRect.maxX, -100.0f + 30.0f, 1e-3);
    EXPECT_NEAR(zone.worldRect.minY, 30.0f * 8.333333f - 8025.0f - 30.0f, 1e-2);
    EXPECT_NEAR(zone.worldRect.maxY, 34.0f * 8.333333f - 8025.0f + 30.0f, 1e-2);

    CZone line;
    line.iLeft = line.iRight = 5;
    line.iTop = line.iBottom = 5;
    line.ComputeWorldRect();
    EXPECT_FALSE(line.worldRect.IsEmpty());
    EXPECT_NEAR(line.worldRect.maxX - line.worldRect.minX, 60.0f, 1e-3);
}

// A camera-limit rectangle uses its corners as they are, here x 1024 to 1100. At origin 0 the view
// spans 0 to 1024 and touches the zone, which counts as in view. At origin -0.5 its edge is at
// 1023.5 and the zone is out. A camera shift of 0.5 brings the edge back to 1024.
TEST_F(ZonesTest, NothingIsInViewBeforeTheFirstStepAndTouchingCounts)
{
    CCameraLimitZone zone;
    zone.iLeft = 1024, zone.iTop = 0, zone.iRight = 1100, zone.iBottom = 768;
    zone.ComputeCameraRect();
    EXPECT_FALSE(zone.IsInView());
    SetOrigin(0.0f, 0.0f);
    manager.Update();
    EXPECT_TRUE(zone.IsInView());   // the view's right edge is the zone's left
    SetOrigin(-0.5f, 0.0f);
    manager.Update();
    EXPECT_FALSE(zone.IsInView());
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3CameraShift", CVector3(0.5f, 0.0f, 0.0f));
    manager.Update();
    EXPECT_TRUE(zone.IsInView());
}

// Location zones are skipped with their own log line. A missing sType is reported as an empty
// type. Bad entries make InitAllZones return false, and the zones that are built keep the
// section's order.
TEST_F(ZonesTest, SectionsBuildTheirTypesAndReportBadEntries)
{
    const std::unique_ptr<enXml> sectionOwner = MakeSection({{"Animals", "a", 0, 0, 4, 4, false},
                                   {"Location", "l", 0, 0, 1, 1, false},
                                   {"CameraLimit", "c", 0, 0, 10, 10, false},
                                   {nullptr, "x", 0, 0, 1, 1, false},
                                   {"PickUps", "p", 2, 2, 3, 3, false},
                                   {"Beach", "b", 0, 0, 1, 1, false}});
    EXPECT_FALSE(manager.InitAllZones(*sectionOwner, false, true));
    EXPECT_EQ(Ids(manager), (std::vector<std::string>{"a", "c", "p"}));
    EXPECT_EQ(manager.GetAnimalZones().size(), 1u);
    EXPECT_EQ(manager.GetPickUpZones().size(), 1u);
    EXPECT_EQ(manager.GetCameraLimitZones().size(), 1u);
    EXPECT_TRUE(log.Contains("CZonesManager::InitAllZones: Location zone met. Skipping."));
    EXPECT_TRUE(log.Contains("CScenarioTopic::LoadTopic: Wrong zone type met: \"\""));
    EXPECT_TRUE(log.Contains("CScenarioTopic::LoadTopic: Wrong zone type met: \"Beach\""));
    // The camera-limit zone's rectangle is its corners as they are.
    const tZoneRect& rect = manager.GetCameraLimitZones()[0]->worldRect;
    EXPECT_EQ(rect.maxX, 10.0f);
    EXPECT_EQ(rect.minY, 0.0f);
}

// "g" is global, so ClearZones(false) keeps it even while it is inactive. Passing false as the
// last argument appends "n" after "g". Passing true with an empty section removes everything, the
// global zone and the typed lists included.
TEST_F(ZonesTest, GlobalZonesSurviveATopicAndTheNewOnesFollowThem)
{
    manager.InitAllZones(*MakeSection({{"Animals", "g", 0, 0, 1, 1, true}, {"Animals", "t", 0, 0, 1, 1, false}}), false,
                         true);
    manager.SetZonesActive({hashstring("g")}, false);
    manager.ClearZones(false);
    EXPECT_EQ(Ids(manager), (std::vector<std::string>{"g"}));
    manager.ActivateAllZones();
    EXPECT_TRUE(manager.GetZones()[0]->bActive);

    EXPECT_TRUE(manager.InitAllZones(*MakeSection({{"PickUps", "n", 0, 0, 1, 1, false}}), false, false));
    EXPECT_EQ(Ids(manager), (std::vector<std::string>{"g", "n"}));
    EXPECT_TRUE(manager.InitAllZones(*MakeSection({}), false, true));
    EXPECT_TRUE(manager.GetZones().empty());
    EXPECT_TRUE(manager.GetAnimalZones().empty());
}

TEST_F(ZonesTest, AZoneTheTopicHoldsBackStartsInactive)
{
    const std::unique_ptr<enXml> section = MakeSection({{"Animals", "held", 0, 0, 1, 1, false},
                                                        {"PickUps", "held too", 0, 0, 1, 1, false},
                                                        {"Animals", "plain", 0, 0, 1, 1, false}});
    for (enXml* zone = section->GetFirstChild(); zone; zone = zone->GetNext()) {
        std::string id;
        // rfind with position 0 tests for the prefix "held", which matches exactly the first two
        // zones.
        if (zone->GetStringAttribute("sID", id) && id.rfind("held", 0) == 0) {
            zone->SetBoolSubParameter("bActive", false);
        }
    }
    manager.InitAllZones(*section, false, true);
    ASSERT_EQ(Ids(manager), (std::vector<std::string>{"held", "held too", "plain"}));
    EXPECT_FALSE(manager.GetZones()[0]->bActive);
    EXPECT_FALSE(manager.GetZones()[1]->bActive);
    EXPECT_TRUE(manager.GetZones()[2]->bActive);
}

TEST_F(ZonesTest, SwitchingAnIdentifierSharedByTwoZonesSwitchesTheFirst)
{
    manager.InitAllZones(*MakeSection({{"Animals", "s", 0, 0, 1, 1, false}, {"PickUps", "s", 0, 0, 1, 1, false}}), false,
                         true);
    // The unknown "nobody" is ignored. For "s", only the first zone holding that id is switched.
    manager.SetZonesActive({hashstring("nobody"), hashstring("s")}, false);
    EXPECT_FALSE(manager.GetZones()[0]->bActive);
    EXPECT_TRUE(manager.GetZones()[1]->bActive);
}

// Save writes zones grouped as Animals, PickUps, CameraLimit rather than in the section's order c,
// p, a, and Load restores them in that grouped order. The inactive flag, the cell corners, bGlobal
// and the camera corners (-5, 11) all survive.
TEST_F(ZonesTest, SavesGoByTypeAndRestoreEveryKey)
{
    manager.InitAllZones(*MakeSection({{"CameraLimit", "c", -5, 7, 9, 11, true},
                                  {"PickUps", "p", 1, 2, 3, 4, false},
                                  {"Animals", "a", 5, 6, 7, 8, false}}),
                         false, true);
    manager.SetZonesActive({hashstring("p")}, false);
    enXml saved("Zones");
    ASSERT_TRUE(manager.Save(saved));
    std::vector<std::string> types;
    for (const enXml* zone = saved.GetFirstChild(); zone; zone = zone->GetNext()) {
        EXPECT_EQ(zone->GetTag().str(), "Zone");
        std::string type;
        zone->GetStringAttribute("sType", type);
        types.push_back(type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Animals", "PickUps", "CameraLimit"}));

    CZonesManager restored;
    ASSERT_TRUE(restored.Load(saved));
    ASSERT_EQ(Ids(restored), (std::vector<std::string>{"a", "p", "c"}));
    const CZone& pickUps = *restored.GetZones()[1];
    EXPECT_FALSE(pickUps.bActive);
    EXPECT_EQ(pickUps.iLeft, 1);
    EXPECT_EQ(pickUps.iTop, 2);
    EXPECT_EQ(pickUps.iRight, 3);
    EXPECT_EQ(pickUps.iBottom, 4);
    const CZone& camera = *restored.GetZones()[2];
    EXPECT_TRUE(camera.bGlobal);
    EXPECT_EQ(camera.worldRect.minX, -5.0f);
    EXPECT_EQ(camera.worldRect.maxY, 11.0f);
}

// The view is 1024 by 768 from the origin, and it moves along whichever of the four directions
// needs the smallest push. For the wide strip at origin 0 the choice is 168 up against 900 down,
// so y becomes -168. At origin 500 it is 668 up against 400 down, so y becomes 900. The tall strip
// gives -124 at origin 0; at origin 600 it is 724 left against 600 right, so x becomes 1200.
TEST_F(ZonesTest, CameraLimitsPushTheViewOutAlongTheShorterSide)
{
    const struct
    {
        const char*            name;
        std::vector<tZoneSpec> zones;
        CVector2               origin, expected;
    } cases[] = {
        // A wide strip below the view's centre: pushed up against it.
        {"wide, from above", {{"CameraLimit", "w", -5000, 600, 5000, 900, false}}, {0, 0}, {0, -168}},
        {"wide, from below", {{"CameraLimit", "w", -5000, 600, 5000, 900, false}}, {0, 500}, {0, 900}},
        // A tall strip right of the view's centre: pushed left against it.
        {"tall, from the left", {{"CameraLimit", "t", 900, -5000, 1200, 5000, false}}, {0, 0}, {-124, 0}},
        {"tall, from the right", {{"CameraLimit", "t", 900, -5000, 1200, 5000, false}}, {600, 0}, {1200, 0}},
        {"touching moves by zero", {{"CameraLimit", "t", 1024, -5000, 1200, 5000, false}}, {0, 0}, {0, 0}},
        {"apart does nothing", {{"CameraLimit", "t", 2000, 0, 2100, 768, false}}, {0, 0}, {0, 0}},
        {"inactive does nothing", {{"CameraLimit", "off", 900, -5000, 1200, 5000, false}}, {0, 0}, {0, 0}},
        // The second zone sees the view the first one moved.
        {"two in order",
         {{"CameraLimit", "t", 900, -5000, 1200, 5000, false}, {"CameraLimit", "w", -5000, 600, 5000, 900, false}},
         {0, 0},
         {-124, -168}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument true replaces the previous case's zones. Deactivating "off" only
        // affects the inactive case, since other ids are ignored.
        manager.InitAllZones(*MakeSection(c.zones), false, true);
        manager.SetZonesActive({hashstring("off")}, false);
        CVector2 origin = c.origin;
        manager.ApplyCameraLimits(origin);
        EXPECT_FLOAT_EQ(origin.x, c.expected.x);
        EXPECT_FLOAT_EQ(origin.y, c.expected.y);
    }
}

}  // namespace
