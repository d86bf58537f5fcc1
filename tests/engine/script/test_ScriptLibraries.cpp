/*
 * Tests the libraries open in every CScriptable state. io, os, package, debug and bit32 are
 * absent, while coroutine, math, string, table, the base functions and luabind's `class` are
 * present, and old names such as table.getn still work. math.random and math.randomseed go through
 * the program's CRandom generator, and random bounds are cut towards zero. require, dofile,
 * loadfile and RunScript find files only under Scripts and refuse names that climb out of it. The
 * last test checks the status numbers DoString returns.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/CRandom.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"

using ScriptLibraries = ScriptFixture;

TEST_F(ScriptLibraries, OnlyTheAllowedLibrariesAreOpen)
{
    CScriptable script;
    for (const char* name : {"io", "os", "package", "debug", "bit32"}) {
        EXPECT_EQ(Global(script, name), "nil") << name;
    }
    ASSERT_EQ(script.DoString("kinds = type(coroutine.create) .. type(math.sin) .. type(string.format) .. "
                              "type(table.insert) .. type(pairs) .. type(class)"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "kinds"), "functionfunctionfunctionfunctionfunctionfunction");
}

TEST_F(ScriptLibraries, OldNamesKeepWorking)
{
    CScriptable script;
    // table.getn honours an `n` field, giving 5 for {n = 5}.
    ASSERT_EQ(script.DoString("getn = table.getn({1, 2, 3}) .. ',' .. table.getn({n = 5})\n"
                              "mod = math.mod(7, 3)\n"
                              "words = '' for w in string.gfind('one two', '%a+') do words = words .. w .. ';' end\n"
                              "local a, b = unpack({4, 2}) unpacked = a * 10 + b"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "getn"), "3,5");
    EXPECT_EQ(Global(script, "mod"), "1");
    EXPECT_EQ(Global(script, "words"), "one;two;");
    EXPECT_EQ(Global(script, "unpacked"), "42");
}

TEST_F(ScriptLibraries, RandomNumbersComeFromTheProgramsGenerator)
{
    CScriptable script;
    CRandom::Seed(1234);
    ASSERT_EQ(script.DoString("r0 = math.random() r1 = math.random(10) r2 = math.random(5, 7)"), SCRIPT_OK);
    CRandom::Seed(1234);
    // Repeats the conversion the test expects math.random to make. Next() modulo kMax over kMax
    // gives u in [0, 1). A range of k values starting at a then draws floor(u × k) + a, so (10)
    // gives floor(u × 10) + 1 and (5, 7) gives floor(u × 3) + 5. The draws must come in the same
    // order as the script's.
    const auto draw = [] { return static_cast<double>(CRandom::Next() % CRandom::kMax) / CRandom::kMax; };
    const double r0 = draw();
    const double r1 = std::floor(draw() * 10) + 1;
    const double r2 = std::floor(draw() * 3) + 5;
    EXPECT_NEAR(std::stod(Global(script, "r0")), r0, 1e-12);  // tostring keeps 14 digits
    EXPECT_EQ(std::stod(Global(script, "r1")), r1);
    EXPECT_EQ(std::stod(Global(script, "r2")), r2);

    // Reseeding from a script reseeds the program's generator.
    ASSERT_EQ(script.DoString("math.randomseed(42)"), SCRIPT_OK);
    // The first number after the script's reseed matches the first one after Seed(42).
    const int fromScriptSeed = CRandom::Next();
    CRandom::Seed(42);
    EXPECT_EQ(fromScriptSeed, CRandom::Next());

    EXPECT_EQ(script.DoString("math.random(0)"), SCRIPT_ERROR_RUN);
    EXPECT_TRUE(HasBox("interval is empty"));
}

// Bounds are cut towards zero first, as the old interpreter did: a fraction
// never widens the range (2.9 never gives 3) nor shifts it (1.5 never gives
// 1.5).
TEST_F(ScriptLibraries, RandomBoundsAreCutToWholeNumbers)
{
    CScriptable script;
    // The bounds are cut towards zero before drawing: 2.9 gives 1..2, (1.5, 3.9) gives 1..3,
    // (-2.5, -1.5) gives -2..-1 and (4, 4.99) gives 4 only. The 400 draws are expected to reach
    // both ends.
    const struct { const char* call; int lowest; int highest; } cases[] = {
        {"math.random(2.9)", 1, 2},
        {"math.random(1.5, 3.9)", 1, 3},
        {"math.random(-2.5, -1.5)", -2, -1},
        {"math.random(4, 4.99)", 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(script.DoString(std::string("math.randomseed(0) seen = {} for i = 1, 400 do "
                                              "local n = ") + c.call + " seen[n] = true end "
                                  "low, high, whole = math.huge, -math.huge, true "
                                  "for n in pairs(seen) do low = math.min(low, n) high = math.max(high, n) "
                                  "whole = whole and n == math.floor(n) end"),
                  SCRIPT_OK);
        EXPECT_EQ(Global(script, "whole"), "true");
        EXPECT_EQ(std::stod(Global(script, "low")), c.lowest);
        EXPECT_EQ(std::stod(Global(script, "high")), c.highest);
    }
    // The first draw over 1..3 from seed 0 should equal floor(u × 3) + 1 with the same u.
    ASSERT_EQ(script.DoString("math.randomseed(0) first = math.random(1.5, 3.9)"), SCRIPT_OK);
    CRandom::Seed(0);
    EXPECT_EQ(std::stod(Global(script, "first")),
              std::floor(double(CRandom::Next() % CRandom::kMax) / CRandom::kMax * 3) + 1);

    // 0.9 cuts to 0, which leaves an empty interval.
    EXPECT_EQ(script.DoString("math.random(0.9)"), SCRIPT_ERROR_RUN);
    EXPECT_TRUE(HasBox("interval is empty"));
}

TEST_F(ScriptLibraries, RequireAndDofileFindScriptsUnderScriptsOnly)
{
    // Secret.lub sits outside Scripts and must never run. Lib counts its own loads.
    WriteScript("Scripts/Lib.lub", "loads = (loads or 0) + 1 return {answer = 42}");
    WriteScript("Scripts/Values.lub", "return 1, 2");
    WriteScript("Secret.lub", "stolen = true");
    CScriptable script;
    ASSERT_EQ(script.DoString("local a = require 'Lib' local b = require 'Lib' same = a == b answer = a.answer\n"
                              "local x, y = dofile('Values.lua') values = x + y\n"
                              "loaded = type(loadfile('Values.lua'))\n"
                              "lib = require('string') == string"),
              SCRIPT_OK);
    // require caches the module, so two requires load it once and return the same table.
    EXPECT_EQ(Global(script, "loads"), "1");
    EXPECT_EQ(Global(script, "same"), "true");
    EXPECT_EQ(Global(script, "answer"), "42");
    EXPECT_EQ(Global(script, "values"), "3");
    EXPECT_EQ(Global(script, "loaded"), "function");
    // A built-in library's name still resolves to that library.
    EXPECT_EQ(Global(script, "lib"), "true");

    // Each name climbs out of Scripts or is absolute, by parent parts, a leading slash or a drive.
    const char* const refused[] = {"..\\Secret.lua", "../Secret.lua", "Sub/../../Secret.lua", "/tmp/Secret.lua",
                                   "\\Secret.lua",   "C:\\Secret.lua"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        m_log.Clear();
        lua_State* const state = script.GetLuaState();
        lua_pushstring(state, name);
        lua_setglobal(state, "name");
        EXPECT_EQ(script.DoString("dofile(name)"), SCRIPT_ERROR_RUN);
        EXPECT_EQ(script.DoString("require(name)"), SCRIPT_ERROR_RUN);
        // RunScript reports the refusal as -10 instead of raising an error, so the chunk still
        // succeeds.
        EXPECT_EQ(script.DoString("status = RunScript(name)"), SCRIPT_OK);
        EXPECT_EQ(Global(script, "status"), "-10");
        // loadfile returns nil with a message instead of raising an error.
        EXPECT_EQ(script.DoString("f, message = loadfile(name) assert(f == nil and message)"), SCRIPT_OK);
        // One refusal line per call: dofile, require, RunScript and loadfile make four.
        EXPECT_EQ(m_log.Count("Error! Refused script name"), 4);
    }
    EXPECT_EQ(Global(script, "stolen"), "nil");

    CScriptable other;
    // From the host side, the same path reads as a missing file.
    EXPECT_EQ(other.DoFile("..\\Secret.lua"), SCRIPT_FILE_NOT_FOUND);
    EXPECT_EQ(Global(other, "stolen"), "nil");
}

TEST_F(ScriptLibraries, StatusNumbersAreTheOldOnes)
{
    const struct
    {
        const char* chunk;
        int         status;
    } cases[] = {
        {"x = 1", SCRIPT_OK},
        {"error('run')", SCRIPT_ERROR_RUN},
        {"error({})", SCRIPT_ERROR_RUN},
        {"x = = 1", SCRIPT_ERROR_SYNTAX},
        {"local t = setmetatable({}, {__gc = function() error('gc') end}) t = nil collectgarbage()", SCRIPT_ERROR_RUN},
    };
    CScriptable script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(script.DoString(c.chunk), c.status);
    }
}
