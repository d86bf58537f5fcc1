// The real program killed (SIGKILL) while it autosaves, two dozen times in
// three rounds of eight, each round over a per-user folder of its own (one
// CTest entry a round, so each stays well inside its time limit): after every
// kill the profiles file or its backup
// still reads and holds the saved game, the next start of the program finds
// it, and a continue from it (the menus' way, in this process) restores the
// game rather than starting the topic anew.
//
// The child is the game executable itself, started as "/scene Game.xml" over
// a copy of the demo program folder whose game logic (a loose entity file,
// which wins over the group file's member) autosaves every few ticks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"
#include "tools/common/DemoProgramFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 3;
constexpr int kKillsPerRound = 8;
// A start that never reaches its kill is a hang of the program. The first
// start builds the level caches, and a sanitized program on a machine with a
// test on every core takes most of a minute only to reach its first scene.
constexpr auto kRunLimit = 180s;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Topic 1 without the link to its opening cut-scene: the cut-scene's movie
// mode allows no save, and it would hold every start for half a minute.
void LeaveOutOpeningCutScene(const fs::path& program)
{
    const std::string    bytes = ReadBytes(fs::path(OSTREL_BINARY_DIR) / "data-group/Scenario/Topic1.lbm");
    std::vector<uint8_t> changed;
    ASSERT_TRUE(Topic1WithoutOpeningCutScene(std::vector<uint8_t>(bytes.begin(), bytes.end()), changed))
        << "Topic 1 has no link to its opening cut-scene";
    std::ofstream(program / "Scenario/Topic1.lbm", std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()), std::streamsize(changed.size()));
}

// A demo entity with some of its values changed, compiled by the build's lbm
// and laid loose beside the program (a loose file wins over the group
// file's member).
void WriteChangedEntity(const fs::path& program, const std::string& relative,
                        const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string text = ReadBytes(fs::path(OSTREL_SOURCE_DIR) / "data/Grouped" / (relative + ".xml"));
    for (const auto& [key, value] : values) {
        const std::string opening = "<" + key + " Value=\"";
        const size_t      at      = text.find(opening);
        ASSERT_NE(at, std::string::npos) << relative << ": " << key;
        const size_t start = at + opening.size();
        text.replace(start, text.find('"', start) - start, value);
    }
    const CTempFolder work;
    work.WriteFile("Changed.xml", text);
    const fs::path to = program / (relative + ".lbm");
    fs::create_directories(to.parent_path());
    const tToolRun run = RunTool(OSTREL_LBM, {"compile", work.Path() + "/Changed.xml", to.string()}, work);
    ASSERT_EQ(run.iExit, 0) << run.sErr;
}

// The demo program folder as the build makes it, the program linked in (its
// folder is where the program looks for its data), a game logic that saves
// every three ticks, a topic 1 that goes straight to play and a title card
// that stays three ticks: in its two seconds the card, which pauses the
// game (no autosave comes before it is gone), held every start for 120 drawn
// frames, a quarter of a minute of a sanitized program on a busy machine.
void MakeProgramFolder(const fs::path& to)
{
    const fs::path from = fs::path(OSTREL_BINARY_DIR) / "bin";
    CopyDemoProgramFolder(from, to);
    CopyLevelCachesOfTheRun(to.string());
    std::error_code linkError;
    fs::create_hard_link(from / "ostrel2", to / "ostrel2", linkError);
    if (linkError) {
        fs::copy_file(from / "ostrel2", to / "ostrel2");
    }

    WriteChangedEntity(to, "Entities/Game/GameLogic", {{"fAutosavePeriod", "0.05"}, {"fAutosaveRetryPeriod", "0.05"}});
    WriteChangedEntity(to, "Entities/Game/GameSplash",
                       {{"fShowTime", "0.05"}, {"fFadeInTime", "0"}, {"fFadeOutTime", "0"}});
    fs::create_directories(to / "Scenario");
    LeaveOutOpeningCutScene(to);
}

// Every line the run's log files hold, in order.
std::string RunLog(const fs::path& program)
{
    std::vector<fs::path> files;
    std::error_code       error;
    for (const fs::directory_entry& entry : fs::directory_iterator(program / "DebugLogs", error)) {
        if (entry.path().extension() == ".log") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const fs::path& file : files) {
        text += ReadBytes(file);
    }
    return text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Temporary files of a write that never reached its rename.
std::vector<std::string> UnfinishedWrites(const fs::path& profiles)
{
    std::vector<std::string> found;
    std::error_code          error;
    for (const fs::directory_entry& entry : fs::directory_iterator(profiles, error)) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos) {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

// A write's temporary that was not there before: old leftovers are cleared
// by later writes, so their count alone says nothing.
bool NewUnfinishedWrite(const fs::path& profiles, const std::vector<std::string>& before)
{
    for (const std::string& name : UnfinishedWrites(profiles)) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            return true;
        }
    }
    return false;
}

// A good profiles document whose "autosave" profile holds a saved game.
bool HoldsTheSavedGame(const fs::path& file)
{
    const std::string bytes = ReadBytes(file);
    if (bytes.empty()) {
        return false;
    }
    const std::unique_ptr<enXml> root =
        BinaryXmlReadDocument(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!root || !gaGameManager::IsGoodProfilesDocument(*root)) {
        return false;
    }
    const std::string none;
    for (const enXml* profile = root->GetFirstChild(); profile; profile = profile->GetNext()) {
        if (profile->GetStringAttributeRet(hashstring("Name"), none) == "autosave") {
            return profile->FindChild(hashstring("Game")) && profile->FindChild(hashstring("PlayerAI")) &&
                   profile->FindChild(hashstring("GameLogic"));
        }
    }
    return false;
}

// Files created, renamed or written in the folders the program writes, so
// the wait for its autosave wakes with the write rather than polling the
// disk: a poll every 50 microseconds kept a core busy, taken from the
// program under test and from the test beside it on a two-core machine.
class CFolderChanges
{
public:
    CFolderChanges() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~CFolderChanges()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CFolderChanges(const CFolderChanges&) = delete;
    CFolderChanges& operator=(const CFolderChanges&) = delete;

    // Watches `folder` from now on, once it is there: call again until it
    // is. True while it is watched.
    bool Watch(const fs::path& folder, uint32_t events)
    {
        if (m_fd < 0) {
            return false;
        }
        if (m_watched.count(folder.string()) != 0) {
            return true;
        }
        if (::inotify_add_watch(m_fd, folder.c_str(), events | IN_ONLYDIR) < 0) {
            return false;
        }
        m_watched.insert(folder.string());
        return true;
    }

    // Until a change in a watched folder, or `limit` (also the whole wait
    // when nothing can be watched); what was queued is then read away.
    void Wait(std::chrono::milliseconds limit)
    {
        if (m_fd < 0) {
            std::this_thread::sleep_for(limit);
            return;
        }
        pollfd ready{m_fd, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(limit.count()));
        alignas(inotify_event) char events[4096];
        while (::read(m_fd, events, sizeof(events)) > 0) {
        }
    }

private:
    int                   m_fd;
    std::set<std::string> m_watched;
};

class CChild
{
public:
    CChild(const fs::path& program, const fs::path& dataHome)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key   = entry.substr(0, entry.find('='));
            if (key != "XDG_DATA_HOME" && key != "SDL_VIDEODRIVER" && key != "SDL_AUDIODRIVER" &&
                key != "ALSOFT_DRIVERS" && key != "ASAN_OPTIONS") {
                env.push_back(entry);
            }
        }
        env.push_back("XDG_DATA_HOME=" + dataHome.string());
        env.push_back("SDL_VIDEODRIVER=offscreen");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("ALSOFT_DRIVERS=null");
        // Killed, the program reports nothing; the GL driver's own blocks
        // are no leak of ours.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        const std::string        exe  = (program / "ostrel2").string();
        std::vector<std::string> args = {exe, "/scene", "Game.xml", "/debuginfolevel", "2"};
        std::vector<char*>       argv, envp;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The program's folder comes from its own path, not the working one.
        if (::posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CChild() { Kill(); }

    bool Started() const { return m_pid > 0; }
    // True while the program runs.
    bool Running()
    {
        if (m_pid <= 0) {
            return false;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_iStatus = status;
            m_pid     = -1;
        }
        return m_pid > 0;
    }
    // False when the program had already ended on its own.
    bool Kill()
    {
        if (!Running()) {
            return false;
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_iStatus, 0);
        m_pid = -1;
        return true;
    }
    int Status() const { return m_iStatus; }

private:
    pid_t m_pid     = -1;
    int   m_iStatus = 0;
};

// The saved game continued as the menus continue it: the last active
// profile, then the game scene with "PendingLoadGame". Play is reached from
// the restored game, not from a topic started anew.
void ExpectTheGameContinues(const fs::path& userFolder, int kill)
{
    CGameHarness game;
    fs::copy(userFolder, game.UserFolder(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.m_iTicks = 600;
    std::string player;
    int32_t     topic = 0;
    bool        hero  = false;
    game.m_onTick     = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            gaGameManager::Instance().SelectLastActiveProfile();
            PostStartSequence(true);
        }
        if (tick > 5 && player.empty() && GameLogicState() == CAIGameLogic::STATE_PLAY) {
            CBroker::Instance().GetStringSubParameter("Profile\\sPlayerName", player);
            topic         = gaGameManager::Instance().iCurrentTopic;
            hero          = CAIPlayerCharacter::GetLiveInstance() != nullptr;
            game.m_iTicks = tick + 1;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0) << "after kill " << kill;
    EXPECT_EQ(player, "autosave") << "after kill " << kill;
    EXPECT_EQ(topic, 1) << "after kill " << kill;
    EXPECT_TRUE(hero) << "after kill " << kill;
    EXPECT_FALSE(game.Log().Contains("no saved game to continue")) << "after kill " << kill;
    EXPECT_FALSE(game.Log().Contains("Error while loading")) << "after kill " << kill;
}

}  // namespace

class E2ECrashSafety : public ::testing::TestWithParam<int>
{
};

TEST_P(E2ECrashSafety, AProgramKilledWhileItAutosavesLeavesAGameThatContinues)
{
    const CTempFolder program, dataHome;
    MakeProgramFolder(program.Path());
    if (HasFatalFailure()) {
        return;
    }
    const fs::path user     = fs::path(dataHome.Path()) / "Quarel Games" / "Ostrel 2";
    const fs::path profiles = user / "Profiles";
    const fs::path file     = profiles / "Profiles.lbm";

    // The moments differ from run to run; a failure names its seed.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int          killsInAWrite = 0;
    for (int kill = 1; kill <= kKillsPerRound; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        std::error_code error;
        fs::remove_all(fs::path(program.Path()) / "DebugLogs", error);
        const std::vector<std::string> leftBefore = UnfinishedWrites(profiles);

        // Every other kill comes as a write begins (its temporary file
        // seen), the rest at any moment around an autosave. Not a coin
        // flip: about one round in thirty aimed one kill or none at a
        // write, and the round failed when that one came a moment late.
        const bool     atAWrite   = kill % 2 == 0;
        const size_t   saves      = 1 + random() % 3;
        const auto     delay      = std::chrono::microseconds(atAWrite ? random() % 400 : random() % 80000);
        CChild         child(program.Path(), dataHome.Path());
        ASSERT_TRUE(child.Started());
        const auto start = std::chrono::steady_clock::now();
        bool       armed = false, fired = false;
        std::string log;
        // Each start makes its log folder anew: a watch of its own.
        CFolderChanges changes;
        while (!fired && std::chrono::steady_clock::now() - start < kRunLimit && child.Running()) {
            // Watched before the look below, so a write begun after the
            // look wakes the wait.
            bool watching = changes.Watch(profiles, IN_CREATE | IN_MOVED_TO);
            if (!atAWrite) {
                watching = changes.Watch(fs::path(program.Path()) / "DebugLogs", IN_CREATE | IN_MODIFY) && watching;
            }
            // The very first run is not killed before a game has reached the disk.
            armed = armed || fs::exists(file);
            if (armed && atAWrite) {
                fired = NewUnfinishedWrite(profiles, leftBefore);
            } else if (armed) {
                log   = RunLog(program.Path());
                fired = Count(log, "Starting Autosave") >= saves;
            }
            if (!fired) {
                // The limit only looks again at a program that ended or hung.
                changes.Wait(watching ? 200ms : 10ms);
            }
        }
        ASSERT_TRUE(fired) << "no autosave within the limit; the program "
                           << (child.Running() ? "still ran" : "had ended") << "\n" << RunLog(program.Path());
        std::this_thread::sleep_for(delay);
        ASSERT_TRUE(child.Kill()) << "the program ended on its own: status " << child.Status() << "\n"
                                  << RunLog(program.Path());
        log = RunLog(program.Path());
        // This start found what the kill before it left.
        if (kill > 1) {
            EXPECT_TRUE(log.find("Loaded profiles from file") != std::string::npos) << log;
            EXPECT_EQ(log.find("Warning. Failed to load profiles."), std::string::npos) << log;
        }
        if (NewUnfinishedWrite(profiles, leftBefore)) {
            ++killsInAWrite;
        }

        EXPECT_TRUE(HoldsTheSavedGame(file) || HoldsTheSavedGame(file.string() + ".bak"))
            << "neither the profiles file nor its backup holds the saved game";
        ExpectTheGameContinues(user, kill);
        if (HasFatalFailure()) {
            return;
        }
    }
    // The kills did land inside the writes they were aimed at.
    EXPECT_GT(killsInAWrite, 0);
    std::printf("%d of %d kills landed inside a write of the profiles file or its backup\n", killsInAWrite,
                kKillsPerRound);
}

INSTANTIATE_TEST_SUITE_P(Round, E2ECrashSafety, ::testing::Range(0, kRounds));
