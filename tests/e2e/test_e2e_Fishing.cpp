// Fishing on the shore of topic 4 in the running game, headless on the GL
// device: with a rod and two baits, a click on the deep water sends the hero
// to the shore, where he casts; paced reeling lands a fish. A second cast
// reeled too fast breaks the line, and with no bait left a third click only
// brings the hint. Then the hero steps on the shore's loose rock and the
// ground shakes. The generator is reseeded through a script before each
// cast, so the bites are fish.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/localisation/CLocalisation.h"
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
        const auto point = [&game](const CVector2& level) {
            const CVector2 view = View();
            game.m_pReplay->MoveMouseTo(int(std::lround(level.x - view.x)), int(std::lround(level.y - view.y)));
        };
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
                point(kWater);
            }
            if (s == 4) {
                Reseed(11);
                press();
                next(CAST1);
            }
            break;
        case CAST1:
            if (!fishing) {
                break;
            }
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
                point(kWater);
                next(CAST2);
            }
            break;
        case CAST2:
            if (!fishing) {
                break;
            }
            if (s == 2) {
                Reseed(23);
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
                point(kWater);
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
    EXPECT_GT(distanceAtFirstReel, 390.0f);
    EXPECT_GE(reels, 5);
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
