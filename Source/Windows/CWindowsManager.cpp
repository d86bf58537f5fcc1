/*
 * Keeps a registry of window pointers it does not own, in registration order, and allows one
 * window at a time to fade in. A request to open a window while another is open or a pop-up awaits
 * its answer fades out what is open and is stored as the single pending request. Tick opens that
 * request once no window is fading out, nothing is still open and no answer is awaited. A window
 * that is not registered is spawned from its entity name, and the spawned entity's window must
 * register itself for the second lookup to find it. Requests also arrive as MSG_SPAWN_WINDOW
 * messages, which Tick reads first.
 */
#include "Source/Windows/CWindowsManager.h"

#include <algorithm>

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/Windows/CAIWindow.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"

CWindowsManager& CWindowsManager::Instance()
{
    // A function-local static, built on the first call and kept until the program ends.
    static CWindowsManager s_manager;
    return s_manager;
}

bool CWindowsManager::RegisterWindow(CAIWindow* window)
{
    if (!window) {
        return false;
    }
    // Looked up quietly, so a duplicate logs only this warning and not FindWindow's as well.
    if (FindWindow(window->GetID(), true)) {
        CDebugLog::Instance().LogLevel(1, "Warning: Trying to register window with non-unique ID: \"%s\". Skipping.",
                                       window->GetID().c_str());
        return false;
    }
    m_windows.push_back(window);
    return true;
}

bool CWindowsManager::UnregisterWindow(const CAIWindow* window)
{
    if (window) {
        // Matched by identifier, not by pointer, so the registered window with the same identifier
        // is the one erased; only the first match goes.
        const auto it = std::find_if(m_windows.begin(), m_windows.end(),
                                     [window](const CAIWindow* w) { return w->GetID() == window->GetID(); });
        if (it != m_windows.end()) {
            m_windows.erase(it);
            return true;
        }
    }
    // Also reached for a null window, which is logged with an empty identifier.
    CDebugLog::Instance().LogLevel(1, "Warning: Trying to unregister non-registered window with ID \"%s\". Skipping.",
                                   window ? window->GetID().c_str() : "");
    return false;
}

CAIWindow* CWindowsManager::FindWindow(const hashstring& id, bool quiet) const
{
    // An empty identifier never warns, even when quiet is false.
    if (id.empty()) {
        return nullptr;
    }
    for (CAIWindow* window : m_windows) {
        if (window->GetID() == id) {
            return window;
        }
    }
    if (!quiet) {
        CDebugLog::Instance().LogLevel(2, "Warning: Unable to find window by the following ID \"%s\".", id.c_str());
    }
    return nullptr;
}

CAIWindow* CWindowsManager::FindOrSpawnWindow(const hashstring& id, const std::string& entityName)
{
    if (id.empty()) {
        return nullptr;
    }
    // Quiet here, because a missing window is the expected case before spawning.
    if (CAIWindow* window = FindWindow(id, true)) {
        return window;
    }
    if (entityName.empty()) {
        return nullptr;
    }
    // The created entity is expected to bring a window that registers itself. The second lookup is
    // loud, so an entity whose window has another identifier is logged and null is returned.
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(entityName))) {
        return nullptr;
    }
    return FindWindow(id, false);
}

std::vector<hashstring> CWindowsManager::OpenWindowIDs() const
{
    std::vector<hashstring> open;
    for (const CAIWindow* window : m_windows) {
        if (window->IsOpen()) {
            open.push_back(window->GetID());
        }
    }
    return open;
}

bool CWindowsManager::FadeOutOpenWindows()
{
    // Looked up by identifier each time: a window's OnHide may kill or
    // replace windows.
    const std::vector<hashstring> open = OpenWindowIDs();
    for (const hashstring& id : open) {
        if (CAIWindow* window = FindWindow(id, true)) {
            window->SetState(FadingOut);
        }
    }
    // True whenever something was open, even if no window was found again under its identifier.
    return !open.empty();
}

bool CWindowsManager::OpenWindow(const hashstring& id, const std::string& entityName)
{
    if (!CAIPauseDialog::IsClosed()) {
        return false;
    }
    // An entity name makes a missing window normal, because it can be spawned, so the lookup is
    // quiet; without one a missing window is a failure and is logged.
    CAIWindow* window = FindWindow(id, !entityName.empty());
    if (!window && entityName.empty()) {
        return false;
    }
    if (window && window->IsOpen()) {
        return false;
    }
    // The same request already pending is taken again without changing the stored entity name.
    if (!m_pendingWindowID.empty() && m_pendingWindowID == id) {
        return true;
    }
    // A pop-up waiting for its answer is never closed unread: the request
    // waits for it (Tick opens it once the pop-up has gone).
    if (IsAnswerAwaited() || FadeOutOpenWindows()) {
        m_pendingWindowID    = id;
        m_sPendingEntityName = entityName;
        return true;
    }
    // Nothing is open and no answer is awaited, so the window opens at once.
    window = FindOrSpawnWindow(id, entityName);
    if (!window) {
        return false;
    }
    window->SetState(FadingIn);
    return true;
}

bool CWindowsManager::CloseWindow(const hashstring& id)
{
    CAIWindow* window = FindWindow(id, false);
    if (!window || !window->IsOpen()) {
        return false;
    }
    window->SetState(FadingOut);
    return true;
}

bool CWindowsManager::CloseAllWindows()
{
    return FadeOutOpenWindows();
}

void CWindowsManager::HideAllWindowsNow()
{
    // Uses the same identifier snapshot and lookup as FadeOutOpenWindows, but hides at once
    // instead of fading.
    for (const hashstring& id : OpenWindowIDs()) {
        if (CAIWindow* window = FindWindow(id, true)) {
            window->HideNow();
        }
    }
}

bool CWindowsManager::IsAnswerAwaited() const
{
    // Tests every registered window, open or not.
    return std::any_of(m_windows.begin(), m_windows.end(), [](const CAIWindow* w) { return w->AwaitsAnswer(); });
}

bool CWindowsManager::IsAnyWindowOpen() const
{
    return std::any_of(m_windows.begin(), m_windows.end(), [](const CAIWindow* w) { return w->IsOpen(); });
}

hashstring CWindowsManager::GetOpenWindowID() const
{
    for (const CAIWindow* window : m_windows) {
        if (window->IsOpen()) {
            return window->GetID();
        }
    }
    return hashstring();
}

void CWindowsManager::RefreshAllWindows()
{
    // By index: a refresh may register or remove windows.
    for (size_t i = 0; i < m_windows.size(); ++i) {
        // The size is read again on each step, so windows appended during the loop are refreshed
        // in the same pass.
        m_windows[i]->UpdateContents();
    }
}

void CWindowsManager::ProcessMessages()
{
    // The arguments are copied out first, so the broker's list is not walked while OpenWindow
    // runs.
    std::vector<std::string> requests;
    for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
        if (message.iID == MSG_SPAWN_WINDOW) {
            requests.push_back(message.sArgument);
        }
    }
    for (const std::string& request : requests) {
        std::vector<std::string> pieces;
        // Either ',' or ';' separates the identifier from the entity name.
        SplitString(request, ",;", pieces, true);
        // Pads a missing entity name with an empty string and drops any pieces after the second.
        // For example, "Inventory" becomes {"Inventory", ""}. An empty argument gives two empty
        // pieces, which OpenWindow rejects.
        pieces.resize(2);
        OpenWindow(hashstring(pieces[0]), pieces[1]);
    }
}

void CWindowsManager::Tick()
{
    // Messages are handled first, so requests made this tick are already pending for the checks
    // below.
    ProcessMessages();
    if (m_pendingWindowID.empty()) {
        return;
    }
    // The pending request waits while any window is still fading out.
    if (std::any_of(m_windows.begin(), m_windows.end(), [](const CAIWindow* w) { return w->GetState() == FadingOut; })) {
        return;
    }
    // A window opened in the meantime is faded out first, and a pop-up awaiting its answer keeps
    // the request waiting.
    if (IsAnswerAwaited() || FadeOutOpenWindows()) {
        return;
    }
    // The request is cleared before FindOrSpawnWindow runs, so a request made while the entity
    // spawns becomes the new pending one instead of being erased.
    const hashstring  id         = m_pendingWindowID;
    const std::string entityName = m_sPendingEntityName;
    m_pendingWindowID    = hashstring();
    m_sPendingEntityName.clear();
    // If spawning fails, the request is dropped and is not tried again.
    if (CAIWindow* window = FindOrSpawnWindow(id, entityName)) {
        window->SetState(FadingIn);
    }
}
