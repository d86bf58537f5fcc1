// Fishing on the shore of topic 4 in the running game, headless on the GL
// device: with a rod and two baits, a click on the deep water sends the hero
// to the shore, where he casts; paced reeling lands a fish. A second cast
// reeled too fast breaks the line, and with no bait left a third click only
// brings the hint. Then the hero steps on the shore's loose rock and the
// ground shakes. The generator is reseeded through a script while a float is
// out, so the bites are fish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Scenario/SAPlayers/CSAP_Dialog.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "tests/e2e/E2EGameSteps.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/model/CModel.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/input/CReplayInput.h"
#include "engine/script/CGameScript.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/e2e/CGameHarness.h"

namespace
{
// The level point in the middle of a map cell of the play area (local
// column and row, docs/demo-world.md).
CVector2 AreaCell(int column, int row)
{
    return CVector2(50.0f * float(column - row), -8000.0f + 25.0f * float(280 + column + row));
}

// Mara's pier runs along map row 22 from the sand at column 28.3 out over
// the shallows to the deep water at column 31.
const CVector2 kPierRoot = AreaCell(28, 22) + CVector2(15.0f, 7.5f);
const CVector2 kPierEnd = AreaCell(30, 22) + CVector2(40.0f, 20.0f);

// On the screen while the camera-limit zone holds the view's right edge.
const CVector2 kSand = AreaCell(28, 16);    // the shore's sand
const CVector2 kWater = AreaCell(35, 16);   // deep water, down and right of it
const CVector2 kQuakeRock(450.0f, 175.0f);  // topic 4's trigger "QuakeRock"

CVector2 View()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

// The pointer over a level point, through the view.
void PointAtLevel(CGameHarness& game, const CVector2& level)
{
    const CVector2 view = View();
    game.m_pReplay->MoveMouseTo(int(std::lround(level.x - view.x)), int(std::lround(level.y - view.y)));
}

// The rod and five baits in the bag, the hero at the root of Mara's pier.
void ToThePierWithTheRod(CAIPlayerCharacter& hero)
{
    CInventoryManager::Instance().AddTool("FishingRod", true, false);
    CInventoryManager::Instance().AddItemToInventory("Bait", 5, false, false);
    hero.SetPosition(kPierRoot);
}

CVector3 CameraShift()
{
    CVector3 shift;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3CameraShift", shift);
    return shift;
}

int Amount(const char* item)
{
    return CInventoryManager::Instance().GetInventoryItemAmount(item);
}

void Reseed(int seed)
{
    CGameScript script;
    script.DoString("math.randomseed(" + std::to_string(seed) + ")");
}

// A seed whose next twelve draws are all 5 or more of 101: no shark, crab or
// seagrass at 5 % each.
constexpr int kFishDraws = 1001;

// Chance decides what bites and what is caught: while the float is out the
// generator is reseeded every tick, so the next dozen draws give a fish.
void ReseedWhileOut(const CAIPlayerFishing& fishing)
{
    if (fishing.GetPhase() >= CAIPlayerFishing::PHASE_WAIT_FOR_FISH &&
        fishing.GetPhase() <= CAIPlayerFishing::PHASE_CATCH) {
        Reseed(kFishDraws);
    }
}

bool Queued(const std::string& text)
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    if (!logic) {
        return false;
    }
    for (const auto& informer : logic->GetInformers().GetQueued()) {
        if (informer.second == text) {
            return true;
        }
    }
    return false;
}
}  // namespace

TEST(E2EFishing, AFishIsLandedALineBreaksAndTheGroundShakes)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 2700;

    enum eStep { START, TOPIC, SETUP, CAST1, CAST2, NO_BAIT, QUAKE, DONE };
    int   step = START, stepTick = -1, playTick = -1;
    bool  landedFloat = false, sawFishOnLine = false, sawBreak = false, brokeWithInformer = false;
    int   fishAfterCatch = -1, baitAfterCatch = -1, baitAfterBreak = -1, reels = 0;
    bool  needBaitText = false, balloon17 = false, shiftWhole = true, shiftBack = false;
    int   quakeTick = -1, maxShift = 0;
    bool  heldLeft = false, castStarted = false, walkToRock = false;
    float distanceAtFirstReel = 0.0f;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
        // A left press held for one tick; none on the tick that lets go, so
        // every press goes down anew.
        const bool released = heldLeft;
        if (heldLeft) {
            game.m_pReplay->MouseButton(0, false);
            heldLeft = false;
        }
        const auto press = [&]() {
            if (!released) {
                game.m_pReplay->MouseButton(0, true);
                heldLeft = true;
            }
        };
        if (tick == 5) {
            broker.SetStringSubParameter("Profile\\sNewPlayerName", "Fisher");
            for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                     "LoadScene(Game.xml)"}) {
                CMessagesBroker::Instance().PostMessageText(text, -1);
            }
        }
        const CAIGameLogic*  logic = CAIGameLogic::GetLiveInstance();
        CAIPlayerCharacter*  hero = CAIPlayerCharacter::GetLiveInstance();
        CAIPlayerFishing*    fishing = CAIPlayerFishing::GetLiveInstance();
        const bool           playing = logic && hero && logic->GetState() == CAIGameLogic::STATE_PLAY;
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        // The shore's crocodiles bite; that is another test's business.
        if (step >= SETUP) {
            broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        switch (step) {
        case START:
            if (playing) {
                CAIGameLogic::SetTopic(4);
                next(TOPIC);
            }
            break;
        case TOPIC:
            if (playing) {
                playTick = tick;
                next(SETUP);
            }
            break;
        case SETUP:
            if (s == 1) {
                broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                CInventoryManager::Instance().AddTool("FishingRod", true, false);
                CInventoryManager::Instance().AddItemToInventory("Bait", 2, false, false);
                hero->SetPosition(kSand);
            }
            if (s == 3) {
                PointAtLevel(game, kWater);
            }
            if (s == 4) {
                press();
                next(CAST1);
            }
            break;
        case CAST1:
            if (!fishing) {
                break;
            }
            ReseedWhileOut(*fishing);
            castStarted = castStarted || fishing->GetPhase() != CAIPlayerFishing::PHASE_OFF;
            if (!landedFloat && fishing->GetPhase() == CAIPlayerFishing::PHASE_WAIT_FOR_FISH) {
                landedFloat = true;
                picture(tick + 10, "fishing-float-out.png");
            }
            // Paced reeling: a click only while the line can take 30 more.
            if (fishing->GetPhase() == CAIPlayerFishing::PHASE_FISH_PULLS && !fishing->IsShark() &&
                fishing->GetTension() <= 69.0f) {
                if (reels == 0) {
                    distanceAtFirstReel = fishing->GetDistance();
                }
                reels += released ? 0 : 1;
                press();
            }
            if (!sawFishOnLine && fishing->IsFishOnLine()) {
                sawFishOnLine = true;
                fishAfterCatch = Amount("Fish");
                baitAfterCatch = Amount("Bait");
                picture(tick + 15, "fishing-fish-on-the-line.png");
            }
            if (castStarted && fishing->GetPhase() == CAIPlayerFishing::PHASE_OFF) {
                castStarted = false;
                PointAtLevel(game, kWater);
                next(CAST2);
            }
            break;
        case CAST2:
            if (!fishing) {
                break;
            }
            ReseedWhileOut(*fishing);
            if (s == 2) {
                press();
            }
            // Fast clicks: every other tick, whatever the line says.
            if (s > 2 && !sawBreak && fishing->GetPhase() >= CAIPlayerFishing::PHASE_FISH_PULLS &&
                fishing->GetPhase() <= CAIPlayerFishing::PHASE_REEL) {
                press();
            }
            if (!sawBreak && fishing->GetPhase() == CAIPlayerFishing::PHASE_LOST) {
                sawBreak = true;
                brokeWithInformer = Queued(CLocalisation::Instance().TranslateString("balhelp_fish_6"));
                picture(tick + 20, "fishing-broken-line.png");
                picture(tick + 60, "fishing-broken-line-swinging.png");
            }
            if (sawBreak && fishing->GetPhase() == CAIPlayerFishing::PHASE_RESULT && baitAfterBreak < 0) {
                baitAfterBreak = Amount("Bait");
            }
            if (sawBreak && fishing->GetPhase() == CAIPlayerFishing::PHASE_OFF) {
                castStarted = false;
                PointAtLevel(game, kWater);
                next(NO_BAIT);
            }
            break;
        case NO_BAIT:
            if (s == 2) {
                press();
            }
            if (s > 2 && !needBaitText) {
                for (const std::string& text : ShownFlyingTexts()) {
                    needBaitText = needBaitText || text == CLocalisation::Instance().TranslateString("pop_needbait");
                }
            }
            if (!balloon17 && CBaloonHelpManager::Instance().IsShown(17)) {
                balloon17 = true;
                picture(tick + 5, "fishing-balloon.png");
            }
            if (balloon17 && s > 60) {
                walkToRock = hero->WalkToPointByRoute(kQuakeRock, nullptr, nullptr, false);
                next(QUAKE);
            }
            if (s > 400) {
                next(DONE);
            }
            break;
        case QUAKE: {
            const CVector3 shift = CameraShift();
            if (shift.x != std::trunc(shift.x) || shift.y != std::trunc(shift.y)) {
                shiftWhole = false;
            }
            const int size = int(std::max(std::fabs(shift.x), std::fabs(shift.y)));
            maxShift = std::max(maxShift, size);
            if (quakeTick < 0 && size > 0) {
                quakeTick = tick;
                picture(tick + 15, "fishing-quake.png");
            }
            if (quakeTick >= 0 && tick > quakeTick + 200) {
                shiftBack = shift == CVector3();
                next(DONE);
            }
            if (s > 1200) {
                next(DONE);
            }
            break;
        }
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GE(playTick, 0) << "topic 4 never started";

    // The first cast: the float flew out, paced reeling landed a fish.
    EXPECT_TRUE(landedFloat);
    EXPECT_GT(distanceAtFirstReel, 165.0f);
    EXPECT_GE(reels, 4);
    EXPECT_TRUE(sawFishOnLine);
    EXPECT_EQ(fishAfterCatch, 1);
    EXPECT_EQ(baitAfterCatch, 1);
    // The second: clicked too fast, the line broke and took the last bait.
    EXPECT_TRUE(sawBreak);
    EXPECT_TRUE(brokeWithInformer);
    EXPECT_EQ(baitAfterBreak, 0);
    // The third: no bait, the hint.
    EXPECT_TRUE(needBaitText);
    EXPECT_TRUE(balloon17);
    // The quake: whole shifts, back to (0, 0) at its end.
    EXPECT_TRUE(walkToRock);
    EXPECT_GE(quakeTick, 0);
    EXPECT_GE(maxShift, 5);
    EXPECT_TRUE(shiftWhole);
    EXPECT_TRUE(shiftBack);
    EXPECT_EQ(step, DONE);
    const CLogCapture& log = game.Log();
    EXPECT_FALSE(log.Contains("Cannot find subentity"));
    EXPECT_FALSE(log.Contains("Cannot get CAICharacterAnimationSystem"));
    EXPECT_FALSE(log.Contains("Cannot switch to missing animation"));
    EXPECT_EQ(game.m_screenshotsWritten.size(), game.m_screenshotsAt.size());
}

namespace
{
// The ground pattern drawn first in the map cell under a level point; -1
// off the map.
int GroundPattern(const CVector2& point)
{
    CollisionCell cell;
    if (!CLevel::WorldToMapCell(point, cell)) {
        return -1;
    }
    const tTerrainLayers& layers = CLevelManager::Instance().GetLevel().GetTerrainCell(cell.x, cell.y);
    return layers.empty() ? -1 : int(layers.front().iPattern);
}

constexpr int kSandPattern = 2, kWaterPattern = 3, kShallowsPattern = 7;


void Picture(CGameHarness& game, int at, const char* name)
{
    game.m_screenshotsAt.push_back({at, name});
}

// Where a player clicks on the deep water from the end of the pier: straight
// out across the channel (the float flies down and right), up the shore
// (right) and down it (down), each well away from the facing's borders.
const CVector2 kCastClicks[] = {{115.0f, 80.0f}, {160.0f, 0.0f}, {0.0f, 100.0f}};
}  // namespace

// The player walks out on Mara's pier, drawn over stony shallows, and casts
// three ways onto the dark deep water: each float lands and stays on it. The
// first cast runs on: the bite is heard and the waiting hint gives way to the
// reeling one, which goes once the fish is landed.
TEST(E2EFishing, CastsFromThePierLandAndTheBiteIsSeenAndHeard)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 2400;

    enum eStep { START, TOPIC, SETUP, WALK, CAST, DONE };
    int   step = START, stepTick = -1, cast = 0, landedAt = -1;
    bool  heldLeft = false, heldRight = false, castStarted = false;
    bool  landed[3] = {false, false, false}, lost[3] = {false, false, false};
    int   heroGround = -1, pierGround = -1, floatGround[3] = {-1, -1, -1};
    bool  waitHintAtBite = true, reelHintAfterCatch = true;
    int   pullsTicks = 0, fish = -1;
    CVector2 heroAtEnd;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        const bool released = heldLeft;
        if (heldLeft) {
            game.m_pReplay->MouseButton(0, false);
            heldLeft = false;
        }
        if (heldRight) {
            game.m_pReplay->MouseButton(1, false);
            heldRight = false;
        }
        const auto press = [&](int button) {
            if (!released) {
                game.m_pReplay->MouseButton(button, true);
                (button == 0 ? heldLeft : heldRight) = true;
            }
        };
        if (tick == 5) {
            PostNewGame("Fisher");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        CAIPlayerFishing*   fishing = CAIPlayerFishing::GetLiveInstance();
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        if (step >= SETUP) {
            broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        CBaloonHelpManager& baloons = CBaloonHelpManager::Instance();
        switch (step) {
        case START:
            if (Playing() && hero) {
                CAIGameLogic::SetTopic(4);
                next(TOPIC);
            }
            break;
        case TOPIC:
            if (Playing() && hero) {
                next(SETUP);
            }
            break;
        case SETUP:
            if (s == 1) {
                ToThePierWithTheRod(*hero);
            }
            if (s == 3) {
                PointAtLevel(game, kPierEnd);
            }
            if (s == 4) {
                press(0);
                next(WALK);
            }
            break;
        case WALK:
            if (s > 20 && !hero->IsMoving()) {
                heroAtEnd = hero->GetGroundPosition();
                heroGround = GroundPattern(heroAtEnd);
                pierGround = GroundPattern(kPierRoot);
                Picture(game, tick + 2, "fishing-pier.png");
                next(CAST);
            }
            if (s > 600) {
                next(DONE);
            }
            break;
        case CAST: {
            if (!fishing || cast >= 3) {
                next(DONE);
                break;
            }
            const int phase = fishing->GetPhase();
            if (s == 2) {
                PointAtLevel(game, heroAtEnd + kCastClicks[cast]);
            }
            if (s == 4) {
                press(0);
            }
            ReseedWhileOut(*fishing);
            castStarted = castStarted || (s > 4 && phase != CAIPlayerFishing::PHASE_OFF);
            if (phase == CAIPlayerFishing::PHASE_WAIT_FOR_FISH && !landed[cast]) {
                landed[cast] = true;
                landedAt = tick;
                const CVector2 offset(fishing->GetFloatEntity()->GetMatrix().m[3][0],
                                      fishing->GetFloatEntity()->GetMatrix().m[3][1]);
                floatGround[cast] = GroundPattern(hero->GetGroundPosition() + offset);
                if (cast == 0) {
                    Picture(game, tick + 20, "fishing-pier-float-out.png");
                }
            }
            if (phase == CAIPlayerFishing::PHASE_LOST) {
                lost[cast] = true;
            }
            if (cast == 0) {
                // Run on to the bite: the waiting hint is gone once the
                // fish pulls, the reeling hint comes; paced reeling lands it.
                if (phase == CAIPlayerFishing::PHASE_FISH_PULLS || phase == CAIPlayerFishing::PHASE_REEL) {
                    if (++pullsTicks == 3) {
                        waitHintAtBite = baloons.IsShown(20);
                        Picture(game, tick, "fishing-bite.png");
                    }
                    if (phase == CAIPlayerFishing::PHASE_FISH_PULLS && pullsTicks > 40 && fishing->GetTension() <= 60.0f) {
                        PointAtLevel(game, heroAtEnd + kCastClicks[cast]);
                        press(0);
                    }
                }
                if (phase == CAIPlayerFishing::PHASE_RESULT && fishing->IsFishOnLine() && fish < 0) {
                    fish = Amount("Fish");
                }
                if (phase == CAIPlayerFishing::PHASE_RESULT && fish >= 0 && fishing->GetTimer() < 170) {
                    reelHintAfterCatch = baloons.IsShown(21);
                }
            } else if (landed[cast] && tick == landedAt + 40) {
                press(1);   // seen it land: let it go
            }
            if (castStarted && phase == CAIPlayerFishing::PHASE_OFF) {
                castStarted = false;
                ++cast;
                next(CAST);
            }
            if (s > 1500) {
                next(DONE);
            }
            break;
        }
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "3"}), 0);

    // The pier's planks lie on the sand and over the shallows, which look
    // like shallows; deep water looks like deep water.
    EXPECT_EQ(pierGround, kSandPattern);
    EXPECT_EQ(heroGround, kShallowsPattern);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(landed[i]) << "cast " << i;
        EXPECT_FALSE(lost[i] && i > 0) << "cast " << i << " ran onto the stones";
        EXPECT_EQ(floatGround[i], kWaterPattern) << "cast " << i;
    }
    EXPECT_FALSE(waitHintAtBite);
    EXPECT_FALSE(reelHintAfterCatch);
    EXPECT_EQ(fish, 1);
    EXPECT_EQ(step, DONE);
    const CLogCapture& log = game.Log();
    EXPECT_FALSE(log.Contains("Failed to find event by name"));
    for (const char* sound : {"hero_fishing_reel.wav", "hero_fishing_bait_splash.wav", "hero_fishing_bite.wav",
                              "hero_fishing_reel_out.wav", "hero_fishing_catch.wav"}) {
        EXPECT_TRUE(log.Contains(sound)) << sound << " never played";
    }
    EXPECT_EQ(game.m_screenshotsWritten.size(), game.m_screenshotsAt.size());
}

namespace
{
// A level point on the pier's middle line (map row 22.5) at a local map
// column, fractions included.
CVector2 OnThePierLine(float column)
{
    return AreaCell(0, 22) + CVector2(50.0f * (column - 0.5f), 25.0f * (column - 0.5f));
}

// A pixel of the last frame kept that looks like the pier's wood: brown,
// neither the blue of the water nor the grey of the stony shallows.
bool LooksLikeWood(const CGameHarness& game, const CVector2& screen)
{
    if (game.m_iFrameWidth == 0 || screen.x < 0.0f || screen.y < 0.0f || screen.x >= 1024.0f || screen.y >= 768.0f) {
        return false;
    }
    const size_t   px = size_t(screen.x) * game.m_iFrameWidth / 1024, py = size_t(screen.y) * game.m_iFrameHeight / 768;
    const uint32_t c  = game.m_lastFrame[py * game.m_iFrameWidth + px];
    const int      r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return r > b + 60 && r > g + 20 && r < 200;
}
}  // namespace

// A player who sees the planks reach out over the water clicks their far
// end to walk out there: the hero walks out on the pier and does not cast
// (a cast starts only from a click on the deep water past its end).
TEST(E2EFishing, AClickOnThePiersDrawnEndWalksOutOnIt)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 1500;

    enum eStep { START, TOPIC, SETUP, LOOK, WALK, DONE };
    int   step = START, stepTick = -1;
    float drawnEnd = 0.0f;   // the farthest column where the planks are drawn
    bool  fished = false, heldLeft = false;
    int   endColumn = -1, endGround = -1;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (heldLeft) {
            game.m_pReplay->MouseButton(0, false);
            heldLeft = false;
        }
        if (tick == 5) {
            PostNewGame("Walker");
        }
        CAIPlayerCharacter*     hero    = CAIPlayerCharacter::GetLiveInstance();
        const CAIPlayerFishing* fishing = CAIPlayerFishing::GetLiveInstance();
        fished = fished || (fishing && fishing->GetPhase() != CAIPlayerFishing::PHASE_OFF);
        const auto next = [&](int to) {
            step     = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        if (step >= SETUP) {
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        switch (step) {
        case START:
            if (Playing() && hero) {
                CAIGameLogic::SetTopic(4);
                next(TOPIC);
            }
            break;
        case TOPIC:
            if (Playing() && hero) {
                next(SETUP);
            }
            break;
        case SETUP:
            if (s == 1) {
                ToThePierWithTheRod(*hero);
            }
            // The view settles on him; then a look at the screen.
            if (s == 90) {
                Picture(game, tick + 1, "fishing-pier-before-the-click.png");
                next(LOOK);
            }
            break;
        case LOOK:
            if (s == 4) {
                const CVector2 view = View();
                for (float column = 29.5f; column < 33.0f; column += 0.02f) {
                    if (LooksLikeWood(game, OnThePierLine(column) - view)) {
                        drawnEnd = column;
                    }
                }
                PointAtLevel(game, OnThePierLine(drawnEnd - 0.1f));
            }
            if (s == 6) {
                game.m_pReplay->MouseButton(0, true);
                heldLeft = true;
                next(WALK);
            }
            break;
        case WALK:
            if (s > 20 && !hero->IsMoving()) {
                CollisionCell cell;
                if (CLevel::WorldToMapCell(hero->GetGroundPosition(), cell)) {
                    endColumn = cell.x - 140;
                }
                endGround = GroundPattern(hero->GetGroundPosition());
                Picture(game, tick + 2, "fishing-pier-walked-out.png");
                next(DONE);
                game.EndWithin(10);
            }
            break;
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    ASSERT_EQ(step, DONE);
    EXPECT_GT(drawnEnd, 30.0f) << "no planks seen along the pier";
    EXPECT_FALSE(fished) << "the click on the planks drawn at column " << drawnEnd << " cast the rod";
    EXPECT_GE(endColumn, 30);
    EXPECT_EQ(endGround, kShallowsPattern);
}

// With the soup's fish and carrot in the bag, a click on the shore's camp
// fire walks the hero there and opens the recipes: the fire counts as held,
// like the others, in green. (The recipe list the tutorial opens for the
// first recipe is closed first, as a player does.) A click on Cook makes the
// soup, announced as a new item: the dish shares its name with a recipe, and
// a player told "New recipe" looked for one he never got.
TEST(E2EFishing, TheCampFireCountsAsHeldInTheRecipeList)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 1600;

    enum eStep { START, TUTORIAL, CLOSED, AT_FIRE, COOK, DONE };
    int         step = START, stepTick = -1;
    std::string fireAmount = "(never shown)";
    bool        fireGreen = false, fireRed = true;
    std::string soupInformer = "(none shown)";
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            PostNewGame("Cook");
        }
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int                  s = tick - stepTick;
        CAIPlayerCharacter*        hero = CAIPlayerCharacter::GetLiveInstance();
        const CAIRecipeListWindow* list = CAIRecipeListWindow::GetLiveInstance();
        const bool                 listUp = list && list->GetState() == Shown && list->GetOwner()->IsVisible();
        switch (step) {
        case START:
            if (Playing() && hero) {
                CInventoryManager& inventory = CInventoryManager::Instance();
                inventory.AddItemToInventory("Fish", 1, false, false);
                inventory.AddItemToInventory("Carrot", 1, false, false);
                inventory.AddRecipe("Fish Soup Recipe", true);
                hero->SetPosition(AreaCell(27, 23));
                next(TUTORIAL);
            }
            break;
        case TUTORIAL:
            if (listUp && s > 60 && s % 40 == 0) {
                game.PointAt(list->GetOwner()->FindDescendantByName("Close"));
            }
            if (listUp && s > 60 && s % 40 == 2) {
                game.ClickLeft();
            }
            if ((!listUp && s > 100) || s > 400) {
                next(CLOSED);
            }
            break;
        case CLOSED:
            if (s == 20) {
                game.PointAt(ShownPicture(Entity("Shore Camp Fire")));
            }
            if (s == 22) {
                game.ClickLeft();
            }
            if (s > 22 && listUp && list->GetSelection() >= 1) {
                next(AT_FIRE);
            }
            break;
        case AT_FIRE:
            // Read once the window has settled.
            if (s == 30 && list) {
                const CEntity* pane = list->GetOwner()->FindDescendantByName("Ingredients Slots Window");
                const CEntity* slot = pane ? pane->FindDescendantByName("Slot3") : nullptr;
                const CEntity* amount = slot ? slot->GetChildByName("Amount") : nullptr;
                if (amount) {
                    fireAmount = amount->GetText();
                    fireGreen = slot->GetChildByName("Green Frame")->IsVisible();
                    fireRed = slot->GetChildByName("Red Frame")->IsVisible();
                }
                Picture(game, tick + 2, "fishing-recipes-at-the-fire.png");
                next(COOK);
            }
            break;
        case COOK:
            if (s == 10 && list) {
                game.PointAt(list->GetOwner()->FindDescendantByName("Create"));
            }
            if (s == 12) {
                game.ClickLeft();
            }
            if (s > 12 && Amount("Fish Soup") == 1) {
                const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
                const CEntity*      shown =
                    logic ? gaEntityManager::Instance().GetEntityByID(logic->GetInformers().GetShownInformer()) : nullptr;
                // The fish and the carrot taken go first, on panels of their own.
                if (shown && shown->GetChildByName("Fish Soup Icon")) {
                    soupInformer = shown->GetName();
                    Picture(game, tick + 2, "fishing-soup-cooked.png");
                    next(DONE);
                }
            }
            break;
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_EQ(step, DONE);
    EXPECT_EQ(fireAmount, "1/1");
    EXPECT_TRUE(fireGreen);
    EXPECT_FALSE(fireRed);
    EXPECT_EQ(soupInformer, "Item Informer");
}

// Topic 4's meeting, as a player makes it: a click on Mara, another on her
// while the hero is still on his way; her words wait for a click after they
// show. Then a click on the end of her drawn pier walks the hero out on it,
// and the meeting is done: Mara has the rod to give (her mark turns green).
TEST(E2EFishing, MaraWaitsOnHerPier)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 1500;

    int         playTick = -1, firstClick = -1, secondClick = -1, lineShown = -1, lineGone = -1, pierClick = -1;
    int         cardClick = -1;   // Proceed on Mara's card, which her first line brings
    int         topicTick = -1, pointedAgain = -1;
    std::string mark, markAtPier;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            PostNewGame("Walker");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        CEntity*            mara = Entity("Mara");
        if (playTick < 0 && Playing() && hero && mara) {
            if (topicTick < 0) {
                topicTick = CAIGameLogic::SetTopic(4) ? tick : -1;
                return;
            }
            if (tick < topicTick + 60) {
                return;
            }
            playTick = tick;
            hero->SetPosition(AreaCell(23, 21));
        }
        if (playTick < 0) {
            return;
        }
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        CBroker::Instance().GetStringSubParameter("View\\Exclamations\\Mara", mark);
        const CSAP_Dialog* dialog = CSAP_Dialog::GetLiveInstance();
        // A loaded machine: from the first click on, each frame carries
        // three ticks, which all see that frame's press.
        if (firstClick >= 0 && lineGone < 0) {
            CPlatformClock::Sleep(45);
        }
        if (tick == playTick + 40) {
            game.PointAt(ShownPicture(mara));
        }
        if (tick == playTick + 42) {
            firstClick = tick;
            game.ClickLeft();
        }
        // Again on her, a step before the hero is there.
        const CMatrix& at = mara->GetMatrix();
        const float    near = Length(hero->GetGroundPosition() - CVector2(at.m[3][0], at.m[3][1]));
        if (firstClick >= 0 && secondClick < 0 && pointedAgain < 0 && hero->IsMoving() && near < 70.0f) {
            pointedAgain = tick;
            game.PointAt(ShownPicture(mara));
        }
        if (pointedAgain >= 0 && secondClick < 0 && tick == pointedAgain + 1) {
            secondClick = tick;
            game.ClickLeft();
        }
        if (lineShown < 0 && dialog && dialog->GetCurrentLine() == 0) {
            lineShown = tick;
        }
        if (lineShown >= 0 && lineGone < 0 && (!dialog || dialog->GetCurrentLine() != 0)) {
            lineGone = tick;
        }
        // Read for two seconds, then clicked away: her card by its Proceed
        // first, then the line.
        if (lineShown >= 0 && tick == lineShown + 120) {
            const CAIFrontendControl* proceed =
                CFrontendManager::Instance().FindControl(hashstring("InfoCard\\Proceed"), true);
            if (proceed && proceed->GetOwner() && proceed->GetOwner()->IsVisibleGlobal() &&
                game.PointAt(proceed->GetOwner())) {
                cardClick = tick;
            }
            game.ClickLeft();
        }
        if (cardClick >= 0 && tick == cardClick + 60) {
            game.ClickLeft();
        }
        if (lineGone >= 0 && !dialog && pierClick < 0 && tick > lineGone + 60) {
            const CVector2 view = View();
            game.m_pReplay->MoveMouseTo(int(kPierEnd.x - view.x), int(kPierEnd.y - view.y));
            pierClick = tick + 2;
        }
        if (tick == pierClick) {
            game.ClickLeft();
        }
        if (pierClick >= 0 && tick > pierClick + 20 && !hero->IsMoving() && markAtPier.empty()) {
            markAtPier = mark;
            Picture(game, tick + 2, "fishing-meeting-on-the-pier.png");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    ASSERT_GE(playTick, 0);
    ASSERT_GE(secondClick, 0);
    ASSERT_GE(lineShown, 0) << "Mara never spoke";
    EXPECT_GE(lineShown, secondClick) << "she spoke before the second click";
    EXPECT_GE(lineGone - lineShown, 120) << "her first words went without a click after them";
    EXPECT_EQ(markAtPier, "Green");
}

namespace
{
// What a player sees of the line's tension: orange or red (the data's two
// warmest colours, green below 0xc0) means wait, paler means reel.
bool LineLooksTight(const CAIPlayerFishing& fishing)
{
    const CEntity* line = fishing.GetLineEntity();
    if (!line || !line->GetModel()) {
        return false;
    }
    const uint32_t color = line->GetModel()->dwTextureFactor;
    return ((color >> 8) & 0xFF) < 0xC0;
}

// A person's casts from the end of Mara's pier, as screen offsets from the
// hero where the click on the deep water goes: just past the planks' end,
// straight out and up the channel to the right. Reeling, the person clicks
// on the float or where the pointer was left after the cast; the camera
// has followed the float, so that is another point of the water by then.
struct tPierCast
{
    const char* name;
    CVector2    click;
    bool        reelOnFloat;
};
const tPierCast kPierCasts[] = {
    {"just past the planks", {50.0f, 40.0f}, false},
    {"straight out, reeling on the float", {90.0f, 45.0f}, true},
    {"up the channel", {200.0f, 10.0f}, false},
};
}  // namespace

// A person walks out to the end of Mara's pier, where she sends him, and
// clicks the deep water. The pointer stays where the click was while the
// camera follows the float; after the bite the person clicks there to reel
// as the words say: on a white, green or yellow line, never faster than
// twice a second, and not while it is orange or red. Every cast lands its
// fish, and no click is lost to something under the pointer.
TEST(E2EFishing, APersonLandsAFishFromThePiersEnd)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 4800;

    enum eStep { START, TOPIC, SETUP, WALK, CAST, DONE };
    const int kCasts = int(sizeof(kPierCasts) / sizeof(kPierCasts[0]));
    int       step = START, stepTick = -1, cast = 0, lastClick = -1000, biteTick = -1;
    bool      castStarted = false;
    int       fishAfter[3] = {-1, -1, -1}, clicks[3] = {0, 0, 0};
    std::string lost[3], covered[3];
    CVector2  heroAtEnd;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            PostNewGame("Fisher");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        CAIPlayerFishing*   fishing = CAIPlayerFishing::GetLiveInstance();
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        if (step >= SETUP) {
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        const auto screenOf = [](const CVector2& level) { return level - View(); };
        switch (step) {
        case START:
            if (Playing() && hero) {
                CAIGameLogic::SetTopic(4);
                next(TOPIC);
            }
            break;
        case TOPIC:
            if (Playing() && hero) {
                next(SETUP);
            }
            break;
        case SETUP:
            if (s == 1) {
                ToThePierWithTheRod(*hero);
            }
            // On the planks short of their end: a click past it would cast.
            if (s == 60) {
                PointAtLevel(game, OnThePierLine(30.4f));
                game.ClickLeft();
                next(WALK);
            }
            break;
        case WALK:
            if (s > 20 && !hero->IsMoving()) {
                heroAtEnd = hero->GetGroundPosition();
                next(CAST);
            }
            if (s > 600) {
                next(DONE);
            }
            break;
        case CAST: {
            if (!fishing || cast >= kCasts) {
                next(DONE);
                game.EndWithin(10);
                break;
            }
            ReseedWhileOut(*fishing);
            const int phase = fishing->GetPhase();
            if (s == 90) {
                const CVector2 at = screenOf(heroAtEnd) + kPierCasts[cast].click;
                game.m_pReplay->MoveMouseTo(int(std::lround(at.x)), int(std::lround(at.y)));
                game.ClickLeft();
                biteTick = -1;
            }
            castStarted = castStarted || (s > 90 && phase != CAIPlayerFishing::PHASE_OFF);
            // The float dips: a person sees the bite and starts reeling half
            // a second later.
            if (biteTick < 0 && phase == CAIPlayerFishing::PHASE_FISH_PULLS) {
                biteTick = tick;
            }
            const bool reeling = phase == CAIPlayerFishing::PHASE_FISH_PULLS || phase == CAIPlayerFishing::PHASE_REEL;
            if (reeling && biteTick >= 0 && tick >= biteTick + 30 && tick >= lastClick + 30 &&
                !LineLooksTight(*fishing)) {
                if (kPierCasts[cast].reelOnFloat) {
                    const CMatrix& at = fishing->GetFloatEntity()->GetMatrix();
                    const CVector2 onFloat = screenOf(hero->GetGroundPosition()) + CVector2(at.m[3][0], at.m[3][1] - 4.0f);
                    game.m_pReplay->MoveMouseTo(int(std::lround(onFloat.x)), int(std::lround(onFloat.y)));
                }
                if (const CEntity* under = PlayerTopmostMouseHit()) {
                    covered[cast] = under->GetName();
                }
                game.ClickLeft();
                lastClick = tick;
                ++clicks[cast];
            }
            if (phase == CAIPlayerFishing::PHASE_LOST && lost[cast].empty()) {
                lost[cast] = "lost at distance " + std::to_string(fishing->GetDistance()) + ", tension " +
                             std::to_string(fishing->GetTension());
            }
            if (phase == CAIPlayerFishing::PHASE_RESULT && fishing->IsFishOnLine() && fishAfter[cast] < 0) {
                fishAfter[cast] = Amount("Fish");
                if (cast == 0) {
                    Picture(game, tick + 10, "fishing-landed-from-the-pier.png");
                }
            }
            // The catch hangs on the line until the result ends by itself.
            if (castStarted && phase == CAIPlayerFishing::PHASE_OFF) {
                castStarted = false;
                ++cast;
                next(CAST);
            }
            if (s > 1400) {
                next(DONE);
                game.EndWithin(10);
            }
            break;
        }
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    ASSERT_EQ(step, DONE);
    for (int i = 0; i < kCasts; ++i) {
        EXPECT_EQ(fishAfter[i], i + 1) << kPierCasts[i].name << ": " << clicks[i] << " clicks, " << lost[i];
        EXPECT_EQ(covered[i], "") << kPierCasts[i].name << ": a reel click went to what the pointer rests on";
    }
}

namespace
{
// The plain ways a new player reels once the float dips, each first clicking
// 0.4 s after the dip: the words say to reel on a white, green or yellow
// line and to wait while it is orange or red. A person who waits for the
// colour clicks some time after the line turns pale again; a steady clicker
// ignores the colours (clicks while the hero winds the reel do nothing).
enum eReelWay { ON_PALE, STEADY, ONLY_THE_FIRST };
enum eReelEnd { LANDED, BROKE, SWAM_OFF, TOO_EARLY };
struct tReelWay
{
    const char* name;
    eReelWay    way;
    int         ticks;   // ON_PALE: the wait after the line turns pale; STEADY: between clicks
    eReelEnd    end;
};
const tReelWay kReelWays[] = {
    {"(a) on yellow, half a second after it shows", ON_PALE, 30, LANDED},
    {"(b) as soon as the line is not orange or red", ON_PALE, 12, LANDED},
    {"a slow reader: two seconds after the line turns pale", ON_PALE, 120, LANDED},
    {"(c) one click a second", STEADY, 60, LANDED},
    {"(d) two clicks a second", STEADY, 30, LANDED},
    {"hammering, through orange", STEADY, 8, BROKE},
    {"only the click at the dip", ONLY_THE_FIRST, 0, SWAM_OFF},
};
constexpr int kReactAfterDip = 24;
// The words promise a fish within this many ticks of the dip to those who follow them.
constexpr int kLandedWithin = 15 * kTicksPerSecond;
}  // namespace

// From the end of Mara's pier with the first rod, each way of reeling above
// casts once up the channel. Those the words allow land the fish in time
// and never break the line; clicks through orange break it; a player who
// clicks only at the dip sees the fish swim off. Each cast's end is printed.
TEST(E2EFishing, EveryWayToReelTheWordsAllowLandsTheFirstRodsFish)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks = 9000;

    enum eStep { START, TOPIC, SETUP, WALK, CAST, DONE };
    const int kWays = int(sizeof(kReelWays) / sizeof(kReelWays[0]));
    int       step = START, stepTick = -1, cast = 0, lastClick = -1000, dipTick = -1, paleSince = -1;
    int       resultTick = -1;
    bool      castStarted = false;
    int       ends[kWays], endTicks[kWays], clicks[kWays] = {};
    std::fill(ends, ends + kWays, -1);
    std::fill(endTicks, endTicks + kWays, -1);
    CVector2  heroAtEnd;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            PostNewGame("Fisher");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        CAIPlayerFishing*   fishing = CAIPlayerFishing::GetLiveInstance();
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        if (step >= SETUP) {
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        switch (step) {
        case START:
            if (Playing() && hero) {
                CAIGameLogic::SetTopic(4);
                next(TOPIC);
            }
            break;
        case TOPIC:
            if (Playing() && hero) {
                next(SETUP);
            }
            break;
        case SETUP:
            if (s == 1) {
                ToThePierWithTheRod(*hero);
                CInventoryManager::Instance().AddItemToInventory("Bait", kWays, false, false);
            }
            if (s == 60) {
                PointAtLevel(game, OnThePierLine(30.4f));
                game.ClickLeft();
                next(WALK);
            }
            break;
        case WALK:
            if (s > 20 && !hero->IsMoving()) {
                heroAtEnd = hero->GetGroundPosition();
                next(CAST);
            }
            if (s > 600) {
                next(DONE);
            }
            break;
        case CAST: {
            if (!fishing || cast >= kWays) {
                next(DONE);
                game.EndWithin(10);
                break;
            }
            const tReelWay& way = kReelWays[cast];
            ReseedWhileOut(*fishing);
            const int phase = fishing->GetPhase();
            if (s == 30) {
                const CVector2 at = heroAtEnd - View() + CVector2(200.0f, 10.0f);
                game.m_pReplay->MoveMouseTo(int(std::lround(at.x)), int(std::lround(at.y)));
                game.ClickLeft();
                dipTick = -1;
                lastClick = -1000;
            }
            castStarted = castStarted || (s > 30 && phase != CAIPlayerFishing::PHASE_OFF);
            if (dipTick < 0 && phase == CAIPlayerFishing::PHASE_BITE) {
                dipTick = tick;
            }
            const bool hooked = phase == CAIPlayerFishing::PHASE_BITE ||
                                phase == CAIPlayerFishing::PHASE_FISH_PULLS || phase == CAIPlayerFishing::PHASE_REEL;
            if (hooked && dipTick >= 0 && tick >= dipTick + kReactAfterDip) {
                const bool tight = LineLooksTight(*fishing);
                if (tight || paleSince < 0) {
                    paleSince = tight ? -1 : tick;
                }
                bool click = false;
                switch (way.way) {
                case ON_PALE:
                    click = lastClick < 0 || (!tight && tick >= paleSince + way.ticks && tick >= lastClick + way.ticks);
                    break;
                case STEADY: click = lastClick < 0 || tick >= lastClick + way.ticks; break;
                case ONLY_THE_FIRST: click = lastClick < 0; break;
                }
                if (click) {
                    game.ClickLeft();
                    lastClick = tick;
                    ++clicks[cast];
                }
            }
            if (ends[cast] < 0 && (phase == CAIPlayerFishing::PHASE_LOST || phase == CAIPlayerFishing::PHASE_RESULT ||
                                   (castStarted && phase == CAIPlayerFishing::PHASE_OFF))) {
                endTicks[cast] = dipTick >= 0 ? tick - dipTick : -1;
                ends[cast] = fishing->IsFishOnLine()                ? LANDED
                             : Queued(CLocalisation::Instance().TranslateString("balhelp_fish_6")) ? BROKE
                             : Queued(CLocalisation::Instance().TranslateString("balhelp_fish_7")) ? SWAM_OFF
                             : Queued(CLocalisation::Instance().TranslateString("balhelp_fish_4")) ? TOO_EARLY
                                                                   : -1 - phase;
                std::printf("[ reel way ] %s: %s after %.1f s, %d clicks\n", way.name,
                            ends[cast] == LANDED     ? "landed"
                            : ends[cast] == BROKE    ? "line broke"
                            : ends[cast] == SWAM_OFF  ? "swam off"
                            : ends[cast] == TOO_EARLY ? "pulled too early"
                                                      : "other end",
                            endTicks[cast] / double(kTicksPerSecond), clicks[cast]);
            }
            // "Click to wind in": the result ends at the click a person gives it.
            if (phase == CAIPlayerFishing::PHASE_RESULT && tick == resultTick + 40) {
                game.ClickLeft();
            }
            if (phase == CAIPlayerFishing::PHASE_RESULT && resultTick < 0) {
                resultTick = tick;
            }
            if (castStarted && phase == CAIPlayerFishing::PHASE_OFF) {
                castStarted = false;
                paleSince = -1;
                resultTick = -1;
                ++cast;
                next(CAST);
            }
            if (s > 3600) {
                next(DONE);
                game.EndWithin(10);
            }
            break;
        }
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    ASSERT_EQ(step, DONE);
    for (int i = 0; i < kWays; ++i) {
        SCOPED_TRACE(kReelWays[i].name);
        EXPECT_EQ(ends[i], kReelWays[i].end) << clicks[i] << " clicks, ended after " << endTicks[i] << " ticks";
        if (kReelWays[i].end == LANDED) {
            EXPECT_LE(endTicks[i], kLandedWithin);
        }
    }
}
