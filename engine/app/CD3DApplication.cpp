/*
 * Runs an application's window, render device and fixed-step frame loop. Create opens a window if
 * one can be had and takes the GL render system with it, or the null one without. It then
 * enumerates device combinations, chooses a windowed and a full-screen setting, and calls InitOnce
 * and CreateDevice. The device's InitDeviceObjects and RestoreDeviceObjects hooks are undone in
 * reverse order by ReleaseDeviceOnly and ResetDevice. Run pumps window events and calls StepFrame,
 * which recovers a lost device and ticks at kTickInterval. Window and shell events become
 * tAppMessage values for HandleMessage. A pause count drives m_bActive and the app timer, and
 * m_iDispatchDepth defers closing while a pump or frame step is under way.
 */
#include "engine/app/CD3DApplication.h"

#include <algorithm>
#include <cmath>

#include "engine/app/SystemInfo.h"
#include "engine/base/AppTimer.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/platform/render/CPlatformWindow.h"
#include "engine/platform/shell/CPlatformMessageBox.h"
#include "engine/platform/shell/CPlatformShell.h"

// This is the instance that the debug log's box handler switches out of full screen; the
// constructor sets it and the destructor clears it.
CD3DApplication* CD3DApplication::s_pLive      = nullptr;
// Incremented after each successful UpdateFrame in StepFrame and shared by all instances.
uint32_t         CD3DApplication::FrameCounter = 0;

namespace {

// Run sleeps these amounts on each pass while inactive and while the device is lost; when both
// hold, one pass sleeps 300 ms.
constexpr uint32_t kInactiveSleepMs   = 100;
constexpr uint32_t kDeviceLostSleepMs = 200;

// Any status not listed falls through to the generic text.
const char* ErrorText(tStatus hr)
{
    switch (hr) {
    case ERR_NODIRECT3D:
        return "Could not initialize Direct3D. This\nprogram requires DirectX v9.0 installed.\non your "
               "system. Please visit https://www.mesa3d.org/\nand download the latest version of DirectX.\n";
    case ERR_NOCOMPATIBLEDEVICES: return "Could not find any compatible Direct3D\ndevices.";
    case ERR_NONZEROREFCOUNT:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case ERR_RESETFAILED: return "Could not reset the Direct3D device.";
    case ERR_NULLREFDEVICE:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
               "computer only has a reduced-functionality reference device\ninstalled.  Install the DirectX "
               "SDK to get the full\nreference device.\n";
    case STATUS_FILENOTFOUND:     return "Could not load required media.";
    case STATUS_OUTOFMEMORY:      return "Not enough memory.";
    case STATUS_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    default: return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

bool IsHardware(const tDeviceCombination* combo)
{
    // A null combination counts as not hardware, so the first hardware candidate replaces an empty
    // or non-hardware best.
    return combo && combo->eDevType == DEVTYPE_HARDWARE;
}

// Device-creation flags of a vertex-processing kind; a pure device only
// when asked for (the enumeration's confirmation).
uint32_t BehaviourFlags(eVertexProcessing kind, bool withPure)
{
    // Only the confirmation callback in Create passes withPure as true, and CreateDevice passes
    // false, so the device itself is never created pure. Unknown kinds fall back to hardware
    // vertex processing.
    switch (kind) {
    case VP_SOFTWARE:     return CREATE_SOFTWARE_VERTEXPROCESSING;
    case VP_MIXED:        return CREATE_MIXED_VERTEXPROCESSING;
    case VP_PUREHARDWARE: return CREATE_HARDWARE_VERTEXPROCESSING | (withPure ? CREATE_PUREDEVICE : 0u);
    default:              return CREATE_HARDWARE_VERTEXPROCESSING;
    }
}

bool DeviceTypeWanted(eDeviceType type, bool requireHardware, bool requireReference)
{
    // With neither flag set, every type passes, while requireReference rejects DEVTYPE_HARDWARE.
    // Setting both flags rejects every type, since no type is both.
    return !(requireHardware && type != DEVTYPE_HARDWARE) && !(requireReference && type != DEVTYPE_REFERENCE);
}

}  // namespace

CD3DApplication::CD3DApplication()
{
    s_pLive = this;
    // Inactive until Create has a device: the constructor's pause is undone
    // at the end of Create.
    Pause(true);
    // Before any box is shown, the live application leaves full screen so that the box can be
    // seen.
    CDebugLog::Instance().SetBoxHandler([](const std::string& caption, const std::string& text) {
        if (s_pLive) {
            s_pLive->SwitchToWindowed();
        }
        CPlatformMessageBox::Show(caption, text, MSGBOX_INFORMATION, false);
    });
}

CD3DApplication::~CD3DApplication()
{
    // The handler is removed first so that a box raised during teardown never reaches this object.
    // The device goes before the render system that made it and the window it draws into.
    CDebugLog::Instance().SetBoxHandler(nullptr);
    m_pDevice.reset();
    m_pRenderSystem.reset();
    m_pWindow.reset();
    s_pLive = nullptr;
}

double CD3DApplication::GetAppTime() const
{
    // AppTimer is stopped while the application is paused, so paused time does not count.
    return AppTimer(TIMER_GETAPPTIME);
}

std::string CD3DApplication::GetExeFileVersion()
{
#ifdef OSTREL_FILE_VERSION
    return OSTREL_FILE_VERSION;
#else
    // Returns an empty string when the build defines no version.
    return std::string();
#endif
}

void CD3DApplication::LogSystemInfo()
{
    LogSystemReport(ReadSystemReport());
}

// ---------------------------------------------------------------- start-up

std::unique_ptr<CRenderSystem> CD3DApplication::CreateRenderSystem()
{
    // Without a window there is nothing to draw into: run on the null device.
    if (m_pWindow) {
        // A window whose GL system cannot be made also falls back to the null system, so Create's
        // null check trips only when that fails too.
        if (std::unique_ptr<CRenderSystem> gl = CreateGlRenderSystem()) {
            return gl;
        }
    }
    return CreateNullRenderSystem();
}

std::unique_ptr<CPlatformWindow> CD3DApplication::CreateWindow()
{
    std::unique_ptr<CPlatformWindow> window =
        CreatePlatformWindow(m_strWindowTitle, m_dwCreationWidth, m_dwCreationHeight, false);
    if (!window) {
        // A missing window is not an error, and Create continues with the creation size.
        CDebugLog::Instance().LogLevel(0, "No window could be opened: running without a display.");
    }
    return window;
}

tStatus CD3DApplication::CreateFailed(tStatus hr)
{
    // The enumeration's raw pointer is cleared along with the system it points to. DisplayErrorMsg
    // then posts CLOSE, since the window stage has begun.
    m_pRenderSystem.reset();
    m_enumeration.m_pRenderSystem = nullptr;
    return DisplayErrorMsg(hr, ERRMSG_MUSTEXIT);
}

tStatus CD3DApplication::Create()
{
    CDebugLog& log = CDebugLog::Instance();
    LogSystemInfo();

    // The window comes first here: whether one can be had decides between
    // the display's render system and the null one.
    m_pWindow      = CreateWindow();
    // This is set before the first failure can occur, so every fatal message in Create also closes
    // the application.
    m_bWindowStage = true;
    if (m_pWindow) {
        m_pWindow->SetEventHook([this](const tWindowEvent& event) { OnWindowEvent(event); });
        CPlatformShell::InstallHook(*m_pWindow, [this](const tShellEvent& key) { OnShellEvent(key); });
        m_dwClientWidth  = m_pWindow->GetClientWidth();
        m_dwClientHeight = m_pWindow->GetClientHeight();
    } else {
        // Without a window, the client size is the requested creation size.
        m_dwClientWidth  = m_dwCreationWidth;
        m_dwClientHeight = m_dwCreationHeight;
    }
    log.LogLevel(3, "Window creation finished.");

    m_pRenderSystem = CreateRenderSystem();
    if (!m_pRenderSystem) {
        return DisplayErrorMsg(ERR_NODIRECT3D, ERRMSG_MUSTEXIT);
    }
    log.LogLevel(3, "Device creaded.");
    log.LogLevel(1, "---------------------");
    log.LogLevel(1, "D3D Info:");
    tAdapterIdentifier identifier;
    tStatus            hr = m_pRenderSystem->GetAdapterIdentifier(0, identifier);
    if (StatusFailed(hr)) {
        return CreateFailed(hr);
    }
    log.LogLevel(1, "Video Adapter: %s", identifier.sDescription.c_str());
    log.LogLevel(1, "Driver: %s", identifier.sDriver.c_str());
    log.LogLevel(1, "Version: %i.%i.%i.%i", identifier.driverVersion[0], identifier.driverVersion[1],
                 identifier.driverVersion[2], identifier.driverVersion[3]);
    log.LogLevel(1, "---------------------");

    m_enumeration.m_pRenderSystem = m_pRenderSystem.get();
    // Lets the subclass reject combinations during enumeration, with the pure-device flag allowed.
    m_enumeration.m_confirmDevice = [this](const tDeviceCaps& caps, eVertexProcessing kind, ePixelFormat format) {
        return StatusSucceeded(ConfirmDevice(caps, BehaviourFlags(kind, true), format));
    };
    hr = m_enumeration.Enumerate();
    if (StatusFailed(hr)) {
        return CreateFailed(hr);
    }
    log.LogLevel(3, "Enimeration finished.");

    hr = ChooseInitialD3DSettings();
    if (StatusFailed(hr)) {
        return CreateFailed(hr);
    }
    log.LogLevel(3, "ChooseInitialD3DSettings() done.");

    // The timer is reset and started just before InitOnce, so app time counts from the end of mode
    // selection.
    AppTimer(TIMER_RESET);
    AppTimer(TIMER_START);
    log.LogLevel(3, "Timer started.");

    hr = InitOnce();
    if (StatusFailed(hr)) {
        return CreateFailed(hr);
    }
    log.LogLevel(3, "Scene init finished.");

    // CreateDevice relies on the settings stored by ChooseInitialD3DSettings above.
    hr = CreateDevice();
    if (StatusFailed(hr)) {
        return CreateFailed(hr);
    }
    log.LogLevel(3, "3D Environment initialized.");

    Pause(false);
    return STATUS_OK;
}

tStatus CD3DApplication::ConfirmDevice(const tDeviceCaps&, uint32_t, ePixelFormat)
{
    // The default accepts every combination.
    return STATUS_OK;
}

// ------------------------------------------------------- mode selection

bool CD3DApplication::SelectWindowedMode(bool requireHardware, bool requireReference)
{
    tDisplayMode desktop;
    // Only adapter 0's desktop mode is read, and a windowed combination must use that mode's
    // format.
    if (!m_pRenderSystem || StatusFailed(m_pRenderSystem->GetAdapterDisplayMode(0, desktop))) {
        return false;
    }
    const tAdapterInfo*       bestAdapter = nullptr;
    const tDeviceInfo*        bestDevice  = nullptr;
    const tDeviceCombination* bestCombo   = nullptr;
    for (const auto& adapter : m_enumeration.GetAdapters()) {
        for (const auto& device : adapter->deviceInfos) {
            if (!DeviceTypeWanted(device->eDevType, requireHardware, requireReference)) {
                continue;
            }
            for (const auto& combo : device->combinations) {
                if (!combo->bWindowed || combo->adapterFormat != desktop.format) {
                    continue;
                }
                const bool hardware = combo->eDevType == DEVTYPE_HARDWARE;
                const bool matching = hardware && combo->backBufferFormat == combo->adapterFormat;
                // The first candidate is taken, and a hardware one replaces a non-hardware best. A
                // hardware one whose back-buffer format equals its adapter format ends the search.
                // For the order reference, mismatched hardware, matched hardware, each is picked
                // in turn and the search stops at the third. A second mismatched hardware
                // combination does not replace the first.
                if (!bestCombo || (!IsHardware(bestCombo) && hardware) || matching) {
                    bestAdapter = adapter.get();
                    bestDevice  = device.get();
                    bestCombo   = combo.get();
                    if (matching) {
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (!bestCombo) {
        return false;
    }
    tDeviceSettings::tPart& part = m_settings.windowed;
    part.pAdapterInfo = bestAdapter;
    part.pDeviceInfo  = bestDevice;
    part.pDeviceCombo = bestCombo;
    part.displayMode  = desktop;

    // The client area keeps the creation aspect: a window whose width came
    // out otherwise is made narrower or wider by the difference.
    uint32_t width  = m_pWindow ? m_pWindow->GetClientWidth() : m_dwClientWidth;
    uint32_t height = m_pWindow ? m_pWindow->GetClientHeight() : m_dwClientHeight;
    if (m_dwCreationHeight != 0 && height != 0) {
        // In 64 bits: the product of two sides overflows 32.
        const uint32_t expected =
            static_cast<uint32_t>(uint64_t(m_dwCreationWidth) * height / m_dwCreationHeight);
        // With a creation size of 800 x 600 and a client height of 768, expected is 800 * 768 /
        // 600 = 1024. A 1000-wide window is resized to 1024 x 768, and without a window only the
        // width changes.
        if (expected != width) {
            if (m_pWindow) {
                m_pWindow->SetWindowed(expected, height);
                width  = m_pWindow->GetClientWidth();
                height = m_pWindow->GetClientHeight();
            } else {
                width = expected;
            }
        }
    }
    // The resulting size becomes both the stored windowed size and the current client size.
    m_settings.iWindowedWidth  = width;
    m_settings.iWindowedHeight = height;
    m_dwClientWidth            = width;
    m_dwClientHeight           = height;
    CDebugLog::Instance().LogLevel(1, "Selected windowed mode %ix%i", width, height);

    // Takes the first listed depth format when the enumeration uses a depth buffer, and none
    // otherwise.
    part.depthStencilFormat = m_enumeration.m_bUsesDepthBuffer && !bestCombo->depthStencilFormats.empty()
                                  ? bestCombo->depthStencilFormats[0]
                                  : DEPTH_NONE;
    // Index 0 of each list is read, so a chosen combination must have non-empty lists.
    part.multiSampleType  = bestCombo->multiSampleTypes[0];
    part.vertexProcessing = bestCombo->vertexProcessings[0];
    part.presentInterval  = bestCombo->presentIntervals[0];
    m_settings.bWindowed  = true;
    return true;
}

bool CD3DApplication::SelectFullscreenMode(bool requireHardware, bool requireReference)
{
    if (!m_pRenderSystem) {
        return false;
    }
    const tAdapterInfo*       bestAdapter = nullptr;
    const tDeviceInfo*        bestDevice  = nullptr;
    const tDeviceCombination* bestCombo   = nullptr;
    tDisplayMode              desktop;
    for (const auto& adapter : m_enumeration.GetAdapters()) {
        // Each adapter is judged against its own desktop format, and an adapter whose mode cannot
        // be read is skipped.
        if (StatusFailed(m_pRenderSystem->GetAdapterDisplayMode(adapter->iAdapterOrdinal, desktop))) {
            continue;
        }
        for (const auto& device : adapter->deviceInfos) {
            if (!DeviceTypeWanted(device->eDevType, requireHardware, requireReference)) {
                continue;
            }
            for (const auto& combo : device->combinations) {
                if (combo->bWindowed) {
                    continue;
                }
                const bool hardware       = combo->eDevType == DEVTYPE_HARDWARE;
                const bool desktopFormat  = combo->adapterFormat == desktop.format;
                const bool perfect        = hardware && desktopFormat && combo->backBufferFormat == combo->adapterFormat;
                const bool betterFormat   = hardware && bestCombo && bestCombo->adapterFormat != desktop.format &&
                                            desktopFormat;
                // This works like the windowed choice, with one addition: a hardware combination
                // in the desktop format also replaces a best that uses another format. Only a
                // matching hardware combination in the desktop format stops the search.
                if (!bestCombo || (!IsHardware(bestCombo) && hardware) || betterFormat || perfect) {
                    bestAdapter = adapter.get();
                    bestDevice  = device.get();
                    bestCombo   = combo.get();
                    if (perfect) {
                        goto found;
                    }
                }
            }
        }
    }
found:
    if (!bestCombo) {
        return false;
    }
    // Kept for UpdateScreenScale, which compares the desktop aspect with the virtual screen's.
    m_dwDesktopWidth  = desktop.width;
    m_dwDesktopHeight = desktop.height;

    tModePreference pref;
    pref.iWidth         = m_dwPreferredFullscreenWidth;
    pref.iHeight        = m_dwPreferredFullscreenHeight;
    pref.iRefreshRate   = m_dwPreferredRefreshRate;
    pref.iDesktopWidth  = m_dwDesktopWidth;
    pref.iDesktopHeight = m_dwDesktopHeight;

    std::vector<tModeCandidate> candidates;
    for (const tDisplayMode& mode : bestAdapter->displayModes) {
        if (mode.format != bestCombo->adapterFormat) {
            continue;
        }
        tModeCandidate c;
        c.mode    = mode;
        // fScale is the smaller ratio to the preferred size. Against 1280 x 720, a 1920 x 1080
        // mode gives 1.5, and a 1280 x 1024 mode gives min(1.0, 1.42) = 1.0.
        c.fAspect = static_cast<float>(mode.width) / static_cast<float>(mode.height);
        c.fScale  = std::min(static_cast<float>(mode.width) / static_cast<float>(pref.iWidth),
                             static_cast<float>(mode.height) / static_cast<float>(pref.iHeight));
        candidates.push_back(c);
    }
    if (candidates.empty()) {
        return false;   // a combination's format always has modes; kept safe all the same
    }
    // After sorting, the first candidate becomes the full-screen mode.
    SortModeCandidates(candidates, m_bMatchDesktopAspect, pref);

    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "------- VModes sorted: ----------");
    for (const tModeCandidate& c : candidates) {
        log.LogLevel(2, "%ix%i (%i) -- AR=%.2f (SAR=%.2f)", c.mode.width, c.mode.height, c.mode.refreshRate,
                     c.fAspect, c.fScale);
    }
    log.LogLevel(2, "Desktop mode: %ix%i (%i) -- AR=%.2f", desktop.width, desktop.height, desktop.refreshRate,
                 static_cast<float>(desktop.width) / static_cast<float>(desktop.height));
    log.LogLevel(2, "---------------------------------");

    tDeviceSettings::tPart& part = m_settings.fullscreen;
    part.displayMode = candidates[0].mode;
    log.LogLevel(1, "Selected best fullscreen mode %ix%i %iHz AR:%.2f", part.displayMode.width,
                 part.displayMode.height, part.displayMode.refreshRate, candidates[0].fAspect);
    part.pAdapterInfo       = bestAdapter;
    part.pDeviceInfo        = bestDevice;
    part.pDeviceCombo       = bestCombo;
    part.depthStencilFormat = m_enumeration.m_bUsesDepthBuffer && !bestCombo->depthStencilFormats.empty()
                                  ? bestCombo->depthStencilFormats[0]
                                  : DEPTH_NONE;
    part.multiSampleType  = bestCombo->multiSampleTypes[0];
    part.vertexProcessing = bestCombo->vertexProcessings[0];
    // Full screen uses the default interval rather than the combination's list.
    part.presentInterval  = PRESENT_INTERVAL_DEFAULT;
    m_settings.bWindowed  = false;
    return true;
}

tStatus CD3DApplication::ChooseInitialD3DSettings()
{
    // Windowed is chosen second and sets bWindowed to true, so a machine with both settings starts
    // windowed unless the code below says otherwise.
    const bool foundFullscreen = SelectFullscreenMode(false, false);
    const bool foundWindowed   = SelectWindowedMode(false, false);

    bool forced = false;
    if (m_dwForcedFullscreenWidth != 0 && m_dwForcedFullscreenHeight != 0 && foundFullscreen) {
        const tAdapterInfo* adapter = m_settings.Current().pAdapterInfo;
        const ePixelFormat  format  = m_settings.fullscreen.displayMode.format;
        const tDisplayMode* best    = nullptr;
        static const std::vector<tDisplayMode> kNoModes;
        // kNoModes makes the loop empty when no adapter is set.
        for (const tDisplayMode& mode : adapter ? adapter->displayModes : kNoModes) {
            if (mode.format != format || mode.width != m_dwForcedFullscreenWidth ||
                mode.height != m_dwForcedFullscreenHeight) {
                continue;
            }
            // An exact refresh rate wins at once; otherwise the highest rate among modes of the
            // forced size and format is kept. For example, a forced 1024 x 768 at 75 Hz with modes
            // at 60 and 85 Hz picks 85.
            if (mode.refreshRate == m_dwForcedRefreshRate) {
                best = &mode;
                break;
            }
            if (!best || mode.refreshRate > best->refreshRate) {
                best = &mode;
            }
        }
        if (best) {
            m_settings.fullscreen.displayMode = *best;
            forced                            = true;
        }
    }

    // Full screen is started only when a full-screen setting was found.
    if (m_bStartFullscreen && (foundFullscreen || forced)) {
        m_settings.bWindowed = false;
    }
    // Without a windowed setting the full-screen one is used, and with neither, creation fails.
    if (!foundWindowed) {
        if (!foundFullscreen) {
            return ERR_NOCOMPATIBLEDEVICES;
        }
        m_settings.bWindowed = false;
    }
    if (forced) {
        const tDisplayMode& mode = m_settings.fullscreen.displayMode;
        CDebugLog::Instance().LogLevel(1, "Forcedly set fullscreen mode: %ix%i (%i) -- AR=%.2f", mode.width,
                                       mode.height, mode.refreshRate,
                                       static_cast<float>(mode.width) / static_cast<float>(mode.height));
    }
    return STATUS_OK;
}

// ------------------------------------------------------------ the device

tStatus CD3DApplication::AdjustWindowForChange()
{
    // Without a window there is nothing to resize, and the result is always STATUS_OK.
    if (!m_pWindow) {
        return STATUS_OK;
    }
    // A refusal is logged by the window; the device reset that follows
    // reports whether the new mode works.
    if (m_bWindowed) {
        m_pWindow->SetWindowed(m_settings.iWindowedWidth, m_settings.iWindowedHeight);
    } else {
        m_pWindow->SetFullScreen(m_settings.fullscreen.displayMode);
    }
    return STATUS_OK;
}

void CD3DApplication::BuildPresentParameters()
{
    const tDeviceSettings::tPart& part = m_settings.Current();
    tPresentParams                p;
    // The windowed flag comes from the settings, while the size branch below follows m_bWindowed;
    // both callers set the two to the same value first.
    p.bWindowed          = m_settings.bWindowed;
    p.multiSampleType    = part.multiSampleType;
    p.bAutoDepthStencil  = m_enumeration.m_bUsesDepthBuffer;
    p.depthStencilFormat = m_enumeration.m_bUsesDepthBuffer ? part.depthStencilFormat : DEPTH_NONE;
    // Without a combination, the back buffer falls back to X8R8G8B8.
    p.backBufferFormat   = part.pDeviceCombo ? part.pDeviceCombo->backBufferFormat : PIXELFORMAT_X8R8G8B8;
    if (m_bWindowed) {
        // In a window the back buffer has the client size and no refresh rate; in full screen it
        // takes its size and refresh rate from the chosen mode.
        p.backBufferWidth       = m_dwClientWidth;
        p.backBufferHeight      = m_dwClientHeight;
        p.fullScreenRefreshRate = 0;
        p.presentationInterval  = PRESENT_INTERVAL_DEFAULT;
    } else {
        p.backBufferWidth       = part.displayMode.width;
        p.backBufferHeight      = part.displayMode.height;
        p.fullScreenRefreshRate = part.displayMode.refreshRate;
        p.presentationInterval  = part.presentInterval;
    }
    m_presentParams = p;
}

void CD3DApplication::ApplyCursorConfinement() const
{
    // Full screen: the game draws its own cursor and the mouse stays inside.
    if (m_pWindow) {
        m_pWindow->SetCursorVisible(m_bWindowed);
        m_pWindow->SetCursorConfined(!m_bWindowed);
    }
}

tStatus CD3DApplication::CreateDevice()
{
    CDebugLog&                    log  = CDebugLog::Instance();
    const tDeviceSettings::tPart& part = m_settings.Current();
    // Both pointers must have been set by a mode selection.
    if (!part.pDeviceCombo || !part.pDeviceInfo) {
        return ERR_NOCOMPATIBLEDEVICES;
    }
    const tDeviceCombination& combo = *part.pDeviceCombo;
    m_bWindowed                     = m_settings.bWindowed;
    AdjustWindowForChange();
    BuildPresentParameters();

    // A reduced reference device only produces a warning, and creation continues.
    if (part.pDeviceInfo->caps.bNullReference) {
        DisplayErrorMsg(ERR_NULLREFDEVICE, ERRMSG_WARNING);
    }

    log.LogLevel(1, "--- Creating D3D Device ---");
    tStatus hr = m_pRenderSystem->CreateDevice(combo.iAdapterOrdinal, combo.eDevType, m_pWindow.get(),
                                               BehaviourFlags(part.vertexProcessing, false), m_presentParams,
                                               m_pDevice);
    // A success status that returns no device is treated as STATUS_FAIL.
    if (StatusFailed(hr) || !m_pDevice) {
        log.LogLevel(1, "Failed!");
        if (StatusSucceeded(hr)) {
            hr = STATUS_FAIL;
        }
    } else {
        if (m_bWindowed && m_pWindow) {
            // Once the device exists, the window is set to the stored windowed size.
            m_pWindow->SetWindowed(m_settings.iWindowedWidth, m_settings.iWindowedHeight);
        }
        m_caps = m_pDevice->GetCaps();
        log.LogLevel(1, "D3D Device Info:");
        log.LogLevel(1, "Max Texture Size: %ix%i", m_caps.maxTextureWidth, m_caps.maxTextureHeight);
        // Shifting by 20 prints the value in megabytes.
        log.LogLevel(1, "Available Texture Memory: %i Mb", static_cast<int>(m_pDevice->GetAvailableTextureMem() >> 20));
        log.LogLevel(1, "---------------------------");
        m_backBufferDesc = m_pDevice->GetBackBufferDesc();
        ApplyCursorConfinement();
        UpdateScreenScale();

        // Each flag is set only after its step succeeds, so ReleaseDeviceOnly later undoes just
        // the steps that happened; a step that fails is undone here itself.
        hr = InitDeviceObjects();
        if (StatusFailed(hr)) {
            DeleteDeviceObjects();
        } else {
            m_bDeviceObjectsInited = true;
            hr                     = RestoreDeviceObjects();
            if (StatusFailed(hr)) {
                InvalidateDeviceObjects();
            } else {
                m_bDeviceObjectsRestored = true;
                return STATUS_OK;
            }
        }
    }

    // Any failure above ends here, with the device and its objects released. The fallback retries
    // with a reference combination, so the retry cannot take this branch again, and a missing-file
    // status is never retried.
    ReleaseDeviceOnly();
    // A hardware device that cannot be had: the reference device in a window.
    if (hr != STATUS_FILENOTFOUND && combo.eDevType == DEVTYPE_HARDWARE && SelectWindowedMode(false, true)) {
        m_bWindowed = true;
        AdjustWindowForChange();
        DisplayErrorMsg(hr, ERRMSG_SWITCHEDTOREF);
        return CreateDevice();
    }
    return hr;
}

void CD3DApplication::ReleaseDeviceOnly()
{
    if (m_pDevice) {
        // Invalidation comes before deletion, the reverse of creation. Each flag is cleared before
        // its call, so a second release does nothing more.
        if (m_bDeviceObjectsRestored) {
            m_bDeviceObjectsRestored = false;
            InvalidateDeviceObjects();
        }
        if (m_bDeviceObjectsInited) {
            m_bDeviceObjectsInited = false;
            DeleteDeviceObjects();
        }
    }
    // The device is owned here alone, so no reference can be left behind.
    m_pDevice.reset();
}

tStatus CD3DApplication::ResetDevice()
{
    if (!m_pDevice) {
        return STATUS_FAIL;
    }
    // Device objects are invalidated before Reset; if Reset fails, they stay invalidated with the
    // flag clear.
    if (m_bDeviceObjectsRestored) {
        m_bDeviceObjectsRestored = false;
        InvalidateDeviceObjects();
    }
    tStatus hr = m_pDevice->Reset(m_presentParams);
    if (StatusFailed(hr)) {
        return hr;
    }
    // The new back buffer's size feeds the screen scale before objects are restored.
    m_backBufferDesc = m_pDevice->GetBackBufferDesc();
    ApplyCursorConfinement();
    UpdateScreenScale();
    hr = RestoreDeviceObjects();
    if (StatusFailed(hr)) {
        InvalidateDeviceObjects();
        return hr;
    }
    m_bDeviceObjectsRestored = true;
    return STATUS_OK;
}

void CD3DApplication::UpdateScreenScale()
{
    // Without the virtual screen, coordinates map one to one.
    if (!UsesVirtualScreen()) {
        m_fScreenScaleX = 1.0f;
        m_fScreenScaleY = 1.0f;
        return;
    }
    const float        desktopAspect = static_cast<float>(m_dwDesktopWidth) / static_cast<float>(m_dwDesktopHeight);
    const float        w             = static_cast<float>(m_backBufferDesc.width);
    const float        h             = static_cast<float>(m_backBufferDesc.height);
    // Bars are used only in full screen, and only when the aspects differ by more than 0.1;
    // otherwise each axis is stretched to the back buffer on its own.
    if (!m_bWindowed && std::fabs(kVirtualScreenAspect - desktopAspect) > 0.1f) {
        // The full screen keeps the desktop's aspect: the virtual screen is
        // fitted along the shorter side, the rest is bars.
        if (desktopAspect / kVirtualScreenAspect < 1.0f) {
            // When the desktop is narrower than the virtual screen, the width fills the back
            // buffer and the height spans the virtual width divided by the desktop aspect.
            m_fScreenScaleX = w / kVirtualScreenWidth;
            m_fScreenScaleY = h / (kVirtualScreenWidth / desktopAspect);
        } else {
            m_fScreenScaleY = h / kVirtualScreenHeight;
            m_fScreenScaleX = w / (kVirtualScreenHeight * desktopAspect);
        }
        return;
    }
    m_fScreenScaleX = w / kVirtualScreenWidth;
    m_fScreenScaleY = h / kVirtualScreenHeight;
}

// ------------------------------------------------------- the frame driver

tStatus CD3DApplication::StepFrame()
{
    if (!m_pDevice) {
        return STATUS_FAIL;
    }
    // This branch is entered when an earlier Present failed or when the device reports a problem
    // now.
    if (m_bDeviceLost || StatusFailed(m_pDevice->TestCooperativeLevel())) {
        CDebugLog::Instance().LogLevel(1, "Device Lost -- restoring...");
        m_bDeviceLost    = true;
        const tStatus hr = m_pDevice->TestCooperativeLevel();
        // The device is still lost, so the pass returns without drawing.
        if (hr == STATUS_DEVICELOST) {
            return STATUS_OK;   // not yet: the loop sleeps and asks again
        }
        // The device recovered without a reset, so the flag clears and the frame goes on.
        if (StatusSucceeded(hr)) {
            m_bDeviceLost = false;
        } else if (hr != STATUS_DEVICENOTRESET) {
            return hr;
        } else {
            // A windowed back buffer takes the desktop's current format, which may have changed
            // while the device was lost.
            if (m_bWindowed) {
                tDisplayMode mode;
                const uint32_t adapter = m_settings.windowed.pAdapterInfo ? m_settings.windowed.pAdapterInfo->iAdapterOrdinal : 0;
                if (StatusSucceeded(m_pRenderSystem->GetAdapterDisplayMode(adapter, mode))) {
                    m_settings.windowed.displayMode = mode;
                    m_presentParams.backBufferFormat = mode.format;
                }
            }
            // The flag stays: the next pass asks the device once more
            // before it runs a frame.
            return ResetDevice();
        }
    }

    const float elapsed = static_cast<float>(AppTimer(TIMER_GETELAPSEDTIME));
    // A zero reading does nothing, and does not even sleep.
    if (elapsed == 0.0f) {
        return STATUS_OK;
    }
    m_fTickAccumulator += elapsed;
    if (m_fTickAccumulator < kTickInterval) {
        // 90 % of what is left, so the next pass lands just before the tick.
        CPlatformClock::Sleep(static_cast<uint32_t>((kTickInterval - m_fTickAccumulator) * 900.0f));
        return STATUS_OK;
    }

    tStatus hr = UpdateFrame();
    if (StatusFailed(hr)) {
        return hr;
    }
    // Counted only after UpdateFrame succeeds, and before the game tick.
    ++FrameCounter;
    GameTick();
    // One tick per pass whatever piled up: after a stall the surplus beyond
    // five ticks is dropped rather than caught up in a burst.
    if (m_fTickAccumulator > 5.0f * kTickInterval) {
        m_fTickAccumulator = std::fmod(m_fTickAccumulator, kTickInterval);
    } else {
        m_fTickAccumulator -= kTickInterval;
    }

    if (!m_pDevice) {
        return STATUS_OK;   // the tick closed the program
    }
    // Cleared each frame so that RenderFrame can ask for the present to be skipped.
    m_bSkipPresent = false;
    hr = RenderFrame();
    if (StatusFailed(hr)) {
        return hr;
    }
    if (m_bSkipPresent) {
        return STATUS_OK;
    }
    UpdateStats();
    // Any status other than STATUS_OK marks the device lost, and the next pass goes into recovery.
    if (m_pDevice->Present() != STATUS_OK) {
        m_bDeviceLost = true;
    }
    return STATUS_OK;
}

void CD3DApplication::UpdateStats()
{
    const double now = AppTimer(TIMER_GETAPPTIME);
    ++m_iFramesSinceStats;
    // The rate is computed over windows longer than a second: 75 frames in 1.25 s gives 60.
    if (now - m_fLastStatsTime > 1.0) {
        m_fFPS              = static_cast<float>(m_iFramesSinceStats / (now - m_fLastStatsTime));
        m_fLastStatsTime    = now;
        m_iFramesSinceStats = 0;
    }
}

int CD3DApplication::Run()
{
    if (!m_pDevice) {
        return 1;   // Create did not succeed
    }
    while (!m_bQuit) {
        if (m_pWindow) {
            // The depth counter makes a CLOSE during event handling only set a request, which is
            // handled below on the same pass.
            ++m_iDispatchDepth;
            const bool running = m_pWindow->PumpEvents();
            --m_iDispatchDepth;
            if (!running) {
                m_bCloseRequested = true;
            }
        }
        if (m_bCloseRequested) {
            CloseNow();
            // CloseNow sets m_bQuit, so the loop ends.
            continue;
        }
        // Both sleeps can happen on one pass.
        if (!m_bActive) {
            CPlatformClock::Sleep(kInactiveSleepMs);
        }
        if (m_bDeviceLost) {
            CPlatformClock::Sleep(kDeviceLostSleepMs);
        }
        if (m_bActive) {
            ++m_iDispatchDepth;
            const tStatus hr = StepFrame();
            --m_iDispatchDepth;
            if (StatusFailed(hr)) {
                CDebugLog::Instance().LogLevel(0, "CD3DApplication::Run: the frame step failed (0x%08X).",
                                               static_cast<uint32_t>(hr));
                // The application is closed on the next pass, with the exit code chosen in
                // CloseNow.
                m_bCloseRequested = true;
            }
        }
    }
    return m_iExitCode;
}

// --------------------------------------------------------------- messages

void CD3DApplication::Pause(bool pause)
{
    // Calls nest, so two pauses and one resume leave the count at 1 and the application inactive.
    // The timer stops on the first pause and starts again when the count returns to 0.
    m_iPauseCount += pause ? 1 : -1;
    m_bActive = m_iPauseCount == 0;
    if (pause && m_iPauseCount == 1) {
        AppTimer(TIMER_STOP);
    }
    if (m_iPauseCount == 0) {
        AppTimer(TIMER_START);
    }
}

tStatus CD3DApplication::ToggleFullscreen()
{
    const tDeviceCombination* before = m_settings.Current().pDeviceCombo;
    // These are the combination for the mode being left and the one being switched to; both must
    // exist.
    const tDeviceCombination* after  = (m_bWindowed ? m_settings.fullscreen : m_settings.windowed).pDeviceCombo;
    if (!before || !after) {
        // A machine without a full-screen (or windowed) setting stays as it is.
        CDebugLog::Instance().LogLevel(1, "CD3DApplication::ToggleFullscreen: no %s setting to switch to.",
                                       m_bWindowed ? "full-screen" : "windowed");
        return STATUS_OK;
    }
    Pause(true);
    // Size events caused by the switch itself are ignored until it ends.
    m_bIgnoreSizeChange  = true;
    m_bWindowed          = !m_bWindowed;
    m_settings.bWindowed = m_bWindowed;
    AdjustWindowForChange();

    tStatus hr;
    // With the same adapter and device type, the device is only reset with new present parameters;
    // otherwise it is rebuilt from scratch.
    if (before->iAdapterOrdinal == after->iAdapterOrdinal && before->eDevType == after->eDevType) {
        BuildPresentParameters();
        hr = ResetDevice();
    } else {
        ReleaseDeviceOnly();
        hr = CreateDevice();
    }
    if (StatusFailed(hr)) {
        // Any failure except out-of-video-memory is reported as a failed reset. A failed switch to
        // full screen returns to windowed before the fatal message.
        if (hr != STATUS_OUTOFVIDEOMEMORY) {
            hr = ERR_RESETFAILED;
        }
        m_bIgnoreSizeChange = false;
        if (!m_bWindowed) {
            m_bWindowed          = true;
            m_settings.bWindowed = true;
            AdjustWindowForChange();
        }
        return DisplayErrorMsg(hr, ERRMSG_MUSTEXIT);
    }
    m_bIgnoreSizeChange = false;
    // After the reset, so that the window's size comes out right.
    if (m_bWindowed && m_pWindow) {
        m_pWindow->SetWindowed(m_settings.iWindowedWidth, m_settings.iWindowedHeight);
    }
    Pause(false);
    return STATUS_OK;
}

tStatus CD3DApplication::SwitchToWindowed()
{
    // Switches only from full screen and only once device objects exist; otherwise nothing
    // changes.
    if (!m_bWindowed && m_bDeviceObjectsInited) {
        return ToggleFullscreen();
    }
    return STATUS_OK;
}

void CD3DApplication::HandleSizeChange(uint32_t clientWidth, uint32_t clientHeight)
{
    // In full screen the back buffer has the mode's size; the window's size
    // events there only echo the mode switch, which SDL reports after the
    // toggle has ended.
    if (m_bIgnoreSizeChange || !m_bWindowed ||
        (clientWidth == m_dwClientWidth && clientHeight == m_dwClientHeight)) {
        return;
    }
    Pause(true);
    m_dwClientWidth                   = clientWidth;
    m_dwClientHeight                  = clientHeight;
    m_presentParams.backBufferWidth   = clientWidth;
    m_presentParams.backBufferHeight  = clientHeight;
    if (m_bWindowed) {
        m_settings.iWindowedWidth  = clientWidth;
        m_settings.iWindowedHeight = clientHeight;
    }
    // Without a device only the stored sizes change, and a failed reset is fatal.
    if (m_pDevice) {
        tStatus hr = ResetDevice();
        if (StatusFailed(hr)) {
            if (hr != STATUS_OUTOFVIDEOMEMORY) {
                hr = ERR_RESETFAILED;
            }
            DisplayErrorMsg(hr, ERRMSG_MUSTEXIT);
        }
    }
    Pause(false);
}

tStatus CD3DApplication::DisplayErrorMsg(tStatus hr, eErrorMsgType type)
{
    // After the first fatal message, every later message of any kind is suppressed, but the status
    // is still returned.
    if (m_bFatalErrorShown) {
        return hr;
    }
    std::string     text = ErrorText(hr);
    eMessageBoxIcon icon = MSGBOX_WARNING;
    if (type == ERRMSG_MUSTEXIT) {
        m_bFatalErrorShown = true;
        text += "\n\nThis program will now exit.";
        icon = MSGBOX_ERROR;
    } else if (type == ERRMSG_SWITCHEDTOREF) {
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                "Direct3D feature set, but runs very slowly.";
    }
    CPlatformMessageBox::Show(m_strWindowTitle, text, icon);
    // CLOSE is posted only while the window stage lasts, and CloseNow ends that stage.
    if (type == ERRMSG_MUSTEXIT && m_bWindowStage) {
        HandleMessage(tAppMessage{tAppMessage::CLOSE});
    }
    return hr;
}

bool CD3DApplication::ReleaseDevice()
{
    // Things are released in this order: the device with its objects, then the render system along
    // with the enumeration's pointer to it, then the subclass's Shutdown, and finally the window.
    ReleaseDeviceOnly();
    m_enumeration.m_pRenderSystem = nullptr;
    m_pRenderSystem.reset();
    Shutdown();
    m_pWindow.reset();
    return true;
}

void CD3DApplication::CloseNow()
{
    // The request is cleared first, and a call made after quitting returns at once.
    m_bCloseRequested = false;
    if (m_bQuit) {
        return;
    }
    ReleaseDevice();
    m_bWindowStage = false;
    m_bQuit        = true;
    // A fatal error ended the run: say so to whoever started the program.
    m_iExitCode = m_bFatalErrorShown ? 1 : m_iRequestedExitCode;
}

int64_t CD3DApplication::HandleMessage(const tAppMessage& message)
{
    switch (message.kind) {
    case tAppMessage::PAINT:
        // Drawing happens here only while the application is inactive, since an active application
        // draws in StepFrame; the exposed window is then redrawn and presented at once.
        if (m_pDevice && !m_bActive && m_bWindowed && m_bDeviceObjectsInited && m_bDeviceObjectsRestored) {
            RenderFrame();
            m_pDevice->Present();
        }
        return 0;
    case tAppMessage::SIZE_MINIMIZED:
        // A minimized full-screen window releases the mouse.
        if (!m_bWindowed && m_pWindow) {
            m_pWindow->SetCursorConfined(false);
        }
        Pause(true);
        m_bMinimized = true;
        m_bMaximized = false;
        return 0;
    case tAppMessage::SIZE_MAXIMIZED:
        // The pause is lifted only when coming from minimized, so each minimize's pause is undone
        // once.
        if (m_bMinimized) {
            Pause(false);
        }
        m_bMinimized = false;
        m_bMaximized = true;
        if (m_pWindow) {
            HandleSizeChange(m_pWindow->GetClientWidth(), m_pWindow->GetClientHeight());
        }
        return 0;
    case tAppMessage::SIZE_RESTORED:
        // Coming from maximized, the size is rechecked. Coming from minimized, the pause is lifted
        // and the cursor settings are reapplied. Otherwise the event changes nothing.
        if (m_bMaximized) {
            m_bMaximized = false;
        } else if (m_bMinimized) {
            Pause(false);
            m_bMinimized = false;
            ApplyCursorConfinement();
        } else {
            return 0;
        }
        if (m_pWindow) {
            HandleSizeChange(m_pWindow->GetClientWidth(), m_pWindow->GetClientHeight());
        }
        return 0;
    case tAppMessage::SIZE_CHANGED:
        // Size changes are ignored while the window is minimized.
        if (!m_bMinimized) {
            HandleSizeChange(message.iWidth, message.iHeight);
        }
        return 0;
    case tAppMessage::ACTIVATE:
        m_bHasFocus = message.bFocus;
        return 0;
    case tAppMessage::CLOSE:
        // Inside event dispatch or a frame step the window and device are
        // still in use further up the stack: the loop closes them next.
        if (m_iDispatchDepth > 0) {
            m_bCloseRequested = true;
        } else {
            CloseNow();
        }
        return 0;
    case tAppMessage::MOUSE_MOVE:
        // Mouse positions reach the device only while the application is active.
        if (m_bActive && m_pDevice) {
            m_pDevice->SetCursorPosition(message.iX, message.iY);
        }
        return 0;
    case tAppMessage::COMMAND:
        if (message.iCommand == kCommandToggleFullscreen) {
            // ToggleFullscreen pauses as well, so the count reaches 2 during the switch.
            Pause(true);
            if (StatusFailed(ToggleFullscreen())) {
                DisplayErrorMsg(ERR_RESETFAILED, ERRMSG_MUSTEXIT);
            }
            Pause(false);
            return 0;
        }
        return 0;
    default:
        return 0;
    }
}

void CD3DApplication::OnWindowEvent(const tWindowEvent& event)
{
    tAppMessage message;
    switch (event.kind) {
    case tWindowEvent::CLOSE_REQUESTED: message.kind = tAppMessage::CLOSE; break;
    case tWindowEvent::FOCUS_GAINED:
    case tWindowEvent::FOCUS_LOST:
        message.kind   = tAppMessage::ACTIVATE;
        message.bFocus = event.kind == tWindowEvent::FOCUS_GAINED;
        break;
    case tWindowEvent::MINIMIZED: message.kind = tAppMessage::SIZE_MINIMIZED; break;
    case tWindowEvent::RESTORED:  message.kind = tAppMessage::SIZE_RESTORED; break;
    case tWindowEvent::RESIZED:
        message.kind    = tAppMessage::SIZE_CHANGED;
        message.iWidth  = event.width;
        message.iHeight = event.height;
        break;
    case tWindowEvent::EXPOSED: message.kind = tAppMessage::PAINT; break;
    // Event kinds not listed produce no message.
    default: return;
    }
    HandleMessage(message);
}

void CD3DApplication::OnShellEvent(const tShellEvent& event)
{
    tAppMessage message;
    switch (event.kind) {
    case tShellEvent::COMMAND:
        message.kind     = tAppMessage::COMMAND;
        message.iCommand = event.iCommand;
        break;
    case tShellEvent::CHARACTER:
        message.kind       = tAppMessage::CHARACTER;
        message.iCharacter = event.iCharacter;
        break;
    case tShellEvent::MOUSE_MOVE:
        message.kind = tAppMessage::MOUSE_MOVE;
        message.iX   = event.iX;
        message.iY   = event.iY;
        break;
    // Every other shell event becomes KEY_DOWN, which HandleMessage ignores.
    default: message.kind = tAppMessage::KEY_DOWN; break;
    }
    HandleMessage(message);
}
