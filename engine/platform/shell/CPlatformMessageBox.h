#pragma once
#include <string>

enum eMessageBoxIcon
{
    MSGBOX_INFORMATION,
    MSGBOX_WARNING,
    MSGBOX_ERROR,
};

// Message boxes of the program (UTF-8 caption and text). Every box is written
// to the debug log at level 0 first; it is then shown with SDL's box, which
// blocks until the player closes it, only while the interactive mode is on.
// A run without a display (an offscreen or dummy video driver, or no display
// server at all) is never interactive, so a headless run never blocks.
// Main thread only.
class CPlatformMessageBox
{
public:
    // `log` false: the caller has written the text to the log already.
    static void Show(const std::string& caption, const std::string& text, eMessageBoxIcon icon, bool log = true);

    // Test hook: forces the non-interactive mode on (boxes are logged only)
    // or gives the decision back to the display check.
    static void SetNonInteractive(bool nonInteractive);
    // False when no box would be shown: forced off, or no display.
    static bool IsInteractive();
};
