#pragma once
#include <cstdint>
#include <functional>

class CPlatformWindow;

// Keyboard messages the application shell handles itself, before and beside
// the input devices: the accelerator table's commands, the key-down notice
// and typed characters.
struct tShellKeyEvent
{
    enum eKind
    {
        COMMAND,     // iCommand: an accelerator fired
        KEY_DOWN,    // any key went down (also one that fired an accelerator)
        CHARACTER,   // iCharacter: one UTF-16 unit of typed text
    };
    eKind    kind = KEY_DOWN;
    uint32_t iCommand = 0;
    uint16_t iCharacter = 0;
};

// Accelerator commands: the numbers the game's message handler switches on.
constexpr uint32_t kCommandToggleFullscreen = 40003;   // Alt+Enter
constexpr uint32_t kCommandPause            = 40013;   // Ctrl+O

// The window's keyboard shell: what CPlatformWindow does not report itself.
// Main thread only.
class CPlatformShell
{
public:
    // Watches the window's system events and reports keyboard messages to
    // `hook` while the window lives. Typed text arrives as UTF-16 units;
    // Backspace is reported as the character 8, as the text boxes expect.
    static void InstallKeyHook(CPlatformWindow& window, std::function<void(const tShellKeyEvent&)> hook);
};
