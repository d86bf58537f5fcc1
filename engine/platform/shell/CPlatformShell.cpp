/*
 * Turns the SDL events seen by a window's native event hook into tShellEvent messages for one
 * callback. InstallHook wraps the callback in a lambda on the window. A key press sends a KEY_DOWN
 * notice, then at most one accelerator command or a Backspace character. Typed text is split into
 * UTF-16 units, one CHARACTER each, and mouse motion becomes MOUSE_MOVE. Other event types are
 * ignored.
 */
#include "engine/platform/shell/CPlatformShell.h"

#include <SDL.h>
#include <string>

#include "engine/base/Utf.h"
#include "engine/platform/render/CPlatformWindow.h"

namespace {

void HandleKeyDown(const SDL_KeyboardEvent& key, const std::function<void(const tShellEvent&)>& hook)
{
    tShellEvent down;
    down.kind = tShellEvent::KEY_DOWN;
    // The notice goes out before any command, so the handler sees the key even when it also fires
    // an accelerator.
    hook(down);

    const Uint16 mods  = key.keysym.mod;
    const bool   alt   = (mods & KMOD_ALT) != 0;
    const bool   ctrl  = (mods & KMOD_CTRL) != 0;
    const SDL_Keycode code = key.keysym.sym;
    tShellEvent command;
    command.kind = tShellEvent::COMMAND;
    // Only the fullscreen toggle ignores key repeats, so holding Alt+Enter toggles once; Ctrl+O
    // fires again on each repeat.
    if (alt && !ctrl && !key.repeat && (code == SDLK_RETURN || code == SDLK_KP_ENTER)) {
        command.iCommand = kCommandToggleFullscreen;
        hook(command);
    } else if (ctrl && !alt && code == SDLK_o) {
        command.iCommand = kCommandPause;
        hook(command);
    } else if (code == SDLK_BACKSPACE) {
        tShellEvent backspace;
        backspace.kind       = tShellEvent::CHARACTER;
        // Backspace never comes through SDL_TEXTINPUT, so it is turned into character 8 here from
        // the key press.
        backspace.iCharacter = 8;
        hook(backspace);
    }
}

void HandleText(const char* utf8, const std::function<void(const tShellEvent&)>& hook)
{
    std::u16string units;
    // SDL hands over well-formed UTF-8; anything else is dropped whole.
    if (!Utf8ToUtf16String(utf8, units)) {
        return;
    }
    // A character outside the Basic Multilingual Plane gives two surrogate units, each sent as its
    // own CHARACTER event.
    for (const char16_t unit : units) {
        tShellEvent character;
        character.kind       = tShellEvent::CHARACTER;
        character.iCharacter = static_cast<uint16_t>(unit);
        hook(character);
    }
}

}  // namespace

void CPlatformShell::InstallHook(CPlatformWindow& window, std::function<void(const tShellEvent&)> hook)
{
    // The callback is moved into the lambda and lives as long as the window keeps this hook.
    window.AddNativeEventHook([hook = std::move(hook)](const void* native) {
        const SDL_Event& e = *static_cast<const SDL_Event*>(native);
        if (e.type == SDL_KEYDOWN) {
            HandleKeyDown(e.key, hook);
        } else if (e.type == SDL_TEXTINPUT) {
            HandleText(e.text.text, hook);
        } else if (e.type == SDL_MOUSEMOTION) {
            tShellEvent move;
            move.kind = tShellEvent::MOUSE_MOVE;
            move.iX   = e.motion.x;
            move.iY   = e.motion.y;
            hook(move);
        }
    });
}
