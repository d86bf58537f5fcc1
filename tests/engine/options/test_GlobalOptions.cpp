/*
 * Tests for the options pair: the game's options object derives from the engine's, and a static
 * cast shows both singletons are one object. Each test points the user and program folders at
 * temporary folders of its own. Load reads the user folder's document, or the program folder's
 * when the user's has a rejected version. It first resets the engine's fields and then takes
 * whatever keys the file holds. Save always writes the user folder, with version 4, the keys in a
 * fixed order and the controls last. Loading also sets the debug log's level, which the fixture
 * puts back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Options/gaGlobalOptions.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CTempFolder.h"

namespace {

// The exact order in which the game's save writes its keys. The first 13 are the game's own, and
// the 15 from bRenderBoundingBoxes on are the engine's. That makes 28 in all, and 29 once a
// controls document is appended.
const char* const kFileKeys[] = {
    "bFirstLaunch", "bRenderTerrainRomb", "bRenderFlatsBoxes", "bRenderStaticObjBoxes", "bRenderCollision",
    "bRenderZones", "bRenderSoundSources", "bRenderTriggers", "bRenderLightSourcesNames", "bEnableAutoSave",
    "bEnableVoiceover", "bEnableDlgAutoswitch", "fDlgAutoswitchDelay",
    "bRenderBoundingBoxes", "bRenderBoundingSpheres", "bRenderCollisions", "p3LightVector",
    "bRenderSoundsDebugInfo", "bActivateJoystick", "fMouseSensivity", "fKeyboardSensivity", "fJoystickSensivity",
    "iMusicVolume", "iSoundVolume", "bMute", "bEnableSoundPitching", "bTexturesLoadOnDemand", "iDebugInfoLevel",
};

// Fallback for the Ret getters, so a missing attribute or value fails the comparison with the
// expected text.
const std::string kNone;

// A per-user folder and a program folder of their own; the log's level is
// put back afterwards, since loading the options sets it.
class GlobalOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Load changes the log's level, so the level is kept here to restore it in TearDown.
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        m_user.WriteFile("keep", "");
        m_program.WriteFile("keep", "");
        // The user folder is set as an engine path, the form Paths.h converts disk paths into.
        CPlatformFolders::SetTestProgramFolder(m_program.Path());
        SetUserDataFolder(DiskPathToEnginePath(m_user.Path()));
    }
    void TearDown() override
    {
        // Both folders are reset so a later test never reaches temporary folders that are already
        // removed.
        SetUserDataFolder("");
        CPlatformFolders::ResetTestFolders();
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
    }

    // The tests use the .xml name, but the first test shows the save lands as Options.lbm. Loading
    // through this name still reads it back.
    std::string UserFile() const { return DiskPathToEnginePath(m_user.Path()) + "\\Options.xml"; }
    std::string ProgramFile() const { return DiskPathToEnginePath(m_program.Path()) + "\\Options.xml"; }

    // Saves an options document with a version (none when empty) and values.
    static bool SaveDocument(const std::string& fileName, const std::string& version,
                             const std::vector<std::pair<const char*, const char*>>& values)
    {
        enXml root("Options");
        // Leaving out the attribute is how the version test builds its no-version case.
        if (!version.empty()) {
            root.SetStringAttribute("Version", version);
        }
        for (const auto& value : values) {
            // Values go in as raw text, so a test controls the exact spelling the loader sees,
            // such as "0" or "FALSE".
            root.AddChild(value.first)->SetStringValue(value.second);
        }
        return root.Save(fileName);
    }

    CTempFolder m_user;
    CTempFolder m_program;
    int         m_iLevel = 1;
};

}  // namespace

TEST_F(GlobalOptionsTest, FirstRunKeepsTheDefaultsAndSavesEveryKey)
{
    gaGlobalOptions options;
    // With no file anywhere Load returns false, and the constructor's defaults stay as they are.
    EXPECT_FALSE(options.Load());
    EXPECT_TRUE(options.bFirstLaunch);
    EXPECT_TRUE(options.bEnableAutoSave);
    EXPECT_FALSE(options.bRenderZones);
    EXPECT_FLOAT_EQ(options.fDlgAutoswitchDelay, 0.5f);
    // The engine's default for this key is true (see the partial-file test). It is only applied
    // when a file is actually read.
    EXPECT_FALSE(options.bEnableSoundPitching);   // the game's default, as no file was read
    EXPECT_FLOAT_EQ(options.fMouseSensivity, 0.6f);
    EXPECT_EQ(options.iMusicVolume, 100);
    EXPECT_FLOAT_EQ(options.p3LightVector.z, -0.5f);
    EXPECT_EQ(options.pControls, nullptr);

    ASSERT_TRUE(options.Save());
    EXPECT_TRUE(FileExists(DiskPathToEnginePath(m_user.Path()) + "\\Options.lbm"));
    enXml saved;
    ASSERT_TRUE(saved.Load(UserFile()));
    EXPECT_EQ(saved.GetTag(), hashstring("Options"));
    EXPECT_EQ(saved.GetStringAttributeRet("Version", kNone), "4");
    std::vector<std::string> keys;
    for (const enXml* child = saved.GetFirstChild(); child; child = child->GetNext()) {
        keys.push_back(child->GetTag().str());
    }
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kFileKeys), std::end(kFileKeys)));
    // The vector is written as three comma-separated numbers.
    EXPECT_EQ(saved.FindChild("p3LightVector")->GetStringValueRet(kNone), "-1,-1,-0.5");
    EXPECT_EQ(saved.FindChild("bEnableSoundPitching")->GetStringValueRet(kNone), "false");
}

TEST_F(GlobalOptionsTest, SavedOptionsLoadBackWithTheirControls)
{
    gaGlobalOptions options;
    options.bFirstLaunch = false;
    options.bRenderTriggers = true;
    options.fDlgAutoswitchDelay = 1.25f;
    options.iMusicVolume = 35;
    options.bMute = true;
    options.fJoystickSensivity = 2.0f;
    options.p3LightVector = CVector3(0.5f, -1.0f, 0.25f);
    options.iDebugInfoLevel = 3;
    options.iCmdLineDebugInfoLevel = 5;   // never stored
    options.bWindowInactive = true;       // never stored
    options.pControls = std::make_unique<enXml>("Controls");
    options.pControls->AddChild("Keyboard")->SetIntSubParameter("iJump", 57);
    ASSERT_TRUE(options.Save());

    enXml saved;
    ASSERT_TRUE(saved.Load(UserFile()));
    // The controls document is appended after the 28 plain keys, giving 29 children.
    EXPECT_EQ(saved.GetLastChild()->GetTag(), hashstring("Controls"));
    EXPECT_EQ(saved.GetChildCount(), 29);

    gaGlobalOptions loaded;
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.bFirstLaunch);
    EXPECT_TRUE(loaded.bRenderTriggers);
    EXPECT_FLOAT_EQ(loaded.fDlgAutoswitchDelay, 1.25f);
    EXPECT_EQ(loaded.iMusicVolume, 35);
    EXPECT_TRUE(loaded.bMute);
    EXPECT_FLOAT_EQ(loaded.fJoystickSensivity, 2.0f);
    EXPECT_FLOAT_EQ(loaded.p3LightVector.z, 0.25f);
    EXPECT_EQ(loaded.iDebugInfoLevel, 3);
    // These two fields are not in the file. A fresh object keeps -1 and false, whatever the saving
    // object held.
    EXPECT_EQ(loaded.iCmdLineDebugInfoLevel, -1);
    EXPECT_FALSE(loaded.bWindowInactive);
    ASSERT_NE(loaded.pControls, nullptr);
    int32_t jump = 0;
    EXPECT_TRUE(loaded.pControls->FindChild("Keyboard")->GetIntSubParameter("iJump", jump));
    EXPECT_EQ(jump, 57);
    EXPECT_EQ(CDebugLog::Instance().GetDebugInfoLevel(), 3);   // the log follows the options
}

TEST_F(GlobalOptionsTest, AFileWithSomeKeysResetsTheEngineFieldsFirst)
{
    ASSERT_TRUE(SaveDocument(UserFile(), "4", {{"iMusicVolume", "40"}, {"bMute", "0"}, {"bEnableVoiceover", "FALSE"}}));
    gaGlobalOptions options;
    // Load resets every engine field before reading, so a value set beforehand and absent from the
    // file returns to 0.6.
    options.fMouseSensivity = 2.0f;                  // not in the file: back to the engine default
    options.pControls = std::make_unique<enXml>("Controls");
    options.bRenderZones = true;                     // a game key: the game default comes back
    ASSERT_TRUE(options.Load());
    EXPECT_EQ(options.iMusicVolume, 40);
    // "0" reads as true while "FALSE" reads as false, so only the word false, in any case, gives
    // false.
    EXPECT_TRUE(options.bMute);                      // only "false" is false
    EXPECT_FALSE(options.bEnableVoiceover);
    EXPECT_TRUE(options.bEnableSoundPitching);       // engine default, unlike with no file
    EXPECT_FLOAT_EQ(options.fMouseSensivity, 0.6f);
    EXPECT_EQ(options.pControls, nullptr);
    EXPECT_FALSE(options.bRenderZones);
}

TEST_F(GlobalOptionsTest, OnlyVersionFourOrNoneIsRead)
{
    const struct
    {
        const char* version;
        bool        read;
    } cases[] = {{"4", true}, {"", true}, {"0", true}, {"3", false}, {"5", false}, {"-4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(SaveDocument(UserFile(), c.version, {{"iSoundVolume", "7"}}));
        gaGlobalOptions options;
        EXPECT_EQ(options.Load(), c.read);
        EXPECT_EQ(options.iSoundVolume, c.read ? 7 : 100);
        EXPECT_EQ(options.bEnableSoundPitching, c.read);
    }
}

TEST_F(GlobalOptionsTest, TheProgramFoldersFileStandsInForAnUnusableUserFile)
{
    ASSERT_TRUE(SaveDocument(UserFile(), "3", {{"iSoundVolume", "7"}}));
    ASSERT_TRUE(SaveDocument(ProgramFile(), "4", {{"iSoundVolume", "9"}, {"bFirstLaunch", "false"}}));
    gaGlobalOptions options;
    // The user file's version 3 is rejected, so the program folder's file supplies volume 9.
    EXPECT_TRUE(options.Load());
    EXPECT_EQ(options.iSoundVolume, 9);
    EXPECT_FALSE(options.bFirstLaunch);

    // Saving always writes the user folder, and leaves the program folder's file alone.
    ASSERT_TRUE(options.Save());
    enXml user;
    ASSERT_TRUE(user.Load(UserFile()));
    EXPECT_EQ(user.GetStringAttributeRet("Version", kNone), "4");
    enXml program;
    ASSERT_TRUE(program.Load(ProgramFile()));
    // The program folder's file still has just its two keys after the save.
    EXPECT_EQ(program.GetChildCount(), 2);
}

TEST_F(GlobalOptionsTest, ASaveThatCannotBeWrittenSaysSo)
{
    // A plain file stands where the user folder should be, so the save cannot create its document.
    m_user.WriteFile("blocker", "a file where the folder should be");
    SetUserDataFolder(DiskPathToEnginePath(m_user.Path() + "/blocker"));
    gaGlobalOptions options;
    EXPECT_FALSE(options.Save());
}

TEST_F(GlobalOptionsTest, TheDebugLevelIsTheLargerOfFileAndCommandLine)
{
    enGlobalOptions options;
    const struct
    {
        int32_t file, commandLine, expected;
    } cases[] = {{1, -1, 1}, {1, 0, 1}, {1, 3, 3}, {4, 2, 4}};
    for (const auto& c : cases) {
        options.iDebugInfoLevel = c.file;
        options.iCmdLineDebugInfoLevel = c.commandLine;
        EXPECT_EQ(options.GetDebugInfoLevel(), c.expected);
    }
}

TEST_F(GlobalOptionsTest, TheEngineAloneReadsAndWritesItsOwnKeys)
{
    enGlobalOptions engine;
    engine.iSoundVolume = 12;
    ASSERT_TRUE(engine.Save());
    enXml saved;
    ASSERT_TRUE(saved.Load(UserFile()));
    // The engine alone writes only its 15 keys, starting at bRenderBoundingBoxes.
    EXPECT_EQ(saved.GetChildCount(), 15);
    EXPECT_EQ(saved.GetFirstChild()->GetTag(), hashstring("bRenderBoundingBoxes"));

    // A file the game wrote: the engine skips the game's keys.
    gaGlobalOptions game;
    game.iSoundVolume = 33;
    ASSERT_TRUE(game.Save());
    enGlobalOptions reader;
    // The engine reads a document the game wrote: it passes over the game's keys and still takes
    // its own.
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(reader.iSoundVolume, 33);
}

TEST(GlobalOptionsInstance, TheGameAndTheEngineShareOneObject)
{
    gaGlobalOptions& game = gaGlobalOptions::Instance();
    EXPECT_EQ(&game, &gaGlobalOptions::Instance());
    // The game's instance, seen through its base class, is the engine's instance.
    EXPECT_EQ(static_cast<enGlobalOptions*>(&game), &enGlobalOptions::Instance());
    EXPECT_FALSE(game.bEnableSoundPitching);
    game.iMusicVolume = 3;
    gaGlobalOptions::DestroyInstance();
    // Destroying through the game class also clears the engine's instance. The next Instance call
    // builds a fresh object with a music volume of 100 again.
    EXPECT_FALSE(enGlobalOptions::HasInstance());
    EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, 100);
    // Destroyed again so no instance outlives this test.
    gaGlobalOptions::DestroyInstance();
}
