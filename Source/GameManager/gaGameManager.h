#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/game/enGameManager.h"

class C_AI;
class CEntity;
class enXml;

// The game manager's calls into subsystems that sit above it: the game logic
// asks the manager to pause, restore and save, the level and the catalogues
// are built on it. The program connects them at start-up; an unset link is a
// subsystem that is not there, and its step is skipped.
struct tGameManagerLinks
{
    // The game logic: the live component (saved as "GameLogic"; null when
    // none) and whether it is still loading a topic.
    std::function<C_AI*()> GetGameLogic;
    std::function<bool()>  IsGameLogicLoading;
    // "ClearLevel".
    std::function<void()> UnloadLevel;
    // The static grid: hidden dynamic entities back under the dynamic layer;
    // the dynamic layer (null when none); deleting its entities; re-culling.
    std::function<void()>     MoveInvisibleToDynamic;
    std::function<CEntity*()> GetDynamicLayer;
    std::function<void()>     DeleteDynamicEntities;
    std::function<void()>     UpdateViewport;
    // Tools and abilities, collection items and trophy levels still being
    // presented reach their final state in the broker at once.
    std::function<void()> CommitPendingToolsAndAbilities;
    std::function<void()> CommitPendingCollectionItems;
    std::function<void()> CommitNewTrophyLevels;
    // Tells the player on screen that the game cannot be saved in `folder`
    // (a disk path); false when it could not be shown now (it is then asked
    // again at the next failed write).
    std::function<bool(const std::string& folder)> TellCannotSave;
};
tGameManagerLinks& GameManagerLinks();

// What a profiles file on disk turned out to be.
enum eProfilesFile
{
    PROFILES_FILE_MISSING = 0,
    PROFILES_FILE_GOOD,
    // Present but cut, damaged, of another root or of another "Version".
    PROFILES_FILE_UNREADABLE,
};

// The game's manager of player profiles and saved games: at most six
// profiles, newest first, each an element holding the player's name, topic,
// save date and, once saved, the whole saved game. It carries the pause flag
// and the current topic, acts on the game's commands on the message board,
// and keeps the profiles file safe: written whole or not at all, the last
// good file kept as "Profiles.lbm.bak", an unreadable file set aside before
// anything is written over it.
class gaGameManager : public enGameManager, public tmSingletonGD<gaGameManager, enGameManager>
{
public:
    static constexpr size_t kMaxProfiles = 6;

    gaGameManager();
    ~gaGameManager() override;

    // Creates the instance on first use; the program keeps it until exit.
    static gaGameManager& Instance();

    int  Reset() override;
    // The commands of this tick, in order, left on the board: "ClearLevel",
    // "StopGame", "LoadGame", "SaveGame", "PauseGame",
    // "ConfirmReplaceProfile", "ConfirmDeleteProfile".
    void ProcessCommands() override;

    // ---- the profiles file ----
    // The per-user file, its backup, then the program folder's copy; the
    // first that reads wins. A per-user file that exists but cannot be read
    // is renamed aside first. "Warning. Failed to load profiles." when none.
    void LoadProfiles();
    // Appends the profiles of the file (the list is not emptied). False when
    // it cannot be read.
    bool ParseProfiles(const std::string& path);
    // Writes every profile, keeping the previous good file as the backup.
    // False, with the file and the backup as they were, when the write fails.
    bool SaveProfiles();
    // "\Profiles\Profiles.xml" in the per-user folder.
    static std::string GetProfilesFileName();
    // Reads and checks a profiles file by its disk path; `root` receives the
    // tree of a good file.
    static eProfilesFile ReadProfilesFile(const std::string& diskPath, std::unique_ptr<enXml>& root);
    // Checks a profiles document: root "Profiles", "Version" absent or 4.
    static bool IsGoodProfilesDocument(const enXml& root);
    // Appends the profiles of a good document.
    void AcceptProfiles(const enXml& root, const std::string& path);

    // ---- profiles ----
    // A new profile first in the list (a profile of the same name goes), the
    // list cut to six. The first profile also becomes the last active one.
    enXml* CreateProfile(const std::string& name);
    bool   CreateProfileForNewGame(const std::string& name, bool keep);
    void   SelectProfile(int index);
    void   SelectLastActiveProfile();
    bool   ProfileExists(const std::string& name) const { return FindProfile(name) != -1; }
    int    FindProfile(const std::string& name) const;
    std::string GetProfileName(int index) const;
    std::string GetCurrentProfileName() const;
    void   DeleteProfile(const std::string& name);
    bool   HasNoSavedGame(const std::string& name) const;

    size_t       GetProfileCount() const { return m_profiles.size(); }
    const enXml* GetProfile(int index) const;
    const std::string& GetLastActiveProfile() const { return m_sLastActiveProfile; }

    // ---- saved games ----
    // Saves the game under way into the profile of that name. The profile is
    // replaced only by a complete save: without a player, or when the player,
    // game logic, scenario topic or notifiers cannot save, the old profile
    // stays and the result is false. With no game under way (topic 0) no
    // profile changes and the result is true.
    bool SaveGame(const std::string& name);
    // Restores the game of a profile (-1: the current one). False for an
    // index outside the list.
    bool LoadGame(int index);
    // SaveGame for the current profile ("autosave" without one), unless
    // saving is not allowed and `force` is not set; then the profiles file.
    // True when the game was saved and the file written.
    bool SaveCurrentGame(bool force);
    bool IsSavingAllowed() const;
    // From a failed write of the profiles file until one succeeds: what the
    // player did since the last good write exists only in memory.
    bool HasUnsavedProgress() const { return m_bWriteFailing; }
    // The per-user folder of the profiles file, as a disk path.
    static std::string GetProfilesFolderDiskPath();

private:
    std::vector<std::unique_ptr<enXml>> m_profiles;   // newest first
    std::string                         m_sLastActiveProfile;
    bool                                m_bWriteFailing = false;
    bool                                m_bWriteFailureTold = false;   // once per run of failures

    static std::unique_ptr<enXml> MakeProfile(const std::string& name, int32_t topic);
    bool WriteSavedGame(enXml& profile) const;
    void RemoveProfileAt(size_t index);
    void InsertFirst(std::unique_ptr<enXml> profile);
    static void CommitPending();
    // Notes a write of the profiles file that failed, telling the player
    // the first time of a run of failures.
    void NoteWriteFailure();
};
