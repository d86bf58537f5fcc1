// The hero in the game scene, headless on the GL device, after a new game has
// started topic 1: clicks on the meadow, a run with Shift held, a click into
// the walled pocket and a picture of every facing; then trips to the island
// and back through the ferries, the view stopped by the camera-limit zone on
// the way, and the fishing cursor over deep water.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/model/CModel.h"
#include "engine/platform/input/CReplayInput.h"
#include "engine/platform/input/KeyCodes.h"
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

// The level point in the middle of a map cell of the play area (local
// column and row, docs/demo-world.md).
CVector2 AreaCell(int column, int row)
{
    return CVector2(50.0f * float(column - row), -8000.0f + 25.0f * float(280 + column + row));
}

// Whether the world's cursor shows its arrow (it shows the picture named by
// the cursor asked for in the tick, the arrow when none was).
bool ArrowShown()
{
    const CEntity* cursor = gaEntityManager::Instance().GetEntityByName("WorldCursor");
    const CEntity* arrow = cursor ? cursor->GetFirstChild() : nullptr;
    return arrow && arrow->IsVisible();
}

CVector2 View()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

// A new profile starts topic 1 as the frontend's "New game" does; each tick
// of play then goes to `onPlay` with the ticks since play began.
class CHeroGame
{
public:
    CGameHarness game;

    explicit CHeroGame(int ticks)
    {
        game.m_bWindow = true;
        game.m_iTicks = ticks;
    }

    void Run(const std::function<void(CAIPlayerCharacter& hero, int sincePlay)>& onPlay)
    {
        game.m_onTick = [this, onPlay](CMyD3DApplication&, int tick) {
            if (tick == 5) {
                CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Walker");
                for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                         "LoadScene(Game.xml)"}) {
                    CMessagesBroker::Instance().PostMessageText(text, -1);
                }
            }
            const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
            CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
            if (m_iPlayTick < 0 && logic && hero && logic->GetState() == CAIGameLogic::STATE_PLAY) {
                m_iPlayTick = tick;
            }
            if (m_iPlayTick >= 0 && hero) {
                onPlay(*hero, tick - m_iPlayTick);
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GE(m_iPlayTick, 0) << "the game never started";
    }

    // The mouse over a level point from the next tick on. The cursor may
    // tick after the hero: a click goes a tick after the move (Press, then
    // Release).
    void Point(const CVector2& point)
    {
        const CVector2 view = View();
        game.m_pReplay->MoveMouseTo(int(std::lround(point.x - view.x)), int(std::lround(point.y - view.y)));
    }
    void Press() { game.m_pReplay->MouseButton(0, true); }
    void Release() { game.m_pReplay->MouseButton(0, false); }
    void Picture(int sincePlay, const std::string& name)
    {
        game.m_screenshotsAt.push_back({m_iPlayTick + sincePlay, name});
    }

private:
    int m_iPlayTick = -1;
};
}   // namespace

TEST(EndToEnd, TheHeroWalksRunsStopsAtThePocketAndFacesEveryDirection)
{
    CHeroGame run(880);
    const CVector2      start = CLevel::CollisionCellToWorld(kStart);
    const CollisionCell meadow{492, 459};   // open grass east of the start, above the stall
    const CollisionCell pocket{485, 446};
    const char* const   names[8] = {"up", "upleft", "left", "downleft", "down", "downright", "right", "upright"};

    struct tSample
    {
        int        sincePlay;
        CVector2   origin;
        hashstring animation;
        int        frame;
        bool       running;
        float      energy;
        uint8_t    cellType;
    };
    std::vector<tSample> samples;
    std::vector<float>   mirror;
    run.Run([&](CAIPlayerCharacter& hero, int t) {
        CAICharacterAnimationSystem* system = hero.GetAnimationSystem();
        switch (t) {
        case 0:
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 80.0f);
            hero.SetPosition(start);
            run.Picture(60, "hero-walking.png");
            break;
        case 9: run.Point(CLevel::CollisionCellToWorld(meadow)); break;
        case 209:
            run.game.m_pReplay->KeyDown(KEY_LEFTSHIFT);
            run.Point(start);
            break;
        case 330: run.game.m_pReplay->KeyUp(KEY_LEFTSHIFT); break;
        case 349: run.Point(CLevel::CollisionCellToWorld(pocket)); break;
        case 10: case 210: case 350: run.Press(); break;
        case 11: case 211: case 351: run.Release(); break;
        case 600: run.Picture(600, "hero-at-the-pocket.png"); break;
        default: break;
        }
        // From 610 on: one facing every ten ticks, pictured before the next.
        if (t >= 610 && t < 690 && t % 10 == 0 && system) {
            const int direction = (t - 610) / 10;
            system->SetDirection(direction);
            run.Picture(t + 9, std::string("hero-facing-") + names[direction] + ".png");
        }
        if (t >= 610 && t < 700 && t % 10 == 5) {
            const CEntity* idle = hero.GetOwner() ? hero.GetOwner()->GetChildByName("Idle") : nullptr;
            mirror.push_back(idle && idle->GetModel() ? idle->GetModel()->m4x4Texture[0].m[0][0] : 0.0f);
        }
        samples.push_back({t, hero.GetGroundPosition(), system ? system->GetActiveAnimationName() : hashstring(),
                           system ? system->GetAnimationFrame() : -1, hero.IsRunning(), GetPlayerEnergy(),
                           uint8_t(CLevelManager::Instance().GetLevel().GetCollisionByte(
                                       CellOf(hero.GetGroundPosition())) & kCollisionTypeMask)});
    });
    ASSERT_GT(samples.size(), 700u);
    EXPECT_FALSE(run.game.Log().Contains("Cannot find direction"));
    EXPECT_FALSE(run.game.Log().Contains("Cannot find animation subentity"));

    const auto at = [&](int t) -> const tSample& {
        for (const tSample& s : samples) {
            if (s.sincePlay >= t) {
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
    EXPECT_NEAR(at(240).energy - at(250).energy, 10 * 2.0f * 8.0f * 0.001f, 1e-3f);
    EXPECT_EQ(at(340).origin, start);

    // Into the walled pocket: he stops at the reachable cell nearest to it.
    const tSample& stopped = at(600);
    const CollisionCell end = CellOf(stopped.origin);
    EXPECT_NE(end, pocket);
    EXPECT_NE(end, kStart);
    EXPECT_EQ(stopped.animation, hashstring("Idle"));
    EXPECT_EQ(stopped.cellType, 0);

    // Every facing pictured; the frame before each turn: facings 1 to 3 mirror.
    EXPECT_EQ(run.game.m_screenshotsWritten.size(), 10u);
    ASSERT_GE(mirror.size(), 8u);
    for (int d = 0; d < 8; ++d) {
        EXPECT_FLOAT_EQ(mirror[size_t(d)], d >= 1 && d <= 3 ? -1.0f : 1.0f) << d;
    }
}

TEST(EndToEnd, TheHeroTakesTheFerriesToTheIslandAndBack)
{
    CHeroGame run(900);
    // On the meadow near the shore, on the island's middle, back on the meadow.
    const CVector2 near = AreaCell(26, 20);
    const CVector2 island = AreaCell(36, 21);
    const CVector2 home = AreaCell(24, 22);

    int         arrivals = 0, outTick = -1, islandTick = -1, backTick = -1, homeTick = -1;
    CVector2    viewOnIsland, onIsland, atHome;
    bool        arrowOverWater = false, arrowWithRod = true;
    static int* s_arrivals = nullptr;
    s_arrivals = &arrivals;
    const PlayerActionCallback arrived = [](void*) { ++*s_arrivals; };
    run.Run([&](CAIPlayerCharacter& hero, int t) {
        CGlobalNavigationManager& navigation = CGlobalNavigationManager::Instance();
        if (t == 0) {
            hero.SetPosition(near);
            // Sprinting (Shift held) keeps the trips short.
            CBroker::Instance().SetBoolSubParameter("Game\\Player\\bSprintModeOn", true);
            run.game.m_pReplay->KeyDown(KEY_LEFTSHIFT);
        }
        if (t == 2) {
            outTick = navigation.NavigateTo(island, nullptr, arrived, &arrivals, nullptr) ? t : -1;
        }
        if (islandTick < 0 && hero.GetCurrentLocation() == 5) {
            islandTick = t;
            viewOnIsland = View();
            run.Picture(t + 1, "hero-landed-on-the-island.png");
        }
        if (arrivals == 1 && backTick < 0) {
            backTick = t;
            onIsland = hero.GetGroundPosition();
            run.Picture(t + 1, "hero-on-the-island.png");
            run.Point(AreaCell(33, 21));   // deep water
        }
        // Over deep water the arrow shows until the hero has a rod; then the
        // fishing cursor takes its place (the world's cursor has no picture
        // of it, so none shows).
        if (backTick >= 0 && t == backTick + 2) {
            arrowOverWater = ArrowShown();
            CInventoryManager::Instance().AddTool("FishingRod", true, false);
        }
        if (backTick >= 0 && t == backTick + 4) {
            arrowWithRod = ArrowShown();
            EXPECT_TRUE(navigation.NavigateTo(home, nullptr, arrived, &arrivals, nullptr));
        }
        if (arrivals == 2 && homeTick < 0) {
            homeTick = t;
            atHome = hero.GetGroundPosition();
            run.Picture(t + 1, "hero-back-on-the-meadow.png");
        }
    });
    const CLogCapture& log = run.game.Log();
    EXPECT_EQ(outTick, 2);
    EXPECT_EQ(log.Count("CGlobalNavigationManager: Path from 1024 to 1025: [1024->1025: IO=\"IslandFerry\", "
                        "TargetTag=\"Island_Landing\"]."),
              1);
    EXPECT_EQ(log.Count("CGlobalNavigationManager: Path from 1025 to 1024: [1025->1024: IO=\"ShoreFerry\", "
                        "TargetTag=\"Shore_Landing\"]."),
              1);
    EXPECT_EQ(log.Count("Target reached! Interaction with \"IslandFerry\""), 1);
    EXPECT_EQ(log.Count("Target reached! Interaction with \"ShoreFerry\""), 1);
    EXPECT_FALSE(log.Contains("no way"));
    EXPECT_FALSE(log.Contains("CAIPortal: Destination object does not exist"));
    EXPECT_EQ(arrivals, 2);
    EXPECT_GT(islandTick, outTick);
    EXPECT_GT(backTick, islandTick);
    EXPECT_GT(homeTick, backTick);
    EXPECT_EQ(CellOf(onIsland), CellOf(island));
    EXPECT_EQ(CellOf(atHome), CellOf(home));
    // On the island the camera-limit zone holds the view's right edge at x 1000.
    EXPECT_EQ(viewOnIsland.x, 1000.0f - 1024.0f);
    EXPECT_TRUE(arrowOverWater);
    EXPECT_FALSE(arrowWithRod);
    EXPECT_EQ(run.game.m_screenshotsWritten.size(), 3u);
}
