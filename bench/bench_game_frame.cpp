// The running game's frame: the real program over a copy of the demo data
// on the GL device (SDL's offscreen driver) at 1024 x 768, a new game
// started as the main menu starts one, the hero walking a fixed route over
// the meadow for 600 frames, then 600 more on the same loop while the crate
// by the hut moves every second (its dynamic collision changes, so the
// searches after it bring their regions up to date). Printed: median, 95th
// and 99th percentile and the worst of the frame and of its tick in
// wall-clock time, beside a frame of the same device that only clears and
// presents (the renderer's floor); the start-up to the game scene's first
// frame; the peak resident memory. Each figure with its target on this
// machine kind's software renderer; a missed target is reported, not failed.
//
// The platform clock is virtual (every sleep passes at once), so frames run
// back to back and a frame's wall time is its real cost. The level caches
// are built first in a child process, as the game's first run leaves them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Main/StartUp.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "bench/support/CBenchProgram.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/FileIO.h"
#include "engine/platform/render/CRenderDevice.h"
#include "tools/common/DemoProgramFolder.h"

namespace {

using tClock = std::chrono::steady_clock;

constexpr int kWalkFrames  = 600;
constexpr int kFloorFrames = 120;

double MsSince(tClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(tClock::now() - start).count();
}

// The calling thread's CPU time: what a tick costs when other work does not
// take the processor away in the middle of it.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The level point in the middle of a map cell of the play area (local
// column and row, docs/demo-world.md).
CVector2 AreaCell(int column, int row)
{
    return CVector2(50.0f * float(column - row), -1000.0f + 25.0f * float(column + row));
}

// A loop over the open meadow around the hero's start (local cell 20, 20),
// west of the hut and clear of the maze, the pocket and the swamp: about
// 1,100 level units, longer than 600 frames of walking at one unit a tick.
const CVector2 kRoute[] = {AreaCell(17, 23), AreaCell(15, 19), AreaCell(19, 15), AreaCell(20, 20)};
constexpr int  kRouteLength = int(sizeof(kRoute) / sizeof(kRoute[0]));

// The crate by the hut (a dynamic collision of the level's objects) moves
// between its place and one beside the loop, off the hero's way, once a
// second of the second route.
const CVector2 kCrateSpots[] = {AreaCell(20, 22), AreaCell(22, 24)};
constexpr int  kCrateMoveTicks = 60;

enum ePhase
{
    PHASE_STARTING,   // menus, loading, the topic's splash
    PHASE_WALKING,    // the measured frames
    PHASE_CRATE,      // the same loop again, the crate moving
    PHASE_FLOOR,      // clear and present only
    PHASE_DONE,
};

struct tRoute
{
    std::vector<double> frameMs, tickMs, tickCpuMs, renderMs;
};

struct tResults
{
    tRoute              walk, crate;
    std::vector<double> floorMs;
    int                 crateMoves = 0;
    // Wall milliseconds from the program's start to the first frame (shown)
    // of each milestone; negative when it was not reached.
    double menusMs = -1.0, loadingMs = -1.0, levelMs = -1.0, playMs = -1.0;
    float  walked = 0.0f;   // level units the hero covered in the measured frames
    int    walksRefused = 0;
    uint32_t width = 0, height = 0;
};

tResults             g_results;
tClock::time_point   g_start;

tRoute* RouteOf(ePhase phase)
{
    return phase == PHASE_WALKING ? &g_results.walk : phase == PHASE_CRATE ? &g_results.crate : nullptr;
}

// The game's application with the bench's start, route and measurements.
class CBenchGame : public CMyD3DApplication
{
public:
    void GameTick() override
    {
        m_eTickPhase = m_ePhase;
        if (m_ePhase == PHASE_FLOOR) {
            return;
        }
        const tClock::time_point start    = tClock::now();
        const double             cpuStart = ThreadCpuMs();
        CMyD3DApplication::GameTick();
        const double ms    = MsSince(start);
        const double cpuMs = ThreadCpuMs() - cpuStart;
        ++m_iTicks;
        if (m_iTicks == 1) {
            // What the main menu posts for "New game" with a new player.
            CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Bench");
            for (const char* text : {"ConfirmReplaceProfile", "ResetScene", "ClearLevel", "FrontendStop",
                                     "LoadScene(Game.xml)"}) {
                CMessagesBroker::Instance().PostMessageText(text, -1);
            }
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        if (m_ePhase == PHASE_STARTING) {
            const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
            if (!logic || !hero || logic->GetState() != CAIGameLogic::STATE_PLAY) {
                return;
            }
            // Play began in this tick, with the topic's start (its zones
            // fill the animal pools): the measured ticks begin with the next.
            m_ePhase   = PHASE_WALKING;
            m_lastSpot = hero->GetGroundPosition();
        } else if (tRoute* route = RouteOf(m_eTickPhase)) {
            route->tickMs.push_back(ms);
            route->tickCpuMs.push_back(cpuMs);
        }
        if (!hero) {
            return;
        }
        if (m_ePhase == PHASE_CRATE && ++m_iCrateTicks % kCrateMoveTicks == 0) {
            MoveCrate();
        }
        g_results.walked += Length(hero->GetGroundPosition() - m_lastSpot);
        m_lastSpot = hero->GetGroundPosition();
        // The next stop once he stands; a stop he cannot reach is passed by.
        for (int tries = 0; !hero->IsMoving() && tries < kRouteLength; ++tries) {
            const CVector2& stop = kRoute[m_iNextStop];
            m_iNextStop          = (m_iNextStop + 1) % kRouteLength;
            if (hero->WalkToPointByRoute(stop, nullptr, nullptr, false)) {
                break;
            }
            ++g_results.walksRefused;
        }
    }

protected:
    tStatus UpdateFrame() override
    {
        // A frame lasts from one tick's start to the next: tick, drawing,
        // present and the passes of the message loop between.
        const tClock::time_point now = tClock::now();
        if (m_bFrameDrawn) {
            const double ms = std::chrono::duration<double, std::milli>(now - m_frameStart).count();
            if (tRoute* route = RouteOf(m_eFramePhase)) {
                route->frameMs.push_back(ms);
            } else if (m_eFramePhase == PHASE_FLOOR) {
                g_results.floorMs.push_back(ms);
            }
            MarkMilestones(std::chrono::duration<double, std::milli>(now - g_start).count());
        }
        m_frameStart  = now;
        m_bFrameDrawn = false;
        return CMyD3DApplication::UpdateFrame();
    }

    tStatus RenderFrame() override
    {
        m_eFramePhase = m_eTickPhase;
        m_bFrameDrawn = true;
        CRenderDevice& device = *GetDevice();
        if (m_eFramePhase == PHASE_FLOOR) {
            if (StatusSucceeded(device.BeginScene())) {
                device.Clear(CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
                device.EndScene();
            }
        } else {
            const tClock::time_point start = tClock::now();
            const tStatus            hr    = CMyD3DApplication::RenderFrame();
            if (tRoute* route = RouteOf(m_eFramePhase)) {
                route->renderMs.push_back(MsSince(start));
            }
            if (StatusFailed(hr)) {
                return hr;
            }
        }
        NoteFrameKind();
        if (m_eFramePhase == PHASE_WALKING && int(g_results.walk.renderMs.size()) == kWalkFrames) {
            const tSurfaceDesc desc = device.GetBackBufferDesc();
            g_results.width         = desc.width;
            g_results.height        = desc.height;
            m_ePhase                = PHASE_CRATE;
        } else if (m_eFramePhase == PHASE_CRATE && int(g_results.crate.renderMs.size()) == kWalkFrames) {
            m_ePhase = PHASE_FLOOR;
        } else if (m_eFramePhase == PHASE_FLOOR && ++m_iFloorFrames == kFloorFrames + 1) {
            // One more than measured: its end closes the last measured one.
            m_ePhase = PHASE_DONE;
            Close();
        }
        return STATUS_OK;
    }

private:
    // As a push or a script moves it: the entity's place, which its dynamic
    // collision follows in its next tick.
    void MoveCrate()
    {
        CEntity* crate = enEntityManager::Instance().GetEntityByName("Blocking Crate");
        if (!crate) {
            return;
        }
        const CVector2& spot = kCrateSpots[(m_iCrateTicks / kCrateMoveTicks) % 2];
        CMatrix         m    = crate->GetMatrix();
        m.m[3][0]            = spot.x;
        m.m[3][1]            = spot.y;
        crate->SetMatrix(m);
        crate->UpdateGlobalMatrix(true);
        ++g_results.crateMoves;
    }

    // What the frame just drawn showed, for the milestones read when it ends.
    void NoteFrameKind()
    {
        const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
        m_bShowedMenus   = true;
        m_bShowedLoading = logic != nullptr;
        m_bShowedLevel   = logic && logic->GetState() >= CAIGameLogic::STATE_START_SCENARIO &&
                         logic->GetState() != CAIGameLogic::STATE_FAILED;
        m_bShowedPlay = logic && logic->GetState() == CAIGameLogic::STATE_PLAY;
    }

    void MarkMilestones(double ms) const
    {
        const auto mark = [ms](bool shown, double& at) {
            if (shown && at < 0.0) {
                at = ms;
            }
        };
        mark(m_bShowedMenus, g_results.menusMs);
        mark(m_bShowedLoading, g_results.loadingMs);
        mark(m_bShowedLevel, g_results.levelMs);
        mark(m_bShowedPlay, g_results.playMs);
    }

    ePhase             m_ePhase      = PHASE_STARTING;
    ePhase             m_eTickPhase  = PHASE_STARTING;   // the phase the current frame's tick ran in
    ePhase             m_eFramePhase = PHASE_STARTING;   // the phase of the frame drawn last
    int                m_iTicks       = 0;
    int                m_iFloorFrames = 0;
    int                m_iNextStop    = 0;
    int                m_iCrateTicks  = 0;
    CVector2           m_lastSpot;
    tClock::time_point m_frameStart;
    bool               m_bFrameDrawn    = false;
    bool               m_bShowedMenus   = false;
    bool               m_bShowedLoading = false;
    bool               m_bShowedLevel   = false;
    bool               m_bShowedPlay    = false;
};

std::unique_ptr<CMyD3DApplication> MakeBenchGame()
{
    return std::make_unique<CBenchGame>();
}

// Topic 1 without its link to the opening cut-scene, loose beside the
// program (loose files win over the group file's): the hero is the
// player's from the first tick of play. False when the topic is not as
// expected.
bool LeaveOutOpeningCutScene(const CBenchProgram& program)
{
    std::vector<uint8_t> bytes, changed;
    if (!ReadWholeFile(std::string(OSTREL_BENCH_BINARY_DIR) + "/data-group/Scenario/Topic1.lbm", bytes) ||
        !Topic1WithoutOpeningCutScene(bytes, changed)) {
        return false;
    }
    program.WriteProgramFile("Scenario/Topic1.lbm", std::string(changed.begin(), changed.end()));
    return true;
}

// The level caches, built by the program's own batch job in a child
// process (its memory is not this one's). Wall milliseconds; negative when
// the job failed.
double BuildLevelCaches()
{
    const tClock::time_point start = tClock::now();
    const pid_t              child = fork();
    if (child == 0) {
        _exit(RunProgram({"/autorebuildcache"}));   // no destructors: the folders are the parent's
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return MsSince(start);
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void PrintFigure(const char* label, double value, const char* unit, double target)
{
    if (target > 0.0) {
        std::printf("  %-56s %9.2f %-3s target < %g %s: %s\n", label, value, unit, target, unit,
                    value < target ? "met" : "MISSED");
    } else {
        std::printf("  %-56s %9.2f %s\n", label, value, unit);
    }
}

// The median and the tail; targets of 0 are none.
void PrintSeries(const char* name, const std::vector<double>& values, double medianTarget, double worstTarget)
{
    const std::string median = std::string(name) + ", median";
    const std::string p95    = std::string(name) + ", 95th percentile";
    const std::string p99    = std::string(name) + ", 99th percentile";
    const std::string worst  = std::string(name) + ", worst";
    PrintFigure(median.c_str(), Percentile(values, 0.5), "ms", medianTarget);
    PrintFigure(p95.c_str(), Percentile(values, 0.95), "ms", 0.0);
    PrintFigure(p99.c_str(), Percentile(values, 0.99), "ms", 0.0);
    PrintFigure(worst.c_str(), values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()), "ms",
                worstTarget);
}

void PrintRoute(const tRoute& route)
{
    PrintSeries("frame", route.frameMs, 16.7, 33.0);
    PrintSeries("tick", route.tickMs, 2.0, 8.0);
    PrintSeries("tick, main thread CPU time", route.tickCpuMs, 0.0, 0.0);
    PrintSeries("drawing (in the frame)", route.renderMs, 0.0, 0.0);
}

}  // namespace

int main()
{
    // The GL device without a display, the sound on OpenAL's silent output.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);

    CBenchProgram program(OSTREL_BENCH_BINARY_DIR "/bin");
    program.WriteUserFile("WindowSettings.ini", "FullScreen=0\nWidth=1024\nHeight=768\n");
    if (!LeaveOutOpeningCutScene(program)) {
        std::fprintf(stderr, "bench_game_frame: topic 1 of the build's demo data is not as expected\n");
        return 1;
    }
    const double cachesMs = BuildLevelCaches();
    if (cachesMs < 0.0) {
        std::fprintf(stderr, "bench_game_frame: the level caches could not be built\n");
        return 1;
    }

    CMyD3DApplication::SetFactory(&MakeBenchGame);
    g_start        = tClock::now();
    const int code = RunProgram({"/scene", "Frontend.xml"});
    CMyD3DApplication::SetFactory(nullptr);
    const tResults& r = g_results;
    if (code != 0 || r.walk.frameMs.size() < size_t(kWalkFrames) - 1 ||
        r.crate.frameMs.size() < size_t(kWalkFrames) || r.floorMs.size() < size_t(kFloorFrames)) {
        std::fprintf(stderr,
                     "bench_game_frame: the run ended early (exit %d, %zu + %zu walking frames, %zu floor frames); "
                     "see %s/DebugLogs\n",
                     code, r.walk.frameMs.size(), r.crate.frameMs.size(), r.floorMs.size(),
                     program.ProgramFolder().c_str());
        std::fflush(stderr);
        _exit(1);   // keep the folder and its logs for a look
    }

    const double frame = Percentile(r.walk.frameMs, 0.5);
    const double floor = Percentile(r.floorMs, 0.5);
    std::printf("The game frame: demo level, GL device offscreen, %u x %u, %d frames of the hero walking a loop "
                "twice (%.0f level units; %d stops refused)\n",
                r.width, r.height, 2 * kWalkFrames, double(r.walked), r.walksRefused);
    std::printf("The first time round\n");
    PrintRoute(r.walk);
    std::printf("The second time round, the crate by the hut moved every second (%d moves)\n", r.crateMoves);
    PrintRoute(r.crate);
    std::printf("The renderer\n");
    PrintSeries("floor (clear and present only)", r.floorMs, 0.0, 0.0);
    std::printf("  %-56s %9.2fx\n", "median frame against the floor", floor > 0.0 ? frame / floor : 0.0);
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) {
        std::printf("  %-56s %9.2f  (on %ld processors; the frame's pixels are drawn by the renderer's threads)\n",
                    "load average of the machine (1 minute)", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    }
    std::printf("Start-up, wall time from the program's start (level caches built before)\n");
    PrintFigure("to the first frame (the menus)", r.menusMs, "ms", 0.0);
    PrintFigure("to the game scene's first frame (loading bar)", r.loadingMs, "ms", 0.0);
    PrintFigure("to the game scene's first frame with its level", r.levelMs, "ms", 1000.0);
    PrintFigure("to play (after the topic's 2-s splash of game time)", r.playMs, "ms", 0.0);
    PrintFigure("building the level caches (a first run, own process)", cachesMs, "ms", 0.0);
    std::printf("Memory\n");
    PrintFigure("peak resident memory (ru_maxrss)", double(PeakResidentBytes()) / (1024.0 * 1024.0), "MB", 256.0);
    return 0;
}
