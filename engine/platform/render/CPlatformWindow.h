#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/render/RenderTypes.h"

// What the window reports to the application; no game logic here.
struct tWindowEvent
{
    enum eKind
    {
        CLOSE_REQUESTED,   // the user closed the window
        FOCUS_GAINED,
        FOCUS_LOST,
        MINIMIZED,
        RESTORED,
        RESIZED,           // width, height: the new client size
        EXPOSED            // the window must be drawn again
    };
    eKind    kind;
    uint32_t width = 0, height = 0;
};

// The one window of the program with its OpenGL context: made by the
// platform layer (SDL), offscreen when there is no display. Main thread only.
class CPlatformWindow
{
public:
    virtual ~CPlatformWindow() = default;

    // Client area in pixels.
    virtual uint32_t GetClientWidth() const = 0;
    virtual uint32_t GetClientHeight() const = 0;
    // Windowed: the client size becomes width x height. Full screen: the
    // display switches to the mode (refresh 0 keeps the current rate).
    // False and a log line when the system refuses.
    virtual bool SetWindowed(uint32_t width, uint32_t height) = 0;
    virtual bool SetFullScreen(const tDisplayMode& mode) = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void SetTitle(const std::string& utf8Title) = 0;
    // The system cursor over the window (the game draws its own), and
    // keeping the mouse inside the window (full screen).
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetCursorConfined(bool confined) = 0;
    // True when drawing reaches no screen (the offscreen driver).
    virtual bool IsOffscreen() const = 0;

    // Handles every waiting system event: window events go to the hook
    // (CLOSE_REQUESTED among them). Other platform modules (input) see the
    // raw events through AddNativeEventHook. Returns false once the system
    // asked the program to quit.
    using tEventHook = std::function<void(const tWindowEvent&)>;
    virtual bool PumpEvents() = 0;
    virtual void SetEventHook(tEventHook hook) = 0;
    // For the platform layer only: `event` is the system's own event record.
    using tNativeEventHook = std::function<void(const void* event)>;
    virtual void AddNativeEventHook(tNativeEventHook hook) = 0;

    // Shows what the render device drew (the device calls this).
    virtual void SwapBuffers() = 0;
    // Whether a swap waits for the display's refresh; false when the system
    // refuses.
    virtual bool SetVerticalSync(bool wait) = 0;
    // Makes the window's GL context current on this thread.
    virtual bool MakeContextCurrent() = 0;
    // The context's function loader, for the GL device.
    virtual void* GetProcAddress(const char* name) const = 0;
};

// Opens the window with its OpenGL context; `hidden` keeps it off the screen
// (tests, tools). Without a display the offscreen driver is tried, and said
// in the log; null when no context can be made at all.
std::unique_ptr<CPlatformWindow> CreatePlatformWindow(const std::string& utf8Title, uint32_t clientWidth,
                                                      uint32_t clientHeight, bool hidden);
