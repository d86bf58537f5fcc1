#pragma once

// Stand-in for the window registry, reduced to closing every open game
// window; no game window exists yet, so nothing is ever open. The windows
// work replaces this file.
class CWindowsManager
{
public:
    static CWindowsManager& Instance();

    // Starts the hide fade of every open game window; true when any was open.
    bool CloseAllWindows() { return false; }
};
