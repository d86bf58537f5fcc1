/*
 * Wraps one SDL window and its OpenGL context behind CPlatformWindow, and falls back to SDL's
 * offscreen video driver when no display can be opened. CreatePlatformWindow builds the object and
 * calls Open, which must succeed before any other method is used; on failure the caller gets null
 * and the destructor releases whatever Open had already made. PumpEvents drains SDL's queue once
 * per call. It first passes every raw event to each native hook, then turns quit requests and
 * events for this window into tWindowEvent values for the single event hook.
 */
#include "engine/platform/render/CPlatformWindow.h"

#include <SDL2/SDL.h>

#include <vector>

#include "engine/log/CDebugLog.h"

namespace {

// The flags record what Open managed to create, so the destructor releases exactly that and
// nothing more.
class CPlatformWindowSdl final : public CPlatformWindow
{
public:
    CPlatformWindowSdl() = default;
    ~CPlatformWindowSdl() override;
    bool Open(const std::string& title, uint32_t width, uint32_t height, bool hidden);

    uint32_t GetClientWidth() const override;
    uint32_t GetClientHeight() const override;
    bool     SetWindowed(uint32_t width, uint32_t height) override;
    bool     SetFullScreen(const tDisplayMode& mode) override;
    bool     IsFullScreen() const override { return m_bFullScreen; }
    void     SetTitle(const std::string& utf8Title) override { SDL_SetWindowTitle(m_window, utf8Title.c_str()); }
    bool     IsOffscreen() const override { return m_bOffscreen; }
    void     SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    void     SetCursorConfined(bool confined) override { SDL_SetWindowGrab(m_window, confined ? SDL_TRUE : SDL_FALSE); }
    bool     PumpEvents() override;
    void     SetEventHook(tEventHook hook) override { m_hook = std::move(hook); }
    void     AddNativeEventHook(tNativeEventHook hook) override { m_nativeHooks.push_back(std::move(hook)); }
    void     SwapBuffers() override;
    bool     SetVerticalSync(bool wait) override { return SDL_GL_SetSwapInterval(wait ? 1 : 0) == 0; }
    bool     MakeContextCurrent() override;
    void*    GetProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

private:
    // With no hook set the event is dropped, so PumpEvents works the same whether or not anyone
    // listens.
    void Send(tWindowEvent::eKind kind, uint32_t width = 0, uint32_t height = 0)
    {
        if (m_hook) {
            tWindowEvent event{kind, width, height};
            m_hook(event);
        }
    }

    bool                          m_bVideoStarted = false;
    bool                          m_bOffscreen = false;
    bool                          m_bFullScreen = false;
    bool                          m_bShown = false;
    SDL_Window*                   m_window = nullptr;
    SDL_GLContext                 m_context = nullptr;
    tEventHook                    m_hook;
    std::vector<tNativeEventHook> m_nativeHooks;
};

CPlatformWindowSdl::~CPlatformWindowSdl()
{
    // The context goes before the window it was made for, and the video subsystem is shut down
    // last, only if Open started it.
    if (m_context) {
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
    if (m_bVideoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool CPlatformWindowSdl::Open(const std::string& title, uint32_t width, uint32_t height, bool hidden)
{
    // A failed first start is retried once with the offscreen driver forced by an override hint.
    // Only a second failure makes Open return false.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No display: the offscreen driver still gives a real GL context.
        CDebugLog::Instance().LogLevel(1, "CPlatformWindow: no display (%s); using the offscreen video driver.",
                                       SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            CDebugLog::Instance().LogLevel(0, "CPlatformWindow: the offscreen video driver failed too (%s).",
                                           SDL_GetError());
            return false;
        }
    }
    // Set as soon as the subsystem is up, so every later failure path still balances this start in
    // the destructor.
    m_bVideoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Both the offscreen and the dummy driver count as offscreen, whichever of them SDL actually
    // chose.
    m_bOffscreen       = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (m_bOffscreen) {
        CDebugLog::Instance().LogLevel(1, "CPlatformWindow: video driver \"%s\": drawing reaches no screen.", driver);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);   // the device draws into its own buffers
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The window is created hidden on request. m_bShown records the opposite of that flag.
    Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : 0);
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                static_cast<int>(width), static_cast<int>(height), flags);
    if (!m_window) {
        CDebugLog::Instance().LogLevel(0, "CPlatformWindow: cannot create the window (%s).", SDL_GetError());
        return false;
    }
    m_bShown  = !hidden;
    // If the context fails, the window stays in m_window and is destroyed with the object that
    // CreatePlatformWindow drops.
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        CDebugLog::Instance().LogLevel(0, "CPlatformWindow: cannot create the OpenGL context (%s).", SDL_GetError());
        return false;
    }
    // The swap interval starts at 0, meaning no wait for vertical sync, until SetVerticalSync says
    // otherwise.
    SDL_GL_SetSwapInterval(0);
    return true;
}

uint32_t CPlatformWindowSdl::GetClientWidth() const
{
    int w = 0, h = 0;
    // The drawable size is in pixels, which can differ from the window's size in screen units on
    // high-density displays.
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return static_cast<uint32_t>(w);
}

uint32_t CPlatformWindowSdl::GetClientHeight() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return static_cast<uint32_t>(h);
}

bool CPlatformWindowSdl::SetWindowed(uint32_t width, uint32_t height)
{
    // SDL is asked to leave full screen only when this object believes it is in full screen. A
    // failure keeps the flag set and the size unchanged.
    if (m_bFullScreen && SDL_SetWindowFullscreen(m_window, 0) != 0) {
        CDebugLog::Instance().LogLevel(1, "CPlatformWindow: cannot leave full screen (%s).", SDL_GetError());
        return false;
    }
    m_bFullScreen = false;
    SDL_SetWindowSize(m_window, static_cast<int>(width), static_cast<int>(height));
    return true;
}

bool CPlatformWindowSdl::SetFullScreen(const tDisplayMode& mode)
{
    SDL_DisplayMode wanted{};
    wanted.w            = static_cast<int>(mode.width);
    wanted.h            = static_cast<int>(mode.height);
    wanted.refresh_rate = static_cast<int>(mode.refreshRate);
    SDL_DisplayMode closest{};
    // A negative display index, SDL's error value, falls back to display 0. The closest mode SDL
    // offers is used, so the refresh rate or size may differ from the one asked for.
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (!SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) ||
        SDL_SetWindowDisplayMode(m_window, &closest) != 0 ||
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
        CDebugLog::Instance().LogLevel(1, "CPlatformWindow: cannot go full screen at %ux%u (%s).", mode.width,
                                       mode.height, SDL_GetError());
        return false;
    }
    m_bFullScreen = true;
    return true;
}

bool CPlatformWindowSdl::PumpEvents()
{
    bool    keepRunning = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        for (const tNativeEventHook& hook : m_nativeHooks) {
            hook(&event);
        }
        // A quit makes the call return false but still reports CLOSE_REQUESTED and keeps draining
        // the queue.
        if (event.type == SDL_QUIT) {
            keepRunning = false;
            Send(tWindowEvent::CLOSE_REQUESTED);
            continue;
        }
        // Window events of other SDL windows, and every other event type, reach only the native
        // hooks.
        if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(m_window)) {
            continue;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:        Send(tWindowEvent::CLOSE_REQUESTED); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Send(tWindowEvent::FOCUS_GAINED); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:   Send(tWindowEvent::FOCUS_LOST); break;
        case SDL_WINDOWEVENT_MINIMIZED:    Send(tWindowEvent::MINIMIZED); break;
        case SDL_WINDOWEVENT_RESTORED:     Send(tWindowEvent::RESTORED); break;
        case SDL_WINDOWEVENT_EXPOSED:      Send(tWindowEvent::EXPOSED); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The resize carries the new drawable size in pixels, read back after the change.
            Send(tWindowEvent::RESIZED, GetClientWidth(), GetClientHeight());
            break;
        default: break;
        }
    }
    return keepRunning;
}

void CPlatformWindowSdl::SwapBuffers()
{
    SDL_GL_SwapWindow(m_window);
}

bool CPlatformWindowSdl::MakeContextCurrent()
{
    return m_context && SDL_GL_MakeCurrent(m_window, m_context) == 0;
}

}  // namespace

std::unique_ptr<CPlatformWindow> CreatePlatformWindow(const std::string& utf8Title, uint32_t clientWidth,
                                                      uint32_t clientHeight, bool hidden)
{
    auto window = std::make_unique<CPlatformWindowSdl>();
    if (!window->Open(utf8Title, clientWidth, clientHeight, hidden)) {
        return nullptr;
    }
    return window;
}
