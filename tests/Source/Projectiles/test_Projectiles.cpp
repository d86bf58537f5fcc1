// The arrow and the flying trap: aim, flight, the hit on the one target,
// damage by bow level, the arrow left on the ground facing its flight, the
// trap landing open or closed, and projectiles found in a restored game.
#include <cmath>

#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CAIBoot.h"
#include "tests/Source/Projectiles/HuntingTestWorld.h"
#include "tests/support/CLogCapture.h"

namespace {

class ProjectilesTest : public HuntingTest
{
protected:
    void SetUp() override
    {
        HuntingTest::SetUp();
        Animals().makers["ArrowGrounded"] = [] {
            auto* entity = new CEntity();
            entity->SetName("ArrowGrounded");
            enXml sheet("AI");
            sheet.SetIntSubParameter("iNumStepsU", 8);
            sheet.SetIntSubParameter("iNumStepsV", 1);
            sheet.SetIntSubParameter("iDelay", 1000000);   // a still picture
            entity->SetPhysicsAI(new CAIAnimateTextureCoordinates(sheet));
            return entity;
        };
        Animals().makeable = {"Health Bar"};
    }

    // A projectile entity at a level point, its component in the physics
    // slot (as the hero makes it).
    template <class T>
    T* Launch(const CVector2& from, std::initializer_list<std::pair<const char*, const char*>> keys = {})
    {
        enXml element("AI");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* entity = new CEntity();
        entity->SetName("Projectile");
        SetEntityPosition(*entity, CVector3(from.x, from.y, 0.25f));
        auto* component = new T(element);
        entity->SetPhysicsAI(component);
        return component;
    }
    // An animal target with 100 hit points and a 40 x 40 hit mask.
    CAnimalEntity* Target(const CVector2& at)
    {
        auto* boar = Describe<CAnimalEntity>("Boar", 20.0f, false, true);
        boar->iHitPoints = boar->iMaxHitPoints = 100;
        boar->SetHitGroupMask(CAIInteractiveObject::kMouseHitGroup);
        SetEntityPosition(*boar, CVector3(at.x, at.y, 0.0f));
        boar->UpdateGlobalMatrix(true);
        boar->SetVisible(true);
        boar->UpdateGlobalVisibility();
        return boar;
    }
    CEntity* Grounded() const { return gaEntityManager::Instance().GetEntityByName("ArrowGrounded"); }
};

// The layer moves the boar's global place to (400, 90), yet the expected aim is its local (100,
// 40), the frame that a parentless arrow at the origin flies in.
TEST_F(ProjectilesTest, TheArrowAimsAtThePicturesMiddleInItsOwnFrameAndPointsThere)
{
    // The target hangs under a layer moved by (300, 50): its global place
    // differs from the local one the arrow flies in.
    CEntity* layer = new CEntity();
    SetEntityPosition(*layer, CVector3(300.0f, 50.0f, 0.0f));
    CAnimalEntity* boar = Target(CVector2(100.0f, 40.0f));
    layer->AddChild(boar);
    layer->UpdateGlobalMatrix(true);
    Frame();   // the world boxes
    CAIArrow* arrow = Launch<CAIArrow>(CVector2(0.0f, 0.0f));
    arrow->ShootAt(boar);

    EXPECT_EQ(arrow->GetTargetID(), boar->GetID());
    EXPECT_NEAR(arrow->GetTargetPoint().x, 100.0f, 1e-3f);
    EXPECT_NEAR(arrow->GetTargetPoint().y, 40.0f, 1e-3f);
    const CMatrix& m = arrow->GetOwner()->GetMatrix();
    // For the direction (100, 40) the length is about 107.70, so the model's x axis should be
    // about (0.9285, 0.3714, 0).
    const float    length = std::sqrt(100.0f * 100.0f + 40.0f * 40.0f);
    EXPECT_NEAR(m.m[0][0], 100.0f / length, 1e-5f) << "the model's +x along the flight";
    EXPECT_NEAR(m.m[0][1], 40.0f / length, 1e-5f);
    EXPECT_NEAR(m.m[0][2], 0.0f, 1e-5f);
    EXPECT_EQ(m.m[3][2], 0.25f) << "the height is kept";
    EXPECT_TRUE(arrow->GetOwner()->IsVisible());
}

TEST_F(ProjectilesTest, AnAnimalIsAimedAtByItsHitMaskNotItsTallerPicture)
{
    // The boar's picture (its animation sheets) reaches far above the mask a
    // hit is tested against; the hero stands right beside it.
    GiveTool("Bow", 1);
    CAnimalEntity* boar = Target(CVector2(30.0f, 0.0f));
    auto*          sheet = Describe<COstEntity>("Sheet", 20.0f, false, false);
    // A child square 120 above widens the picture to y from -140 to 20, whose middle would be -60;
    // the expected aim stays at the mask's middle, y = 0.
    SetEntityPosition(*sheet, CVector3(0.0f, -120.0f, 0.0f));
    boar->AddChild(sheet);
    boar->UpdateGlobalMatrix(true);
    Frame();
    CAIArrow* arrow = Launch<CAIArrow>(CVector2(0.0f, 0.0f));
    arrow->ShootAt(boar);
    EXPECT_NEAR(arrow->GetTargetPoint().x, 30.0f, 1e-3f);
    EXPECT_NEAR(arrow->GetTargetPoint().y, 0.0f, 1e-3f);
    // Ten frames take the arrow to the boar; a null Grounded() afterwards shows it counted as a
    // hit, not a miss.
    Frame(10);
    EXPECT_LT(boar->iHitPoints, 100);
    EXPECT_EQ(Grounded(), nullptr) << "no miss";
}

TEST_F(ProjectilesTest, DamageFollowsTheOwnedBowLevel)
{
    // With damages 7, 12 and 21, levels 1 to 3 leave 93, 88 and 79 hit points; level 0 gives no
    // bow and level 4 has no damage entry, so both leave 100.
    const struct
    {
        int32_t level;
        int32_t hitPoints;
        bool    warned;   // a level beyond the three damages is the data's fault
    } cases[] = {{0, 100, false}, {1, 93, false}, {2, 88, false}, {3, 79, false}, {4, 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        CLogCapture log;
        // Level 0 skips GiveTool entirely, so the shot is made with no bow owned.
        if (c.level > 0) {
            GiveTool("Bow", c.level);
        }
        CAnimalEntity* boar = Target(CVector2(40.0f, 0.0f));
        Frame();   // its world box
        // Keys are passed as text; fFlySpeed 1200 is read as 20 per tick, that is, 1200 divided by
        // 60.
        CAIArrow* arrow = Launch<CAIArrow>(
            CVector2(0.0f, 0.0f),
            {{"fFlySpeed", "1200"}, {"iBowLevel1Damage", "7"}, {"iBowLevel2Damage", "12"}, {"iBowLevel3Damage", "21"}});
        EXPECT_FLOAT_EQ(arrow->fFlySpeed, 20.0f) << "per second in the file";
        arrow->ShootAt(boar);
        // The count before the shot is kept so that only this shot's request is checked: one
        // health bar when damaged, none at 100.
        const int bars = Animals().asked["Health Bar"];
        Frame();
        EXPECT_EQ(boar->iHitPoints, c.hitPoints);
        EXPECT_EQ(log.Contains("Warning: CAIArrow: the tool \"Bow\" has level 4"), c.warned);
        EXPECT_EQ(Animals().asked["Health Bar"], bars + (c.hitPoints < 100 ? 1 : 0));
        EXPECT_EQ(Grounded(), nullptr) << "a hit leaves nothing on the ground";
        EXPECT_EQ(gaEntityManager::Instance().GetEntityByName("Projectile"), nullptr);
        // Killing the boar and ticking keeps this case's boar out of the next case.
        boar->Kill();
        Frame();
    }
}

TEST_F(ProjectilesTest, AMissLiesOnTheGroundFacingTheShot)
{
    // The target's picture is off the line: the arrow reaches the point and
    // tests the target there, beside it.
    const struct
    {
        CVector2 d;
        int32_t  frame;
    } cases[] = {
        {{0.0f, -1.0f}, CD_Up},    {{-1.0f, -1.0f}, CD_UpLeft},  {{-1.0f, 0.0f}, CD_Left},
        {{-1.0f, 1.0f}, CD_DownLeft}, {{0.0f, 1.0f}, CD_Down}, {{1.0f, 1.0f}, CD_DownRight},
        {{1.0f, 0.0f}, CD_Right},  {{1.0f, -1.0f}, CD_UpRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // A picture but no animal's hit mask: never hit.
        auto* post = Describe<COstEntity>("Post", 20.0f, false, false);
        post->SetHitGroupMask(CAIInteractiveObject::kMouseHitGroup);
        // For d = (-1, -1) the post stands at (-50, -50) and the grounded arrow must show
        // CD_UpLeft; negative y counts as up.
        const CVector2 at = c.d * 50.0f;
        SetEntityPosition(*post, CVector3(at.x, at.y, 0.0f));
        post->UpdateGlobalMatrix(true);
        Frame();
        CAIArrow* arrow = Launch<CAIArrow>(CVector2(0.0f, 0.0f));
        arrow->ShootAt(post);
        const CVector2 aim = arrow->GetTargetPoint();
        EXPECT_NEAR(aim.x, at.x, 1e-3f);
        EXPECT_NEAR(aim.y, at.y, 1e-3f);
        Frame(10);
        CEntity* grounded = Grounded();
        ASSERT_NE(grounded, nullptr);
        // The grounded arrow lies exactly on the aim point and keeps the flight height 0.25.
        EXPECT_EQ(Ground(*grounded), aim);
        EXPECT_EQ(GetEntityPosition(*grounded).z, 0.25f);
        auto* sheet = dynamic_cast<CAIAnimateTextureCoordinates*>(grounded->GetPhysicsAI());
        ASSERT_NE(sheet, nullptr);
        // The step along U picks one of the sheet's 8 columns, one for each compass direction of
        // the shot.
        EXPECT_EQ(sheet->GetStepU(), c.frame);
        // Both are killed and a frame runs, so the next case's name lookups find none of this
        // case's entities.
        grounded->Kill();
        post->Kill();
        Frame();
    }
}

TEST_F(ProjectilesTest, AnArrowWhoseTargetIsGoneVanishesWithoutATrace)
{
    GiveTool("Bow", 1);
    CAnimalEntity* boar = Target(CVector2(300.0f, 0.0f));
    CAnimalEntity* other = Target(CVector2(100.0f, 0.0f));
    Frame();
    CAIArrow* arrow = Launch<CAIArrow>(CVector2(0.0f, 0.0f));
    arrow->ShootAt(boar);
    // After twelve frames the arrow has passed the animal at x = 100 but has not yet reached the
    // boar at x = 300.
    Frame(12);
    EXPECT_EQ(other->iHitPoints, 100) << "it flew through the other animal";
    ASSERT_NE(gaEntityManager::Instance().GetEntityByName("Projectile"), nullptr);
    EXPECT_EQ(boar->iHitPoints, 100);
    boar->Kill();   // gone at the end of this frame
    // Two frames: one for the boar's removal, then the tick in which the arrow notices and
    // disappears.
    Frame(2);
    EXPECT_EQ(gaEntityManager::Instance().GetEntityByName("Projectile"), nullptr) << "vanished on the next tick";
    EXPECT_EQ(Grounded(), nullptr);
}

TEST_F(ProjectilesTest, AFlyingTrapCatchesTheCrabOrLandsOpen)
{
    MakeHero(Sand() + CVector2(300.0f, 0.0f));
    CAICrab* crab = MakeCrab(Sand());
    Frame();
    // Launched 150 units from the crab; at 10 per tick the trap needs 15 ticks, inside the 20
    // frames run.
    CAIFlyingTrap* thrown = Launch<CAIFlyingTrap>(Sand() + CVector2(150.0f, 0.0f));
    thrown->ThrowTo(crab->GetOwner(), Sand());
    EXPECT_EQ(CAIFlyingTrap::GetLiveInstance(), thrown);
    EXPECT_EQ(thrown->fFlySpeed, 10.0f) << "per tick without a speed in the file";
    Frame(20);
    CAITrap* trap = CAITrap::GetLiveInstance();
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_CLOSED);
    EXPECT_EQ(crab->eCrabState, CAICrab::CRAB_EAT) << "caught: gone back to its pool, reset";
    EXPECT_EQ(CAIAnimalPhysics::GetInUseCount("Crab"), 0u);
    EXPECT_EQ(CAIFlyingTrap::GetLiveInstance(), nullptr);
    // Set back to idle so that the same live trap can be thrown again and its landing state read.
    trap->SetState(CAITrap::TRAP_IDLE);

    // A crab that hid meanwhile: the trap flies on and lands open.
    CAICrab* hider = MakeCrab(Sand() + CVector2(0.0f, 30.0f));
    Frame();
    thrown = Launch<CAIFlyingTrap>(Sand() + CVector2(150.0f, 30.0f));
    thrown->ThrowTo(hider->GetOwner(), Sand() + CVector2(0.0f, 30.0f));
    Frame(3);
    // The crab is hidden three frames into the flight, well before the trap arrives, so there is
    // nothing to catch.
    hider->GetOwner()->SetVisible(false);
    hider->GetOwner()->UpdateGlobalVisibility();
    Frame(20);
    EXPECT_EQ(trap->eTrapState, CAITrap::TRAP_OPEN);
    EXPECT_EQ(Ground(*trap->GetOwner()), Sand() + CVector2(0.0f, 30.0f));
}

TEST_F(ProjectilesTest, ProjectilesInARestoredGameAreKilledAndDropped)
{
    // Registration lets CAIBoot make both classes by name; each is still refused on load, its
    // entity is killed and one failure line is logged.
    RegisterProjectileClasses(CAIBoot::Instance());
    for (const char* name : {"CAIArrow", "CAIFlyingTrap"}) {
        SCOPED_TRACE(name);
        auto* entity = new CEntity();
        entity->SetName("Flying");
        enXml saved("AI");
        saved.SetStringAttribute("Name", name);
        saved.SetFloatSubParameter("fFlySpeed", 600.0f);
        EXPECT_EQ(CAIBoot::LoadAI(&saved, entity), nullptr);
        EXPECT_TRUE(entity->IsKilled());
        EXPECT_EQ(m_log.Count(std::string("Failed to load AI from xml: \"") + name + "\" (for the entity \"Flying\")"),
                  1);
        // Ticks so that the killed entity is removed before the next class name is tried.
        Frame();
    }
    EXPECT_EQ(CAIFlyingTrap::GetLiveInstance(), nullptr);
}

}  // namespace
