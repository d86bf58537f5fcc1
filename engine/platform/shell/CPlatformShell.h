#pragma once
#include <cstdint>
#include <functional>

class CPlatformWindow;

// Messages the application shell handles itself, beside the input devices:
// the accelerator table's commands, the key-down notice, typed characters
// and the mouse position.
struct tShellEvent
{
    enum eKind
    {
        COMMAND,     // iCommand: an accelerator fired
        KEY_DOWN,    // any key went down (also one that fired an accelerator)
        CHARACTER,   // iCharacter: one UTF-16 unit of typed text
        MOUSE_MOVE,  // iX, iY: the cursor in client pixels
    };
    eKind    kind = KEY_DOWN;
    uint32_t iCommand = 0;
    uint16_t iCharacter = 0;
    int      iX = 0, iY = 0;
};

// Accelerator commands: the numbers the game's message handler switches on.
constexpr uint32_t kCommandToggleFullscreen = 40003;   // Alt+Enter
constexpr uint32_t kCommandPause            = 40013;   // Ctrl+O

// The window's input shell: what CPlatformWindow does not report itself.
// Main thread only.
class CPlatformShell
{
public:
    // Watches the window's system events and reports these messages to
    // `hook` while the window lives. Typed text arrives as UTF-16 units;
    // Backspace is reported as the character 8, as the text boxes expect.
    static void InstallHook(CPlatformWindow& window, std::function<void(const tShellEvent&)> hook);
};
