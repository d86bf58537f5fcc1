/*
 * Drives the game inside the framework's application hooks. The constructor opens the group file,
 * reads the window settings and options, and loads the profiles; when the group file fails, it
 * stops early and marks start-up invalid. InitOnce then brings up input, sound and the frontend.
 * The device hooks hand device events to GameSubsystems and load the first scene. GameTick and
 * RenderFrame run the managers and the draw passes in a fixed order. Shutdown and ReleaseDevice
 * save, unless m_bSaveOnShutdown was cleared, and then tear the managers down. The instance is one
 * lazily built object, made through an optional factory.
 */
#include "Source/Main/CMyD3DApplication.h"

#include <cmath>

#include "Source/Main/GameSubsystems.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/base/CMaterial.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/files/CSettingsStore.h"
#include "engine/font/CFontManager.h"
#include "engine/font/TextScreen.h"
#include "engine/files/Paths.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/input/InputControlsXml.h"
#include "engine/input/InputFrame.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/CPlatformInput.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/platform/shell/CPlatformShell.h"
#include "engine/entity/enEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/sound/CMusicManager.h"

// Empty means no scene is loaded at the first device initialisation.
std::string FirstSceneName   = "Intro.xml";
bool        AutoRebuildCache = false;

namespace {

constexpr uint32_t kCommandClose          = 40006;
constexpr uint32_t kCommandUnloadTextures = 40014;
constexpr const char* kProgramFileName    = "ostrel2";
// No screen is wider or taller; a larger size in the settings is damage.
constexpr uint32_t kMaxWindowSide         = 16384;

std::unique_ptr<CMyD3DApplication>& AppStorage()
{
    // Owns the single application; DestroyInstance resets it, and the next Instance call builds a
    // new one.
    static std::unique_ptr<CMyD3DApplication> s_instance;
    return s_instance;
}

CMyD3DApplication::tFactory& AppFactory()
{
    // Read only when Instance builds the object, so SetFactory must come before the first Instance
    // call to take effect.
    static CMyD3DApplication::tFactory s_factory = nullptr;
    return s_factory;
}

std::string WindowSettingsDiskPath()
{
    std::string disk;
    // An empty result makes both load and save skip the settings file, though the options are
    // still loaded and saved.
    if (!GetDiskPath(GetUserDataFolder() + kWindowSettingsFile, disk)) {
        return "";
    }
    return disk;
}

}  // namespace

CMyD3DApplication& CMyD3DApplication::Instance()
{
    std::unique_ptr<CMyD3DApplication>& instance = AppStorage();
    if (!instance) {
        // Without a factory, the plain game class is built.
        instance = AppFactory() ? AppFactory()() : std::make_unique<CMyD3DApplication>();
    }
    return *instance;
}

bool CMyD3DApplication::HasInstance()
{
    return AppStorage() != nullptr;
}

void CMyD3DApplication::DestroyInstance()
{
    AppStorage().reset();
}

void CMyD3DApplication::SetFactory(tFactory factory)
{
    AppFactory() = factory;
}

CMyD3DApplication::CMyD3DApplication()
{
    // Resets the input state before anything else is set up.
    m_inputState = tInputState();

    m_strWindowTitle              = CLocalisation::Instance().TranslateString("Ostrel 2");
    m_dwCreationWidth             = kVirtualScreenWidth;
    m_dwCreationHeight            = kVirtualScreenHeight;
    m_dwPreferredFullscreenWidth  = kVirtualScreenWidth;
    m_dwPreferredFullscreenHeight = kVirtualScreenHeight;
    m_dwPreferredRefreshRate      = 75;
    m_bMatchDesktopAspect         = true;
    m_bStartFullscreen            = false;
    m_bMouseExclusive             = false;
    GetEnumeration().m_bUsesDepthBuffer    = false;
    GetEnumeration().m_iMinDepthBits       = 0;
    GetEnumeration().m_iMinStencilBits     = 0;

    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(0, "=========== Program Started ============");
    std::string version = GetExeFileVersion();
    for (size_t at = version.find(", "); at != std::string::npos; at = version.find(", ", at + 1)) {
        version.replace(at, 2, ".");
    }
    log.LogLevel(0, "Build version: %s", version.c_str());
    log.LogLevel(0, "Localisation: %s", CurrentLanguageID.c_str());

    // With AutoRebuildCache set, a missing group file is not fatal and start-up continues.
    if (!GameSubsystems::OpenGroupFile("Data.grp") && !AutoRebuildCache) {
        log.LogLevelBox(0, "Failed to initialize GRP data file. Please reinstall the application.");
        m_bStartUpValid = false;
        // Leaves the texture cache, window settings and profiles unmade; IsStartUpValid reports
        // false to the caller.
        return;
    }
    GameSubsystems::CreateTextureCache();
    // Must run before the device exists, since it sets the creation size and the full-screen flag
    // that the device uses.
    LoadWindowSettings();
    GameSubsystems::CreateGameManagerAndLoadProfiles();
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3{0.0f, 0.0f, 0.0f});
}

CMyD3DApplication::~CMyD3DApplication()
{
    // A program that never started does not report finishing.
    if (m_bStartUpValid) {
        CDebugLog::Instance().LogLevel(0, "=========== Program Finished ===========");
    }
}

// ------------------------------------------------------- window settings

void CMyD3DApplication::LoadWindowSettings()
{
    const std::string path = WindowSettingsDiskPath();
    if (!path.empty()) {
        m_windowSettings = std::make_unique<CSettingsStore>(path);
        CSettingsStore& store = *m_windowSettings;
        store.Load();   // a fresh user has none; a damaged file keeps its good lines
        // Each read defaults to the member's current value, so a missing entry keeps the
        // constructor's default.
        store.ReadDword("Width", m_dwCreationWidth, m_dwCreationWidth);
        store.ReadDword("Height", m_dwCreationHeight, m_dwCreationHeight);
        store.ReadDword("ForceFullScreenWidth", m_dwForcedFullscreenWidth, m_dwForcedFullscreenWidth);
        store.ReadDword("ForceFullScreenHeight", m_dwForcedFullscreenHeight, m_dwForcedFullscreenHeight);
        store.ReadDword("ForceFullScreenRefreshRate", m_dwForcedRefreshRate, m_dwForcedRefreshRate);
        uint32_t fullScreen = 0;
        // A missing "FullScreen" entry reads as 1, so a fresh user starts in full screen.
        store.ReadDword("FullScreen", fullScreen, 1);
        m_bStartFullscreen = fullScreen != 0;
        // Sizes of 0 would leave no window to draw into; sizes past any
        // screen would ask for a back buffer of gigabytes.
        if (m_dwCreationWidth > kMaxWindowSide || m_dwCreationHeight > kMaxWindowSide) {
            // Only oversize values are logged; a zero is reset silently below.
            CDebugLog::Instance().LogLevel(1, "Warning: window size %ux%u in '%s' is out of range; 1024x768 is used.",
                                           m_dwCreationWidth, m_dwCreationHeight, path.c_str());
        }
        // Example: Width 20000 logs the warning and resets both sides, even if Height was valid.
        if (m_dwCreationWidth == 0 || m_dwCreationHeight == 0 || m_dwCreationWidth > kMaxWindowSide ||
            m_dwCreationHeight > kMaxWindowSide) {
            m_dwCreationWidth  = kVirtualScreenWidth;
            m_dwCreationHeight = kVirtualScreenHeight;
        }
    }
    gaGlobalOptions::Instance().Load();
}

void CMyD3DApplication::SaveWindowSettings()
{
    const std::string path = WindowSettingsDiskPath();
    if (!path.empty()) {
        // Values this program does not write (the forced full-screen mode)
        // are kept from the file as it was read at start.
        if (!m_windowSettings || m_windowSettings->GetPath() != path) {
            m_windowSettings = std::make_unique<CSettingsStore>(path);
            m_windowSettings->Load();
        }
        CSettingsStore& store = *m_windowSettings;
        const tDisplayMode& mode = GetDeviceSettings().fullscreen.displayMode;
        store.WriteDword("Width", m_dwCreationWidth);
        store.WriteDword("Height", m_dwCreationHeight);
        store.WriteDword("FullScreenWidth", mode.width);
        store.WriteDword("FullScreenHeight", mode.height);
        store.WriteDword("FullScreenRefreshRate", mode.refreshRate);
        // Stored as the inverse of the device's windowed flag: 1 for full screen.
        store.WriteDword("FullScreen", GetDeviceSettings().bWindowed ? 0u : 1u);
        std::string program;
        // The program's own path is written under the empty value name, and only when it resolves
        // on disk.
        if (GetDiskPath(GetModuleDirectory() + kProgramFileName, program)) {
            store.WriteString("", program);
        }
        store.Save();
    }
    gaGlobalOptions::Instance().Save();
}

// ------------------------------------------------------------ the hooks

tStatus CMyD3DApplication::ConfirmDevice(const tDeviceCaps&, uint32_t, ePixelFormat)
{
    return STATUS_OK;
}

std::unique_ptr<CPlatformInput> CMyD3DApplication::CreateInputSource()
{
    std::string error;
    // A null source is still passed to the device manager; only the error is logged here.
    std::unique_ptr<CPlatformInput> source = CreateSdlInput(error);
    if (!source) {
        CDebugLog::Instance().LogLevel(0, "Error: no input: %s", error.c_str());
    }
    return source;
}

tStatus CMyD3DApplication::InitOnce()
{
    CDebugLog& log = CDebugLog::Instance();
    gaGlobalOptions& options = gaGlobalOptions::Instance();

    log.LogLevel(3, "InitInput started.");
    CInputDeviceManager& devices = CInputDeviceManager::Instance();
    devices.SetTranslator([](const std::string& text) { return CLocalisation::Instance().TranslateString(text); });
    // Controllers are set up only when the device manager started. Either way InitOnce reports
    // success, so a run without input still continues.
    if (StatusSucceeded(devices.Init(CreateInputSource()))) {
        if (InitInputControllers(options.pControls.get())) {
            log.LogLevel(3, "InitInput finished.");
        }
    }

    log.LogLevel(3, "InitAudio started.");
    CMusicManager::Instance().Init();
    log.LogLevel(3, "InitAudio finished.");

    GameSubsystems::CreateFrontendManager();
    return STATUS_OK;
}

tStatus CMyD3DApplication::InitDeviceObjects()
{
    GameSubsystems::InitDeviceObjects(*GetDevice());
    // No first scene (the integrity check) is no scene file to look for.
    if (FirstSceneName.empty()) {
        return 0;
    }
    // Either result counts as success: a missing first scene leaves an empty
    // screen, not a program that cannot start.
    if (!enSceneLoader::Instance().LoadScene(FirstSceneName)) {
        return 1;
    }
    // Runs only when the scene loaded.
    GameSubsystems::FirstSceneStarted(FirstSceneName);
    return 0;
}

tStatus CMyD3DApplication::RestoreDeviceObjects()
{
    CRenderDevice&      device = *GetDevice();
    const tSurfaceDesc& buffer = GetBackBufferDesc();

    // The back buffer counts as full resolution when one side equals the preferred size and the
    // other is at least as large. With a preferred 800x600, an 800x640 buffer qualifies, but
    // 1024x768 is marked low resolution.
    const bool exactWidth  = buffer.width == m_dwPreferredFullscreenWidth && buffer.height >= m_dwPreferredFullscreenHeight;
    const bool exactHeight = buffer.height == m_dwPreferredFullscreenHeight && buffer.width >= m_dwPreferredFullscreenWidth;
    m_bLowResolution       = !(exactWidth || exactHeight);

    tMaterial material;
    InitMaterial(material, 1.0f, 1.0f, 1.0f, 1.0f);
    device.SetMaterial(material);

    // The texture colour and alpha are multiplied by the vertex colour, with point filtering and
    // no mipmaps.
    device.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    device.SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    device.SetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
    device.SetTextureStageState(0, TSS_MIPFILTER, TEXF_NONE);

    device.SetRenderState(RS_DITHERENABLE, 0);
    device.SetRenderState(RS_SPECULARENABLE, 0);
    device.SetRenderState(RS_SPECULARMATERIALSOURCE, MCS_MATERIAL);
    // With lighting off below, the white ambient and material leave colours unchanged.
    device.SetRenderState(RS_AMBIENT, 0x00ffffffu);
    device.SetTransform(TS_WORLD, IdentityMatrix);

    // The camera gets the desktop size, the windowed flag and the aspect setting. The text screen
    // is then set from the scale members and the low-resolution flag.
    GameSubsystems::RestoreCamera(device, buffer, m_dwDesktopWidth, m_dwDesktopHeight, IsWindowed(),
                                  m_bMatchDesktopAspect);
    SetTextScreen(tTextScreen{m_fScreenScaleX, m_fScreenScaleY, m_bLowResolution});

    device.LightEnable(0, false);
    device.SetRenderState(RS_LIGHTING, 0);

    GameSubsystems::RestoreDeviceObjects(device);
    return STATUS_OK;
}

tStatus CMyD3DApplication::InvalidateDeviceObjects()
{
    GameSubsystems::InvalidateDeviceObjects();
    return STATUS_OK;
}

tStatus CMyD3DApplication::DeleteDeviceObjects()
{
    GameSubsystems::DeleteDeviceObjects();
    return STATUS_OK;
}

tStatus CMyD3DApplication::UpdateFrame()
{
    UpdateInputFrame(m_inputState, gaGlobalOptions::Instance().bActivateJoystick);
    GameSubsystems::ApplyCameraView(*GetDevice());
    return STATUS_OK;
}

void CMyD3DApplication::GameTick()
{
    // kTicksPerSecond ticks make one logged second; the counter then restarts at 0.
    if (++m_iGameTickCounter == kTicksPerSecond) {
        CDebugLog::Instance().LogLevel(3, "--- Game second mark ---");
        m_iGameTickCounter = 0;
    }
    GameSubsystems::CameraTick();
    // Commands are processed before the frontend and the entities update, so their effects show in
    // the same tick.
    GameSubsystems::GameManagerProcessCommands();
    GameSubsystems::FrontendUpdate();
    GameSubsystems::WindowRegistryTick();
    GameSubsystems::EntityManagerUpdate();
    GameSubsystems::SceneLoaderProcessMessages();
    // Shutdown destroys the music manager, so each use first checks that it exists.
    if (CMusicManager::HasInstance()) {
        CMusicManager::Instance().Update();
    }
    GameSubsystems::DynamicLightsTick();
    // The exit message is read from the same tick's message list that the managers saw.
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        if (message.iID == MSG_EXIT_APPLICATION) {
            Close();
        }
    }
    // Runs last, after every manager has read this tick's input.
    EndInputTick();
}

tStatus CMyD3DApplication::RenderFrame()
{
    CRenderDevice& device = *GetDevice();
    if (StatusFailed(device.BeginScene())) {
        // The first-frame clear is dropped even when the scene could not begin, so it is tried at
        // most once.
        m_bFirstFrameClear = false;
        return STATUS_OK;
    }
    if (m_bFirstFrameClear) {
        device.Clear(CLEAR_TARGET, 0x00000000u, 1.0f, 0);
    }
    GameSubsystems::ApplyScreenCamera(device);
    GameSubsystems::RenderLevel(device);
    // The screen camera is applied again before the entities, so they draw under it whatever the
    // level pass set.
    GameSubsystems::ApplyScreenCamera(device);
    GameSubsystems::RenderEntities(device);
    GameSubsystems::RenderStaticGridDebugBoxes(device);
    GameSubsystems::RenderOverlay(device);
    // Drawn after the overlay, so the bars cover anything that spills past the logical screen.
    RenderScreenBars();
    device.EndScene();
    m_bFirstFrameClear = false;
    return STATUS_OK;
}

int CMyD3DApplication::ComputeScreenBars(float aspect, tScreenRect bars[2])
{
    // Within 0.001 of the virtual aspect, no bars are needed.
    if (std::fabs(aspect - kVirtualScreenAspect) < 0.001f) {
        return 0;
    }
    // Aspects of 4:3 or wider get side bars; narrower screens get top and bottom bars.
    if (aspect * 0.75f >= 1.0f) {
        // Half the logical width that the screen adds beyond the virtual width, plus a 300-unit
        // margin past the screen edge.
        const float w = (aspect * kVirtualScreenHeight - kVirtualScreenWidth) * 0.5f + 300.0f;
        bars[0]       = {-w, -10.0f, 0.0f, kVirtualScreenHeight + 10.0f};
        // The right bar starts half a unit inside the picture and reaches 10 units above and below
        // it.
        bars[1]       = {kVirtualScreenWidth - 0.5f, -10.0f, kVirtualScreenWidth + w,
                         kVirtualScreenHeight + 10.0f};
    } else {
        const float h = (kVirtualScreenWidth / aspect - kVirtualScreenHeight) * 0.5f + 300.0f;
        bars[0]       = {-10.0f, -h, kVirtualScreenWidth + 10.0f, 0.0f};
        bars[1]       = {-10.0f, kVirtualScreenHeight - 0.5f, kVirtualScreenWidth + 10.0f,
                         kVirtualScreenHeight + h};
    }
    return 2;
}

void CMyD3DApplication::RenderScreenBars()
{
    // Windowed mode draws no bars, and a zero desktop height would divide by zero.
    if (IsWindowed() || m_dwDesktopHeight == 0) {
        return;
    }
    const float aspect = static_cast<float>(m_dwDesktopWidth) / static_cast<float>(m_dwDesktopHeight);
    tScreenRect bars[2];
    const int   count = ComputeScreenBars(aspect, bars);
    if (count == 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        GameSubsystems::QueueOverlayRectangle(bars[i].fLeft, bars[i].fTop, bars[i].fRight, bars[i].fBottom,
                                              0xFF000000u);
    }
    // Flushes the two queued rectangles.
    GameSubsystems::RenderOverlay(*GetDevice());
}

void CMyD3DApplication::ReleaseWithoutSaving()
{
    // Cleared first so the ReleaseDevice below skips the save.
    m_bSaveOnShutdown = false;
    ReleaseDevice();
}

bool CMyD3DApplication::ReleaseDevice()
{
    if (m_bSaveOnShutdown) {
        // Saves before the base release, while the game's entities still exist.
        GameSubsystems::SaveGameInPlay();
    }
    return CD3DApplication::ReleaseDevice();
}

tStatus CMyD3DApplication::Shutdown()
{
    if (m_bSaveOnShutdown) {
        // Profiles are saved before the input and controller managers are destroyed.
        GameSubsystems::SaveProfiles();
    }
    CInputDeviceManager::Instance().Release();
    CInputDeviceManager::DestroyInstance();
    ReleaseInputControllers(gaGlobalOptions::Instance().pControls);
    CInputControllerManager::DestroyInstance();
    if (m_bSaveOnShutdown) {
        // Writes the window settings and then the options.
        SaveWindowSettings();
    }
    CMusicManager::DestroyInstance();
    // The entities, dialogs among them, went with the device objects; the
    // manager itself goes too, with the entity index it read from this
    // program folder.
    enEntityManager::DestroyInstance();
    CFrontendManager::DestroyInstance();
    // The fonts dropped their device objects with the device.
    CFontManager::Shutdown();
    return STATUS_OK;
}

// ------------------------------------------------------------- messages

int64_t CMyD3DApplication::HandleMessage(const tAppMessage& message)
{
    // Handled commands return 0 without reaching the framework; everything else falls through to
    // it.
    switch (message.kind) {
    case tAppMessage::ACTIVATE: {
        // The options' flag silences music and sounds while the window is
        // in the background.
        gaGlobalOptions& options = gaGlobalOptions::Instance();
        // Losing focus sets volume 0 and regaining it restores 1.
        options.bWindowInactive  = !message.bFocus;
        if (CMusicManager::HasInstance()) {
            CMusicManager::Instance().SetGlobalVolume(options.bWindowInactive ? 0.0f : 1.0f);
        }
        break;
    }
    case tAppMessage::COMMAND:
        switch (message.iCommand) {
        case kCommandToggleFullscreen:
            // The game is paused while the device switches modes and resumed afterwards.
            Pause(true);
            m_inputState.bSkipControllers = 1;
            if (StatusFailed(ToggleFullscreen())) {
                // A failed toggle reports that the program must exit.
                DisplayErrorMsg(ERR_RESETFAILED, ERRMSG_MUSTEXIT);
            }
            Pause(false);
            return 0;
        case kCommandClose:
            // Passed on as a close message so the framework's own close path runs.
            CD3DApplication::HandleMessage(tAppMessage{tAppMessage::CLOSE});
            return 0;
        case kCommandPause:
            Pause(true);
            Pause(false);
            return 0;
        case kCommandUnloadTextures:
            // Textures are unloaded on command without affecting the device.
            GameSubsystems::UnloadAllTextures();
            return 0;
        default:
            break;
        }
        break;
    default:
        // Key-down notices and typed characters reach the keyboard device
        // from the input source; adding the window's copies would double them.
        break;
    }
    return CD3DApplication::HandleMessage(message);
}
