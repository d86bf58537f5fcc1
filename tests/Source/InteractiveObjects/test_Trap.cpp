// The crab trap: the spot it may be set on, following the mouse, the hero
// carrying it and taking it back, full bags, saves, a thrown trap landing,
// and the HUD button that starts the placement.
#include <cmath>

#include "Source/HUD/CBaloonHelpManager.h"
#include "tests/Source/Projectiles/HuntingTestWorld.h"

namespace {

// Builds on the hunting world and shares one trap across the calls of a test, so a case loop keeps
// working on the same trap and its state.
class TrapTest : public HuntingTest
{
protected:
    // The trap following the mouse at `point`, past its first (idle) tick.
    CAITrap* FollowingAt(const CVector2& point)
    {
        // A trap is made only on the first call. Later calls reuse `m_trap`, including one set
        // directly by a test.
        CAITrap* trap = m_trap ? m_trap : (m_trap = MakeTrap());
        MouseAt(point);
        trap->SetState(CAITrap::TRAP_FOLLOWS_MOUSE);
        // Two frames are needed because the first tick after entering the follow state ignores
        // input (see the test below). The second tick reads the mouse and sets the spot and the
        // cursor.
        Frame(2);
        return trap;
    }
    // Counts requests for the flying-text entity, which is how a refused placement shows its red
    // text.
    int Refusals() { return Animals().asked["Flying Text Message"]; }

    CAITrap* m_trap = nullptr;
};

TEST_F(TrapTest, TheSpotIsOneLayerOfSandWithFreeCellsAndNothingUnderTheMouse)
{
    MakeHero(Sand() + CVector2(200.0f, 0.0f));
    CollisionCell mapCell;
    // If `Sand()` lay outside the map grid, `terrain` would have no cell to refer to.
    ASSERT_TRUE(CLevel::WorldToMapCell(Sand(), mapCell));
    tTerrainLayers& terrain = Level().GetTerrainCell(mapCell.x, mapCell.y);
    // `bush` matters only in the case that points the mouse at it.
    CEntity*      bush = new CEntity();
    const struct
    {
        const char* name;
        CVector2    at;
        void (*change)(tTerrainLayers&, CEntity*);
        bool free;
    } cases[] = {
        {"one layer of sand", Sand(), [](tTerrainLayers&, CEntity*) {}, true},
        {"two layers", Sand(), [](tTerrainLayers& t, CEntity*) { t.push_back(TerrainLayer{2, 0}); }, false},
        {"grass", Sand(), [](tTerrainLayers& t, CEntity*) { t = {TerrainLayer{1, -1}}; }, false},
        {"off the map grid", CVector2(-20000.0f, -20000.0f), [](tTerrainLayers&, CEntity*) {}, false},
        {"an entity under the mouse", Sand(), [](tTerrainLayers&, CEntity* e) { Point(e); }, false},
        {"a blocked cell under the trap", Sand(),
         [](tTerrainLayers&, CEntity*) { Level().EditCollisionMap()[480 * kCollisionGridSize + 480] = 1; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same terrain. The first case changes nothing and must be free,
        // so this layer is the free baseline.
        terrain = {TerrainLayer{2, -1}};
        c.change(terrain, bush);
        // Only the first call makes a trap. Every later case reuses it after the cleanup at the
        // end of the loop.
        CAITrap* trap = FollowingAt(c.at);
        EXPECT_EQ(trap->IsSpotFree(), c.free);
        std::string cursor;
        CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
        EXPECT_EQ(cursor, c.free ? "HandDrag" : "HandNoDrop");
        // The counts are taken now so each case checks exactly one new refusal text and one new
        // error sound.
        const int refusals = Refusals();
        const int errors = Played("error");
        Click();
        if (c.free) {
            EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_CARRIED);
            EXPECT_TRUE(trap->IsCollisionStamped());
        } else {
            EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FINISHED) << "refused with the red text and the error";
            EXPECT_EQ(Refusals(), refusals + 1);
            EXPECT_EQ(Played("error"), errors + 1);
            EXPECT_FALSE(trap->IsCollisionStamped());
        }
        // Ends the walk that a successful click started, so the carried trap leaves that state.
        // The frame, the cleared mouse target and the cleared collision cell give the next case
        // the same start.
        trap->OnWalkFailed();
        Frame();
        Point(nullptr);
        Level().EditCollisionMap()[480 * kCollisionGridSize + 480] = 0;
    }
    EXPECT_EQ(m_log.Count("You can't place the trap here."), 0) << "shown, not logged as missing";
}

TEST_F(TrapTest, WhileFollowingTheMouseTheTrapIsNeverPickedItself)
{
    MakeHero(Sand() + CVector2(200.0f, 0.0f));
    CAITrap* trap = MakeTrap();
    CEntity* owner = trap->GetOwner();
    MouseAt(Sand());
    Frame();
    EXPECT_FALSE(owner->IsVisible()) << "idle: hidden";
    trap->SetState(CAITrap::TRAP_FOLLOWS_MOUSE);
    // While the trap follows the mouse it stays in the hitable group and not the mouse group. The
    // pick under the cursor therefore cannot return the trap itself.
    EXPECT_EQ(owner->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    Press(0, true);
    Frame();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FOLLOWS_MOUSE) << "the first tick does nothing";
    EXPECT_FALSE(owner->IsVisible());
    Press(0, false);
    Frame();
    // The button going up drops it as well as going down.
    ASSERT_EQ(trap->eTrapState, CAITrap::TRAP_CARRIED);
    EXPECT_TRUE(owner->IsVisible());
    EXPECT_TRUE(Shows(*owner, "Transparent"));
    EXPECT_NEAR(Ground(*owner).x, Sand().x, 1e-3f);
    EXPECT_NEAR(Ground(*owner).y, Sand().y, 1e-3f);
    EXPECT_EQ(owner->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    // While the hero is carrying the trap, the target spot is held in the level's temporary block.
    EXPECT_FALSE(Level().GetTemporaryBlock().IsEmpty());

    // The hero walks there and sets it down open: now it can be clicked.
    EXPECT_GT(FrameUntil([&] { return trap->eTrapState != CAITrap::TRAP_CARRIED; }, 400), 0);
    ASSERT_EQ(trap->eTrapState, CAITrap::TRAP_OPEN);
    EXPECT_TRUE(Shows(*owner, "Open"));
    EXPECT_FALSE(Shows(*owner, "Transparent"));
    // Only once open does the trap join the mouse group, so it can be clicked and shows the hand
    // cursor.
    EXPECT_EQ(owner->GetHitGroupMask(), CAIInteractiveObject::kMouseHitGroup);
    EXPECT_EQ(trap->sMouseCursor, "Hand");
}

TEST_F(TrapTest, TheRightButtonCancelsAndAFailedWalkDropsTheCarriedTrap)
{
    MakeHero(Sand() + CVector2(200.0f, 0.0f));
    CAITrap* trap = FollowingAt(Sand());
    // A right click finishes the placement at once. The next two frames bring the trap back to
    // idle and hidden.
    Click(1);
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FINISHED);
    Frame(2);
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_IDLE);
    EXPECT_FALSE(trap->GetOwner()->IsVisible());

    FollowingAt(Sand());
    Click();
    ASSERT_EQ(trap->eTrapState, CAITrap::TRAP_CARRIED);
    // The click stamped one dynamic collision record, and a failed walk must remove exactly that
    // one.
    const size_t records = Level().GetDynamicCollisions().size();
    CAIInteractiveObject::OnTargetFailed(static_cast<CAIInteractiveObject*>(trap));
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FINISHED);
    EXPECT_EQ(Level().GetDynamicCollisions().size(), records - 1);
}

TEST_F(TrapTest, TakingBackInEachStateWithAFullBag)
{
    MakeHero(Sand() + CVector2(200.0f, 0.0f));
    // Balloon spawn limits are kept in a singleton, so they are reset before checking that balloon
    // 7 may appear.
    CBaloonHelpManager::Instance().Reset();
    // One slot filled with seeds leaves the bag with no room.
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 1);
    ASSERT_TRUE(CInventoryManager::Instance().AddItemToInventory("Seed", 10, false, true));
    CAITrap* trap = MakeTrap();
    auto take = [&] {
        CAITrap::OnTaken(static_cast<CAIInteractiveObject*>(trap));
    };

    trap->SetState(CAITrap::TRAP_CARRIED);
    take();
    // Taking a carried trap only sets it down, and the bag is not checked.
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_OPEN) << "set down, whatever the bag holds";

    take();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FINISHED) << "an open trap gives nothing and goes";
    EXPECT_EQ(Animals().asked["Flying Text Message"], 1);

    // `true` places the trap closed with a catch, reusing this trap.
    CAITrap::PlaceAt(Sand(), true);
    ASSERT_EQ(trap->eTrapState, CAITrap::TRAP_CLOSED);
    take();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_CLOSED) << "no room: the crab stays in the trap";
    EXPECT_EQ(Played("error"), 1);
    // A refused take leaves the trap on the ground, so its collision stamp stays.
    EXPECT_TRUE(trap->IsCollisionStamped());
    EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(7)) << "the balloon about the trash";

    CInventoryManager::Instance().RemoveItemFromInventory("Seed", 10, false);
    take();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FINISHED);
    EXPECT_FALSE(trap->IsCollisionStamped());
    EXPECT_EQ(Amount("Crab Meat"), 1);
    EXPECT_EQ(Played("object_take"), 1);
    take();
    // Once finished, taking again adds nothing more.
    EXPECT_EQ(Amount("Crab Meat"), 1) << "the meat is added once";
}

TEST_F(TrapTest, OnlyATrapLyingOnTheGroundIsSavedAndItsCollisionComesBack)
{
    const struct
    {
        int32_t state;
        int32_t restored;
        bool    stamped;
    } cases[] = {
        {CAITrap::TRAP_CARRIED, CAITrap::TRAP_IDLE, false},
        {CAITrap::TRAP_OPEN, CAITrap::TRAP_OPEN, true},
        {CAITrap::TRAP_CLOSED, CAITrap::TRAP_CLOSED, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CAITrap* trap = MakeTrap();
        SetEntityPosition(*trap->GetOwner(), CVector3(Sand().x, Sand().y, 0.0f));
        trap->SetState(c.state);
        trap->iCrabsCatched = 1;
        trap->iTickCounter = 7;
        enXml saved("AI");
        ASSERT_TRUE(trap->SaveState(saved));
        // The frame after the kill removes the old trap and its record, so `records` counts only
        // what the loaded trap adds.
        trap->GetOwner()->Kill();
        Frame();

        const size_t records = Level().GetDynamicCollisions().size();
        CEntity* entity = MakeTrapEntity();
        SetEntityPosition(*entity, CVector3(Sand().x, Sand().y, 0.0f));
        // The trap component of the newly made entity is the live instance.
        CAITrap* restored = CAITrap::GetLiveInstance();
        ASSERT_TRUE(restored->LoadState(saved));
        EXPECT_EQ(restored->eTrapState, c.restored);
        EXPECT_EQ(restored->IsCollisionStamped(), c.stamped);
        EXPECT_EQ(Level().GetDynamicCollisions().size(), records + (c.stamped ? 1 : 0));
        EXPECT_EQ(entity->GetHitGroupMask(),
                  c.stamped ? CAIInteractiveObject::kMouseHitGroup : CAIInteractiveObject::kHitableHitGroup);
        EXPECT_EQ(restored->iTickCounter, c.stamped ? 7 : 0);
        entity->Kill();
        Frame();
    }
}

TEST_F(TrapTest, AThrownTrapLandsAndTheHeroSetsOutToFetchIt)
{
    CAIPlayerCharacter* hero = MakeHero(Sand() + CVector2(200.0f, 0.0f));
    ASSERT_EQ(CAITrap::GetLiveInstance(), nullptr);
    // `false` lands the trap open. The trap is made by name because none exists yet, and the hero
    // is sent to walk to it.
    CAITrap::PlaceAt(Sand(), false);
    CAITrap* trap = CAITrap::GetLiveInstance();
    ASSERT_NE(trap, nullptr) << "made by name";
    EXPECT_EQ(Animals().asked["Trap"], 1);
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_OPEN);
    EXPECT_EQ(Ground(*trap->GetOwner()), Sand());
    EXPECT_TRUE(trap->GetOwner()->IsVisible());
    EXPECT_TRUE(hero->HasPendingWalk());
    EXPECT_EQ(hero->GetWalkContext(), static_cast<CAIInteractiveObject*>(trap));
    // `IsJustLanded` holds for exactly `kLandingTicks` frames, checked before each frame, and is
    // false after the last one.
    for (int tick = 0; tick < CAITrap::kLandingTicks; ++tick) {
        EXPECT_TRUE(trap->IsJustLanded());
        Frame();
    }
    EXPECT_FALSE(trap->IsJustLanded());

    // Placing again moves the one existing trap, 30 units off, and closes it. Its old stamp is
    // replaced, so the level still holds one record.
    CAITrap::PlaceAt(Sand() + CVector2(30.0f, 0.0f), true);
    EXPECT_EQ(Animals().asked["Trap"], 1) << "the one trap again";
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_CLOSED);
    EXPECT_EQ(trap->iCrabsCatched, 1);
    EXPECT_EQ(Level().GetDynamicCollisions().size(), 1u) << "stamped once, where it lies now";
}

class TrapButtonTest : public TrapTest
{
protected:
    CAITrapButton* MakeButton()
    {
        CEntity* entity = new CEntity();
        // The entity is made visible and its global visibility refreshed before the button is
        // attached, so the button runs as a visible HUD element.
        entity->SetVisible(true);
        entity->UpdateGlobalVisibility();
        auto* button = new CAITrapButton(enXml("AI"));
        entity->AppendSuffixAI(button);
        return button;
    }
};

TEST_F(TrapButtonTest, DraggingMoreThanFiveUnitsOffTheButtonStartsThePlacement)
{
    CAITrapButton* button = MakeButton();
    m_trap = MakeTrap();
    Frame();
    const struct
    {
        float dx, dy;
        bool  starts;
    } cases[] = {{5.0f, 0.0f, false}, {3.0f, 4.0f, false}, {5.01f, 0.0f, true}, {0.0f, -5.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // Putting the trap back to idle lets every case start a new placement.
        m_trap->SetState(CAITrap::TRAP_IDLE);
        Frame();
        EXPECT_FALSE(button->IsDragging()) << "not pressed";
        MouseAt(CVector2(100.7f, 200.2f));
        Press(0, true);
        ASSERT_TRUE(button->SetCapture());
        Frame();
        EXPECT_TRUE(button->IsDragging());
        MouseAt(CVector2(100.0f + c.dx, 200.0f + c.dy));
        Frame();
        EXPECT_EQ(m_trap->eTrapState != CAITrap::TRAP_IDLE, c.starts);
        // Starting the placement releases the mouse capture, and a drag too short to start it
        // keeps the capture.
        EXPECT_EQ(button->IsCaptured(), !c.starts);
        Press(0, false);
        // Releasing the button and the capture clears the drag for the next case.
        button->ReleaseCapture();
    }
}

TEST_F(TrapButtonTest, PressingStartsThePlacementOrSendsTheHeroToTheLyingTrap)
{
    MakeHero(Sand() + CVector2(200.0f, 0.0f));
    CAITrapButton* button = MakeButton();
    // The button's first frame makes the trap, so it is already live before any press.
    Frame();
    CAITrap* trap = CAITrap::GetLiveInstance();
    ASSERT_NE(trap, nullptr) << "the button makes the trap";
    button->OnPressed();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_FOLLOWS_MOUSE);

    CAITrap::PlaceAt(Sand(), true);
    button->OnPressed();
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_CLOSED) << "no second placement while it lies there";
}

}  // namespace
