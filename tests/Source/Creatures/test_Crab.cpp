// The crab: what scares it (the hero, a trap just landed), where it hides
// ("Blup" in water, "Bury" elsewhere), a click sending the hero to throw
// or to the lying trap, the throw aimed at the last crab clicked, and its
// saved form.
#include "tests/Source/Projectiles/HuntingTestWorld.h"

namespace {

class CrabTest : public HuntingTest
{
protected:
    // Looks up the crab owner's lifetime AI as a CAICharacterAnimationSystem and returns its
    // active animation name; any other AI gives an empty string, so a comparison fails instead of
    // dereferencing null.
    static std::string Animation(const CAICrab& crab)
    {
        auto* system = dynamic_cast<CAICharacterAnimationSystem*>(crab.GetOwner()->GetLifeTimeAI());
        return system ? system->GetActiveAnimationName().str() : std::string();
    }
    // Overwrites one collision-map byte, stored row by row with kCollisionGridSize cells per row;
    // an off-grid point fails the assertion, which also returns from this void helper.
    static void SetType(const CVector2& at, CollisionCellType type)
    {
        CollisionCell cell;
        ASSERT_TRUE(CLevel::WorldToCollisionCell(at, cell, true));
        Level().EditCollisionMap()[cell.y * kCollisionGridSize + cell.x] = uint8_t(type);
    }
};

TEST_F(CrabTest, TheUnprotectedHeroOrAFreshTrapScaresAnEatingCrab)
{
    CAIPlayerCharacter* hero = MakeHero(Sand() + CVector2(100.0f, 0.0f));
    CAICrab* crab = MakeCrab(Sand());
    // A few ticks let the crab's AI notice the hero before its state is read.
    Frame(3);
    EXPECT_EQ(crab->eCrabState, CAICrab::CRAB_FLEE) << "100 units: the bound counts";
    EXPECT_EQ(Animation(*crab), "Run");

    // Protected, the hero walks up unnoticed; a trap landing close by still
    // scares it for five ticks.
    Protect(3, true);
    // With the hero protected, a crab 30 units from it stays eating.
    CAICrab* calm = MakeCrab(Sand() + CVector2(0.0f, 60.0f));
    hero->SetPosition(Sand() + CVector2(0.0f, 90.0f));
    Frame(3);
    EXPECT_EQ(calm->eCrabState, CAICrab::CRAB_EAT);
    // This landing point is 300 units along x from the calm crab.
    CAITrap::PlaceAt(Sand() + CVector2(300.0f, 60.0f), false);
    Frame(3);
    EXPECT_EQ(calm->eCrabState, CAICrab::CRAB_EAT) << "landed too far";
    // The first trap is put back to idle before the next placement.
    CAITrap::GetLiveInstance()->SetState(CAITrap::TRAP_IDLE);
    // This one lands 80 units from the calm crab, inside the scare range.
    CAITrap::PlaceAt(Sand() + CVector2(80.0f, 60.0f), false);
    Frame();
    EXPECT_EQ(calm->eCrabState, CAICrab::CRAB_FLEE);

    // Once kLandingTicks have passed, the trap still lies about 63 units from the new crab (dx 20,
    // dy 60), yet no longer counts as fresh.
    Frame(CAITrap::kLandingTicks);
    CAICrab* late = MakeCrab(Sand() + CVector2(60.0f, 120.0f));
    Frame(3);
    EXPECT_EQ(late->eCrabState, CAICrab::CRAB_EAT) << "the trap has lain there too long";
}

TEST_F(CrabTest, ItHidesWithBlupInWaterAndBuryElsewhere)
{
    // The hero is kept 400 units away so that it scares none of these crabs.
    MakeHero(Sand() + CVector2(0.0f, 400.0f));
    const struct
    {
        const char*       name;
        CVector2          at;
        CollisionCellType type;
        const char*       animation;
    } cases[] = {
        {"shallow water", Sand(), CollisionCellType::ShallowWater, "Blup"},
        {"swamp", Sand() + CVector2(40.0f, 0.0f), CollisionCellType::SwampWater, "Blup"},
        {"sand", Sand() + CVector2(80.0f, 0.0f), CollisionCellType::Open, "Bury"},
        {"off the grid", CVector2(-30000.0f, 0.0f), CollisionCellType::Open, "Bury"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionCell cell;
        // The off-grid point has no cell, so its type is left alone and SetType's assertion is
        // never reached; that crab still buries.
        if (CLevel::WorldToCollisionCell(c.at, cell, true)) {
            SetType(c.at, c.type);
        }
        // A run-away distance of 0 leaves the crab nowhere to flee to.
        CAICrab* crab = MakeCrab(c.at, {{"fRunAwayDistance", "0"}});
        Frame();
        // Forcing flight with the counter at zero makes the crab's next ticks decide at once
        // between running and hiding.
        crab->eCrabState = CAICrab::CRAB_FLEE;
        crab->iTickCounter = 0;
        Frame(2);
        EXPECT_EQ(crab->eCrabState, CAICrab::CRAB_HIDE) << "no way to run: it hides on the spot";
        EXPECT_EQ(Animation(*crab), c.animation);
        // FrameUntil gives the number of ticks it ran, up to 30; more than zero means the hide
        // lasted at least one tick.
        const int ticks = FrameUntil([&] { return crab->eCrabState != CAICrab::CRAB_HIDE; }, 30);
        EXPECT_GT(ticks, 0);
        Frame();
        // Each case must hand its crab back, so the next case starts with an empty pool.
        EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Crab"), 0u) << "gone back to the pool";
    }
}

TEST_F(CrabTest, AFlightIntoABlockedCellEndsWhereTheCrabStands)
{
    // The hero stands 60 units to the left, so the crab flees right, toward the cell made blocked
    // 20 units away.
    CAIPlayerCharacter* hero = MakeHero(Sand() - CVector2(60.0f, 0.0f));
    CAICrab* crab = MakeCrab(Sand(), {{"fRunSpeed", "5"}});
    SetType(Sand() + CVector2(20.0f, 0.0f), CollisionCellType::Blocked);
    (void)hero;
    Frame(2);
    ASSERT_EQ(crab->eCrabState, CAICrab::CRAB_FLEE);
    FrameUntil([&] { return crab->eCrabState != CAICrab::CRAB_FLEE; }, 20);
    EXPECT_EQ(crab->eCrabState, CAICrab::CRAB_HIDE);
    // The crab stops short of the blocked cell's x instead of entering it.
    EXPECT_LT(Ground(*crab->GetOwner()).x, Sand().x + 20.0f);
}

TEST_F(CrabTest, AClickThrowsAtTheCrabOrFetchesTheLyingTrap)
{
    CAIPlayerCharacter* hero = MakeHero(Sand() + CVector2(400.0f, 0.0f));
    CAICrab* first = MakeCrab(Sand());
    CAICrab* second = MakeCrab(Sand() + CVector2(0.0f, 60.0f));
    Frame();

    // A click records the crab as the throw target and sends the hero walking with the crab as its
    // walk context.
    first->OnClick();
    EXPECT_EQ(CAICrab::GetAimedAt(), first);
    EXPECT_EQ(hero->GetWalkContext(), static_cast<CAIInteractiveObject*>(first));
    second->OnClick();
    EXPECT_EQ(CAICrab::GetAimedAt(), second);
    // The hero reaches the first crab, no longer the one aimed at.
    CAICrab::OnThrowPositionReached(static_cast<CAIInteractiveObject*>(first));
    EXPECT_FALSE(hero->IsShooting());

    // A flying trap: no second throw.
    auto* flying = new CEntity();
    flying->SetPhysicsAI(new CAIFlyingTrap(enXml("AI")));
    hero->StopWalking();
    first->OnClick();
    EXPECT_FALSE(hero->HasPendingWalk());
    flying->Kill();
    Frame();

    // A trap on the ground, open or closed: the click goes to the trap.
    for (bool caught : {false, true}) {
        // The second argument makes the trap lie either open or already holding a catch.
        CAITrap::PlaceAt(Sand() + CVector2(100.0f, 100.0f), caught);
        hero->StopWalking();
        first->OnClick();
        EXPECT_EQ(hero->GetWalkContext(), static_cast<CAIInteractiveObject*>(CAITrap::GetLiveInstance()));
        // Setting the trap idle clears it before the next loop pass places another.
        CAITrap::GetLiveInstance()->SetState(CAITrap::TRAP_IDLE);
    }

    second->Reset();
    EXPECT_EQ(CAICrab::GetAimedAt(), nullptr) << "a crab back in its pool is aimed at no more";
}

TEST_F(CrabTest, TheSavedFormKeepsTimesInSecondsAndRejoinsThePool)
{
    CAICrab* crab = MakeCrab(Sand(), {{"fEatingTime", "2.5"}, {"fTrapDetectionDistance", "30"},
                                      {"fTrapAttackDistance", "150"}});
    // Eating time is held in ticks: 2.5 s × 60 = 150.
    EXPECT_EQ(crab->fEatingTime, 150);
    // Detection distance is held squared (30 × 30 = 900), while attack distance stays at 150 as
    // checked below.
    EXPECT_FLOAT_EQ(crab->fTrapDetectionDistance, 900.0f);
    crab->eCrabState = CAICrab::CRAB_WALK;
    crab->iTickCounter = 4;
    crab->ap2Route = {CVector2(10.0f, 20.0f)};
    enXml saved("AI");
    ASSERT_TRUE(crab->SaveState(saved));
    // rfind at position 0 is a prefix test: the text begins with the state and the eating time
    // converted back to seconds.
    EXPECT_EQ(ToText(saved).rfind("eCrabState=1;fEatingTime=2.5", 0), 0u) << ToText(saved);
    // The squared detection distance is written back as 30, followed by the attack distance and
    // tick counter.
    EXPECT_NE(ToText(saved).find("fTrapDetectionDistance=30;fTrapAttackDistance=150;iTickCounter=4;"),
              std::string::npos);

    auto* entity = Describe<CAnimalEntity>("Crab", 20.0f, false, true);
    auto* restored = new CAICrab(*entity);
    entity->SetPhysicsAI(restored);
    // The count is read before loading, so the check below shows that LoadState itself puts the
    // crab back in the pool's in-use count.
    const size_t inUse = CAIAnimalPhysics::GetInUseCount("Crab");
    ASSERT_TRUE(restored->LoadState(saved));
    EXPECT_EQ(restored->eCrabState, CAICrab::CRAB_WALK);
    EXPECT_EQ(restored->fEatingTime, 150);
    EXPECT_FLOAT_EQ(restored->fTrapDetectionDistance, 900.0f);
    EXPECT_FLOAT_EQ(restored->fTrapAttackDistance, 150.0f);
    EXPECT_EQ(restored->ap2Route.size(), 1u);
    EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Crab"), inUse + 1);
}

}  // namespace
