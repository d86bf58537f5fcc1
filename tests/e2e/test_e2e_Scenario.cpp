// The story's first topic as a player meets it: a click on Tobin sends the
// hero to him, the talk plays line by line to clicks, and Tobin's request
// for three apples becomes a task; with the apples in the bag a second talk
// takes them, gives the spade and two seeds, ends the task and starts the
// second topic. The hero stops at talking distance, not inside Tobin. Saved there, a second run resumes the second topic with
// Tobin's gifts in hand.
#include "Source/GameManager/gaGameManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CTempFolder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kStartTick = 5;

enum eStep
{
    ASK,
    ASKED,
    GIVE,
    THANK,
    THANKED,
    DONE
};

} // namespace

TEST(E2EScenario, TobinAsksForApplesAndTheNextTopicBegins)
{
    namespace fs = std::filesystem;
    CTempFolder carried;
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks  = 1500; // the story's steps end near tick 900

        int        step = ASK, stepTick = 0, playTick = -1;
        bool       dialogSeen = false, taskMade = false, taskClosed = false;
        int        applesAfter = -1, seedsAfter = -1, topicAfter = -1, dialogsAfterThanks = 0;
        bool       spadeAfter = false;
        float      talkDistance = -1.0f;   // from the hero to Tobin when the talk opens
        std::string lastRefusal;             // why the pointer could not go onto Tobin
        const auto next       = [&](int tick) {
            ++step;
            stepTick = tick;
        };
        // The pointer on Tobin, the button two ticks later; then, while a talk
        // is on, a click every 40 ticks moves it on.
        const auto talk = [&](int t) {
            if (t == 5 && !game.PointAt(Entity("Tobin"))) {
                lastRefusal = game.LastRefusal();
            }
            if (t == 7) {
                game.ClickLeft();
            }
            if (t > 60 && t % 40 == 0 && Entity("Dialog Window")) {
                // Tobin's card, while it is up, is read on by its Proceed.
                const CAIFrontendControl* proceed =
                    CFrontendManager::Instance().FindControl(hashstring("InfoCard\\Proceed"), true);
                if (!proceed || !proceed->GetOwner() || !game.PointAt(proceed->GetOwner())) {
                    game.m_pReplay->MoveMouseTo(512, 300);
                }
                game.ClickLeft();
            }
        };

        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                PostNewGame();
            }
            if (playTick < 0) {
                if (Playing()) {
                    playTick = tick;
                    stepTick = tick;
                }
                return;
            }
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
            CInventoryManager& inventory = CInventoryManager::Instance();
            CTasksManager&     tasks     = CTasksManager::Instance();
            const int          t         = tick - stepTick;
            const bool         talking   = Entity("Dialog Window") != nullptr;
            // The pop-ups of the spade and the trophies wait for their Close,
            // as a player clicks it.
            if ((tick - playTick) % 60 == 30) {
                for (const char* id : {"Windows\\NewTool\\Close", "Windows\\NewAbility\\Close"}) {
                    const CAIFrontendControl* close = CFrontendManager::Instance().FindControl(hashstring(id), true);
                    if (close && close->GetOwner() && close->GetOwner()->IsVisibleGlobal() &&
                        game.PointAt(close->GetOwner())) {
                        game.ClickLeft();
                        break;
                    }
                }
            }
            switch (step) {
            case ASK:
                // Again while no talk came, as a player clicks again when the
                // chapter's card still covered Tobin at the first click.
                talk(dialogSeen ? t : t % 120);
                if (talking && !dialogSeen) {
                    dialogSeen = true;
                    const CEntity* tobin = Entity("Tobin");
                    if (const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance(); hero && tobin) {
                        const CMatrix& at = tobin->GetGlobalMatrix();
                        const CVector2 tobinPoint = ScreenToLevelPoint(CVector3(at.m[3][0], at.m[3][1], at.m[3][2]));
                        talkDistance = std::hypot(hero->GetGroundPosition().x - tobinPoint.x,
                                                  hero->GetGroundPosition().y - tobinPoint.y);
                    }
                    game.m_screenshotsAt.push_back({tick + 20, "scenario-tobin-asks.png"});
                }
                if (dialogSeen && !talking && tasks.HasTaskForNPC("Tobin")) {
                    taskMade = true;
                    next(tick);
                }
                break;
            case ASKED:
                // The task shows on the bar a moment before the apples come.
                if (t == 60) {
                    game.m_screenshotsAt.push_back({tick, "scenario-task.png"});
                    next(tick);
                }
                break;
            case GIVE:
                // Picking the meadow's apples is the world objects' test.
                if (t == 1) {
                    inventory.AddItemToInventory("Apple", 3, false, false);
                }
                if (t > 1 && tasks.IsTaskCompletedForNPC("Tobin")) {
                    next(tick);
                }
                break;
            case THANK:
                // Tobin again, as a player tries again when the hero did
                // not reach him at the first click.
                talk(talking ? t : t % 120);
                dialogsAfterThanks += talking && t % 40 == 0;
                if (t > 60 && !talking && !tasks.HasTaskForNPC("Tobin") &&
                    inventory.IsToolAvailable("Spade")) {
                    taskClosed = true;
                    next(tick);
                }
                break;
            case THANKED:
                // The next chapter begins once its card has shown.
                if (t >= 120 && (gaGameManager::Instance().iCurrentTopic == 2 || t == 900)) {
                    applesAfter = inventory.GetInventoryItemAmount("Apple");
                    seedsAfter  = inventory.GetInventoryItemAmount("Seed");
                    spadeAfter  = inventory.IsToolAvailable("Spade");
                    topicAfter  = gaGameManager::Instance().iCurrentTopic;
                    game.m_screenshotsAt.push_back({tick, "scenario-topic-2.png"});
                    Post("SaveGame(true)");
                    next(tick);
                }
                break;
            default:
                break;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);

        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(dialogSeen) << "a click on Tobin opens the talk; last refusal: " << lastRefusal;
        EXPECT_GE(talkDistance, 35.0f) << "the hero stops at talking distance, not inside Tobin";
        EXPECT_LE(talkDistance, 100.0f);
        EXPECT_TRUE(taskMade) << "the talk leaves Tobin's request as a task";
        EXPECT_TRUE(taskClosed) << "the apples end the task";
        EXPECT_GT(dialogsAfterThanks, 0);
        EXPECT_EQ(applesAfter, 0);
        EXPECT_EQ(seedsAfter, 2);
        EXPECT_TRUE(spadeAfter);
        EXPECT_EQ(topicAfter, 2);
        EXPECT_EQ(step, DONE);
        EXPECT_FALSE(game.Log().Contains("Empty dialog met!"));
        game.CopyUserFolderTo(carried.Path());
    }

    // ---- run two: the saved game resumes in the second topic ----
    CGameHarness game;
    game.CopyUserFolderFrom(carried.Path());
    game.m_bWindow = true;
    game.m_iTicks  = 900;
    int  playTick = -1, topic = -1;
    bool spade = false, tobinTask = true;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == kStartTick) {
            gaGameManager::Instance().SelectLastActiveProfile();
            PostStartSequence(true);
        }
        if (playTick < 0 && Playing()) {
            playTick  = tick;
            topic     = gaGameManager::Instance().iCurrentTopic;
            spade     = CInventoryManager::Instance().IsToolAvailable("Spade");
            tobinTask = CTasksManager::Instance().HasTaskForNPC("Tobin") != nullptr &&
                        CTasksManager::Instance().IsTaskCompletedForNPC("Tobin");
            game.m_screenshotsAt.push_back({tick + 30, "scenario-resumed.png"});
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GT(playTick, 0);
    EXPECT_EQ(topic, 2);
    EXPECT_TRUE(spade);
    EXPECT_FALSE(tobinTask) << "topic 1's apples are not asked again";
}
