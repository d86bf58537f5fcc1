// The words hung over the hero, played by the replayed mouse: the hero walks
// into the ghost forest with nothing to eat and stays until he faints; back
// at the camp the faint's hint hangs over him, drawn in front of everything
// of the world (trees, huts, people), however near the eye they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>

#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/entity/CEntity.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"

namespace {

const CVector2 kGhostForest(-550.0f, 225.0f);

const CAIPlayerCharacter* Hero() { return CAIPlayerCharacter::GetLiveInstance(); }

// The depth nearest the eye among the pictures under `root` (trees, huts,
// people, animals).
float NearestPictureDepth(const CEntity& root)
{
    float nearest = FLT_MAX;
    for (const CEntity* child = root.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetModel() && child->IsVisibleGlobal()) {
            nearest = std::min(nearest, child->GetGlobalMatrix().m[3][2]);
        }
        nearest = std::min(nearest, NearestPictureDepth(*child));
    }
    return nearest;
}

}  // namespace

TEST(E2EHeroBalloons, TheFaintsHintIsDrawnInFrontOfTheWorld)
{
    CGameHarness game;
    CPlayer      player(game);
    player.Step(
        "topic 2's lesson talk", [](CPlayer&, int) {}, [](CPlayer&) { return CPlayer::Talking(); }, 2000);
    WaitFor(player, "the lesson read and its pop-up closed", [](CPlayer&) {
        return !CPlayer::Talking() && HeroIdle();
    });
    WalkTo(player, "into the ghost forest", kGhostForest, 60.0f, 3000);
    player.Step(
        "the hero stays till he faints, wakes at the camp and the hint comes", [](CPlayer&, int) {},
        [](CPlayer&) {
            const CEntity* hint = Entity(CBaloonHelpManager::GetEntityName(BALOON_HERO_DEATH));
            return hint && hint->IsVisibleGlobal() && Hero() && !Hero()->IsFallingOrDead();
        },
        4000);
    Wait(player, "the hint settles", 10);
    player.Shot("hero-faint-hint.png");
    player.Expect("the hint hangs over the hero, in front of the world", [](CPlayer&) {
        const CEntity* hint  = Entity(CBaloonHelpManager::GetEntityName(BALOON_HERO_DEATH));
        const CEntity* level = Entity("GameRoot");
        if (!hint || !level || !Hero() || hint->GetParent() != Hero()->GetOwner()) {
            ADD_FAILURE() << "no faint's hint on the hero";
            return false;
        }
        const float depth = hint->GetGlobalMatrix().m[3][2], world = NearestPictureDepth(*level);
        EXPECT_LT(depth, world) << "the hint is drawn behind part of the world";
        return depth < world;
    });
    player.CloseWindow();
    game.m_bWindow = true;
    game.m_iTicks  = 9000;
    game.m_onTick  = [&player](CMyD3DApplication&, int tick) { player.Tick(tick); };
    EXPECT_EQ(game.Run({"/scene", "Game.xml", "/topic", "2", "/debuginfolevel", "2"}), 0);
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_TRUE(player.FailedChecks().empty());
}
