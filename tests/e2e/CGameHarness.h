#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/tInputState.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

class CEntity;
class CMyD3DApplication;
class CReplayInput;

// The level caches a ctest run builds once (the end-to-end CMakeLists'
// fixture) for its other entries, named by OSTREL_E2E_LEVEL_CACHES: copied
// into a program folder's "Levels", so its first game loads the level as a
// player's second start does rather than rebuilding it. Nothing without the
// variable or the folder (a test run by hand builds its own).
void CopyLevelCachesOfTheRun(const std::string& programFolder);

// Runs the real program (RunProgram, the game's CMyD3DApplication) over a copy
// of the demo data built into the test build's program folder, headless: the
// platform clock is virtual and every sleep advances it, so ticks run as fast
// as the machine allows; sound plays silently on that clock unless the test
// sets its own device (SetTestAudioDevice, after the harness is made); input
// comes from a replay script; boxes are only logged. Optionally on the real platform window with its GL device (the
// offscreen driver in test runs; declare such tests GL).
//
// One harness at a time per process: the program's start-up state is global.
class CGameHarness
{
public:
    CGameHarness();
    ~CGameHarness();
    CGameHarness(const CGameHarness&) = delete;
    CGameHarness& operator=(const CGameHarness&) = delete;

    // ---- before Run ----
    int         m_iTicks = 300;      // the run closes the window after the frame of this tick
    bool        m_bWindow = false;   // the platform window and GL; else the null device
    // A frame is drawn after every this many ticks, as on a machine that
    // draws 20 frames a second, and always after a tick whose frame a test
    // keeps (m_screenshotsAt, the run's last) or that queued overlay drawing
    // (the autosave's notice, shown for one frame). Input is read and the
    // game ticks every tick either way. 1: a frame after every tick.
    int         m_iTicksPerFrame = 3;
    // Every drawn frame read back into m_lastFrame, for a test that looks
    // at each frame a player sees (a tick hook reads the one drawn after the
    // tick before). Off, only the frames a test keeps and the run's last.
    bool        m_bReadEveryFrame = false;
    std::string m_sReplayScript;     // CReplayInput script of the run
    // Frames to keep on the way, in tick order: each is written as a PNG
    // (WriteScreenshot) under its name with the first frame drawn after its
    // tick.
    std::vector<std::pair<int, std::string>> m_screenshotsAt;
    // Runs inside every game tick, after the game's own tick.
    std::function<void(CMyD3DApplication& app, int tick)> m_onTick;
    // The engine showcase ("Frontend.xml" and "World.xml"), a fixture of the
    // engine's tests (tests/e2e/showcase): the world scene's level load and
    // its views of the options, the music tracks and the credits tick after
    // the game's own tick (before m_onTick).
    bool m_bShowcaseGlue = false;
    // Topic 1's opening cut-scene plays in a new game. Off (the default), the
    // run's program folder holds a Topic1 without the link to it, so tests of
    // other things play at once.
    bool m_bOpeningCutScene = false;

    // The program's command line, one token per element. The exit code.
    // Runs may follow each other on the same program and per-user folders
    // (what one run wrote, the next finds); the results below are each run's.
    int Run(const std::vector<std::string>& tokens = {});

    // From the tick hook: the run closes the window within `ticks` ticks
    // (never later than m_iTicks), so a test whose steps are done leaves
    // room only for its last pictures.
    void EndWithin(int ticks) { m_iTicks = std::min(m_iTicks, m_iTicksRun + ticks); }

    // ---- results ----
    int                    m_iTicksRun = 0;
    std::vector<uint32_t>  m_lastFrame;   // ARGB, top row first, of the last frame drawn
    uint32_t               m_iFrameWidth = 0, m_iFrameHeight = 0;
    std::vector<std::string> m_screenshotsWritten;   // paths of m_screenshotsAt's frames, in order
    std::vector<tInputState> m_inputStates;   // the record as each tick saw it
    // The run's scripted input (owned by the running program, null outside
    // Run), for events a test gives from its tick hook: they land in the
    // next tick.
    CReplayInput*            m_pReplay = nullptr;
    // The tick that lets go of ClickLeft's button; -1 when none is held.
    int                      m_iLeftUpTick = -1;

    // Writes the last frame as a PNG below the test build's e2e-artifacts.
    // The file's path, or "" when there is no frame or it cannot be written.
    std::string WriteScreenshot(const std::string& name) const;

    // ---- the mouse, from the tick hook during Run ----
    // The pointer, from the next tick on, where a player clicks the entity:
    // a point of its picture (or of its parts' pictures) that nothing drawn
    // after it covers and where the picking answers it or a part of it. The
    // box's middle first, then the first such point of a 7 x 7 grid over the
    // box (lumber behind a stump). False, with no move and the reason in
    // LastRefusal(), without a replay, for a null entity, an empty box or
    // when no point of the box on the screen will do.
    bool PointAt(const CEntity* entity);
    // Why the last PointAt refused, naming what covers the entity; "" after
    // one that moved the pointer.
    const std::string& LastRefusal() const { return m_sLastRefusal; }
    // A left click where the pointer is: down in the next tick, up in the
    // one after (an input frame with both would show no press). With a
    // MoveMouseTo in the same tick the press comes in the move's frame.
    void ClickLeft();

    CLogCapture&       Log() { return m_log; }
    // Disk paths of the run's program folder and per-user folder.
    const std::string& ProgramFolder() const { return m_program.Path(); }
    const std::string& UserFolder() const    { return m_user.Path(); }
    std::string        UserFile(const std::string& name) const { return m_user.Path() + "/" + name; }
    // An integer the program saved in a binary document of the per-user
    // folder (such as "Options.lbm"); false when the file, the document or
    // the key is missing.
    bool ReadSavedInt(const std::string& userFile, const char* key, int32_t& value) const;
    // A later run on other folders continues this one's saves: the per-user
    // folder copied to `folder`, or a copy of `folder` over it.
    void CopyUserFolderTo(const std::string& folder) const;
    void CopyUserFolderFrom(const std::string& folder) const;
    // Writes a file below the program folder (data a test adds or damages).
    void WriteProgramFile(const std::string& relative, const std::string& bytes) const;
    void RemoveProgramFile(const std::string& relative) const;
    // Text XML compiled by the build's lbm and written below the program
    // folder as the binary document the program reads (`relative` names the
    // ".lbm" file). False, with a test failure, when lbm refuses it.
    bool WriteProgramDocument(const std::string& relative, const std::string& xmlText) const;
    // The intro leads to `scene` rather than to the start-up menus: its
    // entity, changed, lies loose beside the program (loose files win over
    // Data.grp's members).
    void PointIntroAt(const std::string& scene) const;

private:
    void LeaveOutOpeningCutScene() const;

    struct tClock;
    std::string             m_sLastRefusal;
    CTempFolder             m_program;
    CTempFolder             m_user;
    CLogCapture             m_log;
    std::unique_ptr<tClock> m_clock;
};
