#include "engine/platform/shell/CPlatformMessageBox.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "engine/log/CDebugLog.h"

namespace {

bool g_bForcedNonInteractive = false;

bool IsHeadlessDriverName(const char* name)
{
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

// Decided on every call: the video driver may start or change after the
// first box (a box shown before SDL starts reads the environment only).
bool HasDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return !IsHeadlessDriverName(SDL_GetCurrentVideoDriver());
    }
    if (IsHeadlessDriverName(std::getenv("SDL_VIDEODRIVER"))) {
        return false;
    }
    const char* x11     = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

const char* IconName(eMessageBoxIcon icon)
{
    switch (icon) {
    case MSGBOX_WARNING: return "warning";
    case MSGBOX_ERROR:   return "error";
    default:             return "information";
    }
}

Uint32 SdlFlags(eMessageBoxIcon icon)
{
    switch (icon) {
    case MSGBOX_WARNING: return SDL_MESSAGEBOX_WARNING;
    case MSGBOX_ERROR:   return SDL_MESSAGEBOX_ERROR;
    default:             return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

void CPlatformMessageBox::Show(const std::string& caption, const std::string& text, eMessageBoxIcon icon, bool log)
{
    if (log) {
        CDebugLog::Instance().LogLevel(0, "MessageBox (%s) \"%s\": %s", IconName(icon), caption.c_str(),
                                       text.c_str());
    }
    if (!IsInteractive()) {
        return;
    }
    // No parent window: the box must also work before the window exists and
    // after it was destroyed.
    if (SDL_ShowSimpleMessageBox(SdlFlags(icon), caption.c_str(), text.c_str(), nullptr) != 0) {
        CDebugLog::Instance().LogLevel(1, "CPlatformMessageBox: cannot show the box: %s", SDL_GetError());
    }
}

void CPlatformMessageBox::SetNonInteractive(bool nonInteractive)
{
    g_bForcedNonInteractive = nonInteractive;
}

bool CPlatformMessageBox::IsInteractive()
{
    return !g_bForcedNonInteractive && HasDisplay();
}
