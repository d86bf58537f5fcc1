/*
 * Death tests for fatal script failures. An error raised inside a CallIntoLua call ends the
 * process with exit code 1 after a box and a log line, and so do a missing function, a result that
 * cannot be converted, and a number passed to RunScript as a name. BoxesToStderr and CStderrLog
 * send boxes and log to stderr, where EXPECT_EXIT matches them. The last test binds a small class
 * with luabind in several fresh states and checks that bound objects and Lua subclasses work in
 * each.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <luabind/luabind.hpp>

#include "engine/log/CDebugLog.h"
#include "engine/script/LuaCall.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"
#include "tests/support/CLogCapture.h"

namespace {

// EXPECT_EXIT matches only the child's stderr, so boxes are printed there with their caption in
// brackets.
void BoxesToStderr()
{
    SetScriptBoxHandler([](const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "[box %s] %s\n", caption.c_str(), text.c_str());
    });
}

// A minimal class for luabind to bind in each state.
struct tCounter
{
    int iValue = 0;
    void Add(int amount) { iValue += amount; }
    int  Get() const { return iValue; }
};

}  // namespace

using ScriptFatalErrors = ScriptFixture;

TEST_F(ScriptFatalErrors, AnErrorInACallIntoLuaEndsTheProgramAfterTheBox)
{
    CScriptable script;
    ASSERT_EQ(script.DoString("function Fails() error('broken state') end"), SCRIPT_OK);
    lua_State* const state = script.GetLuaState();
    // CStderrLog makes the log line appear before the box, which the pattern expects.
    EXPECT_EXIT(
        {
            CStderrLog log;
            BoxesToStderr();
            CallIntoLua([&] { luabind::call_function<void>(state, "Fails"); });
        },
        ::testing::ExitedWithCode(1),
        "Lua script has caused an error: .*broken state.*\n.*Terminating program abnormally.*\n"
        "\\[box ERROR\\] Lua script has caused an error:\n.*broken state\nTerminating program abnormally.");
    // A missing function is an error in the call too.
    EXPECT_EXIT(
        {
            BoxesToStderr();
            CallIntoLua([&] { luabind::call_function<void>(state, "CreateFSM"); });
        },
        ::testing::ExitedWithCode(1), "\\[box ERROR\\] Lua script has caused an error:");
}

TEST_F(ScriptFatalErrors, AResultOfTheWrongTypeEndsTheProgram)
{
    CScriptable script;
    ASSERT_EQ(script.DoString("function Condition() return nil end function Yes() return true end"), SCRIPT_OK);
    lua_State* const state = script.GetLuaState();
    // A result that converts is returned unchanged.
    EXPECT_TRUE(CallIntoLua<bool>([&] { return luabind::call_function<bool>(state, "Yes"); }));
    EXPECT_EXIT(
        {
            CStderrLog log;
            BoxesToStderr();
            const bool ok = CallIntoLua<bool>([&] { return luabind::call_function<bool>(state, "Condition"); });
            std::fprintf(stderr, "survived %d\n", ok);
        },
        ::testing::ExitedWithCode(1),
        "could not be converted. Value: \\(null\\). Type Name: bool.*\n.*Terminating program abnormally");
}

// Unlike a bad argument to a bound method, the number given where a name is expected ends the
// program.
TEST_F(ScriptFatalErrors, RunScriptGivenANumberEndsTheProgram)
{
    CScriptable script;
    EXPECT_EXIT(
        {
            BoxesToStderr();
            script.DoString("RunScript(5)");
        },
        ::testing::ExitedWithCode(1), "Value: 5\nType Name: char const \\*\nTerminating program abnormally.");
}

// luabind keeps its objects in userdata; under UndefinedBehaviorSanitizer a
// misaligned one stops the test.
TEST_F(ScriptFatalErrors, BoundClassesWorkInEveryState)
{
    // The class is bound again in each of three new states, so every state gets its own
    // registration.
    for (int i = 0; i < 3; ++i) {
        CScriptable script;
        lua_State* const state = script.GetLuaState();
        luabind::module(state)[luabind::class_<tCounter>("CCounter")
                                   .def(luabind::constructor<>())
                                   .def("Add", &tCounter::Add)
                                   .def("Get", &tCounter::Get)];
        ASSERT_EQ(script.DoString("local list = {} for i = 1, 50 do local c = CCounter() c:Add(i) list[i] = c end\n"
                                  "total = 0 for i = 1, 50 do total = total + list[i]:Get() end\n"
                                  "class 'CDouble' (CCounter)\n"
                                  "function CDouble:__init() CCounter.__init(self) end\n"
                                  "function CDouble:Twice() self:Add(self:Get()) end\n"
                                  "local d = CDouble() d:Add(21) d:Twice() doubled = d:Get()"),
                  SCRIPT_OK);
        // The sum 1 + … + 50 is 1275. The Lua subclass adds 21 and then doubles it to 42.
        EXPECT_EQ(Global(script, "total"), "1275");
        EXPECT_EQ(Global(script, "doubled"), "42");
        // A call that matches no overload is an error inside the chunk.
        EXPECT_EQ(script.DoString("CCounter():Add('many')"), SCRIPT_ERROR_RUN);
        EXPECT_TRUE(HasBox("No matching overload found"));
    }
}
