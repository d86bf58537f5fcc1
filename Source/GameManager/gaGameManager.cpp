/*
 * Keeps the player profiles and their saved games, and carries out the game-flow messages. The
 * profiles are held in memory as a list of XML nodes, newest first. LoadProfiles reads them from a
 * binary profiles file, falling back to its backup and then to a default file, and SaveProfiles
 * writes the whole list back. A saved game is a profile that carries copies of the broker branches
 * and the state of the player, game logic, dynamic objects, scenario and interface, and LoadGame
 * restores them in the same order. Hooks in GameManagerLinks reach game parts that may be absent,
 * and each one is checked before it is called.
 */
#include "Source/GameManager/gaGameManager.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/options/enGlobalOptions.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

// Compared with the profiles root's "Version" attribute in IsGoodProfilesDocument.
constexpr int32_t kFileVersion = 4;
// The file name set on every profile node, both those read from disk and those newly made, so all
// of them carry the same document name.
const char* const kProfilesDocument = "[Profiles]";

// Profile and saved-game tags, hashed once rather than on every lookup.
struct tKeys
{
    hashstring Profiles{"Profiles"}, Profile{"Profile"}, Name{"Name"}, iTopic{"iTopic"}, sTime{"sTime"},
        sLastActiveProfile{"sLastActiveProfile"}, Version{"Version"}, Game{"Game"}, PlayerAI{"PlayerAI"},
        GameLogic{"GameLogic"}, View{"View"}, DynamicObjects{"DynamicObjects"}, Entity{"Entity"},
        ScenarioTopic{"ScenarioTopic"}, WantsTalkNotifiersManager{"WantsTalkNotifiersManager"},
        BaloonHelp{"BaloonHelp"}, GamePermanent{"GamePermanent"}, iID{"iID"};
};

// A function-local static, so the keys are built on first use and not during static start-up.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Short access to the engine's debug log, used by every message in this file.
CDebugLog& Log() { return CDebugLog::Instance(); }

// A default that outlives every caller, so the GetStringAttributeRet calls can take it by
// reference.
const std::string& EmptyText()
{
    static const std::string s_empty;
    return s_empty;
}

// Today as the profile dialogs show it: day/month/year of the century.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    // tm_year counts years from 1900. Above 99 the hundred is dropped, so the year prints as two
    // digits.
    const int year = local.tm_year > 99 ? local.tm_year - 100 : local.tm_year;
    char      text[32];
    std::snprintf(text, sizeof(text), "%02i/%02i/%02i", local.tm_mday, local.tm_mon + 1, year);
    return text;
}

std::string DateTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &local);
    return text;
}

// The children of `source` copied to the end of `target`.
void AppendCopiesOfChildren(enXml& target, const enXml& source)
{
    for (const enXml* child = source.GetFirstChild(); child; child = child->GetNext()) {
        target.AddChild(child->Clone().release());
    }
}

// The broker's branch (made when missing) emptied and filled with copies of
// the children of `source`.
void ReplaceBrokerBranch(const char* branch, const enXml* source)
{
    enXml* node = CBroker::Instance().FindNode(branch, true);
    node->DeleteChildren();
    if (source) {
        AppendCopiesOfChildren(*node, *source);
    }
}

// A copy of the broker's branch under `tag`, when the branch exists.
void CopyBrokerBranch(const char* branch, const hashstring& tag, enXml& profile)
{
    if (const enXml* node = CBroker::Instance().FindNodeNoCreate(branch)) {
        std::unique_ptr<enXml> copy = node->Clone();
        copy->SetTag(tag);
        profile.AddChild(copy.release());
    }
}

// Bytes of a file and whether they form a good profiles document.
eProfilesFile ReadAndCheck(const std::string& file, std::vector<uint8_t>& bytes, std::unique_ptr<enXml>& root)
{
    // Both outputs are cleared first, so a failed read never leaves stale bytes or a stale tree.
    // SaveProfiles reuses the bytes as the backup.
    root.reset();
    bytes.clear();
    if (!FileExists(file)) {
        return PROFILES_FILE_MISSING;
    }
    std::string disk;
    if (!GetDiskPath(file, disk) || !ReadWholeFile(disk, bytes)) {
        return PROFILES_FILE_UNREADABLE;
    }
    // The bytes must decode as binary XML and also pass the tag and version check; any other
    // outcome counts as unreadable, not as missing.
    std::unique_ptr<enXml> tree = BinaryXmlReadDocument(bytes.data(), bytes.size());
    if (!tree || !gaGameManager::IsGoodProfilesDocument(*tree)) {
        return PROFILES_FILE_UNREADABLE;
    }
    root = std::move(tree);
    return PROFILES_FILE_GOOD;
}

// Renames an unreadable profiles file out of the way, so that no write
// replaces what may still be recovered from it. False when it stays.
bool SetAside(const std::string& file)
{
    // The timestamp makes a second set-aside in the same run unlikely to collide with the first.
    // On a collision, "-2" up to "-999" is tried.
    const std::string base   = file + ".unreadable-" + DateTimeStamp();
    std::string       target = base;
    for (int i = 2; FileExists(target) && i < 1000; ++i) {
        target = base + "-" + std::to_string(i);
    }
    if (!RenameFile(file, target)) {
        Log().LogLevel(0, "Error: profiles file \"%s\" cannot be read and cannot be set aside.", file.c_str());
        return false;
    }
    Log().LogLevel(0, "Warning: profiles file \"%s\" cannot be read; set aside as \"%s\".", file.c_str(),
                   target.c_str());
    return true;
}

// Parses a decimal index from a message argument, so "3" becomes 3. A value outside the int32_t
// range becomes -1, which LoadGame reads as the current profile.
int32_t ReadIndex(const std::string& text)
{
    char*      end   = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return (value < INT32_MIN || value > INT32_MAX) ? -1 : int32_t(value);
}

}  // namespace

// Hooks into game parts that this manager does not link against. Every call site tests a hook
// before calling it.
tGameManagerLinks& GameManagerLinks()
{
    static tGameManagerLinks s_links;
    return s_links;
}

gaGameManager::gaGameManager() = default;
gaGameManager::~gaGameManager() = default;

gaGameManager& gaGameManager::Instance()
{
    // The game class must be the one created, whatever code asks first.
    static const bool s_registered = (Register(), true);
    (void)s_registered;
    // The usual case: the engine's single instance is already the game class.
    if (auto* manager = dynamic_cast<gaGameManager*>(&enGameManager::Instance())) {
        return *manager;
    }
    // Engine code made the engine's class first (a start-up order fault):
    // replace it, keeping its flags, so the game's members exist.
    assert(!"enGameManager was made before gaGameManager::Instance");
    // The pause flag and the topic are taken before the old instance is destroyed, so the
    // replacement resumes with the same values.
    const bool    paused = enGameManager::Instance().bGamePaused;
    const int32_t topic  = enGameManager::Instance().iCurrentTopic;
    enGameManager::DestroyInstance();
    gaGameManager& manager = static_cast<gaGameManager&>(enGameManager::Instance());
    manager.bGamePaused    = paused;
    manager.iCurrentTopic  = topic;
    return manager;
}

// Forwards to the engine reset; MSG_STOP_GAME reaches it through ProcessCommands.
int gaGameManager::Reset()
{
    return enGameManager::Reset();
}

// ---- the profiles file ----

std::string gaGameManager::GetProfilesFileName()
{
    // The profiles file sits under the user data folder, not under the program folder.
    return GetUserDataFolder() + "\\Profiles\\Profiles.xml";
}

bool gaGameManager::IsGoodProfilesDocument(const enXml& root)
{
    // The root tag must be "Profiles"; a tree with any other root is rejected with a log entry.
    if (root.GetTag() != Keys().Profiles) {
        Log().LogLevel(1, "Profiles file has wrong format.");
        return false;
    }
    // A "Version" that is there must say 4; an absent one is accepted.
    std::string version;
    if (root.GetStringAttribute(Keys().Version, version)) {
        int32_t number = 0;
        // The attribute must read as the integer 4 and hold only spaces and digits, so "4.0" fails
        // even if it converts to 4.
        return root.GetIntAttribute(Keys().Version, number) && number == kFileVersion &&
               version.find_first_not_of(" 0123456789") == std::string::npos;
    }
    return true;
}

// The same check as for the backup, with the bytes thrown away.
eProfilesFile gaGameManager::ReadProfilesFile(const std::string& file, std::unique_ptr<enXml>& root)
{
    std::vector<uint8_t> bytes;
    return ReadAndCheck(file, bytes, root);
}

// Appends a clone of every child of the root to m_profiles without clearing the list first, then
// takes the last active name if the root holds one.
void gaGameManager::AcceptProfiles(const enXml& root, const std::string& path)
{
    for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        std::unique_ptr<enXml> profile = child->Clone();
        // Clones take the same file name as profiles made by MakeProfile.
        profile->SetFileName(hashstring_filename(kProfilesDocument));
        m_profiles.push_back(std::move(profile));
    }
    root.GetStringAttribute(Keys().sLastActiveProfile, m_sLastActiveProfile);
    Log().LogLevel(2, "Loaded profiles from file \"%s\".", path.c_str());
}

// Used for the default profiles under the program folder, read through enXml::Load rather than
// through the binary reader.
bool gaGameManager::ParseProfiles(const std::string& path)
{
    enXml root;
    if (!root.Load(path) || !IsGoodProfilesDocument(root)) {
        return false;
    }
    AcceptProfiles(root, path);
    return true;
}

// Tries three sources in turn: the user's file, then its ".bak" copy, then the default under the
// module directory. The first good one is accepted.
void gaGameManager::LoadProfiles()
{
    // What is read now is what the disk holds.
    m_bWriteFailing     = false;
    m_bWriteFailureTold = false;
    const std::string      name = GetProfilesFileName();
    const std::string      file = enXml::DocumentDiskPath(name);
    std::unique_ptr<enXml> root;
    // An unreadable file is renamed aside before the backup is tried, so a later save cannot
    // overwrite it.
    switch (ReadProfilesFile(file, root)) {
    case PROFILES_FILE_GOOD:
        AcceptProfiles(*root, name);
        return;
    case PROFILES_FILE_UNREADABLE:
        SetAside(file);
        break;
    case PROFILES_FILE_MISSING:
        break;
    }
    const std::string backup = file + ".bak";
    if (ReadProfilesFile(backup, root) == PROFILES_FILE_GOOD) {
        Log().LogLevel(0, "Warning: profiles restored from the backup \"%s\".", backup.c_str());
        AcceptProfiles(*root, backup);
        return;
    }
    // Reached only when neither the file nor its backup was good.
    if (!ParseProfiles(GetModuleDirectory() + "Profiles\\Profiles.xml")) {
        Log().LogLevel(2, "Warning. Failed to load profiles.");
    }
}

// Writes every profile as one binary document. The good file already on disk becomes the ".bak",
// and the new bytes then replace the file atomically. Any failure goes through NoteWriteFailure.
bool gaGameManager::SaveProfiles()
{
    const std::string name = GetProfilesFileName();
    CreateDirectories(GetUserDataFolder() + "\\Profiles");

    // The profiles are lent to the root for the write (a saved game is
    // large; no copy), and taken back before the root goes.
    enXml root(Keys().Profiles);
    root.SetStringAttribute(Keys().sLastActiveProfile, m_sLastActiveProfile);
    for (const std::unique_ptr<enXml>& profile : m_profiles) {
        root.AddChild(profile.get());
    }
    SetFileVersion(root);
    std::vector<uint8_t> bytes;
    // Serialised while the profiles are lent to the root. The loop below detaches them again even
    // when serialisation failed, so m_profiles keeps ownership.
    const bool           serialised = BinaryXmlWriteDocument(root, bytes);
    for (const std::unique_ptr<enXml>& profile : m_profiles) {
        root.RemoveChild(profile.get());
    }
    const std::string file = enXml::DocumentDiskPath(name);
    std::string       disk, backupDisk;
    if (!serialised || !GetDiskPath(file, disk) || !GetDiskPath(file + ".bak", backupDisk)) {
        Log().LogLevel(0, "Error: Failed to save profiles to file \"%s\".", name.c_str());
        NoteWriteFailure();
        return false;
    }

    // The file on disk becomes the backup while it is good; one that cannot
    // be read goes aside rather than under the new one.
    std::vector<uint8_t>   previous;
    std::unique_ptr<enXml> previousRoot;
    // The current file is checked before it is overwritten. A failed backup write is only logged,
    // and the save still goes on.
    switch (ReadAndCheck(file, previous, previousRoot)) {
    case PROFILES_FILE_GOOD:
        if (!WriteFileAtomic(backupDisk, previous.data(), previous.size())) {
            Log().LogLevel(1, "Warning: the profiles backup \"%s\" cannot be written.", backupDisk.c_str());
        }
        break;
    case PROFILES_FILE_UNREADABLE:
        // If an unreadable file cannot be moved aside, nothing is written over it, and the save
        // fails.
        if (!SetAside(file)) {
            NoteWriteFailure();
            return false;
        }
        break;
    case PROFILES_FILE_MISSING:
        break;
    }

    if (!WriteFileAtomic(disk, bytes.data(), bytes.size())) {
        Log().LogLevel(0, "Error: Failed to save profiles to file \"%s\".", name.c_str());
        NoteWriteFailure();
        return false;
    }
    // A good write ends the run of failures, so the next failure will notify again.
    m_bWriteFailing     = false;
    m_bWriteFailureTold = false;
    // The cached copy of the document is dropped, so a later read sees the new file.
    CXmlCache::Instance().Remove(name);
    Log().LogLevel(2, "Saved profiles to file \"%s\".", name.c_str());
    return true;
}

// Falls back to the plain folder path when no disk path can be resolved, so the notice always has
// a path to show.
std::string gaGameManager::GetProfilesFolderDiskPath()
{
    std::string disk;
    return GetDiskPath(GetUserDataFolder() + "\\Profiles", disk) ? disk : GetUserDataFolder() + "\\Profiles";
}

// The autosave tries again every few seconds: one notice for the whole run
// of failures, not one per try; a good write ends the run.
void gaGameManager::NoteWriteFailure()
{
    // Marks the failure state. The player is told at most once per run of failures, and only when
    // the hook exists and reports that it told them; otherwise the next failure tries again.
    m_bWriteFailing = true;
    if (m_bWriteFailureTold) {
        return;
    }
    const tGameManagerLinks& links = GameManagerLinks();
    m_bWriteFailureTold = links.TellCannotSave && links.TellCannotSave(GetProfilesFolderDiskPath());
}

// ---- profiles ----

std::unique_ptr<enXml> gaGameManager::MakeProfile(const std::string& name, int32_t topic)
{
    // A new profile node with the name, the topic and today's date, holding no saved game yet.
    const tKeys& k = Keys();
    auto profile = std::make_unique<enXml>(k.Profile);
    profile->SetFileName(hashstring_filename(kProfilesDocument));
    profile->SetStringAttribute(k.Name, name);
    profile->SetIntAttribute(k.iTopic, topic);
    profile->SetStringAttribute(k.sTime, Today());
    return profile;
}

// The caller passes an index that is in range, as returned by FindProfile.
void gaGameManager::RemoveProfileAt(size_t index)
{
    m_profiles.erase(m_profiles.begin() + std::ptrdiff_t(index));
}

// The newest profile goes to the front. Once the list is over kMaxProfiles, profiles are dropped
// from the back.
void gaGameManager::InsertFirst(std::unique_ptr<enXml> profile)
{
    m_profiles.insert(m_profiles.begin(), std::move(profile));
    while (m_profiles.size() > kMaxProfiles) {
        m_profiles.pop_back();
    }
}

// Linear search by the "Name" attribute. It returns the first match, or -1 when there is none.
int gaGameManager::FindProfile(const std::string& name) const
{
    for (size_t i = 0; i < m_profiles.size(); ++i) {
        if (m_profiles[i]->GetStringAttributeRet(Keys().Name, EmptyText()) == name) {
            return int(i);
        }
    }
    return -1;
}

// Null for -1 or any other index out of range, so FindProfile's result can be passed straight in.
const enXml* gaGameManager::GetProfile(int index) const
{
    return index >= 0 && size_t(index) < m_profiles.size() ? m_profiles[size_t(index)].get() : nullptr;
}

std::string gaGameManager::GetProfileName(int index) const
{
    const enXml* profile = GetProfile(index);
    return profile ? profile->GetStringAttributeRet(Keys().Name, EmptyText()) : std::string();
}

// The active player is the broker's "Profile\sPlayerName", which may differ from
// m_sLastActiveProfile.
std::string gaGameManager::GetCurrentProfileName() const
{
    return CBroker::Instance().GetStringSubParameterRet("Profile\\sPlayerName", EmptyText());
}

// Makes a profile at topic 1 and puts it first, replacing any profile with the same name. The
// returned pointer is owned by m_profiles.
enXml* gaGameManager::CreateProfile(const std::string& name)
{
    std::unique_ptr<enXml> profile = MakeProfile(name, 1);
    enXml* const           created = profile.get();
    const int              old     = FindProfile(name);
    if (old != -1) {
        RemoveProfileAt(size_t(old));
    }
    // Checked after the removal, so replacing the only profile "A" leaves the list empty and makes
    // "A" the last active profile.
    if (m_profiles.empty()) {
        m_sLastActiveProfile = name;
    }
    InsertFirst(std::move(profile));
    return created;
}

bool gaGameManager::CreateProfileForNewGame(const std::string& name, bool keep)
{
    CBroker& broker = CBroker::Instance();
    // The broker branches are cloned before CreateProfile runs. FindNode with true creates any
    // branch that is missing, so each clone exists.
    const std::unique_ptr<enXml> trophys    = broker.FindNode("Game\\Trophys", true)->Clone();
    const std::unique_ptr<enXml> collection = broker.FindNode("Game\\Collection", true)->Clone();
    const std::unique_ptr<enXml> flags      = broker.FindNode("Game\\Scenario\\Flags_Permanent", true)->Clone();
    enXml* const profile = CreateProfile(name);
    // With keep set, the profile gets a "GamePermanent" child holding the trophies, the collection
    // and the permanent flags.
    if (keep) {
        enXml* permanent = profile->AddChild(Keys().GamePermanent);
        permanent->AddChild(trophys->Clone().release());
        permanent->AddChild(collection->Clone().release());
        permanent->AddChild(flags->Clone().release());
        // Copies of the kept branches are appended to the broker's "GamePermanent" branch; its
        // existing children stay.
        AppendCopiesOfChildren(*broker.FindNode("GamePermanent", true), *permanent);
    }
    // There is no failing path, so this always returns true.
    return true;
}

// Runs the three commit hooks in a fixed order, skipping any that are unset: tools and abilities,
// then collection items, then trophy levels.
void gaGameManager::CommitPending()
{
    const tGameManagerLinks& links = GameManagerLinks();
    if (links.CommitPendingToolsAndAbilities) {
        links.CommitPendingToolsAndAbilities();
    }
    if (links.CommitPendingCollectionItems) {
        links.CommitPendingCollectionItems();
    }
    if (links.CommitNewTrophyLevels) {
        links.CommitNewTrophyLevels();
    }
}

// Makes the profile at the index the active player. An index out of range does nothing.
void gaGameManager::SelectProfile(int index)
{
    const enXml* profile = GetProfile(index);
    if (!profile) {
        return;
    }
    const tKeys&      k    = Keys();
    const std::string name = profile->GetStringAttributeRet(k.Name, EmptyText());
    CBroker::Instance().SetStringSubParameter("Profile\\sPlayerName", name);
    m_sLastActiveProfile = name;
    // The topic defaults to 1 and is raised to at least 1, so a stored 0 selects topic 1.
    int32_t topic = 1;
    profile->GetIntAttribute(k.iTopic, topic);
    iCurrentTopic = topic < 1 ? 1 : topic;
    // The broker's "Game" branch is emptied even when the profile has no saved game, so a fresh
    // profile starts from an empty game state.
    ReplaceBrokerBranch("Game", profile->FindChild(k.Game));
    CommitPending();
}

void gaGameManager::SelectLastActiveProfile()
{
    if (m_profiles.empty()) {
        return;
    }
    const int index = FindProfile(m_sLastActiveProfile);
    // If the last active name is no longer in the list, the first profile is selected.
    SelectProfile(index == -1 ? 0 : index);
}

// Removes the named profile, if there is one. When that profile was the last active one, the new
// first profile is selected or, with none left, the player name is cleared.
void gaGameManager::DeleteProfile(const std::string& name)
{
    const int index = FindProfile(name);
    if (index == -1) {
        return;
    }
    RemoveProfileAt(size_t(index));
    if (name != m_sLastActiveProfile) {
        return;
    }
    m_sLastActiveProfile.clear();
    // SelectProfile also sets m_sLastActiveProfile to the new first profile's name.
    if (!m_profiles.empty()) {
        SelectProfile(0);
    } else {
        CBroker::Instance().SetStringSubParameter("Profile\\sPlayerName", "");
    }
}

// Also true for a name that no profile has.
bool gaGameManager::HasNoSavedGame(const std::string& name) const
{
    const enXml* profile = GetProfile(FindProfile(name));
    return !profile || !profile->FindChild(Keys().Game);
}

// ---- saved games ----

bool gaGameManager::WriteSavedGame(enXml& profile) const
{
    // Adds the saved-game children to the profile in the order LoadGame reads them. A missing
    // player, or a failed save of the player, game logic, scenario or notifiers, returns false. A
    // failed dynamic object is only logged.
    const tKeys&             k     = Keys();
    const tGameManagerLinks& links = GameManagerLinks();
    CDebugLog&               log   = Log();

    CopyBrokerBranch("Game", k.Game, profile);

    const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    // The player is checked only after "Game" was copied. The profile may therefore be partly
    // filled on a false return, and SaveGame then discards it.
    if (!player) {
        log.LogLevel(0, "gaGameManager: Error while saving Player state. Player AI not found!");
        return false;
    }
    if (!player->SaveState(*profile.AddChild(k.PlayerAI))) {
        log.LogLevel(0, "gaGameManager: Error while saving Player state.");
        return false;
    }
    // The game logic is skipped when no hook or no live instance exists, so a save can lack
    // "GameLogic".
    if (const C_AI* gameLogic = links.GetGameLogic ? links.GetGameLogic() : nullptr) {
        if (!gameLogic->SaveState(*profile.AddChild(k.GameLogic))) {
            log.LogLevel(0, "gaGameManager: Error while saving GameLogic state.");
            return false;
        }
    }
    CopyBrokerBranch("View", k.View, profile);

    // Runs before the layer is walked, so the walk saves whatever the hook moved into the layer.
    if (links.MoveInvisibleToDynamic) {
        links.MoveInvisibleToDynamic();
    }
    if (const CEntity* layer = links.GetDynamicLayer ? links.GetDynamicLayer() : nullptr) {
        enXml* const objects = profile.AddChild(k.DynamicObjects);
        bool         failed  = false;
        for (const CEntity* entity = layer->GetFirstChild(); entity; entity = entity->GetNext()) {
            enXml* const saved = objects->AddChild(k.Entity);
            if (!entity->SaveState(*saved, true)) {
                // No half-written entity goes into the save.
                delete saved;
                log.LogLevel(0, "gaGameManager: Error while saving dynamic object \"%s\".", entity->GetName().c_str());
                failed = true;
            }
        }
        if (failed) {
            log.LogLevel(0, "gaGameManager: There was error(s) while saving dynamic objects.");
        }
    }
    if (links.UpdateViewport) {
        links.UpdateViewport();
    }

    if (!CScenarioTopic::Instance().Save(*profile.AddChild(k.ScenarioTopic))) {
        log.LogLevel(0, "gaGameManager: Error while saving Scenario Topic state.");
        return false;
    }
    if (Interface::HasWantsTalkNotifiers()) {
        if (!Interface::SaveWantsTalkNotifiers(*profile.AddChild(k.WantsTalkNotifiersManager))) {
            log.LogLevel(0, "gaGameManager: Error while saving CAIWantsTalkNotifiersManager state.");
            return false;
        }
    }
    // The balloon state is the last child, and its result is the result of the whole write.
    return Interface::SaveBaloons(*profile.AddChild(k.BaloonHelp));
}

bool gaGameManager::SaveGame(const std::string& name)
{
    // Built apart from the list. It replaces the stored profile only after every part was written.
    std::unique_ptr<enXml> profile = MakeProfile(name, iCurrentTopic < 1 ? 1 : iCurrentTopic);

    // These clear-ups run even when no game is under way.
    Interface::HideShownBaloons(false);
    CPickUpObjectsManager::Instance().ClearStack();
    if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
        player->ClearPlayerDroppedItems();
    }
    // With no game under way there is nothing to save, and replacing the
    // profile would drop the game saved in it.
    if (iCurrentTopic < 1) {
        return true;
    }
    // On failure the old profile stays where it is, and the unfinished copy is freed with the
    // unique_ptr.
    if (!WriteSavedGame(*profile)) {
        Log().LogLevel(0, "gaGameManager: the game was not saved; profile \"%s\" keeps its last save.", name.c_str());
        return false;
    }
    // The new save moves to the front under the same name, with today's date.
    const int old = FindProfile(name);
    if (old != -1) {
        RemoveProfileAt(size_t(old));
    }
    InsertFirst(std::move(profile));
    return true;
}

bool gaGameManager::IsSavingAllowed() const
{
    const tGameManagerLinks& links = GameManagerLinks();
    // Saving waits while movie mode is on, while a balloon is shown, while pick-up objects are
    // stacked, while the game logic is loading and while the scenario reports the player busy.
    return !IsMovieModeOn() && !Interface::IsAnyBaloonShown() &&
           CPickUpObjectsManager::Instance().GetStackSize() == 0 &&
           !(links.IsGameLogicLoading && links.IsGameLogicLoading()) && !CScenarioTopic::Instance().IsPlayerBusy();
}

bool gaGameManager::SaveCurrentGame(bool force)
{
    // Used as the profile name if the broker gives no player name.
    std::string name = "autosave";
    CBroker::Instance().GetStringSubParameter("Profile\\sPlayerName", name);
    // Without force, a save that is not allowed is skipped, and SaveGame is not called.
    const bool saved   = (force || IsSavingAllowed()) && SaveGame(name);
    // The profiles file is written even when the game was not saved, so the result is true only
    // when both succeeded.
    const bool written = SaveProfiles();
    return saved && written;
}

// Restores the profile's saved game into the broker, the player, the game logic, the dynamic
// layer, the scenario and the interface. It returns false only when no profile is found; failures
// of single parts are logged.
bool gaGameManager::LoadGame(int index)
{
    const tKeys&             k     = Keys();
    const tGameManagerLinks& links = GameManagerLinks();
    CDebugLog&               log   = Log();
    CBroker&                 broker = CBroker::Instance();

    Interface::ResetBaloons();
    // -1 means the profile named by the broker's current player name.
    if (index == -1) {
        index = FindProfile(GetCurrentProfileName());
    }
    const enXml* const profile = GetProfile(index);
    // The balloons were already reset before this check.
    if (!profile) {
        return false;
    }
    profile->GetIntAttribute(k.iTopic, iCurrentTopic);
    broker.SetStringSubParameter("Profile\\sPlayerName", profile->GetStringAttributeRet(k.Name, EmptyText()));

    // The last shown frontend dialog is reopened only while the frontend runs.
    CFrontendManager* frontend = CFrontendManager::GetLiveInstance();
    if (frontend && frontend->IsRunning()) {
        const std::string dialog = broker.GetStringSubParameterRet("Frontend\\sLastShownDialogID", EmptyText());
        if (!dialog.empty()) {
            frontend->ActivateDialog(hashstring(dialog));
        }
    }
    // The scenario and the map of loaded entity IDs are cleared before any entity is loaded.
    CScenarioTopic::Instance().ClearTopic(true);
    gaEntityManager::Instance().ClearLoadedIDMap();

    if (const enXml* game = profile->FindChild(k.Game)) {
        ReplaceBrokerBranch("Game", game);
        // A save made during a cut-scene carries movie mode; restored, it
        // would freeze the hero for good.
        broker.SetBoolSubParameter("Game\\bMovieModeOn", false);
    }
    if (const enXml* state = profile->FindChild(k.PlayerAI)) {
        CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
        if (player && !player->LoadState(*state)) {
            log.LogLevel(0, "gaGameManager: Error while loading Player state.");
        }
    }
    if (const enXml* state = profile->FindChild(k.GameLogic)) {
        C_AI* gameLogic = links.GetGameLogic ? links.GetGameLogic() : nullptr;
        if (gameLogic && !gameLogic->LoadState(*state)) {
            log.LogLevel(0, "gaGameManager: Error while loading GameLogic state.");
        }
    }

    // The dynamic entities now in the level are deleted before the saved ones are loaded in their
    // place.
    if (links.DeleteDynamicEntities) {
        links.DeleteDynamicEntities();
    }
    CEntity* const layer   = links.GetDynamicLayer ? links.GetDynamicLayer() : nullptr;
    const enXml*   objects = profile->FindChild(k.DynamicObjects);
    if (objects && layer) {
        for (const enXml* saved = objects->GetFirstChild(); saved; saved = saved->GetNext()) {
            if (CEntity* entity = gaEntityManager::Instance().LoadEntity(*saved)) {
                layer->AddChild(entity);
                continue;
            }
            // The log names the entity and its saved iID, or -1 when the attribute is absent.
            int32_t savedID = -1;
            saved->GetIntAttribute(k.iID, savedID);
            log.LogLevel(0, "Failed to load dynamic object entity! Name=\"%s\", iID=%i",
                         saved->GetStringAttributeRet(k.Name, EmptyText()).c_str(), savedID);
        }
    }

    if (const enXml* state = profile->FindChild(k.ScenarioTopic)) {
        if (!CScenarioTopic::Instance().Load(*state)) {
            log.LogLevel(0, "gaGameManager: Error while loading Scenario Topic state.");
        }
    }
    if (const enXml* state = profile->FindChild(k.WantsTalkNotifiersManager)) {
        if (!Interface::LoadWantsTalkNotifiers(*state)) {
            log.LogLevel(0, "gaGameManager: Error while loading CAIWantsTalkNotifiersManager state.");
        }
    }
    if (const enXml* state = profile->FindChild(k.BaloonHelp)) {
        Interface::LoadBaloons(*state);
    }

    Interface::RestoreMapClouds();
    Interface::UpdateMiniMapObjectsLayer(true);
    // The interface is refreshed and the pending items committed only after every part was
    // restored.
    CommitPending();
    return true;
}

// Reads the message board's current messages and carries out each game-flow command in the order
// the messages arrive.
void gaGameManager::ProcessCommands()
{
    // A copy: the actions may post, and a restored game may read the board.
    const std::list<tMessage> messages = CMessagesBroker::Instance().GetCurrentMessages();
    CBroker&                  broker   = CBroker::Instance();
    for (const tMessage& message : messages) {
        switch (message.iID) {
        case MSG_CLEAR_LEVEL:
            if (GameManagerLinks().UnloadLevel) {
                GameManagerLinks().UnloadLevel();
            }
            break;
        case MSG_STOP_GAME:
            Reset();
            break;
        case MSG_LOAD_GAME:
            // An empty argument loads the current player's profile; "2" loads profile 2.
            LoadGame(message.sArgument.empty() ? -1 : ReadIndex(message.sArgument));
            break;
        case MSG_SAVE_GAME:
            // Only the argument "true", in any letter case, forces a save past IsSavingAllowed.
            SaveCurrentGame(EqualsNoCaseAscii(message.sArgument, "true"));
            break;
        case MSG_PAUSE_GAME:
            // An empty argument or "true" pauses; any other argument resumes.
            bGamePaused = message.sArgument.empty() || EqualsNoCaseAscii(message.sArgument, "true");
            break;
        // Creates or replaces the profile named in "Profile\sNewPlayerName" and selects it, which
        // empties the broker's "Game" branch, since a new profile holds no saved game.
        case MSG_CONFIRM_REPLACE_PROFILE: {
            const std::string name = broker.GetStringSubParameterRet("Profile\\sNewPlayerName", EmptyText());
            CreateProfile(name);
            SelectProfile(FindProfile(name));
            break;
        }
        case MSG_CONFIRM_DELETE_PROFILE:
            DeleteProfile(broker.GetStringSubParameterRet("Profile\\sProfileToDelete", EmptyText()));
            break;
        default:
            break;
        }
    }
}
