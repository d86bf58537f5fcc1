// The start-up menus as a player meets them, on the GL device, headless: the
// title splash, a new player named after the login, the options, help, the
// trophy room and the start of a game; then a second start on the saved
// players, and Quit. A screenshot of each stop goes to
// build-test/e2e-artifacts (startup-*.png).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameLogic/CAIGameLogic.h"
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
#include "engine/xml/enXml.h"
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
            if (const CEntity* window = gaEntityManager::Instance().GetEntityByName("Menu TrophyRoom Window")) {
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

// An HTTP server on the loopback address inside the test process, for a
// publishing file that names it: it answers each request with the
// service's success code and keeps what it was sent. It serves on its own
// thread (the game's upload waits for the answer) and stops by itself after
// a few connections or when it is destroyed.
class CLoopbackHttpServer
{
public:
    CLoopbackHttpServer()
    {
        sockaddr_in address{};
        address.sin_family      = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length        = sizeof(address);
        m_listen                = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listen, 4) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            pipe2(m_stop, O_CLOEXEC) != 0) {
            return;
        }
        m_port   = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;
    ~CLoopbackHttpServer()
    {
        if (m_thread.joinable()) {
            [[maybe_unused]] const ssize_t written = write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (const int fd : {m_listen, m_stop[0], m_stop[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // 0 when the server could not be set up.
    uint16_t Port() const { return m_port; }
    // Sends `request` from this process and returns the answer, so a test
    // knows the server hears what the game would send.
    std::string Ask(const std::string& request) const
    {
        std::string answer;
        sockaddr_in address{};
        address.sin_family      = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port        = htons(m_port);
        const int fd            = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char    buffer[1024];
            ssize_t got = 0;
            while ((got = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
                answer.append(buffer, static_cast<size_t>(got));
            }
        }
        if (fd >= 0) {
            close(fd);
        }
        return answer;
    }
    std::vector<std::string> Requests() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    static constexpr int kMaxConnections = 8;
    static constexpr int kClientTimeoutMs = 5000;   // a stalled client is cut off

    void Serve()
    {
        for (int served = 0; served < kMaxConnections; ++served) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, 2, -1) <= 0 || fds[1].revents != 0) {
                return;
            }
            const int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::string request = ReadRequest(client);
            static const char s_answer[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n0\n";
            [[maybe_unused]] const ssize_t sent = send(client, s_answer, sizeof(s_answer) - 1, MSG_NOSIGNAL);
            close(client);
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(std::move(request));
        }
    }

    // The head, and the body as far as its Content-Length says.
    static std::string ReadRequest(int client)
    {
        std::string request;
        size_t      wanted = std::string::npos;
        char        buffer[4096];
        while (request.size() < (1u << 20) && (wanted == std::string::npos || request.size() < wanted)) {
            pollfd fd = {client, POLLIN, 0};
            if (poll(&fd, 1, kClientTimeoutMs) <= 0) {
                break;
            }
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(got));
            const size_t headEnd = request.find("\r\n\r\n");
            if (wanted == std::string::npos && headEnd != std::string::npos) {
                const size_t at = request.find("Content-Length:");
                wanted          = headEnd + 4 + (at < headEnd ? std::strtoul(request.c_str() + at + 15, nullptr, 10) : 0);
            }
        }
        return request;
    }

    int                      m_listen  = -1;
    int                      m_stop[2] = {-1, -1};
    uint16_t                 m_port    = 0;
    std::thread              m_thread;
    mutable std::mutex       m_mutex;
    std::vector<std::string> m_requests;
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
    s.MoveTo(222, 159);      // the window's panel above its trophies, dragged by (100, 60)
    s.Line("mouse down left");
    s.Wait(2);
    s.MoveTo(272, 189);
    s.MoveTo(322, 219);
    s.Line("mouse up left");
    s.Wait(10);
    stops.Add("trophy-room-dragged", s.Frames());
    s.Click(612, 649, 30);   // Close, where the window now is
    stops.Add("trophy-room-closed", s.Frames());
    s.Click(512, 340, 10);   // Play
    stops.Add("game-starting", s.Frames());
    s.Wait(500);   // the game scene loads, its topic's splash comes and goes
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames() + 5;
    stops.Watch(game, "startup-1-");

    std::string welcome, helpTitle;
    int         pageAtLast = 0, pageAtFirst = 0, playTick = -1;
    bool        mutedAtOptions = false;
    int32_t     soundAtOptions = -1;
    std::map<std::string, int> sequence;   // start message -> the tick it was read in
    std::vector<int> coverAlphas;            // the topic splash's cover, each tick it is there
    int              playStateTick = -1, fadeInMadeAfterSplash = 0;
    bool             pausedOnSplash = true;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        const gaEntityManager& entities = gaEntityManager::Instance();
        if (const CEntity* splash = entities.GetEntityByName("Topic1 SplashScreen")) {
            if (coverAlphas.empty()) {
                game.m_screenshotsAt.push_back({tick + 50, "startup-1-topic-splash.png"});
            }
            const CEntity* cover = splash->GetChildByName("Fade Screen");
            coverAlphas.push_back(cover ? static_cast<int>(cover->GetAlpha()) : -1);
            pausedOnSplash = pausedOnSplash && gaGameManager::Instance().bGamePaused;
            // The splash makes the fade into play as it closes, besides
            // the one the game logic made with it.
            if (coverAlphas.size() > 60 && entities.GetEntityByName("FadeIn Screen NonPausable")) {
                ++fadeInMadeAfterSplash;
            }
        }
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        if (playStateTick < 0 && logic && logic->GetState() == CAIGameLogic::STATE_PLAY) {
            playStateTick = tick;
        }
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
    // The topic's splash: uncovered in half a second, shown a second, covered
    // in half a second, the game paused meanwhile; play starts when it goes.
    ASSERT_GE(coverAlphas.size(), 120u);
    const auto uncovered = std::find(coverAlphas.begin(), coverAlphas.end(), 0);
    ASSERT_NE(uncovered, coverAlphas.end());
    EXPECT_TRUE(std::is_sorted(coverAlphas.begin(), uncovered, std::greater<int>()));
    EXPECT_GE(uncovered - coverAlphas.begin(), 29);
    EXPECT_LE(uncovered - coverAlphas.begin(), 31);
    const auto shown = std::find_if(uncovered, coverAlphas.end(), [](int a) { return a != 0; });
    EXPECT_EQ(shown - uncovered, 63);   // the last fade-in tick, the switch, 60 shown, the switch
    EXPECT_TRUE(std::is_sorted(shown, coverAlphas.end()));
    EXPECT_EQ(coverAlphas.back(), 255);
    EXPECT_TRUE(pausedOnSplash);
    EXPECT_GT(fadeInMadeAfterSplash, 0);
    EXPECT_GT(playStateTick, 0);
    EXPECT_GE(game.m_iTicksRun, playStateTick + 5);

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
    again.Click(614, 450, 30);   // Profiles\New: the login, the first name, offered again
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

// With a saved player the splash stands in front of the main menu; a click
// (or a key) that cuts it short is the splash's alone: Players under the
// middle of the splash stays unpressed, whether the press comes with the
// move or after it, and the game comes to the main menu.
TEST(EndToEnd, StartUpAClickThatCutsTheSplashShortPressesNothingUnderIt)
{
    tFirstStart run;
    CGameHarness& game = run.game;
    game.m_sReplayScript = run.s.Text();
    game.m_iTicks        = run.s.Frames() + 5;
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_EQ(SavedProfiles(game), std::vector<std::string>{"Tester"});

    const struct
    {
        const char* name;
        const char* press;
    } cases[] = {
        {"press-after-the-move", "mouse to 512 390\nframe\nwait 2\nmouse click left"},
        {"press-with-the-move", "mouse to 512 390\nmouse click left"},
        {"space", "mouse to 512 390\nframe\nwait 2\nkey tap Space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScript again;
        CStops  stops;
        again.Wait(40);
        stops.Add("splash", again.Frames());
        again.Line(c.press);
        again.Wait(120);
        stops.Add("after", again.Frames());
        game.m_sReplayScript = again.Text();
        game.m_iTicks        = again.Frames() + 5;
        game.m_iTicksRun     = 0;
        game.m_screenshotsAt.clear();
        stops.Watch(game, std::string("startup-splash-cut-") + c.name + "-");
        game.m_onTick = [&](CMyD3DApplication&, int tick) { stops.See(tick); };
        ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);
        EXPECT_TRUE(stops["splash"].splash);
        EXPECT_FALSE(stops["after"].splash);
        EXPECT_EQ(stops["after"].dialog, "Main");
    }
}

// Each new player starts from the login, whatever an earlier, cancelled
// entry left in the box.
TEST(EndToEnd, StartUpANewPlayerIsOfferedTheLoginAgainAfterACancel)
{
    tFirstStart run;
    CScript&    s     = run.s;
    CStops&     stops = run.stops;
    s.Click(512, 390, 30);   // Players
    s.Click(614, 450, 30);   // Profiles\New
    s.Click(512, 395, 5);    // the name field
    s.Line("text Chris");
    s.Wait(5);
    stops.Add("typed", s.Frames());
    s.Click(614, 470, 30);   // NewProfile\Cancel: back to the players
    s.Click(614, 450, 30);   // Profiles\New again
    stops.Add("offered-again", s.Frames());
    run.game.m_sReplayScript = s.Text();
    run.game.m_iTicks        = s.Frames() + 5;

    std::string typed, offered;
    run.game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        if (tick == stops["typed"].tick) {
            typed = ControlText("NewProfile\\EditBox");
        }
        if (tick == stops["offered-again"].tick) {
            offered = ControlText("NewProfile\\EditBox");
        }
    };
    ASSERT_EQ(run.game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(stops["typed"].dialog, "NewProfile");
    EXPECT_EQ(typed, "TesterChris");
    EXPECT_EQ(stops["offered-again"].dialog, "NewProfile");
    EXPECT_EQ(offered, "Tester");
    EXPECT_EQ(SavedProfiles(run.game), std::vector<std::string>{"Tester"});
}

// Options > Credits rolls the credits alone: the victory's words and its
// fireworks are for the end of the game, which this player has not reached.
TEST(EndToEnd, StartUpCreditsFromTheOptionsShowNoVictory)
{
    tFirstStart run;
    CScript&    s     = run.s;
    CStops&     stops = run.stops;
    s.Click(512, 490, 30);   // Options
    s.Click(512, 556, 90);   // Options\Credits
    stops.Add("credits", s.Frames());
    s.Line("key tap Space");
    s.Wait(30);
    stops.Add("back", s.Frames());
    run.game.m_sReplayScript = s.Text();
    run.game.m_iTicks        = s.Frames() + 5;
    stops.Watch(run.game, "startup-credits-");

    bool rolling = false, victory = true, fireworks = true;
    run.game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        if (tick != stops["credits"].tick) {
            return;
        }
        const gaEntityManager& entities = gaEntityManager::Instance();
        rolling   = entities.GetEntityByName("GameFinishCredits") != nullptr;
        victory   = entities.GetEntityByName("Victory") || entities.GetEntityByName("GameFinishWords");
        fireworks = false;
        for (const auto* list : {&entities.GetActiveEntities(), &entities.GetPendingEntities()}) {
            for (const CEntity* entity : *list) {
                fireworks = fireworks || entity->GetName().rfind("Firework ", 0) == 0;
            }
        }
    };
    ASSERT_EQ(run.game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_TRUE(rolling);
    EXPECT_FALSE(victory);
    EXPECT_FALSE(fireworks);
    EXPECT_EQ(run.game.Log().Count("Load scene: StartUp.xml."), 2);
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

// With a publishing file of the test's own that names a server (on the
// loopback address), Quit asks first and shows the trophy totals, help
// offers its twelfth page, and "Exit\Exit" ends the program. Nothing is
// published on the way: only the trophy room uploads.
TEST(EndToEnd, StartUpQuitAsksWithTheTrophyTotalsWhenPublishing)
{
    CLoopbackHttpServer server;
    ASSERT_NE(server.Port(), 0);
    const std::string probe = "POST /probe HTTP/1.0\r\nContent-Length: 2\r\n\r\nhi";
    ASSERT_EQ(server.Ask(probe), "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n0\n");
    tFirstStart   run;
    CGameHarness& game = run.game;
    ASSERT_TRUE(game.WriteProgramDocument("PublishTrophys.lbm",
                                          "<PublishTrophys>\n"
                                          "  <Server Value=\"127.0.0.1:" + std::to_string(server.Port()) + "\"/>\n"
                                          "  <Path Value=\"/trophies\"/>\n"
                                          "  <ProfilePath Value=\"/players/\"/>\n"
                                          "  <game_id Value=\"ostrel-demo\"/>\n"
                                          "  <game_version Value=\"1\"/>\n"
                                          "</PublishTrophys>\n"));
    CScript& s     = run.s;
    CStops&  stops = run.stops;
    s.Click(512, 610, 30);   // Quit
    stops.Add("exit-question", s.Frames());
    s.Click(614, 460, 30);   // Exit\Back
    stops.Add("exit-back", s.Frames());
    s.Click(512, 540, 30);   // Help
    s.Click(322, 570, 10);   // Back, from the first page round to the last
    stops.Add("help-publishing-page", s.Frames());
    s.Click(512, 570, 30);   // Help\Done
    s.Click(512, 610, 30);   // Quit
    s.Click(410, 460, 30);   // Exit\Exit
    const int exitTick   = s.Frames() - 30;
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames() + 60;
    stops.Watch(game, "startup-4-");

    std::string message, helpTitle;
    int         page = 0;
    game.m_onTick    = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        if (tick == stops["exit-question"].tick) {
            message = ControlText("Exit\\Message");
        }
        if (tick == stops["help-publishing-page"].tick) {
            page      = CBroker::Instance().GetIntSubParameterRet("Dialog\\Help\\iActivePage", 0);
            helpTitle = ControlText("Help\\Title");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"}), 0);

    EXPECT_EQ(stops["exit-question"].dialog, "Exit");
    // The demo's eighteen trophies have 48 levels between them.
    EXPECT_EQ(message, "Trophies: 0 of 48\nEarn trophies\nto get your ZIRV bonus!");
    EXPECT_EQ(stops["exit-back"].dialog, "Main");
    EXPECT_EQ(page, 12);
    EXPECT_EQ(helpTitle, "Help, page 12 of 12");
    EXPECT_GE(game.m_iTicksRun, exitTick);
    EXPECT_LE(game.m_iTicksRun, exitTick + 5);
    EXPECT_TRUE(game.Log().Contains("=========== Program Finished ==========="));
    EXPECT_EQ(server.Requests(), std::vector<std::string>{probe});
}

// A login the name field's font cannot draw is not offered: the field keeps
// its data's text (empty, so Ok waits for a typed name). An outline font
// draws every character (a missing one as its missing-glyph box), so the
// test's copy of the data makes "Medium" the image font, whose characters
// are a fixed list. Then a message box the test spawns over the main menu
// closes on its Ok button and answers once; and Options' Credits leaves the
// menus for the credits scene.
TEST(EndToEnd, StartUpUndrawableLoginABoxClosedByOkAndTheCredits)
{
    tLogin       login{"\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E"};   // four CJK ideographs
    CGameHarness game;
    game.m_bWindow = true;
    std::vector<uint8_t> imageFont;
    ASSERT_TRUE(ReadWholeFile(game.ProgramFolder() + "/Fonts/Image.lbm", imageFont));
    game.WriteProgramFile("Fonts/Medium.lbm", std::string(imageFont.begin(), imageFont.end()));
    CScript s;
    CStops  stops;
    SkipSplash(s, stops, "new-player");
    s.Click(410, 470, 30);   // NewProfile\Ok: nothing, no name yet
    stops.Add("ok-without-name", s.Frames());
    s.Click(512, 395, 5);    // the name field
    s.Line("text Ada");
    s.Wait(5);
    s.Click(410, 470, 30);   // NewProfile\Ok
    stops.Add("main", s.Frames());
    stops.Add("box", s.Frames() + 10);   // spawned by the test at "main"
    s.Wait(10);
    s.Click(512, 439, 30);   // MessageBox\Ok
    stops.Add("box-closed", s.Frames());
    s.Click(512, 490, 30);   // Options
    s.Click(512, 556, 10);   // Options\Credits
    stops.Add("credits", s.Frames());
    s.Wait(20);
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames() + 5;
    stops.Watch(game, "startup-5-");

    std::string offered, welcome;
    bool        okEnabled = true, spawned = false, boxUpAfterOk = true, secondRefused = false;
    std::vector<std::string> pressed;   // the buttons the box and the dialogs answered with
    std::map<std::string, int> credits;   // a message read after the box -> its first tick
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        stops.See(tick);
        if (tick == stops["new-player"].tick) {
            offered   = ControlText("NewProfile\\EditBox");
            okEnabled = CAIDialog::IsControlEnabled(hashstring("NewProfile\\Ok"));
        }
        if (tick == stops["main"].tick) {
            welcome = ControlText("Main\\WelcomeMessage");
            spawned = SpawnMessageBox("Hello from the test", "TestBox\\Ok", "TestBox\\Close", 0);
            secondRefused = !SpawnMessageBox("A second box", "", "", 1);
        }
        if (tick == stops["box-closed"].tick) {
            boxUpAfterOk = CAIMessageBox::GetInstance() != nullptr;
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (message.iID == MSG_BUTTON_PRESSED && tick > stops["main"].tick && tick <= stops["box-closed"].tick) {
                pressed.push_back(message.sArgument);
            }
            if (tick > stops["box-closed"].tick) {
                credits.emplace(std::to_string(message.iID) + ":" + message.sArgument, tick);
            }
        }
    };
    game.Run({"/scene", "StartUp.xml", "/debuginfolevel", "2"});

    EXPECT_EQ(offered, "");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(stops["ok-without-name"].dialog, "NewProfile");
    EXPECT_EQ(stops["main"].dialog, "Main");
    EXPECT_EQ(welcome, "Welcome, Ada!");
    EXPECT_EQ(SavedProfiles(game), std::vector<std::string>{"Ada"});

    EXPECT_TRUE(spawned);
    EXPECT_TRUE(secondRefused);
    EXPECT_EQ(game.Log().Count("CAIMessageBox:: Trying to spawn message box when one is already spawned. Rejecting."), 1);
    EXPECT_TRUE(gaEntityManager::Instance().GetEntityByName("MessageBox") == nullptr);
    EXPECT_FALSE(boxUpAfterOk);
    EXPECT_EQ(pressed, (std::vector<std::string>{"MessageBox\\Ok", "TestBox\\Ok"}));
    EXPECT_EQ(stops["box-closed"].dialog, "Main");
    EXPECT_EQ(stops["box-closed"].window, "");

    // Credits: the menus stop, and the scene is reset before the level is
    // cleared and the credits scene asked for.
    const std::string reset = std::to_string(MSG_RESET_SCENE) + ":", clear = std::to_string(MSG_CLEAR_LEVEL) + ":",
                      load = std::to_string(MSG_LOAD_SCENE) + ":Credits.xml";
    ASSERT_TRUE(credits.count(reset) && credits.count(clear) && credits.count(load));
    EXPECT_GT(credits[reset], stops["credits"].tick - 10);
    EXPECT_EQ(credits[clear], credits[reset] + 1);
    EXPECT_EQ(credits[load], credits[reset] + 2);
    EXPECT_EQ(game.Log().Count("Load scene: Credits.xml."), 1);
}

// The relative cursor on a scene of the test's own: the mouse moves it by
// its movement times the sensitivity times ten, the stick (once the options
// turn it on) by its position likewise, the screen's edges hold it and it
// leaves an edge at once; a requested image shows for one tick.
TEST(EndToEnd, RelativeCursorFollowsTheMouseAndTheStickWithinTheScreen)
{
    CGameHarness game;
    ASSERT_TRUE(game.WriteProgramDocument(
        "Scenes/CursorFixture.lbm", "<Scene><AllEntities><Entity FileName=\"CursorFixture\\Cursor.xml\"/></AllEntities></Scene>\n"));
    ASSERT_TRUE(game.WriteProgramDocument(
        "Entities/CursorFixture/Cursor.lbm",
        "<Entity Name=\"Fixture Cursor\">\n"
        "  <SubEntityList><SubEntity FileName=\"Arrow.xml\"/><SubEntity FileName=\"HandTake.xml\"/></SubEntityList>\n"
        "  <AIList><AIPhysics Name=\"CAINoPhysics\"/>\n"
        "    <SuffixAIList><AI Name=\"CAIMouse\"><p3Position Value=\"512,384,0\"/></AI></SuffixAIList>\n"
        "  </AIList>\n"
        "</Entity>\n"));
    for (const std::string image : {"Arrow", "HandTake"}) {
        ASSERT_TRUE(game.WriteProgramDocument("Entities/CursorFixture/" + image + ".lbm",
                                              "<Entity Name=\"" + image +
                                                  "\"><AIList><AIPhysics Name=\"CAINoPhysics\"/></AIList></Entity>\n"));
    }
    CScript s;
    s.Wait(10);
    s.Line("mouse move 35 0");   // 5 units: 30 to the right
    s.Wait(3);
    s.Line("mouse move 0 -70");   // 10 units: 60 up
    s.Wait(3);
    s.Line("joy axis 0 32767");   // the stick fully right, held
    s.Wait(6);
    s.Line("joy axis 0 0");
    s.Wait(3);
    s.Line("mouse move -7 0");   // off the edge at once
    s.Wait(3);
    s.Line("joy axis 1 -32767");   // fully up, past the top
    s.Wait(4);
    s.Line("joy axis 1 0");
    s.Wait(3);
    const int requestTick = s.Frames();
    s.Wait(5);
    game.m_sReplayScript = s.Text();
    game.m_iTicks        = s.Frames();

    std::vector<std::pair<float, float>> positions;   // each new place, in order
    std::map<int, std::string>           shown;       // tick -> the visible image
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        gaGlobalOptions::Instance().bActivateJoystick = true;
        CBroker& broker = CBroker::Instance();
        const std::pair<float, float> at = {broker.GetFloatSubParameterRet("Mouse\\fXPosition", -1.0f),
                                            broker.GetFloatSubParameterRet("Mouse\\fYPosition", -1.0f)};
        if (positions.empty() || positions.back() != at) {
            positions.push_back(at);
        }
        if (const CEntity* cursor = gaEntityManager::Instance().GetEntityByName("Fixture Cursor")) {
            for (const CEntity* child = cursor->GetFirstChild(); child; child = child->GetNext()) {
                if (child->IsVisibleGlobal()) {
                    shown[tick] += child->GetName();
                }
            }
        }
        if (tick == requestTick) {
            broker.SetStringSubParameter("Mouse\\sCursor", "handtake");
        }
    };
    ASSERT_EQ(game.Run({"/scene", "CursorFixture.xml", "/debuginfolevel", "2"}), 0);

    const float stick = 100.0f / 7.0f * 10.0f;   // the stick's full position, a tick
    const std::vector<std::pair<float, float>> expected = {
        {512, 384}, {542, 384}, {542, 324},   // the mouse, at the sensitivity 0.6
        {542 + stick, 324}, {542 + 2 * stick, 324}, {542 + 3 * stick, 324}, {1024, 324},   // held at the edge
        {1018, 324},   // and back at once
        {1018, 324 - stick}, {1018, 324 - 2 * stick}, {1018, 0},
    };
    ASSERT_EQ(positions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(positions[i].first, expected[i].first, 1e-3);
        EXPECT_NEAR(positions[i].second, expected[i].second, 1e-3);
    }
    EXPECT_EQ(shown[requestTick], "Arrow");
    EXPECT_EQ(shown[requestTick + 1], "HandTake");
    EXPECT_EQ(shown[requestTick + 2], "Arrow");
}
