// The start-up menus as a player meets them, on the GL device, headless: the
// title splash, a new player named after the login, the options, help, the
// trophy room and the start of a game; then a second start on the saved
// players, and Quit. A screenshot of each stop goes to
// build-test/e2e-artifacts (startup-*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/FileIO.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/core/CPlatformUser.h"
#include "engine/xml/BinaryXml.h"
#include "tests/e2e/CGameHarness.h"

namespace {

// A replay script and the frame each step ends on.
class CScript
{
public:
    void Wait(int frames)
    {
        m_text += "wait " + std::to_string(frames) + "\n";
        m_iFrames += frames;
    }
    // Points at a spot, lets the hover settle, clicks, then waits.
    void Click(int x, int y, int after = 20)
    {
        MoveTo(x, y);
        m_text += "mouse click left\nframe\n";
        m_iFrames += 1;
        Wait(after);
    }
    void MoveTo(int x, int y)
    {
        m_text += "mouse to " + std::to_string(x) + " " + std::to_string(y) + "\nframe\n";
        m_iFrames += 1;
        Wait(2);
    }
    void Line(const std::string& line)
    {
        m_text += line + "\nframe\n";
        m_iFrames += 1;
    }
    int                Frames() const { return m_iFrames; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    int         m_iFrames = 0;
};

// Restores the login the tests gave the platform.
struct tLogin
{
    explicit tLogin(const std::string& name) { CPlatformUser::SetTestLoginName(name); }
    tLogin(const tLogin&) = delete;
    tLogin& operator=(const tLogin&) = delete;
    ~tLogin() { CPlatformUser::ResetTestLoginName(); }
};

std::string ActiveDialog() { return CFrontendManager::Instance().GetActiveDialogID().str(); }

std::string ControlText(const char* id)
{
    std::string text;
    CAIDialog::GetControlText(hashstring(id), text);
    return text;
}

// The saved players, newest first, from the per-user folder.
std::vector<std::string> SavedProfiles(const CGameHarness& game)
{
    std::vector<std::string> names;
    std::vector<uint8_t>     bytes;
    if (!ReadWholeFile(game.UserFile("Profiles/Profiles.lbm"), bytes)) {
        return names;
    }
    const std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
    for (const enXml* p = root ? root->GetFirstChild() : nullptr; p; p = p->GetNext()) {
        std::string name;
        if (p->GetStringAttribute(hashstring("Name"), name)) {
            names.push_back(name);
        }
    }
    return names;
}

// Where the player was at a stop.
struct tStop
{
    int         tick = 0;
    std::string dialog;
    bool        splash = false;
    std::string window;
    CVector3    windowAt;
};

// The stops of a script, seen from inside the run, and their screenshots.
class CStops
{
public:
    void Add(const std::string& name, int tick) { m_stops[name].tick = tick; }
    void Watch(CGameHarness& game, const std::string& prefix)
    {
        for (const auto& [name, stop] : m_stops) {
            game.m_screenshotsAt.push_back({stop.tick, prefix + name + ".png"});
        }
        std::sort(game.m_screenshotsAt.begin(), game.m_screenshotsAt.end());
    }
    void See(int tick)
    {
        for (auto& [name, stop] : m_stops) {
            if (stop.tick != tick) {
                continue;
            }
            stop.dialog = ActiveDialog();
            stop.splash = gaEntityManager::Instance().GetEntityByName("Title Splash") != nullptr;
            stop.window = CWindowsManager::Instance().GetOpenWindowID().str();
            if (const CEntity* window = gaEntityManager::Instance().GetEntityByName("TrophyRoom Window")) {
                const CMatrix& m = window->GetGlobalMatrix();
                stop.windowAt    = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
            }
        }
    }
    const tStop& operator[](const std::string& name) const { return m_stops.at(name); }

private:
    std::map<std::string, tStop> m_stops;
};

// The start of the script every run shares: the splash shows, a click cuts
// it short, the menus fade in.
void SkipSplash(CScript& s, CStops& stops, const std::string& name)
{
    s.Wait(40);
    stops.Add("splash", s.Frames());
    s.Click(20, 20, 80);
    stops.Add(name, s.Frames());
}

// A first start with the login "Tester" on the GL device: its script
// begins with the splash cut short and the new player dialog's Ok on the
// name it offers.
struct tFirstStart
{
    tLogin       login{"Tester"};
    CGameHarness game;
    CScript      s;
    CStops       stops;

    tFirstStart()
    {
        game.m_bWindow = true;
        SkipSplash(s, stops, "new-player");
        s.Click(410, 470, 30);   // NewProfile\Ok
        stops.Add("main", s.Frames());
    }
};

}  // namespace

TEST(EndToEnd, StartUpMenusFromTheSplashToTheStartOfAGameAndBack)
{
    // ---- a first start: a new player named after the login, and a game ----
    tFirstStart   run;
    CGameHarness& game  = run.game;
    CScript&      s     = run.s;
    CStops&       stops = run.stops;
    s.Click(512, 490, 30);   // Options
    s.Click(512, 370, 10);   // Mute
    s.MoveTo(662, 322);      // the sound slider's end, dragged left
    s.Line("mouse down left");
    s.Wait(2);
    s.MoveTo(560, 322);
    s.MoveTo(450, 322);
    s.Line("mouse up left");
    s.Wait(10);
    stops.Add("options", s.Frames());
    s.Click(512, 595, 30);   // Options\Ok
    s.Click(512, 540, 30);   // Help
    for (int page = 2; page <= 11; ++page) {
        s.Click(702, 570, 6);   // Next
    }
    s.Wait(10);
    stops.Add("help-last-page", s.Frames());
    for (int page = 10; page >= 1; --page) {
        s.Click(322, 570, 6);   // Back
    }
    s.Wait(10);
    stops.Add("help-first-page", s.Frames());
    s.Click(512, 570, 30);   // Help\Done
    s.Click(512, 440, 30);   // TrophyRoom
    stops.Add("trophy-room", s.Frames());
    s.MoveTo(662, 304);      // the window's panel, dragged by (100, 60)
    s.Line("mouse down left");
    s.Wait(2);
    s.MoveTo(712, 334);
    s.MoveTo(762, 364);
    s.Line("mouse up left");
    s.Wait(10);
    stops.Add("trophy-room-dragged", s.Frames());
    s.Click(612, 554, 30);   // Close, where the window now is
    stops.Add("trophy-room-closed", s.Frames());
    s.Click(512, 340, 10);   // Play
    stops.Add("game-starting", s.Frames());
    s.Wait(40);
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames() + 5;
    stops.Watch(game, "startup-1-");

    std::string welcome, helpTitle;
    int         pageAtLast = 0, pageAtFirst = 0, playTick = -1;
    bool        mutedAtOptions = false;
    int32_t     soundAtOptions = -1;
    std::map<std::string, int> sequence;   // start message -> the tick it was read in
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        if (tick == stops["main"].tick) {
            welcome = ControlText("Main\\WelcomeMessage");
        }
        if (tick == stops["options"].tick) {
            mutedAtOptions = gaGlobalOptions::Instance().bMute;
            soundAtOptions = gaGlobalOptions::Instance().iSoundVolume;
        }
        if (tick == stops["help-last-page"].tick) {
            pageAtLast = CBroker::Instance().GetIntSubParameterRet("Dialog\\Help\\iActivePage", 0);
            helpTitle  = ControlText("Help\\Title");
        }
        if (tick == stops["help-first-page"].tick) {
            pageAtFirst = CBroker::Instance().GetIntSubParameterRet("Dialog\\Help\\iActivePage", 0);
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (message.iID == MSG_BUTTON_PRESSED && message.sArgument == "Play" && playTick < 0) {
                playTick = tick;
            }
            const std::string text = std::to_string(message.iID) + ":" + message.sArgument;
            if (!sequence.count(text)) {
                sequence[text] = tick;
            }
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);

    EXPECT_TRUE(stops["splash"].splash);
    EXPECT_FALSE(stops["new-player"].splash);
    EXPECT_EQ(stops["new-player"].dialog, "NewProfile");
    EXPECT_EQ(stops["main"].dialog, "Main");
    EXPECT_EQ(welcome, "Welcome, Tester!");
    EXPECT_EQ(stops["options"].dialog, "Options");
    EXPECT_TRUE(mutedAtOptions);
    EXPECT_GT(soundAtOptions, 20);
    EXPECT_LT(soundAtOptions, 40);
    // Publishing is off: the last page is the eleventh of twelve.
    EXPECT_EQ(pageAtLast, 11);
    EXPECT_EQ(helpTitle, "Help, page 11 of 11");
    EXPECT_EQ(pageAtFirst, 1);
    EXPECT_EQ(stops["trophy-room"].window, "Windows\\TrophyRoom");
    EXPECT_FLOAT_EQ(stops["trophy-room"].windowAt.x, 512.0f);
    EXPECT_FLOAT_EQ(stops["trophy-room"].windowAt.y, 384.0f);
    // Moved with the mouse, to the pixel centre it stands on.
    EXPECT_FLOAT_EQ(stops["trophy-room-dragged"].windowAt.x, 612.5f);
    EXPECT_FLOAT_EQ(stops["trophy-room-dragged"].windowAt.y, 444.5f);
    EXPECT_EQ(stops["trophy-room-closed"].window, "");
    EXPECT_EQ(stops["trophy-room-closed"].dialog, "Main");

    // No saved game: Play fades out and, half a second on, the start
    // sequence is read on consecutive ticks.
    const int reset = sequence.count(std::to_string(MSG_RESET_SCENE) + ":") ? sequence[std::to_string(MSG_RESET_SCENE) + ":"] : -1;
    ASSERT_GT(playTick, 0);
    EXPECT_GE(reset - playTick, 30);
    EXPECT_LE(reset - playTick, 33);
    EXPECT_EQ(sequence[std::to_string(MSG_CLEAR_LEVEL) + ":"], reset + 1);
    EXPECT_EQ(sequence[std::to_string(MSG_FRONTEND_STOP) + ":"], reset + 2);
    EXPECT_EQ(sequence[std::to_string(MSG_LOAD_SCENE) + ":Game.xml"], reset + 3);
    EXPECT_EQ(sequence.count(std::to_string(MSG_PENDING_LOAD_GAME) + ":"), 0u);
    // The game scene is asked for (while the game logic is not here, its
    // file may be missing; that run then stops in the failed load).
    EXPECT_EQ(game.Log().Count("Load scene: Game.xml."), 1);

    int32_t saved = -1;
    EXPECT_TRUE(game.ReadSavedInt("Options.lbm", "iSoundVolume", saved));
    EXPECT_EQ(saved, soundAtOptions);
    EXPECT_EQ(SavedProfiles(game), std::vector<std::string>{"Tester"});

    // ---- a second start: the last player, then one added, replaced, deleted ----
    CScript again;
    CStops  stops2;
    SkipSplash(again, stops2, "main-on-last-player");
    again.Click(512, 390, 30);   // Players
    stops2.Add("players", again.Frames());
    again.Click(614, 450, 30);   // Profiles\New
    again.Click(512, 395, 5);    // the name field
    for (int i = 0; i < 6; ++i) {
        again.Line("key tap Backspace");
        again.Wait(1);
    }
    again.Line("text Ada");
    again.Wait(5);
    stops2.Add("new-player-named", again.Frames());
    again.Click(410, 470, 30);   // NewProfile\Ok: back to the players
    stops2.Add("players-added", again.Frames());
    again.Click(614, 450, 30);   // Profiles\New, and the first name again
    again.Click(512, 395, 5);
    for (int i = 0; i < 3; ++i) {
        again.Line("key tap Backspace");
        again.Wait(1);
    }
    again.Line("text Tester");
    again.Wait(5);
    again.Click(410, 470, 30);   // NewProfile\Ok: that name exists
    stops2.Add("replace-question", again.Frames());
    again.Click(410, 445, 30);   // ReplaceProfile\Yes: to the main menu
    again.Click(512, 390, 30);   // Players
    stops2.Add("players-replaced", again.Frames());
    again.Click(500, 276, 10);   // the second row, Ada
    again.Click(410, 500, 30);   // Profiles\Delete
    stops2.Add("delete-question", again.Frames());
    again.Click(410, 460, 30);   // DeleteProfile\Yes: back to the players
    stops2.Add("players-deleted", again.Frames());
    again.Click(614, 500, 30);   // Profiles\Cancel: the main menu
    game.m_sReplayScript = again.Text();
    game.m_iTicks        = again.Frames() + 5;
    game.m_iTicksRun     = 0;
    game.m_screenshotsAt.clear();
    stops2.Watch(game, "startup-2-");

    std::string welcomeAgain;
    std::map<std::string, std::vector<std::string>> listed;   // stop -> the game manager's players
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops2.See(tick);
        for (const char* name : {"players", "players-added", "players-replaced", "players-deleted"}) {
            if (tick == stops2[name].tick) {
                const gaGameManager& games = gaGameManager::Instance();
                for (size_t i = 0; i < games.GetProfileCount(); ++i) {
                    listed[name].push_back(games.GetProfileName(static_cast<int>(i)));
                }
            }
        }
        if (tick == stops2["main-on-last-player"].tick) {
            welcomeAgain = ControlText("Main\\WelcomeMessage");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);

    EXPECT_EQ(stops2["main-on-last-player"].dialog, "Main");
    EXPECT_EQ(welcomeAgain, "Welcome, Tester!");
    EXPECT_EQ(stops2["players"].dialog, "Profiles");
    EXPECT_EQ(listed["players"], std::vector<std::string>{"Tester"});
    EXPECT_EQ(stops2["new-player-named"].dialog, "NewProfile");
    EXPECT_EQ(stops2["players-added"].dialog, "Profiles");
    EXPECT_EQ(listed["players-added"], (std::vector<std::string>{"Ada", "Tester"}));
    EXPECT_EQ(stops2["replace-question"].dialog, "ReplaceProfile");
    EXPECT_EQ(listed["players-replaced"], (std::vector<std::string>{"Tester", "Ada"}));
    EXPECT_EQ(stops2["delete-question"].dialog, "DeleteProfile");
    EXPECT_EQ(stops2["players-deleted"].dialog, "Profiles");
    EXPECT_EQ(listed["players-deleted"], std::vector<std::string>{"Tester"});
    EXPECT_EQ(SavedProfiles(game), std::vector<std::string>{"Tester"});
    // The options of the first start came back and were kept.
    EXPECT_TRUE(game.ReadSavedInt("Options.lbm", "iSoundVolume", saved));
    EXPECT_EQ(saved, soundAtOptions);
    // The shipped publishing file is read (it names no server).
    EXPECT_EQ(game.Log().Count("PublishTrophys"), 0);
}

// As shipped, trophies are not published: Quit ends the program at once.
TEST(EndToEnd, StartUpQuitEndsAtOnceWithoutPublishing)
{
    tFirstStart   run;
    CGameHarness& game  = run.game;
    CScript&      s     = run.s;
    CStops&       stops = run.stops;
    s.Click(512, 610, 30);   // Quit
    const int quitTick   = s.Frames() - 30;
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames() + 60;
    stops.Watch(game, "startup-3-");
    game.m_onTick = [&](CMyD3DApplication&, int tick) { stops.See(tick); };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(stops["main"].dialog, "Main");
    EXPECT_GE(game.m_iTicksRun, quitTick);
    EXPECT_LE(game.m_iTicksRun, quitTick + 5);
    EXPECT_TRUE(game.Log().Contains("=========== Program Finished ==========="));
    EXPECT_EQ(SavedProfiles(game), std::vector<std::string>{"Tester"});
}
