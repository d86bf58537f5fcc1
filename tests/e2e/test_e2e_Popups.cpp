// The new-item pop-ups, the collection and the trophy room in the running
// demo, with the test's own publishing file naming a trophy service on a
// loopback server: a bought tool, the old coin and the merchant's bronze pop
// up and fly to their places (the coin and the trophy into the windows their
// pop-ups open); the trophies are published with a remembered login, the
// profile page goes to the launcher with the login encoded, and neither the
// saved game nor the log holds the password or its digest.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Collection/CCollectionManager.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Trophys/TrophySender.h"
#include "Source/Windows/CAICollectionWindow.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAITrophyRoomWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/Source/Trophys/PublishingTestSupport.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CLoopbackHttpServer.h"

namespace {

// The tick on which the callback swaps the launcher for a recorder and posts a new game; after it,
// nothing else runs until Playing() turns true.
constexpr int         kStartTick = 5;
// The password typed into the publish panel; the test's end searches the saved profiles and the
// log for it and for its publish digest, and expects neither to be there.
constexpr const char* kPassword  = "pw-secret-41";
// A login with a space, an ampersand, a slash and two non-ASCII bytes, typed before Profile so
// that the launched address must carry each of them percent-encoded, as the check on launched
// spells out.
constexpr const char* kOddLogin  = "a b&c/\xC3\xA9";

// Reads a broker bool with false as the default, so a flag that was never set counts as down.
bool Flag(const char* path) { return CBroker::Instance().GetBoolSubParameterRet(path, false); }

// If the call writes nothing into text, the empty string comes back, which is what passwordCleared
// relies on.
std::string ControlText(const char* id)
{
    std::string text;
    CAIDialog::GetControlText(hashstring(id), text);
    return text;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, which the
// ASSERT_FALSE on the profiles turns into a failure.
std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A plain substring search of each captured line in turn, so text split across two lines would not
// be found.
bool LogHolds(CGameHarness& game, const std::string& text)
{
    for (const std::string& line : game.Log().Lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The place of a control's entity on the screen.
bool ControlPlace(const char* id, float& x, float& y)
{
    // The screen place is the translation row of the owner's global matrix; on a missing control
    // or owner the function returns false and leaves x and y as the caller set them.
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(id), true);
    if (!control || !control->GetOwner()) {
        return false;
    }
    x = control->GetOwner()->GetGlobalMatrix().m[3][0];
    y = control->GetOwner()->GetGlobalMatrix().m[3][1];
    return true;
}

}  // namespace

// One run driven by m_onTick as a state machine: a step advances only once its effect shows, so a
// stall leaves step short of DONE and the check after Run reports it.
TEST(EndToEnd, PopUpsFlyAndTheTrophyRoomPublishes)
{
    CGameHarness game;
    game.m_bWindow = true;
    // A cap on the run's ticks; SAVE lowers it so the run ends two ticks after the save has had
    // time.
    game.m_iTicks  = 4000;
    // The loopback server answers each request with status 200 and this body; the test later reads
    // back the requests it received.
    CLoopbackHttpServer service(CLoopbackHttpServer::eBehaviour::Plain,
                                CLoopbackHttpServer::MakeAnswer(200, "ok\nCODE=0&URL=x"));
    ASSERT_TRUE(service.IsListening());
    // The publishing document points Server at the loopback address, so Publish posts there, and
    // Profile's address is built from Server and ProfilePath, giving the expected launched URL.
    ASSERT_TRUE(game.WriteProgramDocument(
        "PublishTrophys.lbm",
        "<PublishTrophys><Server Value=\"" + service.Address() +
            "\"/><Path Value=\"/publish\"/><ProfilePath Value=\"/player/\"/>"
            "<game_id Value=\"ostrel2\"/><game_version Value=\"1.0\"/></PublishTrophys>"));

    // next() only increments, so each step hands over to the one declared after it; DONE has no
    // case and falls into default.
    enum eStep { GRANT, TOOL, COIN, TROPHY, PUBLISH, PROFILE, SAVE, DONE };
    // playTick stays -1 until play begins; stepTick is the tick the current step began, and t
    // counts ticks from it.
    int  step = GRANT, stepTick = 0, playTick = -1;
    std::vector<std::string> launched;
    std::string toolName, toolDesc, coinName, trophyType, trophyName, shownTrophy;
    bool toolFlew = false, coinFlew = false, trophyFlew = false, coinWindowOpened = false, roomOpened = false;
    bool merchantEnabled = false, publishedShown = false, loginRemembered = false, passwordCleared = false;
    float coinX = 0, coinY = 0, flightCoinX = -1, flightCoinY = -1, trophyX = 0, trophyY = 0, flightTrophyX = -1,
          flightTrophyY = -1;
    const auto next = [&](int tick) {
        ++step;
        stepTick = tick;
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        if (tick == kStartTick) {
            CFrontendManager::Instance().SetLauncher([&launched](const std::string& target) {
                launched.push_back(target);
                return true;
            });
            PostNewGame();
        }
        // The first playing tick becomes both playTick and stepTick, so GRANT runs on the tick
        // after.
        if (playTick < 0) {
            if (Playing()) {
                playTick = tick;
                stepTick = tick;
            }
            return;
        }
        broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
        CInventoryManager& inventory = CInventoryManager::Instance();
        const int          t         = tick - stepTick;
        switch (step) {
            // Abilities, then the bow, all on one tick; the bow's pop-up is what TOOL waits for.
            case GRANT:
                inventory.AddAbility("Ability_Trophys", true);
                inventory.AddAbility("Ability_Collection", true);
                // As the tools shop does when the hero buys one.
                inventory.AddTool("Bow", false, true);
                next(tick);
                break;
            case TOOL:
                if (const CAINewToolWindow* popUp = CAINewToolWindow::GetInstance()) {
                    // Read only on the pop-up's 20th tick, so the texts, the screenshot and the
                    // Close press happen once while TOOL runs for many ticks.
                    if (popUp->GetState() == Shown && popUp->GetTickCounter() == 20) {
                        toolName = ControlText("Windows\\NewTool\\ToolName");
                        toolDesc = ControlText("Windows\\NewTool\\ToolDesc");
                        game.m_screenshotsAt.push_back({tick, "popups-new-tool.png"});
                        PostButtonPressed("Windows\\NewTool\\Close");
                    }
                }
                // The flight flag is up only while the tool moves, so it is latched.
                toolFlew = toolFlew || Flag("View\\Tool\\bMovingATool2Slot");
                // Once the bow is held the coin is added, which raises the collection pop-up that
                // COIN waits for.
                if (inventory.IsToolAvailable("Bow")) {
                    CCollectionManager::Instance().AddItem("Old Coin");
                    next(tick);
                }
                break;
            case COIN:
                if (const CAINewCollectionItemWindow* popUp = CAINewCollectionItemWindow::GetInstance()) {
                    if (popUp->GetState() == Shown && popUp->GetTickCounter() == 20) {
                        coinName = ControlText("Windows\\NewCollectionItem\\ItemName");
                        game.m_screenshotsAt.push_back({tick, "popups-new-coin.png"});
                        PostButtonPressed("Windows\\NewCollectionItem\\Close");
                    }
                }
                if (const CAICollectionWindow* window = CAICollectionWindow::GetInstance()) {
                    // Sampled on the first tick the window shows: the coin slot's place and the
                    // flight's target, which the test later expects to be equal.
                    if (window->GetState() == Shown && !coinWindowOpened) {
                        coinWindowOpened = true;
                        ControlPlace("Collection\\Old Coin", coinX, coinY);
                        flightCoinX = broker.GetFloatSubParameterRet("View\\Collection\\fMovingItem2PosX", -1.0f);
                        flightCoinY = broker.GetFloatSubParameterRet("View\\Collection\\fMovingItem2PosY", -1.0f);
                        game.m_screenshotsAt.push_back({tick + 5, "popups-coin-flight.png"});
                    }
                }
                coinFlew = coinFlew || Flag("View\\Collection\\bMovingItem2Slot");
                // Both the coin held and its window seen: the window is closed and the Merchant
                // trophy is added at level 1.
                if (CCollectionManager::Instance().HasItem("Old Coin") && coinWindowOpened) {
                    PostButtonPressed("Windows\\Collection\\Close");
                    CTrophysManager::Instance().AddTrophy("Merchant", 1);
                    next(tick);
                }
                break;
            case TROPHY: {
                // Finding the coin earned the collector's trophy too: it comes
                // first, and its room is closed once it has landed.
                if (const CAINewTrophyWindow* popUp = CAINewTrophyWindow::GetInstance()) {
                    if (popUp->GetState() == Shown && popUp->GetTickCounter() == 20) {
                        shownTrophy = ControlText("Windows\\NewTrophy\\TrophyName");
                        // Two trophy pop-ups can come; only the Merchant's texts are kept, and
                        // each is closed.
                        if (shownTrophy == "Merchant") {
                            trophyType = ControlText("Windows\\NewTrophy\\TrophyType");
                            trophyName = shownTrophy;
                            game.m_screenshotsAt.push_back({tick, "popups-new-trophy.png"});
                        }
                        PostButtonPressed("Windows\\NewTrophy\\Close");
                    }
                }
                const CAITrophyRoomWindow* room = CAITrophyRoomWindow::GetInstance();
                const bool roomShown = room && room->GetState() == Shown;
                if (roomShown && shownTrophy == "Merchant" && !roomOpened) {
                    roomOpened = true;
                    ControlPlace("TrophyRoom\\Merchant", trophyX, trophyY);
                    flightTrophyX = broker.GetFloatSubParameterRet("View\\Trophy\\fMovingATrophy2PosX", -1.0f);
                    flightTrophyY = broker.GetFloatSubParameterRet("View\\Trophy\\fMovingATrophy2PosY", -1.0f);
                    game.m_screenshotsAt.push_back({tick + 5, "popups-trophy-flight.png"});
                }
                // A room opened for another trophy is closed once nothing spawns, and only when
                // its counter is 5 modulo 30, so Close is posted at most once in 30 ticks.
                if (roomShown && shownTrophy != "Merchant" && !Flag("View\\Trophy\\bSpawningATrophy") &&
                    room->GetTickCounter() % 30 == 5) {
                    PostButtonPressed("TrophyRoom\\Close");
                }
                // Only a flight while the Merchant's pop-up was the last shown counts.
                trophyFlew = trophyFlew || (shownTrophy == "Merchant" && Flag("View\\Trophy\\bMovingATrophy2Slot"));
                // Waits for the Merchant room to have been seen and for the broker's Merchant
                // level to reach 1.
                if (roomOpened && broker.GetIntSubParameterRet("Game\\Trophys\\Merchant\\iLevel", 0) == 1) {
                    // The room's refresh follows the commit.
                    CAITrophyRoomWindow::GetInstance()->UpdateContents();
                    merchantEnabled = CAIDialog::IsControlEnabled(hashstring("TrophyRoom\\Merchant"));
                    PostButtonPressed("Windows\\TrophyRoom\\Publish");
                    next(tick);
                }
                break;
            }
            case PUBLISH:
                // Fixed offsets from the step's start: the fields are filled at t 2, Ok is pressed
                // at t 6 and the outcome is read at t 10.
                if (t == 2) {
                    CAIDialog::SetControlText(hashstring("TrophyRoom\\Publish\\Login"), "tester");
                    CAIDialog::SetControlText(hashstring("TrophyRoom\\Publish\\Password"), kPassword);
                    CAIDialog::SetCheckBoxChecked(hashstring("TrophyRoom\\Publish\\Remember"), true);
                    game.m_screenshotsAt.push_back({tick + 3, "popups-publish-panel.png"});
                }
                if (t == 6) {
                    PostButtonPressed("TrophyRoom\\Publish\\Ok");
                }
                if (t == 10) {
                    const CEntity* success = CAITrophyRoomWindow::GetInstance()->GetOwner()->GetChildByName("Success Panel");
                    publishedShown    = success && success->IsVisible();
                    // The login must be stored in the broker while the password field ends up
                    // empty.
                    loginRemembered   = BrokerString("Game\\Trophys\\sZirvLogin") == "tester";
                    passwordCleared   = ControlText("TrophyRoom\\Publish\\Password").empty();
                    game.m_screenshotsAt.push_back({tick, "popups-published.png"});
                    PostButtonPressed("TrophyRoom\\Publish\\Back");
                    next(tick);
                }
                break;
            case PROFILE:
                // Reopens the panel, then at t 5 sends the odd login through Profile, which goes
                // to the recording launcher set at kStartTick.
                if (t == 2) {
                    PostButtonPressed("Windows\\TrophyRoom\\Publish");
                }
                if (t == 5) {
                    CAIDialog::SetControlText(hashstring("TrophyRoom\\Publish\\Login"), kOddLogin);
                    PostButtonPressed("TrophyRoom\\Publish\\Profile");
                }
                if (t == 8) {
                    PostButtonPressed("TrophyRoom\\Publish\\Cancel");
                    PostButtonPressed("TrophyRoom\\Close");
                    next(tick);
                }
                break;
            case SAVE:
                // Save at t 20; at t 30 step becomes DONE and the run is cut to end two ticks
                // later.
                if (t == 20) {
                    Post("SaveGame(true)");
                }
                if (t == 30) {
                    next(tick);
                    game.m_iTicks = tick + 2;
                }
                break;
            default:
                break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    // A positive playTick proves play began; step at DONE proves every step finished.
    ASSERT_GT(playTick, 0);
    EXPECT_EQ(step, DONE);

    EXPECT_EQ(toolName, "Bow");
    EXPECT_EQ(toolDesc, "You got a bow!");
    EXPECT_TRUE(toolFlew);
    EXPECT_EQ(coinName, "Old Coin");
    EXPECT_TRUE(coinWindowOpened);
    EXPECT_TRUE(coinFlew);
    // The flight's target from the broker must equal the slot's screen place, here for the coin
    // and below for the trophy.
    EXPECT_FLOAT_EQ(flightCoinX, coinX);
    EXPECT_FLOAT_EQ(flightCoinY, coinY);
    EXPECT_EQ(trophyType, "New trophy: Bronze");
    EXPECT_EQ(trophyName, "Merchant");
    EXPECT_TRUE(roomOpened);
    EXPECT_TRUE(trophyFlew);
    EXPECT_FLOAT_EQ(flightTrophyX, trophyX);
    EXPECT_FLOAT_EQ(flightTrophyY, trophyY);
    EXPECT_TRUE(merchantEnabled);

    EXPECT_TRUE(publishedShown);
    EXPECT_TRUE(loginRemembered);
    EXPECT_TRUE(passwordCleared);
    const std::vector<std::string> requests = service.Requests();
    // Exactly one request: Ok published once, and Profile went through the launcher, not the
    // server.
    ASSERT_EQ(requests.size(), 1u);
    // The body is passed through UndoSubstitution before the searches for the user's login and the
    // trophy parameter.
    const std::string body = UndoSubstitution(CLoopbackHttpServer::BodyOf(requests[0]));
    EXPECT_NE(body.find("<USER login=\"tester\""), std::string::npos) << body;
    EXPECT_NE(body.find("param0=\"Merchant_Bronze\""), std::string::npos) << body;
    // Space becomes %20, & becomes %26, / becomes %2F, and the two high bytes become %C3%A9.
    EXPECT_EQ(launched, std::vector<std::string>{"http://" + service.Address() + "/player/a%20b%26c%2F%C3%A9"});

    std::string digest;
    // The digest is made here from the same password, so the searches below cover both its plain
    // and its digest form.
    MakePublishDigest(kPassword, digest);
    const std::string profiles = FileBytes(game.UserFile("Profiles/Profiles.lbm"));
    ASSERT_FALSE(profiles.empty());
    // The save must keep the login but hold neither the password nor its digest.
    EXPECT_NE(profiles.find("tester"), std::string::npos) << "the login is remembered in the save";
    EXPECT_EQ(profiles.find(kPassword), std::string::npos);
    EXPECT_EQ(profiles.find(digest), std::string::npos);
    EXPECT_FALSE(LogHolds(game, kPassword));
    EXPECT_FALSE(LogHolds(game, digest));
    // Seven shots: new tool, new coin, coin flight, new trophy, trophy flight, publish panel and
    // published.
    EXPECT_EQ(game.m_screenshotsWritten.size(), 7u);
}
