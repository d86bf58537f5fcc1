// Profiles and saved games: the profile list, the commands, a saved game
// taken apart and put back, refused saves keeping the old profile, and the
// profiles file surviving damage and failed writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "tests/Source/Scenario/ScenarioBusy.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{

// A balloon can be spawned by name: the entity manager reads an index that
// names one before anything else makes the manager.
class BalloonIndexEnvironment : public ::testing::Environment
{
public:
    // Points the program folder at a temporary folder and writes an entity index there that maps
    // "BaloonHelp3 - InventoryWindow" to a Balloon description. It then creates the entity manager
    // singleton while that folder is still current, so the index it reads is this one. The folders
    // are reset only after Instance() has run.
    void SetUp() override
    {
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        const std::unique_ptr<enXml> balloon = EntityDescription("Balloon");
        EXPECT_TRUE(WriteEntityIndex({{"BaloonHelp3 - InventoryWindow", balloon.get()}}));
        gaEntityManager::Instance();
        CPlatformFolders::ResetTestFolders();
    }

private:
    // Temporary program folder that holds the entity index; it lives as long as the environment.
    CTempFolder m_folder;
};
::testing::Environment* const s_balloonIndex = ::testing::AddGlobalTestEnvironment(new BalloonIndexEnvironment);

namespace fs = std::filesystem;

// The game logic as the manager sees it: a component saving a marker.
class CTestGameLogic : public C_AI
{
public:
    // Nothing runs per frame; only saving and loading matter here.
    void Tick() override {}
    // The marker is written even when the save is made to fail, so a failed part still leaves
    // content behind; bSaveSucceeds alone decides the result the manager sees.
    bool SaveState(enXml& element) const override
    {
        element.SetBoolSubParameter("bTestMarker", true);
        return bSaveSucceeds;
    }
    // Counts every call and succeeds only if the marker written by SaveState came back, so a
    // restore that lost this part reports failure.
    bool LoadState(const enXml& element) override
    {
        ++iLoads;
        return element.GetBoolSubParameterRet("bTestMarker", false);
    }
    // Cleared by a test to make the GameLogic part of a save fail.
    bool bSaveSucceeds = true;
    // Number of LoadState calls; a full restore is expected to make exactly one.
    int  iLoads = 0;
};

// A dynamic entity with no state to save.
class CUnsavableEntity : public CEntity
{
public:
    // Refusing every save makes the manager drop this entity from DynamicObjects and log it by
    // name.
    bool SaveState(enXml& /*element*/, bool /*withSubEntities*/) const override { return false; }
};

// Files are compared byte for byte; the vector starts empty and is filled by ReadWholeFile.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Copies the bytes one for one, zero bytes included, so binary documents can be handed to
// CTempFolder::WriteFile.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds a binary profiles document with one Profile child per name, in the given order. The last
// name becomes sLastActiveProfile, or "" for an empty list. A null version leaves out the Version
// attribute, and rootTag and version let tests build files in the wrong format, such as Version 5
// or a Foo root.
std::vector<uint8_t> ProfilesDocument(const std::vector<std::string>& names, const char* rootTag = "Profiles",
                                      const char* version = "4")
{
    enXml root{hashstring(rootTag)};
    root.SetStringAttribute("sLastActiveProfile", names.empty() ? "" : names.back());
    if (version) {
        root.SetStringAttribute("Version", version);
    }
    for (const std::string& name : names) {
        root.AddChild("Profile")->SetStringAttribute("Name", name);
    }
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    return bytes;
}

// Collects names in index order, which for created profiles is newest first.
std::vector<std::string> Names(const gaGameManager& manager)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < manager.GetProfileCount(); ++i) {
        names.push_back(manager.GetProfileName(int(i)));
    }
    return names;
}

// Posts with -1 as the second argument and runs one Update, so the command is on the board when
// the test next calls ProcessCommands.
void Post(const std::string& command)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    board.PostMessageText(command, -1);
    board.Update();
}

// Gives each test a fresh user data folder, reset singletons and a new manager, because the
// broker, zones, topic, balloons and pick-up stack are global and would otherwise carry state from
// earlier tests.
class GameManagerTest : public ::testing::Test
{
protected:
    CTempFolder                    folder;
    CLogCapture                    log;
    std::unique_ptr<gaGameManager> manager;

    // The user data folder is set before the manager exists, so its Profiles folder lands inside
    // the temporary folder. The debug level is raised before anything logs, because tests check
    // the captured log.
    void SetUp() override
    {
        SetUserDataFolder(DiskPathToEnginePath(folder.Path()));
        CDebugLog::Instance().SetDebugInfoLevel(5);
        CBroker::Instance().DeleteChildren();
        GameManagerLinks() = tGameManagerLinks();
        CBaloonHelpManager::Instance().Reset();
        CPickUpObjectsManager::Instance().ClearStack();
        CScenarioTopic::Instance().ClearTopic(true);
        CZonesManager::Instance().ClearZones(true);
        CMessagesBroker::Instance().Update();
        // Made last, after every global it reads has been cleared.
        manager = std::make_unique<gaGameManager>();
    }
    // Links are reset first, so commands drained below cannot call into lambdas that capture a
    // finished fixture.
    void TearDown() override
    {
        GameManagerLinks() = tGameManagerLinks();
        CBroker::Instance().DeleteChildren();
        CZonesManager::Instance().ClearZones(true);
        // Repeats Update until nothing is pending, since handling one message may post others.
        while (CMessagesBroker::Instance().GetPendingCount() > 0) {
            CMessagesBroker::Instance().Update();
        }
        CMessagesBroker::Instance().Update();
    }

    // Profiles file the manager reads and writes under the temporary user data folder.
    std::string File() const { return folder.Path() + "/Profiles/Profiles.lbm"; }
    // Backup holding the previous good file.
    std::string Backup() const { return File() + ".bak"; }
    // Lists damaged files the manager moved aside. rfind with position 0 is a prefix test on the
    // name, and a missing Profiles folder yields an empty list.
    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> found;
        if (fs::exists(folder.Path() + "/Profiles")) {
            for (const auto& entry : fs::directory_iterator(folder.Path() + "/Profiles")) {
                if (entry.path().filename().string().rfind("Profiles.lbm.unreadable-", 0) == 0) {
                    found.push_back(entry.path().string());
                }
            }
        }
        return found;
    }
    // A new manager that reads the file again, as after a restart; it returns the names found.
    std::vector<std::string> Reload()
    {
        manager = std::make_unique<gaGameManager>();
        manager->LoadProfiles();
        return Names(*manager);
    }
    static std::string Broker(const char* path)
    {
        static const std::string s_none = "<none>";
        return CBroker::Instance().GetStringSubParameterRet(path, s_none);
    }
};

// Trace: after a to f the list is f..a. Adding g drops a, giving g,f,e,d,c,b. Adding the existing
// d moves it to the front instead of duplicating it. Names are case sensitive, and the last active
// profile stays "a" even after a has left the list.
TEST_F(GameManagerTest, ProfilesAreNewestFirstSixAtMostAndKeyedByName)
{
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        manager->CreateProfile(name);
    }
    EXPECT_EQ(manager->GetLastActiveProfile(), "a");   // the first profile made
    manager->CreateProfile("g");
    EXPECT_EQ(Names(*manager), (std::vector<std::string>{"g", "f", "e", "d", "c", "b"}));
    manager->CreateProfile("d");
    EXPECT_EQ(Names(*manager), (std::vector<std::string>{"d", "g", "f", "e", "c", "b"}));
    EXPECT_TRUE(manager->ProfileExists("c"));
    EXPECT_FALSE(manager->ProfileExists("C"));
    // Holds both for a profile without a Game child and for a name that does not exist.
    EXPECT_TRUE(manager->HasNoSavedGame("c"));
    EXPECT_TRUE(manager->HasNoSavedGame("nobody"));

    ASSERT_TRUE(manager->SaveProfiles());
    EXPECT_EQ(Reload(), (std::vector<std::string>{"d", "g", "f", "e", "c", "b"}));
    EXPECT_EQ(manager->GetLastActiveProfile(), "a");
    EXPECT_TRUE(log.Contains("Loaded profiles from file"));
}

// Selecting copies the profile into the broker: the name becomes Profile\sPlayerName and
// Game\iGold becomes "7".
TEST_F(GameManagerTest, SelectingDeletingAndTheTopicOfAProfile)
{
    manager->CreateProfile("old");
    enXml* zero = manager->CreateProfile("zero");
    // A stored topic of 0 still selects as topic 1.
    zero->SetIntAttribute("iTopic", 0);
    zero->AddChild("Game")->SetIntSubParameter("iGold", 7);
    manager->SelectProfile(manager->FindProfile("zero"));
    EXPECT_EQ(manager->iCurrentTopic, 1);
    EXPECT_EQ(Broker("Profile\\sPlayerName"), "zero");
    EXPECT_EQ(Broker("Game\\iGold"), "7");
    EXPECT_FALSE(manager->HasNoSavedGame("zero"));

    manager->DeleteProfile("zero");   // the last active one: the newest left is chosen
    EXPECT_EQ(Broker("Profile\\sPlayerName"), "old");
    EXPECT_EQ(manager->GetLastActiveProfile(), "old");
    // Deleting the only profile left clears the player name to an empty string.
    manager->DeleteProfile("old");
    EXPECT_EQ(Broker("Profile\\sPlayerName"), "");
    EXPECT_EQ(manager->GetProfileCount(), 0u);
}

// Commands are posted text, parsed by ProcessCommands.
TEST_F(GameManagerTest, CommandsOfTheBoard)
{
    int unloads = 0;
    GameManagerLinks().UnloadLevel = [&] { ++unloads; };
    // Without an argument PauseGame pauses. The argument is read without regard to case, and an
    // unknown one such as x unpauses.
    const struct
    {
        const char* command;
        bool        paused;
    } pauses[] = {{"PauseGame", true}, {"PauseGame(False)", false}, {"PauseGame(TRUE)", true}, {"PauseGame(x)", false}};
    for (const auto& p : pauses) {
        SCOPED_TRACE(p.command);
        Post(p.command);
        manager->ProcessCommands();
        EXPECT_EQ(manager->bGamePaused, p.paused);
    }
    // ConfirmReplaceProfile makes a profile from sNewPlayerName, selects it and starts at topic 1.
    CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", "Tester");
    Post("ConfirmReplaceProfile");
    manager->ProcessCommands();
    EXPECT_EQ(Broker("Profile\\sPlayerName"), "Tester");
    EXPECT_EQ(manager->iCurrentTopic, 1);

    // StopGame unpauses and returns to topic 0.
    manager->bGamePaused = true;
    Post("StopGame");
    manager->ProcessCommands();
    EXPECT_FALSE(manager->bGamePaused);
    EXPECT_EQ(manager->iCurrentTopic, 0);

    // ClearLevel goes out through the UnloadLevel link, once per command.
    Post("ClearLevel");
    manager->ProcessCommands();
    EXPECT_EQ(unloads, 1);

    // ConfirmDeleteProfile takes its name from sProfileToDelete.
    CBroker::Instance().SetStringSubParameter("Profile\\sProfileToDelete", "Tester");
    Post("ConfirmDeleteProfile");
    manager->ProcessCommands();
    EXPECT_EQ(manager->GetProfileCount(), 0u);
}

// Wires a hero, a game logic component and a dynamic layer to the manager through its links, and
// names the player Ann so saves go to Ann's profile.
class SavedGameTest : public GameManagerTest
{
protected:
    CEntity            heroEntity;
    // Declared after heroEntity, so the hero exists when the player is built on it and outlives
    // it.
    CAIPlayerCharacter player{&heroEntity};
    CTestGameLogic     gameLogic;
    // Deleted in TearDown.
    CEntity*           layer = new CEntity();

    void SetUp() override
    {
        GameManagerTest::SetUp();
        // Saved entities name their files inside the program folder.
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        GameManagerLinks().GetGameLogic          = [this]() -> C_AI* { return &gameLogic; };
        GameManagerLinks().GetDynamicLayer       = [this] { return layer; };
        GameManagerLinks().DeleteDynamicEntities = [this] { layer->DeleteChildren(); };
        // Topic 2 is recorded by a save and expected back after LoadGame.
        manager->iCurrentTopic                   = 2;
        CBroker::Instance().SetStringSubParameter("Profile\\sPlayerName", "Ann");
        CBroker::Instance().SetIntSubParameter("Game\\iGold", 1);
    }
    void TearDown() override
    {
        delete layer;
        CPlatformFolders::ResetTestFolders();
        GameManagerTest::TearDown();
    }
    // An entity made from a one-line entity file, as restoring reads it again.
    void AddDynamic(const char* name, CEntity* entity = nullptr)
    {
        // Writes an empty Entity element to an engine path inside the temporary folder; restoring
        // rebuilds the entity by reading this file through its source file name.
        const std::string file = DiskPathToEnginePath(folder.Path()) + "\\" + name + ".xml";
        enXml(hashstring("Entity")).Save(file);
        // Tests may pass an entity of their own type, such as the unsavable one; otherwise a plain
        // CEntity is used.
        entity = entity ? entity : new CEntity();
        entity->SetName(name);
        entity->SetSourceFileName(hashstring_filename(file));
        layer->AddChild(entity);
    }
};

TEST_F(SavedGameTest, EveryPartIsSavedInOrderAndRestoredFromTheFile)
{
    CBroker& broker = CBroker::Instance();
    broker.SetIntSubParameter("Game\\iGold", 5);
    broker.SetBoolSubParameter("Game\\bMovieModeOn", true);   // saved during a cut-scene
    broker.SetFloatSubParameter("View\\fZoom", 2.0f);
    player.SetGroundPosition(CVector2(10.0f, 20.0f));
    AddDynamic("Crate");
    AddDynamic("Fish");
    enXml zones("Zones");
    zones.AddChild("Zone")->SetStringAttribute("sType", "CameraLimit");
    // One CameraLimit zone, counted again after the restore.
    CZonesManager::Instance().InitAllZones(zones, false, true);
    CScenarioTopic::Instance().SetTopic(2);
    // Built on the hero, so the save gains a WantsTalkNotifiersManager part.
    CAIWantsTalkNotifiersManager notifiers(heroEntity);
    enXml balloons("BaloonHelp");
    balloons.SetBoolSubParameter("bHelp3Done", true);
    CBaloonHelpManager::Instance().LoadState(balloons);

    Post("SaveGame(true)");   // movie mode holds an unforced save back
    manager->ProcessCommands();
    const enXml* profile = manager->GetProfile(0);
    ASSERT_NE(profile, nullptr);
    std::vector<std::string> parts;
    // Gathers the part tags in stored order, which is the order the save writes them.
    for (const enXml* child = profile->GetFirstChild(); child; child = child->GetNext()) {
        parts.push_back(child->GetTag().str());
    }
    EXPECT_EQ(parts, (std::vector<std::string>{"Game", "PlayerAI", "GameLogic", "View", "DynamicObjects",
                                               "ScenarioTopic", "WantsTalkNotifiersManager", "BaloonHelp"}));
    // The profile is tied to the "[Profiles]" file.
    EXPECT_EQ(profile->GetFileName().str(), "[Profiles]");

    // Everything changes, then the game comes back from the file.
    broker.DeleteChildren();
    player.SetGroundPosition(CVector2());
    layer->DeleteChildren();
    CZonesManager::Instance().ClearZones(true);
    CBaloonHelpManager::Instance().Reset();
    CScenarioTopic::Instance().SetTopic(0);
    // Only the file can bring Ann back, because the broker, player, layer, zones, balloons and
    // topic were all wiped.
    EXPECT_EQ(Reload(), std::vector<std::string>{"Ann"});
    EXPECT_FALSE(manager->HasNoSavedGame("Ann"));
    Post("LoadGame(0)");
    manager->ProcessCommands();

    EXPECT_EQ(manager->iCurrentTopic, 2);
    EXPECT_EQ(Broker("Profile\\sPlayerName"), "Ann");
    EXPECT_EQ(Broker("Game\\iGold"), "5");
    // Saved as true, but it comes back false.
    EXPECT_EQ(Broker("Game\\bMovieModeOn"), "false");
    EXPECT_EQ(Broker("View\\fZoom"), "<none>");   // written, never read back
    EXPECT_FLOAT_EQ(player.GetGroundPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(player.GetGroundPosition().y, 20.0f);
    // The GameLogic part reached the component exactly once, and its marker was intact.
    EXPECT_EQ(gameLogic.iLoads, 1);
    // Both entities are recreated from their files, in saved order.
    ASSERT_EQ(layer->GetChildCount(), 2);
    EXPECT_EQ(layer->GetFirstChild()->GetName(), "Crate");
    EXPECT_EQ(layer->GetLastChild()->GetName(), "Fish");
    EXPECT_EQ(CZonesManager::Instance().GetCameraLimitZones().size(), 1u);
    EXPECT_EQ(CScenarioTopic::Instance().GetTopic(), 2);
    // Balloon 3's done flag survived; balloon 4 was never set.
    EXPECT_TRUE(CBaloonHelpManager::Instance().IsDone(3));
    EXPECT_FALSE(CBaloonHelpManager::Instance().IsDone(4));
}

// A failed save returns false and must leave the stored game as it was.
TEST_F(SavedGameTest, AnIncompleteSaveKeepsTheLastGoodOne)
{
    CBroker::Instance().SetIntSubParameter("Game\\iGold", 1);
    ASSERT_TRUE(manager->SaveGame("Ann"));
    CBroker::Instance().SetIntSubParameter("Game\\iGold", 2);

    gameLogic.bSaveSucceeds = false;
    EXPECT_FALSE(manager->SaveGame("Ann"));
    EXPECT_TRUE(log.Contains("gaGameManager: Error while saving GameLogic state."));
    gameLogic.bSaveSucceeds = true;

    {
        CAIPlayerCharacter other;   // made and gone: no live hero after it
    }
    // With no player character alive, the Player part cannot be saved.
    EXPECT_FALSE(manager->SaveGame("Ann"));
    EXPECT_TRUE(log.Contains("gaGameManager: Error while saving Player state. Player AI not found!"));

    ASSERT_EQ(manager->GetProfileCount(), 1u);
    int gold = 0;
    // Reads 1, the value from the good save, although the broker held 2 during the failed ones.
    manager->GetProfile(0)->FindChild("Game")->GetIntSubParameter("iGold", gold);
    EXPECT_EQ(gold, 1);
}

// One entity that cannot be saved is dropped and logged by name, yet the save as a whole still
// succeeds with the remaining entity.
TEST_F(SavedGameTest, AnEntityWithoutStateIsLeftOutAndLogged)
{
    AddDynamic("Crate");
    AddDynamic("Ghost", new CUnsavableEntity());
    ASSERT_TRUE(manager->SaveGame("Ann"));
    EXPECT_TRUE(log.Contains("gaGameManager: Error while saving dynamic object \"Ghost\"."));
    EXPECT_TRUE(log.Contains("gaGameManager: There was error(s) while saving dynamic objects."));
    EXPECT_EQ(manager->GetProfile(0)->FindChild("DynamicObjects")->GetChildCount(), 1);
}

// Each hold blocks an unforced save, so no profile is made, though the profiles file is still
// written. A forced save goes through and kills an open balloon.
TEST_F(SavedGameTest, SavingWaitsForQuietMomentsUnlessForced)
{
    // Declared outside the table, so the pointer the lambda stacks stays valid for the whole loop.
    CAIPickUpObject pickUp{enXml("AI")};
    const struct
    {
        const char*           name;
        std::function<void()> make, undo;
    } holds[] = {
        {"a balloon shown", [] { CBaloonHelpManager::Instance().SpawnBaloonOnEntity(2, nullptr); },
         [] { CBaloonHelpManager::Instance().Reset(); }},
        {"a pick-up stacked", [&pickUp] { CPickUpObjectsManager::Instance().AddToStack(&pickUp); },
         [] { CPickUpObjectsManager::Instance().ClearStack(); }},
        {"a scene playing", [] { ASSERT_TRUE(MakeScenarioBusy()); }, [] { CScenarioTopic::Instance().ClearTopic(true); }},
        {"movie mode", [] { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true); },
         [] { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false); }},
        {"the game logic loading", [] { GameManagerLinks().IsGameLogicLoading = [] { return true; }; },
         [] { GameManagerLinks().IsGameLogicLoading = nullptr; }},
    };
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.name);
        // The file is removed first, so the check below proves this round wrote it.
        fs::remove(File());
        hold.make();
        EXPECT_FALSE(manager->IsSavingAllowed());
        Post("SaveGame");
        manager->ProcessCommands();
        EXPECT_TRUE(fs::exists(File()));   // the file is written all the same
        EXPECT_EQ(manager->GetProfileCount(), 0u);
        // Undone before the next round, so each hold is tested alone.
        hold.undo();
    }
    // Shown after the loop, so the forced save below has a balloon to kill.
    CEntity* const balloon = CBaloonHelpManager::Instance().SpawnBaloonOnEntity(2, nullptr);
    ASSERT_NE(balloon, nullptr);
    Post("SaveGame(TRUE)");
    manager->ProcessCommands();
    EXPECT_FALSE(manager->HasNoSavedGame("Ann"));
    EXPECT_TRUE(balloon->IsKilled());   // hidden for good by the save
}

// Ann's earlier saved game is still there after StopGame and a forced save.
TEST_F(SavedGameTest, AfterStopGameASaveChangesNoProfile)
{
    ASSERT_TRUE(manager->SaveGame("Ann"));
    Post("StopGame");
    manager->ProcessCommands();
    Post("SaveGame(true)");
    manager->ProcessCommands();
    EXPECT_FALSE(manager->HasNoSavedGame("Ann"));
}

// With the broker emptied there is no player name, so the game is saved under "autosave".
TEST_F(SavedGameTest, WithoutAProfileNameTheGameIsAnAutosave)
{
    CBroker::Instance().DeleteChildren();
    EXPECT_TRUE(manager->SaveCurrentGame(false));
    EXPECT_EQ(Names(*manager), std::vector<std::string>{"autosave"});
}

// A profile made for a new game with kept permanents carries a GamePermanent child with three
// entries, and the broker's GamePermanent mirrors Game\Trophys. The first save removes that child.
TEST_F(SavedGameTest, KeptPermanentsRideTheNewProfileUntilItsFirstSave)
{
    CBroker::Instance().SetIntSubParameter("Game\\Trophys\\iFisher", 3);
    ASSERT_TRUE(manager->CreateProfileForNewGame("Ann", true));
    const enXml* permanent = manager->GetProfile(0)->FindChild("GamePermanent");
    ASSERT_NE(permanent, nullptr);
    EXPECT_EQ(permanent->GetChildCount(), 3);
    EXPECT_EQ(Broker("GamePermanent\\Trophys\\iFisher"), "3");
    ASSERT_TRUE(manager->SaveGame("Ann"));
    EXPECT_EQ(manager->GetProfile(0)->FindChild("GamePermanent"), nullptr);
}

// ---- the profiles file ----

TEST_F(GameManagerTest, EachSaveKeepsThePreviousGoodFileAsTheBackup)
{
    // No backup exists after the first save, since there was no earlier file to keep.
    manager->CreateProfile("first");
    ASSERT_TRUE(manager->SaveProfiles());
    EXPECT_FALSE(fs::exists(Backup()));
    const std::vector<uint8_t> first = ReadBytes(File());
    manager->CreateProfile("second");
    ASSERT_TRUE(manager->SaveProfiles());
    // The second save keeps the first file's exact bytes as the backup.
    EXPECT_EQ(ReadBytes(Backup()), first);
    EXPECT_TRUE(log.Contains("Saved profiles to file"));
}

TEST_F(GameManagerTest, AnUnreadableFileIsSetAsideAndTheBackupUsed)
{
    // Flips one bit in the middle byte of a good document.
    std::vector<uint8_t> good = ProfilesDocument({"Ann", "Bo"});
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    const struct
    {
        const char*          name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"flipped byte", flipped},
        {"Version 5", ProfilesDocument({"Ann"}, "Profiles", "5")},
        {"root Foo", ProfilesDocument({"Ann"}, "Foo")},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Profiles folder.
        fs::remove_all(folder.Path() + "/Profiles");
        folder.WriteFile("Profiles/Profiles.lbm", AsText(c.bytes));
        // A good backup holding one profile, "Backup".
        folder.WriteFile("Profiles/Profiles.lbm.bak", AsText(ProfilesDocument({"Backup"})));
        // The damaged file is moved aside unchanged, leaving no main file, and the backup's list
        // is loaded.
        EXPECT_EQ(Reload(), std::vector<std::string>{"Backup"});
        EXPECT_FALSE(fs::exists(File()));
        const std::vector<std::string> aside = SetAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);   // set aside unchanged
        EXPECT_TRUE(log.Contains("cannot be read; set aside as"));

        // Without a backup the list is empty, and nothing is lost by a save.
        fs::remove(Backup());
        // The same damage with no backup gives an empty list and a second set-aside file. A new
        // profile still saves and loads back.
        folder.WriteFile("Profiles/Profiles.lbm", AsText(c.bytes));
        EXPECT_TRUE(Reload().empty());
        EXPECT_TRUE(log.Contains("Warning. Failed to load profiles."));
        EXPECT_EQ(SetAsideFiles().size(), 2u);
        manager->CreateProfile("New");
        ASSERT_TRUE(manager->SaveProfiles());
        EXPECT_EQ(Reload(), std::vector<std::string>{"New"});
    }
    // At least one case is reported as a wrong format.
    EXPECT_TRUE(log.Contains("Profiles file has wrong format."));
}

// Loading does not cap the list, so all seven come in, in file order. Creating 8 puts it first and
// cuts to six, dropping 6 and 7.
TEST_F(GameManagerTest, AFileOfSevenProfilesLoadsAndTheNextNewOneCutsItToSix)
{
    folder.WriteFile("Profiles/Profiles.lbm", AsText(ProfilesDocument({"1", "2", "3", "4", "5", "6", "7"})));
    EXPECT_EQ(Reload().size(), 7u);
    manager->CreateProfile("8");
    EXPECT_EQ(Names(*manager), (std::vector<std::string>{"8", "1", "2", "3", "4", "5"}));
}

TEST_F(GameManagerTest, AFailedWriteLeavesTheFileAndTheBackupAsTheyWere)
{
    // Two saves, so that both the file and its backup exist before the failing write.
    manager->CreateProfile("first");
    ASSERT_TRUE(manager->SaveProfiles());
    manager->CreateProfile("second");
    ASSERT_TRUE(manager->SaveProfiles());
    const std::vector<uint8_t> file = ReadBytes(File()), backup = ReadBytes(Backup());
    manager->CreateProfile("third");

    // A folder that takes no writes; the superuser writes into read-only
    // folders, so no file may grow either.
    ::chmod((folder.Path() + "/Profiles").c_str(), 0555);
    // Keeps the current limit to restore after the failing write.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Ignoring SIGXFSZ makes a write past the size limit fail instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = before;
    // A one-byte file size limit makes any write of the profiles file fail.
    tiny.rlim_cur = 1;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    const bool saved = manager->SaveProfiles();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ::chmod((folder.Path() + "/Profiles").c_str(), 0755);

    // The save reports failure, and both the file and its backup keep their earlier bytes.
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadBytes(File()), file);
    EXPECT_EQ(ReadBytes(Backup()), backup);
    EXPECT_TRUE(log.Contains("Error: Failed to save profiles to file"));
}

}  // namespace
