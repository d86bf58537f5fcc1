/*
 * Reports script failures in two ways: through the _ALERT function installed in each state for
 * chunks that fail without ending the program, and by logging, showing a box and exiting with code
 * 1 for failed calls into Lua. Both ways go through ShowScriptErrorBox, which calls the one
 * process-wide handler when it is set and otherwise does nothing.
 */
#include "engine/script/ScriptErrors.h"

#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptInternal.h"

namespace {

tScriptBoxHandler& BoxHandler()
{
    static tScriptBoxHandler s_handler;
    return s_handler;
}

std::string TopAsText(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    // lua_tostring gives null for a value that is neither a string nor a number, such as the nil
    // that CallIntoLua pushes after a failed cast, hence the placeholder.
    return text ? text : "(null)";
}

// tostring(value) as text; false when the value has no text form or
// tostring fails.
bool ToText(lua_State* state, int index, std::string& text)
{
    lua_getglobal(state, "tostring");
    lua_pushvalue(state, index);
    // Going through the global tostring lets __tostring metamethods shape the text; pcall catches
    // a failing tostring, and a non-string result makes the argument count as having no text.
    const bool ok = lua_pcall(state, 1, 1, 0) == LUA_OK && lua_type(state, -1) == LUA_TSTRING;
    if (ok) {
        size_t size = 0;
        const char* data = lua_tolstring(state, -1, &size);
        text.assign(data, size);
    }
    // Pops either the text or the pcall error message, so each call leaves the stack as it found
    // it.
    lua_pop(state, 1);
    return ok;
}

// The global _ALERT: reports a failed chunk and lets the program go on.
// Every report says "syntax error", run-time errors included: scripts and
// testers have always seen it that way.
int LuaAlertHandler(lua_State* state)
{
    {
        std::string report = "Lua script syntax error: ";
        // Every argument that has text is joined to the next by a tab; with no arguments the
        // report is the prefix alone.
        const int count = lua_gettop(state);
        bool first = true;
        for (int i = 1; i <= count; ++i) {
            std::string text;
            if (!ToText(state, i, text)) {
                continue;
            }
            if (!first) {
                report += '\t';
            }
            report += text;
            first = false;
        }
        CDebugLog::Instance().LogLevel(1, "%s", report.c_str());
        ShowScriptErrorBox(report);
    }
    return 0;
}

}  // namespace

void TerminateAfterScriptError()
{
    // _Exit skips atexit handlers and static destructors and need not flush streams, so every
    // output stream is flushed first.
    std::fflush(nullptr);
    std::_Exit(1);
}

void SetScriptBoxHandler(tScriptBoxHandler handler)
{
    BoxHandler() = std::move(handler);
}

void ShowScriptErrorBox(const std::string& text)
{
    if (BoxHandler()) {
        BoxHandler()("ERROR", text);
    }
}

void InstallAlertHandler(lua_State* state)
{
    lua_pushcfunction(state, LuaAlertHandler);
    lua_setglobal(state, "_ALERT");
}

void OnLuaError(lua_State* state)
{
    OnLuaError(state, TopAsText(state));
}

void OnLuaError(lua_State* /*state*/, const std::string& message)
{
    CDebugLog::Instance().LogLevel(1, "Lua script has caused an error: %s", message.c_str());
    CDebugLog::Instance().LogLevel(1, "Terminating program abnormally.");
    ShowScriptErrorBox("Lua script has caused an error:\n" + message + "\nTerminating program abnormally.");
    TerminateAfterScriptError();
}

void OnLuaCastFailed(lua_State* state, const std::string& typeName)
{
    const std::string value = TopAsText(state);
    CDebugLog::Instance().LogLevel(
        1,
        "Lua script has caused an error: the lua function's return value could not be converted. "
        "Value: %s. Type Name: %s.",
        value.c_str(), typeName.c_str());
    CDebugLog::Instance().LogLevel(1, "Terminating program abnormally.");
    ShowScriptErrorBox("Lua script has caused an error: the lua function's return value could not be converted.\n"
                       "Value: " + value + "\nType Name: " + typeName + "\nTerminating program abnormally.");
    TerminateAfterScriptError();
}
