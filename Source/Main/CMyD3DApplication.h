#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/CD3DApplication.h"
#include "engine/input/tInputState.h"

class CPlatformInput;
class CSettingsStore;

// Start-up settings of the process, written by the command line before and
// after the application exists.
extern std::string FirstSceneName;     // the scene the first device initialisation loads; "Intro.xml"
extern bool        AutoRebuildCache;   // the constructor goes on without the group file

// The settings file that keeps the window settings between runs, in the
// per-user folder; its value names are those the program always used.
constexpr const char* kWindowSettingsFile = "\\WindowSettings.ini";

// The game's application: fills the framework's hooks with the game. The
// constructor runs the first half of start-up (group file, window settings,
// options, player profiles); InitOnce brings up input, sound and the
// frontend; the device hooks forward device events to every manager that
// owns device resources and load the first scene; GameTick runs the managers
// in a fixed order once per 1/60 s; RenderFrame draws one frame in a fixed
// order. One instance per process.
class CMyD3DApplication : public CD3DApplication
{
public:
    using tFactory = std::unique_ptr<CMyD3DApplication> (*)();

    // The application, made on first use (through the factory when one is
    // set: the end-to-end tests run a class derived from this one).
    static CMyD3DApplication& Instance();
    static bool               HasInstance();
    static void               DestroyInstance();
    static void               SetFactory(tFactory factory);

    CMyD3DApplication();
    ~CMyD3DApplication() override;

    // False when the group file could not be opened and no cache rebuild was
    // asked for: the program must end with exit code 1 (the message was
    // shown). Nothing else was started then.
    bool IsStartUpValid() const { return m_bStartUpValid; }

    tInputState& GetInputState() { return m_inputState; }

    // Ends a batch job: device objects, device and window are released, input
    // and sound closed, and nothing is saved (no profiles, window settings
    // or options).
    void ReleaseWithoutSaving();
    void CloseWithoutSaving(int exitCode) override
    {
        m_bSaveOnShutdown = false;
        CD3DApplication::CloseWithoutSaving(exitCode);
    }

    // The window settings file: read by the constructor (then the options),
    // written by Shutdown (then the options).
    void LoadWindowSettings();
    void SaveWindowSettings();

    int64_t HandleMessage(const tAppMessage& message) override;
    void    Pause(bool pause) override { CD3DApplication::Pause(pause); }

    // One game tick; public for the cache rebuild, which runs one by hand.
    void GameTick() override;

    // Game ticks since start modulo 60: the second mark is logged on wrap.
    int GetGameTickCounter() const { return m_iGameTickCounter; }

    // The black bars that fill a full screen whose aspect is not 4:3, in
    // logical screen units; empty for a 4:3 display.
    struct tScreenRect
    {
        float fLeft, fTop, fRight, fBottom;
    };
    static int ComputeScreenBars(float aspect, tScreenRect bars[2]);

protected:
    tStatus ConfirmDevice(const tDeviceCaps& caps, uint32_t behaviourFlags, ePixelFormat backBufferFormat) override;
    tStatus InitOnce() override;
    tStatus InitDeviceObjects() override;
    tStatus RestoreDeviceObjects() override;
    tStatus UpdateFrame() override;
    tStatus RenderFrame() override;
    tStatus InvalidateDeviceObjects() override;
    tStatus DeleteDeviceObjects() override;
    tStatus Shutdown() override;
    // Saves the game in play first, while its entities still live.
    bool    ReleaseDevice() override;

    // The input source of the run: the window's (SDL). The end-to-end tests
    // play a script instead.
    virtual std::unique_ptr<CPlatformInput> CreateInputSource();

    void RenderScreenBars();

private:
    tInputState m_inputState;
    bool        m_bStartUpValid    = true;
    bool        m_bSaveOnShutdown  = true;
    bool        m_bFirstFrameClear = true;
    int         m_iGameTickCounter = 0;
    // The window settings as read at start: the save writes its values over
    // them, so values this program does not write are kept, and a damaged
    // file is read (and reported) once.
    std::unique_ptr<CSettingsStore> m_windowSettings;
};
