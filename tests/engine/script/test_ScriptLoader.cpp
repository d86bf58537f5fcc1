/*
 * Checks how script names map to loadable files and which Lua APIs each kind of script state
 * receives. Name checks run on plain strings. Loader tests write files into the fixture's folder
 * and read them back, either through a loose loader or through the default one, which also
 * consults a group file opened on the CGroupFile singleton. Hook tests swap every entry of the
 * global ScriptApiHooks table for recorders that log into one shared list, then restore the saved
 * table.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/files/CGroupFile.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptApiHooks.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

// Each case replaces exactly the last three characters with "lub", whatever they are: "Test.x"
// loses "t.x" and becomes "Teslub", and "abc" becomes just "lub".
TEST(ScriptNames, LastThreeCharactersBecomeLub)
{
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"Test.lua", "Test.lub"},
        {"Scripts\\Intro\\FSM.LUA", "Scripts\\Intro\\FSM.lub"},
        {"Test.x", "Teslub"},
        {"abc", "lub"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToScriptFileName(c.name), c.file) << c.name;
    }
}

TEST(ScriptNames, NamesThatLeaveTheFolderAreRefused)
{
    // Accepted names stay relative; ".." inside a component such as "a..b" is allowed, a leading
    // "." component is allowed, and either slash separates.
    for (const char* name : {"Intro.lua", "Intro\\FSM.lua", "a..b.lua", ".\\x.lua", "Sub/x.lua"}) {
        EXPECT_TRUE(IsSafeScriptName(name)) << name;
    }
    // Refused: the empty name, any ".." component, a leading slash or backslash, and a drive
    // letter with or without a separator.
    for (const char* name : {"", "..", "..\\x.lua", "a/../../x.lua", "a\\..", "/etc/x.lua", "\\x.lua",
                             "C:\\x.lua", "c:x.lua"}) {
        EXPECT_FALSE(IsSafeScriptName(name)) << name;
    }
    // The length-taking constructor keeps the embedded NUL, so the check receives the whole name
    // including the ".." after it.
    EXPECT_FALSE(IsSafeScriptName(std::string("a\0/../x.lua", 11)));
}

using ScriptLooseLoader = ScriptFixture;

TEST_F(ScriptLooseLoader, FindsFilesWithoutRegardToCaseButNoEmptyFile)
{
    WriteScript("Scripts/MENU/Start.LUB", "start");
    WriteScript("Scripts/Empty.lub", "");
    // The loose loader maps backslash names onto the folder and matches each part without regard
    // to case.
    const tScriptLoader loader = MakeLooseScriptLoader(m_folder.Path());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loader("scripts\\menu\\start.lub", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "start");
    EXPECT_FALSE(loader("Scripts\\Empty.lub", bytes));
    // The failed load cleared bytes that still held "start" from the previous call.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(loader("Scripts\\Missing.lub", bytes));
    EXPECT_FALSE(loader("Scripts", bytes));  // a folder is not a script
}

TEST_F(ScriptLooseLoader, TheDefaultReadsLooseFilesThenTheGroupFile)
{
    CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    // A null loader restores the default, which prefers loose files over the group file.
    SetScriptLoader(nullptr);
    WriteScript("Scripts/Both.lub", "loose");
    WriteScript("Scripts/EmptyLoose.lub", "");
    WriteScript("Scripts/Packed.lub", "");
    tGroupWriterFolder scripts;
    scripts.sName = "Scripts";
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"Both.lub", "group"},
                                     {"Packed.LUB", "packed"}, {"Empty.lub", ""}}) {
        scripts.files.push_back({name, std::string(), std::vector<uint8_t>(text.begin(), text.end())});
    }
    tGroupWriterFolder root;
    root.folders.push_back(scripts);
    std::string error;
    // The archive sits in the program folder set above, so Open finds it by its bare name.
    ASSERT_TRUE(WriteGroupFile(root, m_folder.Path() + "/Data.grp", error)) << error;
    ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(LoadScriptBytes("Scripts\\Both.lub", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "loose");
    // An empty file is no script: an empty loose file gives way to the
    // member, as a damaged loose document does.
    EXPECT_TRUE(LoadScriptBytes("scripts\\packed.lub", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "packed");
    // EmptyLoose has no member in the archive, so the empty loose file leaves nothing to fall back
    // on.
    EXPECT_FALSE(LoadScriptBytes("Scripts\\EmptyLoose.lub", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(LoadScriptBytes("Scripts\\Empty.lub", bytes));
    EXPECT_FALSE(LoadScriptBytes("Scripts\\Missing.lub", bytes));
    // The name is refused for its ".." component even though it would resolve to a member that
    // loads.
    EXPECT_FALSE(LoadScriptBytes("Scripts\\..\\Scripts\\Packed.lub", bytes));

    // The singleton archive and test folders are reset so later tests start without them.
    CGroupFile::Instance().Close();
    CPlatformFolders::ResetTestFolders();
}

std::vector<std::string>& Calls()
{
    // A function-local static shared by every test here; ScriptHooks clears it in SetUp.
    static std::vector<std::string> s_calls;
    return s_calls;
}

// Each instantiation logs its own name and sets a Lua global of that name to true, so a test sees
// both the call order and which state got each API.
template <int N>
void Record(lua_State* state)
{
    static const char* const kNames[] = {"Broker", "Localisation", "EntityController", "MessageBoxes", "Scenario",
                                         "Player", "Inventory",    "Trophies",         "Triggers",     "Magic",
                                         "Shops",  "BalloonHelp",  "Music",            "Frontend"};
    Calls().push_back(kNames[N]);
    lua_pushboolean(state, 1);
    lua_setglobal(state, kNames[N]);
}

// SetUp saves the live hook table before replacing all fourteen entries; TearDown puts the saved
// table back.
class ScriptHooks : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        m_saved = ScriptApiHooks();
        tScriptApiHooks& hooks = ScriptApiHooks();
        hooks.Broker = Record<0>;
        hooks.Localisation = Record<1>;
        hooks.EntityController = Record<2>;
        hooks.MessageBoxes = Record<3>;
        hooks.Scenario = Record<4>;
        hooks.Player = Record<5>;
        hooks.Inventory = Record<6>;
        hooks.Trophies = Record<7>;
        hooks.Triggers = Record<8>;
        hooks.Magic = Record<9>;
        hooks.Shops = Record<10>;
        hooks.BalloonHelp = Record<11>;
        hooks.Music = Record<12>;
        hooks.Frontend = Record<13>;
        Calls().clear();
    }
    void TearDown() override
    {
        ScriptApiHooks() = m_saved;
        ScriptFixture::TearDown();
    }

    tScriptApiHooks m_saved;
};

TEST_F(ScriptHooks, EachStateGetsItsApisInOrder)
{
    {
        CScriptable plain;
        EXPECT_EQ(Calls(), std::vector<std::string>({"Broker"}));
        EXPECT_EQ(Global(plain, "Broker"), "true");
        EXPECT_EQ(Global(plain, "Localisation"), "nil");
    }
    Calls().clear();
    {
        // A game script receives twelve hooks in this fixed order, without Music or Frontend.
        CGameScript game;
        EXPECT_EQ(Calls(), std::vector<std::string>({"Broker", "Localisation", "EntityController", "MessageBoxes",
                                                     "Scenario", "Player", "Inventory", "Trophies", "Triggers",
                                                     "Magic", "Shops", "BalloonHelp"}));
        EXPECT_EQ(Global(game, "Music"), "nil");
    }
    Calls().clear();
    CScriptable machine;
    // Calls was cleared before the state was built, so the list holds hooks run by construction
    // and registration together.
    RegisterStateMachineScriptApis(machine.GetLuaState());
    EXPECT_EQ(Calls(), std::vector<std::string>({"Broker", "EntityController", "Music", "Frontend"}));
}

TEST_F(ScriptHooks, EmptyHooksDoNothing)
{
    // A default-built table has every hook empty: registration calls nothing and the state still
    // runs code.
    ScriptApiHooks() = tScriptApiHooks();
    CGameScript game;
    RegisterStateMachineScriptApis(game.GetLuaState());
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(game.DoString("x = 1"), SCRIPT_OK);
}

}  // namespace
