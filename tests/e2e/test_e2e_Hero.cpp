// The hero over the demo level, headless on the GL device: clicks on the
// meadow, a run with Shift held, a click into the walled pocket, and a
// picture of every facing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Main/GameSubsystems.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/model/CModel.h"
#include "tests/e2e/CGameHarness.h"

namespace
{
// The hero starts on the meadow, south of the walled pocket.
const CollisionCell kStart{487, 460};

CollisionCell CellOf(const CVector2& point)
{
    CollisionCell cell;
    CLevel::WorldToCollisionCell(point, cell, true);
    return cell;
}

// The screen pixel over a level cell's centre while the view is on the hero.
std::string MouseOver(const CollisionCell& cell, const CVector2& hero)
{
    const CVector2 point = CLevel::CollisionCellToWorld(cell);
    return "mouse to " + std::to_string(int(std::lround(point.x - hero.x + 512.0f))) + " " +
           std::to_string(int(std::lround(point.y - hero.y + 384.0f))) + "\n";
}
}   // namespace

TEST(EndToEnd, TheHeroWalksRunsAndStopsAtTheWallOfThePocket)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 700;
    const CVector2 start = CLevel::CollisionCellToWorld(kStart);
    const CollisionCell meadow{497, 465};
    const CollisionCell pocket{485, 446};
    // Clicks land where the view is at that moment: on the hero at the start,
    // on the meadow cell once he stands there.
    const CVector2 atMeadow = CLevel::CollisionCellToWorld(meadow);
    game.m_sReplayScript = "wait 10\n" + MouseOver(meadow, start) + "frame\nmouse click left\nframe\nwait 200\n" +
                           "key down Left Shift\n" + MouseOver(kStart, atMeadow) +
                           "frame\nmouse click left\nframe\nwait 120\nkey up Left Shift\nframe\nwait 20\n" +
                           MouseOver(pocket, start) + "frame\nmouse click left\nframe\n";

    struct tSample
    {
        int        tick;
        CVector2   origin;
        hashstring animation;
        int        frame;
        bool       running;
        float      energy;
        uint8_t    cellType;   // read while the level is loaded
    };
    std::vector<tSample> samples;
    std::vector<std::pair<int, std::string>> facings;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        if (!hero) {
            return;
        }
        if (tick == 2) {
            ASSERT_TRUE(GameSubsystems::LoadLevel("Levels\\Map.xml", false));
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 80.0f);
            hero->SetPosition(start);
        }
        CAICharacterAnimationSystem* system = hero->GetAnimationSystem();
        samples.push_back({tick, hero->GetGroundPosition(), system ? system->GetActiveAnimationName() : hashstring(),
                           system ? system->GetAnimationFrame() : -1, hero->IsRunning(), GetPlayerEnergy(),
                           uint8_t(CLevelManager::Instance().GetLevel().GetCollisionByte(
                                       CellOf(hero->GetGroundPosition())) & kCollisionTypeMask)});
    };
    game.m_screenshotsAt = {{60, "hero-walking.png"}};
    ASSERT_EQ(game.Run({"/scene", "HeroWalk.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GT(samples.size(), 600u);
    EXPECT_FALSE(game.Log().Contains("Cannot find direction"));
    EXPECT_FALSE(game.Log().Contains("Cannot find animation subentity"));

    const auto at = [&](int tick) -> const tSample& {
        for (const tSample& s : samples) {
            if (s.tick >= tick) {
                return s;
            }
        }
        return samples.back();
    };
    // Walking to the meadow cell: "Walk" frames advance; he ends on its centre.
    EXPECT_EQ(at(40).animation, hashstring("Walk"));
    EXPECT_NE(at(40).frame, at(47).frame);
    EXPECT_FALSE(at(40).running);
    EXPECT_EQ(at(205).origin, CLevel::CollisionCellToWorld(meadow));
    EXPECT_EQ(at(205).animation, hashstring("Idle"));
    EXPECT_LT(at(205).energy, 80.0f);

    // Shift held: he runs back, spending at the run rate.
    EXPECT_TRUE(at(240).running);
    EXPECT_EQ(at(240).animation, hashstring("Run"));
    const float runSpent = at(240).energy - at(250).energy;
    EXPECT_NEAR(runSpent, 10 * 2.0f * 8.0f * 0.001f, 1e-3f);
    EXPECT_EQ(at(340).origin, start);

    // Into the walled pocket: he stops at the reachable cell nearest to it.
    const tSample& last = samples.back();
    const CollisionCell end = CellOf(last.origin);
    EXPECT_NE(end, pocket);
    EXPECT_NE(end, kStart);
    EXPECT_EQ(last.animation, hashstring("Idle"));
    EXPECT_EQ(last.cellType, 0);
    EXPECT_FALSE(game.WriteScreenshot("hero-at-the-pocket.png").empty());
    EXPECT_EQ(game.m_screenshotsWritten.size(), 1u);
}

// One picture per facing, the three mirrored ones included.
TEST(EndToEnd, TheHeroFacesEveryDirection)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 8 * 10 + 5;
    const char* const names[8] = {"up", "upleft", "left", "downleft", "down", "downright", "right", "upright"};
    for (int d = 0; d < 8; ++d) {
        game.m_screenshotsAt.emplace_back(10 * d + 9, std::string("hero-facing-") + names[d] + ".png");
    }
    std::vector<int> directions;
    std::vector<float> mirror;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        if (!hero || !hero->GetAnimationSystem() || tick % 10 != 5) {
            return;
        }
        const int direction = tick / 10;
        if (direction < 8) {
            hero->GetAnimationSystem()->SetDirection(direction);
            directions.push_back(direction);
        }
        const CEntity* idle = hero->GetOwner()->GetChildByName("Idle");
        mirror.push_back(idle && idle->GetModel() ? idle->GetModel()->m4x4Texture[0].m[0][0] : 0.0f);
    };
    ASSERT_EQ(game.Run({"/scene", "HeroWalk.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(directions.size(), 8u);
    EXPECT_EQ(game.m_screenshotsWritten.size(), 8u);
    // The frame written before each turn: facings 1 to 3 are mirrored.
    ASSERT_GE(mirror.size(), 8u);
    for (int d = 1; d < 8; ++d) {
        EXPECT_FLOAT_EQ(mirror[size_t(d)], d - 1 >= 1 && d - 1 <= 3 ? -1.0f : 1.0f) << d;
    }
}
