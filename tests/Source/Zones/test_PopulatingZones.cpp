// Animal and pick-up zones on a level of open cells: the near and far bands,
// respawn periods, running out of cells, batches and periodic spawns, the
// pick-up bit, and the saved forms with entities that did not come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{
// The zones' cells: columns and rows 480 to 483.
constexpr int kFirst = 480, kEnd = 484;

// Each test runs on the level that CLevelManager holds for the whole program (m_level) and on the
// shared "Boar" pool, so SetUp and TearDown put both back to a known state around every test: all
// cells open and six pooled boars. The program folder, by contrast, is set once for the whole
// suite.
class PopulatingZones : public ::testing::Test
{
protected:
    // A fresh temporary program folder gets an entity index that names only "Banana". The pick-up
    // zones built by Bananas refer to that name through "sPickUpID".
    static void SetUpTestSuite()
    {
        // s_folder is a raw pointer owned by the suite. TearDownTestSuite resets the platform
        // folders before deleting it, so the program folder never points at a removed path.
        s_folder = new CTempFolder();
        CPlatformFolders::SetTestProgramFolder(s_folder->Path());
        const auto banana = EntityDescription("Banana");
        ASSERT_TRUE(WriteEntityIndex({{"Banana", banana.get()}}));
        // The pools ask for animals on the first zone, which reads the entity
        // index: an index read in an earlier suite's folder must not stay.
        enEntityManager::DestroyInstance();
    }
    static void TearDownTestSuite()
    {
        // Entities are deleted while the test folder is still the program folder, and only then
        // are the folders reset and the temporary folder removed.
        gaEntityManager::Instance().DeleteAllEntities();
        CPlatformFolders::ResetTestFolders();
        delete s_folder;
    }
    void SetUp() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(5);
        uint8_t* map = m_level.EditCollisionMap();
        // Earlier tests write 1 or PickUpBit into cells. Zeroing the whole map makes every zone
        // cell free again, because the level is shared by all tests.
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // The six boars are taken out of the entity manager and registered in the "Boar" pool. The
        // first test expects all six to be free again once its zone empties.
        for (int i = 0; i < 6; ++i) {
            auto* boar = new CAnimalEntity();
            boar->SetName("Boar");
            boar->SetHitGroupMask(1);
            gaEntityManager::Instance().RemoveEntity(boar, true);
            CAIAnimalPhysics::RegisterInPool(boar, "Boar", false);
        }
        // A default view rectangle at the start means no view left over from an earlier test can
        // fill or block a zone.
        ZonesViewRect() = tZoneRect();
    }
    void TearDown() override
    {
        gaEntityManager::Instance().DeleteAllEntities();
        // Pools are cleared after the entities are deleted, so the next SetUp registers six fresh
        // boars.
        CAIAnimalPhysics::ClearPools();
        ZonesViewRect() = tZoneRect();
    }

    // Every zone built here has the id "Meadow" and starts at cell (480,480). Right and bottom
    // appear to be exclusive: Boars(3, kFirst + 2, kFirst + 1) is treated as two cells, columns
    // 480 and 481 of row 480.
    static std::unique_ptr<enXml> ZoneElement(int right, int bottom)
    {
        auto element = std::make_unique<enXml>(hashstring("Zone"));
        element->SetStringAttribute("sID", "Meadow");
        element->SetIntAttribute("iLeft", kFirst);
        element->SetIntAttribute("iTop", kFirst);
        element->SetIntAttribute("iRight", right);
        element->SetIntAttribute("iBottom", bottom);
        return element;
    }
    // period is in seconds: 1.0 gives a respawn counter of 60 ticks, as the second test checks. A
    // failed InitFromXml only flags the test and still returns the zone.
    static std::unique_ptr<CAnimalsZone> Boars(int amount, int right = kEnd, int bottom = kEnd, float period = 0.0f)
    {
        auto element = ZoneElement(right, bottom);
        enXml* animal = element->AddChild("Animal");
        animal->SetStringAttribute("sName", "Boar");
        animal->SetIntAttribute("iAmount", amount);
        element->SetFloatSubParameter("fRespawnPeriod", period);
        auto zone = std::make_unique<CAnimalsZone>();
        EXPECT_TRUE(zone->InitFromXml(*element));
        return zone;
    }
    // With period 0 the zone spawns its whole amount in one batch per activation. With 0.5 it
    // spawns one object every 30 ticks.
    static std::unique_ptr<CPickUpsZone> Bananas(int amount, float period)
    {
        auto element = ZoneElement(kEnd, kEnd);
        element->SetStringSubParameter("sPickUpID", "Banana");
        element->SetIntSubParameter("iAmount", amount);
        element->SetFloatSubParameter("fSpawnPeriod", period);
        auto zone = std::make_unique<CPickUpsZone>();
        EXPECT_TRUE(zone->InitFromXml(*element));
        return zone;
    }
    // The screen's view placed `gap` units right of the rectangle.
    static void ViewRightOf(const tZoneRect& rect, float gap)
    {
        // The view is 1024 by 768, and its left edge lies `gap` units beyond the zone's right
        // edge. A gap of 0 makes the two rectangles touch.
        ZonesViewRect() = {rect.maxX + gap, rect.minY, rect.maxX + gap + 1024.0f, rect.minY + 768.0f};
    }
    // A slot counts as live only while its id still resolves to a hitable entity. Slots holding
    // -1, or ids whose boar went back to the pool, do not count.
    static int LiveAnimals(const CAnimalsZone& zone)
    {
        return int(std::count_if(zone.animals.begin(), zone.animals.end(), [](const CAnimalsZone::tAnimal& a) {
            return gaEntityManager::Instance().GetHitableEntityByID(a.iCreatedEntityID) != nullptr;
        }));
    }
    uint8_t Cell(int x, int y) const { return m_level.GetCollisionByte(CollisionCell{x, y}); }
    // Each spawned pick-up sets PickUpBit on its cell. Counting set bits over cells 480 to 483
    // therefore gives the number of pick-ups currently out.
    int     PickUpBits() const
    {
        int bits = 0;
        for (int y = kFirst; y < kEnd; ++y) {
            for (int x = kFirst; x < kEnd; ++x) {
                bits += (Cell(x, y) & PickUpBit) ? 1 : 0;
            }
        }
        return bits;
    }

    static CTempFolder* s_folder;
    CLevel&             m_level = CLevelManager::Instance().GetLevel();
    CLogCapture         m_log;
};
CTempFolder* PopulatingZones::s_folder = nullptr;

// Bands are inclusive. A gap of 101 is beyond the near band of 100 and leaves the zone empty,
// while 100 fills it. At 500 the boars stay; at 501 both go back, and the pool's free count
// returns to 6.
TEST_F(PopulatingZones, AnimalsComeWithin100AndGoBeyond500)
{
    auto zone = Boars(2);
    const tZoneRect world = zone->worldRect;
    ViewRightOf(world, 101.0f);
    zone->Update();
    EXPECT_FALSE(zone->bFilled);
    ViewRightOf(world, 100.0f);
    zone->Update();
    ASSERT_TRUE(zone->bFilled);
    EXPECT_EQ(LiveAnimals(*zone), 2);
    EXPECT_NE(zone->animals[0].iCreatedEntityID, zone->animals[1].iCreatedEntityID);
    ViewRightOf(world, 500.0f);
    zone->Update();
    EXPECT_EQ(LiveAnimals(*zone), 2) << "inside the far band the animals stay";
    ViewRightOf(world, 501.0f);
    zone->Update();
    EXPECT_FALSE(zone->bFilled);
    EXPECT_EQ(LiveAnimals(*zone), 0);
    EXPECT_EQ(CAIAnimalPhysics::GetFreeCount("Boar"), 6u);
}

// A period of 1.0 becomes 60 ticks. The 59 updates while the zone is inactive still count down to
// 1, so the counter runs even when the zone is off. The next update, now active, reaches 0 and
// spawns in that same tick.
TEST_F(PopulatingZones, AKilledAnimalWaitsItsPeriodEvenWhileTheZoneIsOff)
{
    auto zone = Boars(1, kEnd, kEnd, 1.0f);
    ViewRightOf(zone->worldRect, 0.0f);
    zone->Update();
    ASSERT_EQ(LiveAnimals(*zone), 1);
    const int32_t id = zone->animals[0].iCreatedEntityID;
    ASSERT_TRUE(zone->OnAnimalRemoved(id, true));
    EXPECT_EQ(zone->animals[0].iRespawnTickCounter, 60);
    zone->SetActive(false);
    for (int i = 0; i < 59; ++i) {
        zone->Update();
    }
    EXPECT_EQ(zone->animals[0].iRespawnTickCounter, 1);
    zone->SetActive(true);
    zone->Update();   // the counter reaches 0 in this very tick
    EXPECT_EQ(LiveAnimals(*zone), 1);
}

// Asked for 3 boars with only two cells, the zone places 2, leaves slot 2 at -1 and still reports
// itself filled.
TEST_F(PopulatingZones, FillingStopsWhenTheCellsRunOutAndBlockedZonesKeepTrying)
{
    auto zone = Boars(3, kFirst + 2, kFirst + 1);   // two cells
    ViewRightOf(zone->worldRect, 0.0f);
    zone->Update();
    EXPECT_TRUE(zone->bFilled);
    EXPECT_EQ(LiveAnimals(*zone), 2);
    EXPECT_EQ(zone->animals[2].iCreatedEntityID, -1);

    auto blocked = Boars(1);
    // Cells are indexed y * kCollisionGridSize + x. Cell (480,480) holds only the flag bit and
    // every other cell holds 1, so no cell qualifies. After two updates bFilled is still false,
    // meaning the zone tries again on each update instead of settling as filled.
    m_level.EditCollisionMap()[kFirst * kCollisionGridSize + kFirst] = PickUpBit;   // a flag bit disqualifies
    for (int y = kFirst; y < kEnd; ++y) {
        for (int x = kFirst; x < kEnd; ++x) {
            if (x != kFirst || y != kFirst) {
                m_level.EditCollisionMap()[y * kCollisionGridSize + x] = 1;
            }
        }
    }
    blocked->Update();
    blocked->Update();
    EXPECT_FALSE(blocked->bFilled);
}

// With a default view and period 0, two updates give 3 objects, not 6. Deactivating removes them
// and clears their bits, and reactivating spawns the batch again.
TEST_F(PopulatingZones, ABatchZoneSpawnsOncePerActivation)
{
    auto zone = Bananas(3, 0.0f);
    zone->Update();
    zone->Update();
    EXPECT_EQ(zone->aCreatedObjects.size(), 3u);
    EXPECT_EQ(PickUpBits(), 3);
    zone->SetActive(false);
    EXPECT_TRUE(zone->aCreatedObjects.empty());
    EXPECT_EQ(PickUpBits(), 0);
    zone->SetActive(true);
    zone->Update();
    EXPECT_EQ(zone->aCreatedObjects.size(), 3u);
}

// The period is 0.5 s, which is 30 ticks. Ninety ticks with the view equal to the zone rectangle
// spawn nothing. Once the view is one unit away, the 30th tick spawns the first object; 120 more
// ticks stop at the amount of 2. Picking one up clears its bit, and within 30 ticks the zone is
// back to 2.
TEST_F(PopulatingZones, APeriodicZoneSpawnsOutOfViewOnlyAndRefillsWhatIsCollected)
{
    auto zone = Bananas(2, 0.5f);   // 30 ticks
    ZonesViewRect() = zone->worldRect;
    for (int i = 0; i < 90; ++i) {
        zone->Update();
    }
    EXPECT_TRUE(zone->aCreatedObjects.empty()) << "nothing spawns in view";
    ViewRightOf(zone->worldRect, 1.0f);
    for (int i = 0; i < 29; ++i) {
        zone->Update();
    }
    EXPECT_TRUE(zone->aCreatedObjects.empty());
    zone->Update();
    EXPECT_EQ(zone->aCreatedObjects.size(), 1u);
    for (int i = 0; i < 120; ++i) {
        zone->Update();
    }
    ASSERT_EQ(zone->aCreatedObjects.size(), 2u);
    const CEntity* banana = gaEntityManager::Instance().GetEntityByID(zone->aCreatedObjects[0]);
    ASSERT_NE(banana, nullptr);
    EXPECT_TRUE(zone->OnPickUpRemoved(banana));
    EXPECT_EQ(PickUpBits(), 1);
    for (int i = 0; i < 30; ++i) {
        zone->Update();
    }
    EXPECT_EQ(zone->aCreatedObjects.size(), 2u);
}

// In "901;;902;x;903" the empty piece is skipped, so both 901 and 902 are looked up and logged as
// gone. "x" ends the reading, so 903 is never tried. The saved period of 1.0 comes back as 60
// ticks.
TEST_F(PopulatingZones, SavedEntitiesThatAreGoneLeaveTheZoneStanding)
{
    auto pickUps = Bananas(3, 1.0f);
    enXml saved(hashstring("Zone"));
    ASSERT_TRUE(pickUps->Save(saved));
    saved.SetStringSubParameter("aCreatedObjects", "901;;902;x;903");
    CPickUpsZone restored;
    EXPECT_EQ(restored.Load(saved), ZONE_LOADED_ENTITIES_GONE);
    EXPECT_TRUE(restored.aCreatedObjects.empty()) << "gone pick-ups do not count against the amount";
    EXPECT_TRUE(m_log.Contains("Failed to get pickup entity by former ID=901"));
    EXPECT_TRUE(m_log.Contains("Failed to get pickup entity by former ID=902"));
    EXPECT_FALSE(m_log.Contains("former ID=903")) << "reading ends at the first piece that is no number";
    EXPECT_EQ(restored.iSpawnPeriod, 60);
    EXPECT_EQ(restored.iAmount, 3);

    auto animals = Boars(2, kEnd, kEnd, 2.0f);
    // Slot 1 points at id 77, which no entity has, and its counter is -5. After the manager's Load
    // the slot's id becomes -1, its counter is kept, and the zone stays in the manager.
    animals->animals[1].iCreatedEntityID = 77;
    animals->animals[1].iRespawnTickCounter = -5;
    enXml savedAnimals(hashstring("Zone"));
    savedAnimals.SetStringAttribute("sType", "Animals");
    ASSERT_TRUE(animals->Save(savedAnimals));
    CZonesManager& manager = CZonesManager::Instance();
    enXml          section(hashstring("Zones"));
    section.AddChild(savedAnimals.Clone().release());
    EXPECT_TRUE(manager.Load(section));
    ASSERT_EQ(manager.GetAnimalZones().size(), 1u) << "kept, not discarded";
    const CAnimalsZone& zone = *manager.GetAnimalZones()[0];
    ASSERT_EQ(zone.animals.size(), 2u);
    EXPECT_EQ(zone.animals[1].iCreatedEntityID, -1);
    EXPECT_EQ(zone.animals[1].iRespawnTickCounter, -5);
    EXPECT_FLOAT_EQ(zone.fRespawnPeriod, 2.0f);
    // The manager is a singleton, so it is emptied here; otherwise this zone would still be there
    // in later tests.
    manager.ClearZones(true);
}

// The saved ids are shifted by 9000 so that none of them names a saved entity. Load then reports
// the entities gone and clears bFilled. A view 100 units away, inside the near band, brings both
// boars back on the first update.
TEST_F(PopulatingZones, AZoneSavedFilledWhoseAnimalsAreGoneFillsAgainInView)
{
    // Saved while its boars were out; the continued game has none of them.
    auto zone = Boars(2);
    const tZoneRect world = zone->worldRect;
    ViewRightOf(world, 100.0f);
    zone->Update();
    ASSERT_TRUE(zone->bFilled);
    enXml saved(hashstring("Zone"));
    ASSERT_TRUE(zone->Save(saved));
    zone->ClearSpawned();
    for (enXml* animal = saved.GetFirstChild(); animal; animal = animal->GetNext()) {
        int32_t id = -1;
        if (animal->GetTag() == hashstring("Animal") && animal->GetIntAttribute(hashstring("iCreatedEntityID"), id)) {
            animal->SetIntAttribute(hashstring("iCreatedEntityID"), 9000 + id);   // no such saved entity
        }
    }
    CAnimalsZone restored;
    EXPECT_EQ(restored.Load(saved), ZONE_LOADED_ENTITIES_GONE);
    EXPECT_FALSE(restored.bFilled) << "filled with no animal out is empty";
    ViewRightOf(restored.worldRect, 100.0f);
    restored.Update();
    EXPECT_TRUE(restored.bFilled);
    EXPECT_EQ(LiveAnimals(restored), 2) << "the boars are back as soon as the zone is in view";
    restored.ClearSpawned();
}

// The zone with no name and the zone with no amount are dropped. The zone with -3 is kept with an
// empty animal list, and the pick-up zone's -4 becomes 0. Both negative amounts are logged, and
// InitAllZones returns false.
TEST_F(PopulatingZones, BadAnimalEntriesAndNegativeAmounts)
{
    enXml section(hashstring("Zones"));
    const struct
    {
        const char* id;
        const char* name;
        const char* amount;
    } entries[] = {{"NoName", nullptr, "2"}, {"NoAmount", "Boar", nullptr}, {"Negative", "Boar", "-3"}};
    for (const auto& entry : entries) {
        enXml* zone = section.AddChild("Zone");
        zone->SetStringAttribute("sType", "Animals");
        zone->SetStringAttribute("sID", entry.id);
        enXml* animal = zone->AddChild("Animal");
        if (entry.name) {
            animal->SetStringAttribute("sName", entry.name);
        }
        if (entry.amount) {
            animal->SetStringAttribute("iAmount", entry.amount);
        }
    }
    enXml* negative = section.AddChild("Zone");
    negative->SetStringAttribute("sType", "PickUps");
    negative->SetStringAttribute("sID", "Minus");
    negative->SetIntSubParameter("iAmount", -4);
    CZonesManager& manager = CZonesManager::Instance();
    EXPECT_FALSE(manager.InitAllZones(section, false, true));
    ASSERT_EQ(manager.GetAnimalZones().size(), 1u);
    EXPECT_EQ(manager.GetAnimalZones()[0]->sID, hashstring("Negative"));
    EXPECT_TRUE(manager.GetAnimalZones()[0]->animals.empty());
    ASSERT_EQ(manager.GetPickUpZones().size(), 1u);
    EXPECT_EQ(manager.GetPickUpZones()[0]->iAmount, 0);
    EXPECT_TRUE(m_log.Contains("negative amount -3"));
    EXPECT_TRUE(m_log.Contains("negative amount -4"));
    manager.ClearZones(true);
}
}  // namespace
