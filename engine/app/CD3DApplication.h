#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/CDeviceEnumeration.h"
#include "engine/app/GameFrame.h"
#include "engine/base/tmSingleton.h"

class CPlatformWindow;
struct tWindowEvent;
struct tShellEvent;

// Framework failures beyond engine/base/Status.h.
constexpr tStatus ERR_NODIRECT3D          = static_cast<tStatus>(0x82000001u);
constexpr tStatus ERR_NOCOMPATIBLEDEVICES = static_cast<tStatus>(0x82000003u);
constexpr tStatus ERR_NONZEROREFCOUNT     = static_cast<tStatus>(0x8200000Au);
constexpr tStatus ERR_RESETFAILED         = static_cast<tStatus>(0x8200000Cu);
constexpr tStatus ERR_NULLREFDEVICE       = static_cast<tStatus>(0x8200000Du);
constexpr tStatus STATUS_FILENOTFOUND     = static_cast<tStatus>(0x80070002u);

enum eErrorMsgType
{
    ERRMSG_WARNING       = 0,
    ERRMSG_MUSTEXIT      = 1,
    ERRMSG_SWITCHEDTOREF = 2,
};

// A message of the window to the application, handled by HandleMessage. The
// window's events and the shell's keyboard messages are turned into these,
// so a game's handler sees one stream in arrival order.
struct tAppMessage
{
    enum eKind
    {
        PAINT,            // the window must be drawn again
        SIZE_MINIMIZED,
        SIZE_MAXIMIZED,
        SIZE_RESTORED,
        SIZE_CHANGED,     // iWidth, iHeight: the client area's new size
        ACTIVATE,         // bFocus: the window got or lost the keyboard focus
        CLOSE,            // close the window and end the message loop
        KEY_DOWN,
        CHARACTER,        // iCharacter: one UTF-16 unit of typed text
        COMMAND,          // iCommand: an accelerator fired (kCommand... in CPlatformShell.h)
        MOUSE_MOVE,       // iX, iY: the cursor in client pixels
    };
    eKind    kind = PAINT;
    bool     bFocus = false;
    uint32_t iWidth = 0, iHeight = 0;
    int      iX = 0, iY = 0;
    uint32_t iCommand = 0;
    uint16_t iCharacter = 0;
};

// The application shell: one window with its render device, the choice of
// windowed or full-screen operation, lost-device handling, the message loop
// and the fixed-step frame driver that calls GameTick once per 1/60 s. The
// game derives its application from it and fills the hooks. One instance
// per process; main thread only.
class CD3DApplication : public tmSingletonGI<CD3DApplication>
{
public:
    CD3DApplication();
    ~CD3DApplication() override;
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // The live instance, or null; set by the constructor, cleared by the
    // destructor.
    static CD3DApplication* GetLive() { return s_pLive; }

    // Window, render system, settings, InitOnce, device. A negative result
    // has already been reported in a box; the program then cannot start.
    virtual tStatus Create();
    // The message loop. Returns the exit code: 0 after a normal close, 1
    // when a fatal error ended the program.
    virtual int Run();
    // The window procedure: framework handling of one message.
    virtual int64_t HandleMessage(const tAppMessage& message);

    // Asks the message loop to close the window at its next pass.
    void Close() { m_bCloseRequested = true; }
    // The same, ending the program with `exitCode` (a fatal error still
    // makes it 1) and saving nothing the game would save on its way out: a
    // run that decides its own result, as a batch job does.
    virtual void CloseWithoutSaving(int exitCode)
    {
        m_iRequestedExitCode = exitCode;
        m_bCloseRequested    = true;
    }
    // Seconds of application time, stopped time excluded.
    double GetAppTime() const;

    // Nested: the timer stops on the first pause and restarts when every
    // pause was undone; the frame driver runs only while none is left.
    virtual void    Pause(bool pause);
    virtual tStatus ToggleFullscreen();
    // Full screen with device objects in place: back to a window (before a
    // box is shown). Otherwise nothing.
    tStatus SwitchToWindowed();
    // Shows the message of `hr` in a box (always logged) and returns hr.
    // ERRMSG_MUSTEXIT also closes the window; only the first fatal box of a
    // run is shown.
    tStatus DisplayErrorMsg(tStatus hr, eErrorMsgType type);

    // One pass of the frame driver (called by Run while active).
    tStatus StepFrame();

    // The start-up system report (level 1).
    static void LogSystemInfo();
    // The program's file version, parts separated by ", " ("2, 0, 0, 1");
    // empty when the build names none.
    static std::string GetExeFileVersion();

    // ---- state read by game code ----
    bool  IsWindowed() const        { return m_bWindowed; }
    bool  IsActive() const          { return m_bActive; }
    bool  IsDeviceLost() const      { return m_bDeviceLost; }
    bool  HasFocus() const          { return m_bHasFocus; }
    float GetTickAccumulator() const { return m_fTickAccumulator; }
    float GetFPS() const            { return m_fFPS; }
    const tSurfaceDesc&    GetBackBufferDesc() const { return m_backBufferDesc; }
    const tDeviceSettings& GetDeviceSettings() const { return m_settings; }
    const tPresentParams&  GetPresentParams() const  { return m_presentParams; }
    CDeviceEnumeration&    GetEnumeration()          { return m_enumeration; }
    CRenderDevice*   GetDevice() const       { return m_pDevice.get(); }
    CRenderSystem*   GetRenderSystem() const { return m_pRenderSystem.get(); }
    CPlatformWindow* GetWindow() const       { return m_pWindow.get(); }

    // Game ticks since start; never reset. Read as a time stamp.
    static uint32_t FrameCounter;

    // ---- settings (the game's constructor changes some) ----
    std::string m_strWindowTitle = "Game";
    uint32_t    m_dwCreationWidth = 640, m_dwCreationHeight = 480;   // windowed client size
    bool        m_bStartFullscreen = true;
    bool        m_bMouseExclusive = true;
    bool        m_bMouseInBackground = false;
    uint32_t    m_dwPreferredFullscreenWidth = 800, m_dwPreferredFullscreenHeight = 600;
    uint32_t    m_dwPreferredRefreshRate = 75;
    bool        m_bMatchDesktopAspect = false;
    uint32_t    m_dwForcedFullscreenWidth = 0, m_dwForcedFullscreenHeight = 0, m_dwForcedRefreshRate = 0;
    uint32_t    m_dwDesktopWidth = 1024, m_dwDesktopHeight = 768;
    bool        m_bLowResolution = false;
    float       m_fScreenScaleX = 1.0f, m_fScreenScaleY = 1.0f;

    // ---- the initial selection (members so the game may run them again) ----
    bool    SelectWindowedMode(bool requireHardware, bool requireReference);
    bool    SelectFullscreenMode(bool requireHardware, bool requireReference);
    tStatus ChooseInitialD3DSettings();

protected:
    // ---- hooks (the base does nothing and succeeds) ----
    virtual void    GameTick() = 0;
    // May refuse a device combination; behaviourFlags are eCreateFlags.
    virtual tStatus ConfirmDevice(const tDeviceCaps& caps, uint32_t behaviourFlags, ePixelFormat backBufferFormat);
    virtual tStatus InitOnce()                { return STATUS_OK; }
    virtual tStatus InitDeviceObjects()       { return STATUS_OK; }
    virtual tStatus RestoreDeviceObjects()    { return STATUS_OK; }
    virtual tStatus UpdateFrame()             { return STATUS_OK; }
    virtual tStatus RenderFrame()             { return STATUS_OK; }
    // From RenderFrame: this pass drew nothing new, so the picture on the
    // screen stays and the pass presents nothing.
    void SkipPresent() { m_bSkipPresent = true; }
    virtual tStatus InvalidateDeviceObjects() { return STATUS_OK; }
    virtual tStatus DeleteDeviceObjects()     { return STATUS_OK; }
    virtual tStatus Shutdown()                { return STATUS_OK; }
    // Whether screen coordinates are those of the virtual screen (the screen
    // camera's choice); decides the screen scale.
    virtual bool UsesVirtualScreen() const { return true; }

    virtual tStatus AdjustWindowForChange();
    virtual void    UpdateStats();
    // Releases device objects, device and render system, calls Shutdown and
    // destroys the window.
    virtual bool ReleaseDevice();

    // The render system to run on; the base takes the display's and falls
    // back to the null system without a display. Tests return a scripted one.
    virtual std::unique_ptr<CRenderSystem> CreateRenderSystem();
    // The window; the base opens the platform window. Null: run without one
    // (the null render system needs none).
    virtual std::unique_ptr<CPlatformWindow> CreateWindow();

    tStatus CreateDevice();
    tStatus ResetDevice();
    void    BuildPresentParameters();
    void    HandleSizeChange(uint32_t clientWidth, uint32_t clientHeight);
    void    UpdateScreenScale();

    tDeviceSettings m_settings;
    bool            m_bWindowed = true;
    bool            m_bActive = false;
    bool            m_bDeviceLost = false;
    bool            m_bSkipPresent = false;   // see SkipPresent
    bool            m_bMinimized = false;
    bool            m_bMaximized = false;
    bool            m_bIgnoreSizeChange = false;
    bool            m_bDeviceObjectsInited = false;
    bool            m_bDeviceObjectsRestored = false;
    bool            m_bHasFocus = false;
    tPresentParams  m_presentParams;
    tDeviceCaps     m_caps;
    tSurfaceDesc    m_backBufferDesc;
    uint32_t        m_dwClientWidth = 0, m_dwClientHeight = 0;
    float           m_fFPS = 0.0f;
    float           m_fTickAccumulator = 0.0f;

private:
    void    OnWindowEvent(const tWindowEvent& event);
    void    OnShellEvent(const tShellEvent& key);
    void    ReleaseDeviceOnly();
    void    ApplyCursorConfinement() const;
    void    CloseNow();
    tStatus CreateFailed(tStatus hr);

    static CD3DApplication* s_pLive;

    CDeviceEnumeration m_enumeration;
    // Destroyed in reverse: the device before the system and the window it uses.
    std::unique_ptr<CPlatformWindow> m_pWindow;
    std::unique_ptr<CRenderSystem>   m_pRenderSystem;
    std::unique_ptr<CRenderDevice>   m_pDevice;

    int    m_iPauseCount = 0;
    bool   m_bFatalErrorShown = false;
    bool   m_bCloseRequested = false;
    bool   m_bWindowStage = false;   // Create reached the window; a fatal error closes it
    int    m_iDispatchDepth = 0;     // inside event dispatch or a frame step: closing waits
    bool   m_bQuit = false;
    int    m_iExitCode = 0;
    int    m_iRequestedExitCode = 0;
    double m_fLastStatsTime = 0.0;
    int    m_iFramesSinceStats = 0;
};
