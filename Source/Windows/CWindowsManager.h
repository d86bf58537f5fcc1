#pragma once
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class CAIWindow;

// The registry of the game windows by identifier. At most one window is
// open: opening one first fades out whatever is open and, once that has
// become hidden, fades the requested one in. A window that does not exist is
// spawned from its entity name. Windows register from their constructors and
// leave from their destructors; the registry owns none. One thread: the game
// tick and what it calls.
class CWindowsManager
{
public:
    static CWindowsManager& Instance();

    // False, with "Warning: Trying to register window with non-unique ID",
    // when a window of that identifier is registered.
    bool RegisterWindow(CAIWindow* window);
    // False, with a warning, when no window of that identifier is registered.
    bool UnregisterWindow(const CAIWindow* window);

    // Null for an empty identifier (silently) and for an unknown one (a
    // level-2 warning unless `quiet`).
    CAIWindow* FindWindow(const hashstring& id, bool quiet) const;
    // The registered window, else the one the named entity brings.
    CAIWindow* FindOrSpawnWindow(const hashstring& id, const std::string& entityName);

    // False while the pause menu is open, for an unknown window without an
    // entity name and for a window already open. True when the request was
    // taken (also when the same one is pending already). While a window
    // awaits its answer (a pop-up) the request waits and nothing is closed.
    bool OpenWindow(const hashstring& id, const std::string& entityName);
    // Starts the fade-out of an open window; false when it is not open.
    bool CloseWindow(const hashstring& id);
    // Starts the fade-out of every open window; true when there was one.
    bool CloseAllWindows();
    void HideAllWindowsNow();
    bool IsAnyWindowOpen() const;
    // Some window waits for the player's answer (CAIWindow::AwaitsAnswer).
    bool IsAnswerAwaited() const;
    // The first open window's identifier in registration order, else empty.
    hashstring GetOpenWindowID() const;
    void RefreshAllWindows();

    // Once per game tick, after the frontend manager, before the entities.
    void Tick();
    // "MSG_SPAWN_WINDOW" of the board's current list: "<id>[,<entity>]".
    void ProcessMessages();

    const std::vector<CAIWindow*>& GetWindows() const { return m_windows; }
    const hashstring&  GetPendingWindowID() const { return m_pendingWindowID; }
    const std::string& GetPendingEntityName() const { return m_sPendingEntityName; }

private:
    // The identifiers of the open windows, in registration order.
    std::vector<hashstring> OpenWindowIDs() const;
    // Starts the fade-out of every open window; true when there was one.
    bool FadeOutOpenWindows();

    std::vector<CAIWindow*> m_windows;   // registration order
    hashstring              m_pendingWindowID;
    std::string             m_sPendingEntityName;
};
