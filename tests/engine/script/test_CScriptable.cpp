/*
 * Tests how CScriptable runs files and strings. A name given as `.lua` is looked up as `.lub`
 * under Scripts, and its path parts are matched without regard to case. Every run returns a status
 * code, failures raise an _ALERT box recorded in the fixture's m_boxes and a log line, and
 * OnScriptRun follows successful file runs only. Further cases cover the RunScript, RunString,
 * _ALERT and log functions a script sees, refusal of precompiled chunks, the alignment of userdata
 * payloads, and CGameScript's one-shot runs in a fresh state.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/log/CDebugLog.h"
#include "engine/script/CGameScript.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"

namespace {

// Counts OnScriptRun calls so each case can tell whether the hook fired.
class CCountingScript : public CScriptable
{
public:
    int m_iRuns = 0;

protected:
    void OnScriptRun() override { ++m_iRuns; }
};

}  // namespace

using ScriptHost = ScriptFixture;

TEST_F(ScriptHost, ScriptNamesEndInLub)
{
    WriteScript("Scripts/Test.lua", "picked = 'lua'");
    WriteScript("Scripts/Test.lub", "picked = 'lub'");
    WriteScript("Scripts/sub/deep.LUB", "deep = true");
    CScriptable script;
    // The .lua file also exists, yet the .lub one runs.
    EXPECT_EQ(script.DoFile("Scripts\\Test.lua"), SCRIPT_OK);
    EXPECT_EQ(Global(script, "picked"), "lub");
    // Parts of the path are matched without regard to case.
    EXPECT_EQ(script.DoFile("Scripts\\Sub\\Deep.lua"), SCRIPT_OK);
    EXPECT_EQ(Global(script, "deep"), "true");
    EXPECT_EQ(script.DoString("picked = nil; RunScript('Test.lua')"), SCRIPT_OK);
    EXPECT_EQ(Global(script, "picked"), "lub");
}

TEST_F(ScriptHost, ShortNamesRunNothing)
{
    // Files named plain "lub" exist so the test can show that "ab" is never turned into either of
    // them. Both runs report success without running anything.
    WriteScript("Scripts/lub", "ran = true");
    WriteScript("lub", "ran = true");
    CScriptable script;
    EXPECT_EQ(script.DoFile("ab"), SCRIPT_OK);
    EXPECT_EQ(script.DoString("status = RunScript('ab')"), SCRIPT_OK);
    EXPECT_EQ(Global(script, "status"), "0");
    EXPECT_EQ(Global(script, "ran"), "nil");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ScriptHost, FileRunsReportTheirStatusAndOnScriptRunFollowsSuccessOnly)
{
    WriteScript("Scripts/Good.lub", "good = 1");
    WriteScript("Scripts/Syntax.lub", "x = = 1");
    WriteScript("Scripts/Runtime.lub", "local t = nil; t.x = 1");
    WriteScript("Scripts/Empty.lub", "");
    // Each case pairs a path with its expected status, its expected number of OnScriptRun calls
    // and the _ALERT box text it should raise, if any.
    const struct
    {
        const char* path;
        int         status;
        int         runs;
        const char* box;   // expected _ALERT box, or null for none
    } cases[] = {
        {"Scripts\\Good.lua", SCRIPT_OK, 1, nullptr},
        {"Scripts\\Empty.lua", SCRIPT_FILE_NOT_FOUND, 0, nullptr},   // an empty file is no script
        {"Scripts\\Syntax.lua", SCRIPT_ERROR_SYNTAX, 0, "Lua script syntax error: Scripts\\Syntax.lub:1:"},
        {"Scripts\\Runtime.lua", SCRIPT_ERROR_RUN, 0, "Lua script syntax error: Scripts\\Runtime.lub:1: attempt to index"},
        {"Scripts\\Missing.lua", SCRIPT_FILE_NOT_FOUND, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Boxes and log are cleared so each case counts only its own.
        m_boxes.clear();
        m_log.Clear();
        // A fresh script per case starts m_iRuns at zero.
        CCountingScript script;
        EXPECT_EQ(script.DoFile(c.path), c.status);
        EXPECT_EQ(script.m_iRuns, c.runs);
        if (c.box) {
            ASSERT_EQ(m_boxes.size(), 1u);
            // On failure, the actual box text is printed next to the expectation.
            EXPECT_TRUE(HasBox(c.box)) << m_boxes[0].second;
            EXPECT_TRUE(m_log.Contains(c.box));
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        // Play goes on: the state still runs code after a failure.
        EXPECT_EQ(script.DoString("after = 1"), SCRIPT_OK);
    }
    EXPECT_TRUE(m_log.Contains("Error: Failed to find LUA script file Scripts\\Missing.lub."));
}

// RunScript returns 0 on success, -10 for a missing file and 1 for a runtime error. Each failure
// gets its own box, and the failing script's error also gets the usual _ALERT box.
TEST_F(ScriptHost, RunScriptReportsFailuresWithItsOwnBox)
{
    WriteScript("Scripts/Broken.lub", "error('boom')");
    WriteScript("Scripts/Fine.lub", "fine = (fine or 0) + 1");
    CScriptable script;
    ASSERT_EQ(script.DoString("a = RunScript('Fine.lua'); b = RunScript('Missing.lua'); c = RunScript('Broken.lua')"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "fine"), "1");
    EXPECT_EQ(Global(script, "a"), "0");
    EXPECT_EQ(Global(script, "b"), "-10");
    EXPECT_EQ(Global(script, "c"), "1");
    EXPECT_TRUE(HasBox("Error! Failed to run script file (Scripts\\Missing.lub).\nError code: File not found"));
    EXPECT_TRUE(m_log.Contains("Error! Failed to run script file (Scripts\\Missing.lub). Error code: File not found"));
    EXPECT_TRUE(HasBox("Lua script syntax error: Scripts\\Broken.lub:1: boom"));
    EXPECT_TRUE(HasBox("Error! Failed to run script file (Scripts\\Broken.lub).\nError code: 1"));
}

// RunString returns 0, 3 for a syntax error and 1 for a runtime error. The two failures give
// exactly two boxes, and the outer chunk still succeeds.
TEST_F(ScriptHost, RunStringGivesTheStatusAndAlertsFailures)
{
    CScriptable script;
    ASSERT_EQ(script.DoString("ok = RunString('x = 5'); bad = RunString('x = = 5'); err = RunString('error(\"e\")')"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "x"), "5");
    EXPECT_EQ(Global(script, "ok"), "0");
    EXPECT_EQ(Global(script, "bad"), "3");
    EXPECT_EQ(Global(script, "err"), "1");
    EXPECT_EQ(m_boxes.size(), 2u);
    // An empty chunk is a valid one.
    EXPECT_EQ(script.DoString(""), SCRIPT_OK);
}

TEST_F(ScriptHost, AlertJoinsTheTextFormsOfItsArguments)
{
    CScriptable script;
    // The `odd` value's __tostring returns a table rather than a string, so _ALERT leaves that
    // argument out. The rest are joined with tabs under the caption "ERROR".
    ASSERT_EQ(script.DoString("local odd = setmetatable({}, {__tostring = function() return {} end})\n"
                              "_ALERT('A', odd, 'B', 7)"),
              SCRIPT_OK);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, "ERROR");
    EXPECT_EQ(m_boxes[0].second, "Lua script syntax error: A\tB\t7");
}

TEST_F(ScriptHost, LogFunctionsWriteTextUnchanged)
{
    // Debug level 1 lets messages of level 1 through and keeps level 2 out.
    CDebugLog::Instance().SetDebugInfoLevel(1);
    CScriptable script;
    // A leading number is the level, and 1.7 passes as level 1. The text is written as given with
    // a newline added, and the MB variants raise no box here.
    ASSERT_EQ(script.DoString("WriteLogMessage('plain %s %d')\n"
                              "WriteLogMessageMB('boxless')\n"
                              "WriteLogMessage(1, 'level one')\n"
                              "WriteLogMessageMB(1.7, 'level one point seven')\n"
                              "WriteLogMessage(2, 'too verbose')"),
              SCRIPT_OK);
    EXPECT_TRUE(m_log.Contains("plain %s %d\n"));
    EXPECT_TRUE(m_log.Contains("boxless"));
    EXPECT_TRUE(m_log.Contains("level one\n"));
    EXPECT_TRUE(m_log.Contains("level one point seven"));
    EXPECT_FALSE(m_log.Contains("too verbose"));
    EXPECT_TRUE(m_boxes.empty());

    // Arguments that match neither form are an error inside the chunk.
    EXPECT_EQ(script.DoString("WriteLogMessage(1, 2, 3)"), SCRIPT_ERROR_RUN);
    EXPECT_TRUE(HasBox("No matching overload found"));
}

TEST_F(ScriptHost, BytecodeIsRefused)
{
    CScriptable compiler;
    // string.dump in a separate state yields the bytecode for the file and for the second state.
    ASSERT_EQ(compiler.DoString("chunk = string.dump(function() compiled = true end)"), SCRIPT_OK);
    lua_State* const state = compiler.GetLuaState();
    lua_getglobal(state, "chunk");
    size_t size = 0;
    const char* data = lua_tolstring(state, -1, &size);
    const std::string bytecode(data, size);
    lua_pop(state, 1);
    WriteScript("Scripts/Compiled.lub", bytecode);

    CScriptable script;
    // The precompiled file is refused with a syntax status, a log line and a box, and its code
    // never runs.
    EXPECT_EQ(script.DoFile("Scripts\\Compiled.lua"), SCRIPT_ERROR_SYNTAX);
    EXPECT_EQ(Global(script, "compiled"), "nil");
    EXPECT_TRUE(m_log.Contains("Error! Refused precompiled Lua chunk (@Scripts\\Compiled.lub)"));
    EXPECT_TRUE(HasBox("attempt to load a binary chunk"));

    // Nor can a script load it: load and loadstring take text only.
    lua_State* const other = script.GetLuaState();
    lua_pushlstring(other, bytecode.data(), bytecode.size());
    lua_setglobal(other, "chunk");
    // load and loadstring return nil for the binary chunk even when mode 'b' is asked for, while a
    // text chunk still loads.
    ASSERT_EQ(script.DoString("f1, e1 = load(chunk); f2, e2 = loadstring(chunk); f3, e3 = load(chunk, 'x', 'b')\n"
                              "text = load('return 40 + 2')()"),
              SCRIPT_OK);
    for (const char* name : {"f1", "f2", "f3"}) {
        EXPECT_EQ(Global(script, name), "nil") << name;
    }
    EXPECT_NE(Global(script, "e3").find("attempt to load a binary chunk"), std::string::npos);
    EXPECT_EQ(Global(script, "text"), "42");
}

TEST_F(ScriptHost, UserdataPayloadsAre16ByteAligned)
{
    CScriptable script;
    lua_State* const state = script.GetLuaState();
    // Payloads of all sizes, from 1 byte to 4096, come back on a 16-byte boundary.
    for (size_t size : {1u, 8u, 16u, 24u, 100u, 4096u}) {
        void* payload = lua_newuserdata(state, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(payload) % 16, 0u) << size;
        lua_pop(state, 1);
    }
    // Strings and tables grow through realloc: contents survive every move.
    ASSERT_EQ(script.DoString("local t = {} for i = 1, 5000 do t[i] = string.rep('x', i % 97) .. i end\n"
                              "ok = true for i = 1, 5000 do ok = ok and t[i] == string.rep('x', i % 97) .. i end"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "ok"), "true");
}

TEST_F(ScriptHost, GameScriptRunsInAFreshStateEachTime)
{
    // The assert fails if `counter` survived a previous run.
    WriteScript("Scripts/Once.lub", "assert(counter == nil); counter = 1");
    // Both static runs pass, so each uses a new state; no box means the assert never fired.
    EXPECT_EQ(CGameScript::RunScriptFile("Once.lua"), SCRIPT_OK);
    EXPECT_EQ(CGameScript::RunScriptFile("Once.lua"), SCRIPT_OK);
    EXPECT_TRUE(m_boxes.empty());

    CGameScript kept;
    // An instance keeps its state, so the global set by the file stays readable.
    EXPECT_EQ(kept.LoadScriptFile("Once.lua"), SCRIPT_OK);
    EXPECT_EQ(Global(kept, "counter"), "1");
    EXPECT_EQ(CGameScript::RunScriptFile("Missing.lua"), SCRIPT_FILE_NOT_FOUND);
}
