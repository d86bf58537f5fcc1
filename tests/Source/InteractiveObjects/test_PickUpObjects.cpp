// Items in the world: the stack in click order, taking into the bag or
// refusing for want of room, the falling jump and the sliding item's cell.
#include <cmath>

#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "engine/base/CRandom.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

namespace {

// Builds an AI element with the given sID plus any extra key pairs.
std::unique_ptr<enXml> Item(const char* id, std::initializer_list<std::pair<const char*, const char*>> keys = {})
{
    auto element = std::make_unique<enXml>("AI");
    element->SetStringSubParameter("sID", id);
    for (const auto& key : keys) {
        element->SetStringSubParameter(key.first, key.second);
    }
    return element;
}

class PickUpTest : public WorldObjectsTest
{
protected:
    // A press and a release on separate frames make one full click. The pointer is then taken off,
    // so later frames hover nothing.
    void Click(CEntity* entity)
    {
        Point(entity);
        Button(true);
        Frame();
        Button(false);
        Frame();
        Point(nullptr);
    }
    // Reads the level's collision byte for a cell; the sliding test reads free cells as 0 and
    // reserved cells as 0x40.
    static uint8_t Byte(const CollisionCell& cell) { return Level().GetCollisionByte(cell); }
};

TEST_F(PickUpTest, ClicksQueueOneEntryPerItemInClickOrder)
{
    auto* first = Make<CAIPickUpObject>(*Item("Apple"));
    auto* second = Make<CAIPickUpObject>(*Item("Seed"));
    // First is clicked twice. The stack keeps one entry per item, the repeat puts first back on
    // top, and only two markers are asked for.
    for (CAIPickUpObject* clicked : {first, second, first}) {
        Click(clicked->GetOwner());
    }
    CPickUpObjectsManager& stack = CPickUpObjectsManager::Instance();
    ASSERT_EQ(stack.GetStackSize(), 2u);
    EXPECT_EQ(stack.GetStackTop(), first);
    EXPECT_EQ(Entities().asked["PickUp Marker"], 2);
}

TEST_F(PickUpTest, TheHeroCollectsTheStackAndTheItemsGoIntoTheBag)
{
    CAIPlayerCharacter* hero = MakeHero(CLevel::CollisionCellToWorld({480, 480}));
    auto* apple = Make<CAIPickUpObject>(*Item("Apple", {{"iAmount", "2"}, {"sOnInteractionPlaySound", "crunch"}}));
    apple->GetOwner()->SetName("Apple");
    CPickUpObjectsManager::Instance().AddToStack(apple);
    // The hero's walk is the level's; the arrival is what matters here.
    CAIInteractiveObject::OnTargetReached(static_cast<CAIInteractiveObject*>(apple));
    EXPECT_TRUE(hero->IsPickingUp());
    // Stopping one tick short of WorkTicks(1) leaves the amount at 0; the next frame adds the
    // item's iAmount of 2.
    Frame(WorkTicks(1) - 1);
    EXPECT_EQ(Amount("Apple"), 0) << "the item is taken between the two parts";
    Frame();
    EXPECT_EQ(Amount("Apple"), 2);
    EXPECT_TRUE(hero->IsPickingUp());
    // kSteps frames finish the animation, after which the entity is killed and off the stack.
    Frame(kSteps);
    EXPECT_FALSE(hero->IsPickingUp());
    EXPECT_EQ(Amount("Apple"), 2);
    EXPECT_EQ(Played("object_take"), 1);
    EXPECT_EQ(Played("crunch"), 0) << "a pick-up makes no interaction sound";
    EXPECT_EQ(CPickUpObjectsManager::Instance().GetStackSize(), 0u) << "killed and unregistered";
    EXPECT_EQ(Entities().GetEntityByName("Apple"), nullptr);
}

TEST_F(PickUpTest, NoRoomLeavesTheItemInTheWorld)
{
    // With one slot already full with ten Seed, the apple finds no room.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 1);
    ASSERT_TRUE(CInventoryManager::Instance().AddItemToInventory("Seed", 10, false, true));
    auto* apple = Make<CAIPickUpObject>(*Item("Apple"));
    CPickUpObjectsManager::Instance().AddToStack(apple);
    apple->PickUp();
    EXPECT_EQ(Amount("Apple"), 0);
    EXPECT_EQ(Played("error"), 1);
    EXPECT_FALSE(apple->GetOwner()->IsKilled());
    EXPECT_FALSE(CPickUpObjectsManager::Instance().IsInStack(apple));
    // The refusal also leaves balloon help 7 free to spawn. The manager is a singleton, so it is
    // reset here.
    EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(7));
    CBaloonHelpManager::Instance().Reset();
}

TEST_F(PickUpTest, KeptItemsStayRegisteredHiddenOrNot)
{
    auto* shown = Make<CAIPickUpObject>(*Item("A", {{"bKillEntityOnPickedUp", "false"}}));
    auto* hidden = Make<CAIPickUpObject>(*Item("B", {{"bKillEntityOnPickedUp", "false"}, {"bHideEntityOnPickedUp", "true"}}));
    // Picking up an item that stays in the world still takes it off the stack and leaves its
    // entity alive.
    for (CAIPickUpObject* p : {shown, hidden}) {
        CPickUpObjectsManager::Instance().AddToStack(p);
        p->PickUp();
        EXPECT_FALSE(p->GetOwner()->IsKilled());
        EXPECT_FALSE(CPickUpObjectsManager::Instance().IsInStack(p));
    }
    EXPECT_TRUE(shown->GetOwner()->IsVisible());
    EXPECT_FALSE(hidden->GetOwner()->IsVisible());
    // Each pick-up gives one, so a second pick of the same registered item brings A to 2.
    shown->PickUp();
    EXPECT_EQ(Amount("A"), 2) << "still registered, taken again";
}

TEST_F(PickUpTest, AFallingItemLandsOnItsHundredSeventeenthTick)
{
    // The item is made at x 100, y 200. After the first frame its height is checked against the
    // curve value within 0.01, and y 200 is where it lands.
    auto* falling = Make<CAIFallingPickUpObject>(*Item("Apple"), 100.0f, 200.0f);
    CEntity* owner = falling->GetOwner();
    Point(owner);
    Frame();
    EXPECT_NEAR(owner->GetMatrix().m[3][1], 200.0f - 100.0f * std::sin(kPi * 0.306f), 0.01f);
    // From tick 2 to tick 116 it stays disabled and only hitable, so it cannot be clicked in
    // mid-air. Tick 117 lands it at exactly y 200 with the mouse group, and the next frame, still
    // pointed at, turns it to hover.
    for (int tick = 2; tick < 117; ++tick) {
        Frame();
        ASSERT_EQ(falling->eObjState, CAIInteractiveObject::STATE_DISABLED) << tick;
        ASSERT_EQ(owner->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    }
    EXPECT_EQ(falling->eFallState, CAIFallingPickUpObject::FALL_JUMPING);
    Frame();
    EXPECT_EQ(falling->eFallState, CAIFallingPickUpObject::FALL_LANDED);
    EXPECT_EQ(owner->GetMatrix().m[3][1], 200.0f);
    EXPECT_EQ(owner->GetHitGroupMask(), CAIInteractiveObject::kMouseHitGroup);
    Frame();
    EXPECT_EQ(falling->eObjState, CAIInteractiveObject::STATE_HOVER);
}

TEST_F(PickUpTest, SlidingItemsReserveFreeCellsOfTheirOwn)
{
    // Free ground only in a band; everything else is blocked or flagged.
    uint8_t* map = Level().EditCollisionMap();
    // Every cell is set to 1. The 21 by 21 block around cell (480, 480) then gets free cells
    // (0x00) where x + y is a multiple of 3 and flagged cells (0x10) elsewhere.
    std::fill(map, map + kCollisionCellCount, uint8_t(1));
    const CVector2 start = CLevel::CollisionCellToWorld({480, 480});
    for (int y = 470; y <= 490; ++y) {
        for (int x = 470; x <= 490; ++x) {
            map[y * kCollisionGridSize + x] = (x + y) % 3 == 0 ? 0x00 : 0x10;
        }
    }
    // A fixed seed makes the random slide targets the same on every run.
    CRandom::Seed(7);
    const std::unique_ptr<enXml> keysOwned = Item("Lumber", {{"fMinSlideDistance", "10"}, {"fMaxSlideDistance", "60"}});
    const enXml& keys = *keysOwned;
    auto* a = Make<CAISlidingPickUpObject>(keys, start.x, start.y);
    auto* b = Make<CAISlidingPickUpObject>(keys, start.x, start.y);
    Frame();
    ASSERT_FALSE(a->GetOwner()->IsKilled());
    ASSERT_FALSE(b->GetOwner()->IsKilled());
    // Two items from the same point must reserve different free cells, each now marked 0x40 and
    // each on the free pattern.
    const CollisionCell cellA = a->p2iReservedCell, cellB = b->p2iReservedCell;
    EXPECT_NE(cellA, cellB);
    for (const CollisionCell& cell : {cellA, cellB}) {
        EXPECT_EQ(Byte(cell), 0x40) << "free before, reserved now";
        EXPECT_EQ((cell.x + cell.y) % 3, 0);
    }
    EXPECT_EQ(a->eObjState, CAIInteractiveObject::STATE_DISABLED);
    // The loop is capped at 200 frames. Once both items have slid, their cells are back to 0, a's
    // x equals its target, and a is clickable again.
    int ticks = 0;
    while ((a->eSlideState == CAISlidingPickUpObject::SLIDE_SLIDING ||
            b->eSlideState == CAISlidingPickUpObject::SLIDE_SLIDING) && ticks < 200) {
        Frame();
        ++ticks;
    }
    EXPECT_EQ(Byte(cellA), 0);
    EXPECT_EQ(Byte(cellB), 0);
    EXPECT_EQ(a->GetOwner()->GetMatrix().m[3][0], a->p3TargetPosition.x);
    EXPECT_EQ(a->eObjState, CAIInteractiveObject::STATE_IDLE);

    // Nowhere to go: the item goes.
    std::fill(map, map + kCollisionCellCount, uint8_t(1));
    // The count is taken before the new item is made, so an unchanged count proves the item was
    // removed on its first frame.
    const size_t count = CPickUpObjectsManager::Instance().GetCount();
    Make<CAISlidingPickUpObject>(keys, start.x, start.y);
    Frame();
    EXPECT_EQ(CPickUpObjectsManager::Instance().GetCount(), count) << "killed and deleted on its first tick";
}

TEST_F(PickUpTest, MidFlightStatesLoadEqual)
{
    auto* falling = Make<CAIFallingPickUpObject>(*Item("Apple", {{"iAmount", "3"}}), 5.0f, 6.0f);
    auto* sliding = Make<CAISlidingPickUpObject>(*Item("Lumber"), 50.0f, 60.0f);
    // Five frames leave both items mid-flight before saving.
    Frame(5);
    for (CAIPickUpObject* original : std::initializer_list<CAIPickUpObject*>{falling, sliding}) {
        enXml saved("AI");
        ASSERT_TRUE(original->SaveState(saved));
        CEntity owner;
        std::unique_ptr<CAIPickUpObject> restored;
        if (original == falling) {
            restored = std::make_unique<CAIFallingPickUpObject>(owner);
        } else {
            restored = std::make_unique<CAISlidingPickUpObject>(owner);
        }
        ASSERT_TRUE(restored->LoadState(saved));
        enXml again("AI");
        restored->SaveState(again);
        EXPECT_EQ(DocumentBytes(again), DocumentBytes(saved));
    }
    // The sliding item must hold a non-default cell, so the round trip above covered a real
    // reservation.
    EXPECT_NE(sliding->p2iReservedCell, CollisionCell());

    // A reserved cell off the grid is not kept.
    enXml damaged("AI");
    sliding->SaveState(damaged);
    // The cell 5000,-3 lies off the grid; loading resets it to the default cell and logs it.
    damaged.SetStringSubParameter("p2iReservedCell", "5000,-3");
    CEntity owner;
    CAISlidingPickUpObject restored(owner);
    ASSERT_TRUE(restored.LoadState(damaged));
    EXPECT_EQ(restored.p2iReservedCell, CollisionCell());
    EXPECT_TRUE(m_log.Contains("CAISlidingPickUpObject::LoadState: the reserved cell 5000,-3 lies off the grid"));
}

}  // namespace
