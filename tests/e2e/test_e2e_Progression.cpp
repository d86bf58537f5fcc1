// Progression in the running demo over two runs on one per-user folder.
// Run one: a new game; the test queues the axe and the spade, which fly in
// turn and are each granted as their flight lands; with the trophies'
// ability, three apples picked by the hero queue the fruit picker's bronze,
// which is presented and committed with its stamp, and complete the task the
// test gave Tobin; each pop-up is closed as a player would. The game is
// saved while the bow flies, with a publishing password planted in the
// trophies' branch. Run two continues: the bow is
// owned at once, the password is gone from the game and from the next save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Trophys/TrophySender.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAITrophyRoomWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/platform/core/CPlatformLocalTime.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Trophys/FixedMoment.h"
#include "tests/Source/Trophys/PublishingTestSupport.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CLoopbackHttpServer.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

// Both runs post their opening command on this tick; all step timing is counted from the first
// tick the game reports Playing, not from here.
constexpr int         kStartTick = 5;
// Distinctive text, so a match in the log, the profile file or the published body cannot happen by
// chance. Run one plants it in the broker and run two publishes with it.
constexpr const char* kPassword  = "hunter2-planted";

// Returns whatever the broker writes into a string that starts empty. Run two relies on an empty
// result to see that the flight fields were cleared.
std::string Text(const std::string& path)
{
    std::string text;
    CBroker::Instance().GetStringSubParameter(path, text);
    return text;
}

// False is passed as the default, so a path the broker does not hold reads as an unset flag.
bool Flag(const char* path) { return CBroker::Instance().GetBoolSubParameterRet(path, false); }

// A missing hero counts as busy, so no apple is placed before the hero exists. A non-empty pick-up
// stack also counts as busy, so a click still being handled does not let a second apple appear.
bool IsHeroBusy()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return !hero || hero->HasPendingWalk() || hero->IsMoving() || hero->IsPickingUp() ||
           CPickUpObjectsManager::Instance().GetStackSize() > 0;
}

// An apple made by name on the ground at (x, y), as the level's are.
CAIPickUpObject* PlaceApple(float x, float y)
{
    // Created at the identity matrix and moved afterwards. The move happens before
    // AddToDynamicLayer, so the grid takes the apple at its final place.
    CEntity* made = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Apple"),
                                                                  CMatrix(IdentityMatrix), false);
    // The caller asserts on nullptr, so a failed creation stops the step instead of clicking
    // nothing.
    if (!made) {
        return nullptr;
    }
    made->Matrix().m[3][0] = x;
    made->Matrix().m[3][1] = y;
    CStaticGrid::Instance().AddToDynamicLayer(made);
    // Returns the first pick-up component among the entity's suffix AIs. An entity without one
    // yields nullptr and fails the caller's assertion.
    for (C_AI* component : made->GetSuffixAIs()) {
        if (auto* pickUp = dynamic_cast<CAIPickUpObject*>(component)) {
            return pickUp;
        }
    }
    return nullptr;
}

// The player reads a pop-up for a third of a second and closes it, and
// closes the trophy room that a trophy's pop-up opens.
void ClosePopUps()
{
    // Each window is paired with the path of its close button. Windows whose instance is null are
    // skipped in the loop below.
    const struct
    {
        const CAIWindow* window;
        const char*      close;
    } windows[] = {
        {CAINewToolWindow::GetInstance(), "Windows\\NewTool\\Close"},
        {CAINewAbilityWindow::GetInstance(), "Windows\\NewAbility\\Close"},
        {CAINewTrophyWindow::GetInstance(), "Windows\\NewTrophy\\Close"},
        {CAINewCollectionItemWindow::GetInstance(), "Windows\\NewCollectionItem\\Close"},
        {CAITrophyRoomWindow::GetInstance(), "TrophyRoom\\Close"},
    };
    for (const auto& w : windows) {
        // Called every tick, but the press only happens on the tick where a shown window's counter
        // equals 20. That gives each pop-up one press, 20 ticks into its showing. If the counter
        // passes 20 while the window is not Shown, no press is made.
        if (w.window && w.window->GetState() == Shown && w.window->GetTickCounter() == 20) {
            PostButtonPressed(w.close);
        }
    }
}

std::string FileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so every find on it returns npos.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The profile save inside this harness's per-user folder; run one writes it and run two reads it
// back.
std::string Profiles(const CGameHarness& game) { return game.UserFile("Profiles/Profiles.lbm"); }

// A plain substring search over every logged line; the first hit ends the search.
bool LogHolds(CGameHarness& game, const std::string& text)
{
    for (const std::string& line : game.Log().Lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(EndToEnd, ToolsATrophyAndATaskCompleteInTheRunningGame)
{
    // A fixed clock makes the trophy's time stamp predictable, which is why both runs can compare
    // it with a literal. It is reset at the end of the test.
    CPlatformLocalTime::SetTestSource(&FixedMoment);
    // Outlives both runs and carries the per-user folder from the first harness to the second.
    CTempFolder carried;
    // ---- run one ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks  = 5000;
        // Steps only move forward, one at a time, through next. DONE has no case, so the callback
        // does nothing more once the run is ending.
        enum eStep { GRANT, TOOLS, APPLES, TROPHY, SAVE, DONE };
        // playTick stays -1 until the game reports Playing. stepTick anchors t, the tick count
        // within the current step.
        int  step = GRANT, stepTick = 0, playTick = -1;
        int  axeFlying = -1, axeGranted = -1, spadeFlying = -1, spadeGranted = -1, applesPicked = 0;
        bool spawningSeen = false, axeOwnedWhileFlying = false, trophyShown = false;
        bool taskOpenAtTwo = false, taskDoneAtThree = false, saved = false, windowShowedAxe = false;
        std::string stamp;
        CAIPickUpObject* apple = nullptr;
        // Bumps the step and rebases t to zero from the given tick.
        const auto next = [&](int tick) {
            ++step;
            stepTick = tick;
        };
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            if (tick == kStartTick) {
                PostNewGame();
            }
            // Until play starts, the callback only watches for it. No step logic runs on menu or
            // loading ticks.
            if (playTick < 0) {
                if (Playing()) {
                    playTick = tick;
                    stepTick = tick;
                }
                return;
            }
            // Energy is held at 100 on every tick, so the hero's picking never depends on energy
            // spent.
            broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
            ClosePopUps();
            CInventoryManager& inventory = CInventoryManager::Instance();
            // With stepTick rebased by next, t is 0 on the tick a step begins. For example, a step
            // begun at tick 400 has t == 2 at tick 402.
            const int          t         = tick - stepTick;
            const std::string  flyingTool = Text("Game\\Tools\\sFlyingToolID");
            switch (step) {
                case GRANT: {
                    broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                    broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                    inventory.AddAbility("Ability_Trophys", true);
                    enXml items("ItemsList");
                    enXml* wanted = items.AddChild("Item");
                    wanted->SetStringAttribute("sName", "Apple");
                    wanted->SetIntAttribute("iAmount", 3);
                    // An ASSERT inside this lambda returns only from the lambda. The failure stays
                    // recorded, but the game keeps ticking until m_iTicks.
                    ASSERT_NE(CTasksManager::Instance().CreateObtainItemTask("Tobin", items, "Apples", ""), nullptr);
                    // Both tools are queued in the same tick. The checks in TOOLS verify that they
                    // fly one after the other and are granted on landing.
                    inventory.AddTool("Axe", false, true);
                    inventory.AddTool("Spade", false, true);
                    next(tick);
                    break;
                }
                case TOOLS:
                    // Sticky: one tick with the spawning flag set is enough.
                    spawningSeen = spawningSeen || Flag("View\\Tool\\bSpawningATool");
                    // The first tick the axe flies is recorded. The screenshot is taken 20 ticks
                    // later, and the tool window must be showing the axe at this moment.
                    if (flyingTool == "Axe" && axeFlying < 0) {
                        axeFlying = tick;
                        game.m_screenshotsAt.push_back({tick + 20, "progression-tool-flight.png"});
                        windowShowedAxe = CAINewToolWindow::GetInstance() &&
                                          CAINewToolWindow::GetInstance()->GetShownID() == "Axe";
                    }
                    if (flyingTool == "Axe") {
                        // Any tick on which the axe is both flying and owned sets this flag, and
                        // the test expects it never to be set.
                        axeOwnedWhileFlying = axeOwnedWhileFlying || inventory.IsToolAvailable("Axe");
                    }
                    if (axeGranted < 0 && inventory.IsToolAvailable("Axe")) {
                        axeGranted = tick;
                    }
                    if (flyingTool == "Spade" && spadeFlying < 0) {
                        spadeFlying = tick;
                    }
                    // The spade's first owned tick ends the TOOLS step.
                    if (spadeGranted < 0 && inventory.IsToolAvailable("Spade")) {
                        spadeGranted = tick;
                        next(tick);
                    }
                    break;
                case APPLES:
                    // One apple exists at a time. When none is out and the hero is idle, a new one
                    // is placed. Every 10 ticks of the step, a rise in the bag's count past
                    // applesPicked is counted; otherwise the apple is clicked again. For example,
                    // a bag holding 1 apple while applesPicked is 0 makes it 1 and clears the
                    // apple for the next placement.
                    if (!apple && !IsHeroBusy() && applesPicked < 3) {
                        apple = PlaceApple(-40.0f, -40.0f);   // where the world objects test drops one
                        ASSERT_NE(apple, nullptr);
                    } else if (apple && t % 10 == 0 && !IsHeroBusy()) {
                        if (inventory.GetInventoryItemAmount("Apple") > applesPicked) {
                            ++applesPicked;
                            apple = nullptr;
                            // After two of the three apples, Tobin's task must still be open.
                            if (applesPicked == 2) {
                                taskOpenAtTwo = !CTasksManager::Instance().IsTaskCompletedForNPC("Tobin");
                            }
                        } else {
                            apple->OnClick();
                        }
                    }
                    if (applesPicked == 3) {
                        next(tick);
                    }
                    break;
                case TROPHY:
                    // Checked two ticks into the step, giving the task manager time to register
                    // the third apple.
                    if (t == 2) {
                        taskDoneAtThree = CTasksManager::Instance().IsTaskCompletedForNPC("Tobin");
                    }
                    // While the trophy flies, the pop-up must name FruitPicker at level 1. The
                    // check repeats each flying tick until it holds.
                    if (Flag("View\\Trophy\\bSpawningATrophy") && !trophyShown) {
                        trophyShown = CAINewTrophyWindow::GetInstance() &&
                                      CAINewTrophyWindow::GetInstance()->GetShownID() == "FruitPicker" &&
                                      CAINewTrophyWindow::GetInstance()->GetShownLevel() == 1;
                        game.m_screenshotsAt.push_back({tick + 10, "progression-trophy-flight.png"});
                    }
                    // Reaching level 1 records the time stamp, which the fixed clock makes
                    // predictable, and moves on.
                    if (broker.GetIntSubParameterRet("Game\\Trophys\\FruitPicker\\iLevel", 0) == 1) {
                        stamp = Text("Game\\Trophys\\FruitPicker\\sLevel1GotTime");
                        next(tick);
                    }
                    break;
                case SAVE:
                    // The bow is queued one tick into the step. The save below waits until it is
                    // actually in flight.
                    if (t == 1) {
                        inventory.AddTool("Bow", false, true);
                    }
                    if (t > 1 && flyingTool == "Bow" && Flag("View\\Tool\\bSpawningATool") && !saved) {
                        // The login and password are planted just before the save, so run two can
                        // check what of them was kept.
                        broker.SetStringSubParameter("Game\\Trophys\\sZirvLogin", "tester");
                        broker.SetStringSubParameter("Game\\Trophys\\sZirvPass", kPassword);
                        Post("SaveGame(true)");
                        saved = true;
                        // Rebasing stepTick makes t count from the save. Ten ticks later the step
                        // ends, and m_iTicks is cut to two ticks past that to stop the run.
                        stepTick = tick;
                    }
                    if (saved && t == 10) {
                        next(tick);
                        game.m_iTicks = tick + 2;
                    }
                    break;
                default:
                    break;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_EQ(step, DONE);
        EXPECT_TRUE(windowShowedAxe);
        EXPECT_TRUE(spawningSeen) << "the flight sets its flag";
        EXPECT_FALSE(axeOwnedWhileFlying) << "granted on landing, not before";
        // 55 ticks stand for the roughly one-second flight between the axe starting to fly and
        // being granted.
        EXPECT_GE(axeGranted, axeFlying + 55) << "a flight of about a second";
        EXPECT_GE(spadeFlying, axeGranted) << "one flight at a time";
        EXPECT_GE(spadeGranted, spadeFlying + 55);
        EXPECT_TRUE(taskOpenAtTwo);
        EXPECT_TRUE(taskDoneAtThree);
        EXPECT_TRUE(trophyShown);
        EXPECT_EQ(stamp, "07/03/09 08:05:09");
        EXPECT_EQ(game.m_screenshotsWritten.size(), 2u);
        EXPECT_NE(FileBytes(Profiles(game)).find("Bow"), std::string::npos) << "saved with the bow in flight";
        EXPECT_FALSE(LogHolds(game, kPassword));
        // Copied after the harness has run, so the saved profile travels to run two.
        game.CopyUserFolderTo(carried.Path());
    }

    // ---- run two: the flying bow is owned at once, the password is gone;
    // publishing, configured for a loopback service, delivers the records ----
    {
        CGameHarness game;
        // The folder must be in place before Run starts the game, which reads its profiles from
        // it.
        game.CopyUserFolderFrom(carried.Path());
        // Every request gets a 200 answer with this body. Requests() then shows how many requests
        // were made.
        CLoopbackHttpServer service(CLoopbackHttpServer::eBehaviour::Plain,
                                    CLoopbackHttpServer::MakeAnswer(200, "ok\nCODE=0&URL=x"));
        {
            // Saved as the packed document the cache reads.
            enXml config(hashstring("PublishTrophys"));
            config.SetStringSubParameter(hashstring("Server"), service.Address());
            config.SetStringSubParameter(hashstring("Path"), "/publish");
            config.SetStringSubParameter(hashstring("game_id"), "ostrel2");
            config.SetStringSubParameter(hashstring("game_version"), "1.0");
            // Written before the run, so the trophy manager finds publishing configured when it is
            // asked below.
            ASSERT_TRUE(config.Save("PublishTrophys.xml"));
        }
        bool publishingOn = false, published = false;
        std::string publishError;
        game.m_iTicks = 1500;
        int  playTick = -1;
        bool bowAtStart = false, flyingEmpty = false, passwordGone = false, loginKept = false, saved = false;
        int32_t fruitLevel = -1;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                // The last active profile is selected and the start sequence continues the saved
                // game instead of beginning a new one.
                gaGameManager::Instance().SelectLastActiveProfile();
                PostStartSequence(true);
            }
            if (playTick < 0) {
                if (Playing()) {
                    playTick   = tick;
                    // All checks are taken on the first Playing tick, before the game can change
                    // what it loaded.
                    bowAtStart = CInventoryManager::Instance().IsToolAvailable("Bow");
                    flyingEmpty = Text("Game\\Tools\\sFlyingToolID").empty() &&
                                  Text("Game\\Tools\\sGotNewTools").empty();
                    // FindNodeNoCreate keeps the check from creating the node it is looking for.
                    passwordGone = CBroker::Instance().FindNodeNoCreate("Game\\Trophys\\sZirvPass") == nullptr;
                    loginKept    = Text("Game\\Trophys\\sZirvLogin") == "tester";
                    fruitLevel   = CBroker::Instance().GetIntSubParameterRet("Game\\Trophys\\FruitPicker\\iLevel", 0);
                    publishingOn = CTrophysManager::Instance().IsPublishingEnabled();
                    // The password is passed directly, because the loaded game no longer holds it.
                    published    = CTrophysManager::Instance().PublishTrophys("tester", kPassword, publishError);
                    // Saving again lets the test check that the next save also lacks the password
                    // and its digest.
                    Post("SaveGame(true)");
                }
                return;
            }
            // Ten ticks after play starts, the run is marked saved and ends two ticks later.
            if (tick == playTick + 10) {
                saved = true;
                game.m_iTicks = tick + 2;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_TRUE(bowAtStart);
        EXPECT_TRUE(flyingEmpty);
        EXPECT_TRUE(passwordGone);
        EXPECT_TRUE(loginKept);
        EXPECT_EQ(fruitLevel, 1);
        EXPECT_TRUE(saved);
        EXPECT_EQ(FileBytes(Profiles(game)).find(kPassword), std::string::npos);
        EXPECT_FALSE(LogHolds(game, kPassword));

        EXPECT_TRUE(publishingOn);
        EXPECT_TRUE(published) << publishError;
        const std::vector<std::string> requests = service.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The body is passed through UndoSubstitution before the text searches below.
        const std::string body = UndoSubstitution(CLoopbackHttpServer::BodyOf(requests[0]));
        EXPECT_NE(body.find("<USER login=\"tester\""), std::string::npos) << body;
        // The bronze record carries the same stamp as run one, read back from the save.
        EXPECT_NE(body.find("param0=\"FruitPicker_Bronze\" param1=\"07/03/09 08:05:09\""), std::string::npos) << body;
        std::string digest;
        // The password's digest is computed here so the test can check that the digest is also
        // absent from the profile and the log.
        MakePublishDigest(kPassword, digest);
        EXPECT_EQ(FileBytes(Profiles(game)).find(digest), std::string::npos);
        EXPECT_FALSE(LogHolds(game, digest));
    }
    // Restores the real clock for the tests that run after this one.
    CPlatformLocalTime::Reset();
}
