// The program from its entry: the two command-line passes, the exit codes of
// a failed start and of the batch jobs, and bad input in the program's and
// the user's folders. Runs on the null device (no window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Main/StartUp.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/e2e/CGameHarness.h"

namespace {

// Streams the whole file into a string; a file that cannot be opened gives an empty string, which
// then fails the text comparisons that use it.
std::string ReadText(const std::string& path)
{
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    // Binary mode leaves line endings as stored, so the text can be compared byte for byte with
    // "\n"-terminated literals.
    text << in.rdbuf();
    return text.str();
}

// The demo's index with one more entry, whose file exists nowhere.
void WriteIndexWithMissingFile(CGameHarness& harness)
{
    // Builds the index in memory: an "AllEntities" root with one "Entity" child per pair, each
    // carrying a Name and a FileName attribute.
    enXml index(hashstring("AllEntities"));
    const struct { const char* name; const char* file; } entries[] = {
        {"IntroLogo", "Intro\\IntroLogo.xml"}, {"Ghost", "Ghost.xml"},
    };
    for (const auto& e : entries) {
        enXml* entry = index.AddChild(hashstring("Entity"));
        entry->AppendAttribute(hashstring("Name"), e.name);
        entry->AppendAttribute(hashstring("FileName"), e.file);
    }
    // The disk path is turned into the engine's path form before saving. A failed ASSERT here
    // leaves only this helper, so the test goes on and then fails on its own expectations.
    ASSERT_TRUE(index.Save(DiskPathToEnginePath(harness.ProgramFolder() + "/AllEntities.xml")));
}

// The case table and the check against "Program Finished" compare this exact pointer, not the
// text, to pick out the failed start, so a case must use this constant rather than a copy of the
// string.
const char* const kGroupFileMissing = "Failed to initialize GRP data file. Please reinstall the application.";

}  // namespace

TEST(CommandLinePasses, FirstPassSetsTheStartUpState)
{
    // The harness's log is read at the end to show that the first pass wrote nothing during any of
    // the nine cases.
    CGameHarness harness;   // for the fresh start-up state only
    // Each case gives the tokens and the state expected after the first pass: first scene,
    // cache-rebuild flag, debug level (-1 when not set) and language.
    const struct
    {
        std::vector<std::string> tokens;
        const char*              scene;
        bool                     rebuild;
        int                      debugLevel;
        const char*              language;
    } cases[] = {
        {{}, "Intro.xml", false, -1, ""},
        {{"/SCENE", "Game.xml"}, "Game.xml", false, -1, ""},
        {{"/scene"}, "Intro.xml", false, -1, ""},
        {{"/scene", "", "My Scene.xml"}, "", false, -1, ""},
        {{"/integritycheck", "/scene", "Game.xml"}, "Game.xml", false, -1, ""},
        {{"/scene", "Game.xml", "/IntegrityCheck"}, "", false, -1, ""},
        {{"/AutoRebuildCache", "/DebugInfoLevel", "5"}, "Intro.xml", true, 5, ""},
        {{"/debuginfolevel", "x"}, "Intro.xml", false, 0, ""},
        {{"/localisation", "Deutsch", "/topic", "3", "/bogus"}, "Intro.xml", false, -1, "Deutsch"},
    };
    // The four globals are reset before each case so a case shows only what its own tokens set. In
    // these cases the switches match whatever their case; "/scene" with no argument leaves
    // Intro.xml; an empty token after "/scene" becomes the scene name; "/IntegrityCheck" after a
    // scene clears it; "x" as a level gives 0; "/topic" and "/bogus" leave all four untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens.empty() ? "(empty)" : c.tokens[0]);
        FirstSceneName   = "Intro.xml";
        AutoRebuildCache = false;
        CurrentLanguageID = hashstring();
        gaGlobalOptions::Instance().iCmdLineDebugInfoLevel = -1;
        // Only the first pass runs here, with no harness run, so the second pass's warnings cannot
        // appear.
        ParseCommandLineEarly(c.tokens);
        EXPECT_EQ(FirstSceneName, c.scene);
        EXPECT_EQ(AutoRebuildCache, c.rebuild);
        EXPECT_EQ(gaGlobalOptions::Instance().iCmdLineDebugInfoLevel, c.debugLevel);
        EXPECT_STREQ(CurrentLanguageID.c_str(), c.language);
    }
    EXPECT_EQ(harness.Log().Lines().size(), 0u) << "the first pass writes nothing";
}

TEST(CommandLinePasses, SecondPassWarnsAboutUnknownSwitchesAtLevelTwo)
{
    CGameHarness harness;
    // A single tick is enough for the second pass to have run and logged the command line.
    harness.m_iTicks = 1;
    EXPECT_EQ(harness.Run({"/topic", "4x", "/Bogus", "", "/scene", "Intro.xml"}), 0);
    // The echo joins the tokens with single spaces, so the empty token after "/Bogus" shows as two
    // spaces before "/scene".
    EXPECT_TRUE(harness.Log().Contains("CommandLine: /topic 4x /Bogus  /scene Intro.xml"));
    // "/topic 4x" and "/Bogus" draw no warning at the default level.
    EXPECT_FALSE(harness.Log().Contains("Wrong command line switch")) << "level 2 is above the default level";

    CGameHarness verbose;
    verbose.m_iTicks = 1;
    // The first pass sets level 2 from the tokens, so the second pass's warning for "/Bogus" is
    // written.
    EXPECT_EQ(verbose.Run({"/debuginfolevel", "2", "/Bogus", ""}), 0);
    EXPECT_EQ(verbose.Log().Count("Warning. Wrong command line switch found: \"/Bogus\". Skipping."), 1);
    // A total of one warning shows that neither the empty token nor "/debuginfolevel 2" draws one.
    EXPECT_EQ(verbose.Log().Count("Wrong command line switch"), 1) << "empty tokens are skipped";
}

TEST(ExitCodes, FailedStartsAndBatchJobs)
{
    struct tCase
    {
        const char*              name;
        // Changes the harness's folders before the run; nullptr means the demo is used as it is.
        std::function<void(CGameHarness&)> prepare;
        std::vector<std::string> tokens;
        int                      exitCode;
        const char*              logLine;
        // The number of ticks expected to have run out of the three allowed: all three for a
        // normal close, none for a failed start or an integrity check.
        int                      ticks;   // the rebuild runs one tick by hand
        bool                     saved;
    };
    // Traces: without Data.grp a plain start exits 1 before any tick, yet with "/autorebuildcache"
    // it exits 0 after its one tick; a level that does not load makes the rebuild exit 1 after
    // that same tick; the integrity check exits 1 for an index entry naming a missing file or for
    // a damaged entity file.
    const tCase cases[] = {
        {"normal close", nullptr, {}, 0, "=========== Program Finished ===========", 3, true},
        {"no group file", [](CGameHarness& h) { h.RemoveProgramFile("Data.grp"); }, {}, 1, kGroupFileMissing, 0,
         false},
        {"no group file, cache rebuild", [](CGameHarness& h) { h.RemoveProgramFile("Data.grp"); },
         {"/autorebuildcache"}, 0, "CommandLine: /autorebuildcache", 1, false},
        {"cache rebuild with a level that does not load",
         [](CGameHarness& h) { h.WriteProgramFile("Levels/Meadow/Meadow.lbm", "not a level"); },
         {"/autorebuildcache"}, 1, "Failed to load XML", 1, false},
        {"integrity check of the demo", nullptr, {"/integritycheck"}, 0,
         "===== Creating all entities - finished =====", 0, false},
        {"integrity check, index names a missing file", &WriteIndexWithMissingFile, {"/integritycheck"}, 1,
         "Error: AllEntities.xml\\AllEntities\\Entity(Ghost) refers to not-existent file", 0, false},
        {"integrity check, damaged entity file",
         [](CGameHarness& h) { h.WriteProgramFile("Entities/Broken.lbm", "damaged"); }, {"/integritycheck"}, 1,
         "Failed to load XML", 0, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps removed or written files from reaching the next case.
        CGameHarness harness;
        harness.m_iTicks = 3;
        if (c.prepare) {
            c.prepare(harness);
        }
        EXPECT_EQ(harness.Run(c.tokens), c.exitCode);
        EXPECT_TRUE(harness.Log().Contains(c.logLine));
        EXPECT_EQ(harness.m_iTicksRun, c.ticks);
        // A program that never started does not report finishing.
        EXPECT_NE(harness.Log().Contains("=========== Program Finished ==========="), c.logLine == kGroupFileMissing);
        // Only a normal close saves; the batch jobs and a failed start do not.
        EXPECT_EQ(std::filesystem::exists(harness.UserFile("Options.lbm")), c.saved);
    }
}

// The debug level is read from the log singleton after the run, so the level the run set is still
// there.
TEST(ExitCodes, IntegrityCheckRunsAtDebugLevelTwoOrTheOneAsked)
{
    {
        CGameHarness harness;
        // Without a level switch the check leaves the log at level 2; with "/debuginfolevel 5" the
        // asked level is kept.
        EXPECT_EQ(harness.Run({"/integritycheck"}), 0);
        EXPECT_EQ(CDebugLog::Instance().GetDebugInfoLevel(), 2);
        EXPECT_FALSE(harness.Log().Contains("Load scene: ")) << "no scene is loaded before the check";
        EXPECT_FALSE(harness.Log().Contains("\\Scenes\\")) << "nor looked for";
    }
    {
        CGameHarness harness;
        EXPECT_EQ(harness.Run({"/debuginfolevel", "5", "/integritycheck"}), 0);
        EXPECT_EQ(CDebugLog::Instance().GetDebugInfoLevel(), 5);
    }
}

// A first scene that fails to load is logged, yet the program exits 0 after all five ticks.
TEST(BadInput, MissingFirstSceneStillStarts)
{
    CGameHarness harness;
    harness.m_iTicks = 5;
    EXPECT_EQ(harness.Run({"/scene", "Missing.xml"}), 0);
    EXPECT_TRUE(harness.Log().Contains("Failed to load XML"));
    EXPECT_EQ(harness.m_iTicksRun, 5);
}

TEST(BadInput, DamagedSettingsAndOptionsGiveDefaultsAndKeepGoodValues)
{
    CGameHarness harness;
    harness.m_iTicks = 2;
    // One line cannot be parsed and "Width=lots" has an unusable value; "ForceFullScreenWidth" is
    // kept in the file as it was written.
    std::ofstream(harness.UserFile("WindowSettings.ini"), std::ios::trunc)
        << "FullScreen=0\nthis line is damaged\nForceFullScreenWidth=800\nWidth=lots\n";
    // The options file is made unreadable so the run falls back on the options it starts with.
    std::ofstream(harness.UserFile("Options.lbm"), std::ios::trunc) << "\x02garbage";
    EXPECT_EQ(harness.Run(), 0);
    // Read at start, written back at the end: the damage is reported once.
    EXPECT_EQ(harness.Log().Count("Warning: settings file '"), 1);
    EXPECT_EQ(harness.Log().Count("is damaged; unreadable lines were skipped."), 1);
    // With the options file unreadable, the music volume is 100.
    EXPECT_EQ(gaGlobalOptions::Instance().iMusicVolume, 100);

    // Read back after the run has written the settings file again: "Width=lots" became
    // "Width=1024", the unreadable line is gone and the other values stay.
    const std::string settings = ReadText(harness.UserFile("WindowSettings.ini"));
    EXPECT_NE(settings.find("ForceFullScreenWidth=800"), std::string::npos) << "a value the program does not write stays";
    EXPECT_NE(settings.find("Width=1024"), std::string::npos) << "a damaged value took its default";
    EXPECT_NE(settings.find("FullScreen=0"), std::string::npos);
    EXPECT_EQ(settings.find("damaged"), std::string::npos);
}

TEST(BadInput, ReadOnlyUserFolderRunsAndKeepsTheOldFiles)
{
    CGameHarness harness;
    harness.m_iTicks = 2;
    // Mode 0555 removes write permission from the user folder for everyone.
    ASSERT_EQ(::chmod(harness.UserFolder().c_str(), 0555), 0);
    // Some users can still write where the permission bits forbid it; for them the folder is given
    // back its mode and the test is skipped.
    if (::access(harness.UserFolder().c_str(), W_OK) == 0) {
        ::chmod(harness.UserFolder().c_str(), 0755);
        GTEST_SKIP() << "this user may write into read-only folders";
    }
    // EXPECT rather than ASSERT from here on, so the run goes on to the end and gives the folder
    // back its mode 0755 even when a check fails.
    EXPECT_EQ(harness.Run(), 0);
    EXPECT_EQ(harness.m_iTicksRun, 2);
    // The settings file keeps the contents it had before the run, and no options file is made.
    EXPECT_EQ(ReadText(harness.UserFile("WindowSettings.ini")), "FullScreen=0\n");
    EXPECT_FALSE(std::filesystem::exists(harness.UserFile("Options.lbm")));
    ::chmod(harness.UserFolder().c_str(), 0755);
}

TEST(BadInput, UnusablePerUserFolderKeepsTheUsersFilesInTheProgramFolder)
{
    CGameHarness harness;
    harness.m_iTicks = 2;
    // A file stands where the folder should be made.
    harness.WriteProgramFile("NotAFolder", "x");
    // The per-user folder is set beneath a regular file, so it cannot be created.
    CPlatformFolders::SetTestUserDataFolder(harness.ProgramFolder() + "/NotAFolder/Ostrel 2");
    EXPECT_EQ(harness.Run(), 0);
    // The run logs the warning and writes both user files into the program folder instead.
    EXPECT_TRUE(harness.Log().Contains("Warning: no per-user folder"));
    EXPECT_TRUE(std::filesystem::exists(harness.ProgramFolder() + "/Options.lbm"));
    EXPECT_TRUE(std::filesystem::exists(harness.ProgramFolder() + "/WindowSettings.ini"));
}
