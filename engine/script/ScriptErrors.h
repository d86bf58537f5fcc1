#pragma once
#include <functional>
#include <string>

struct lua_State;

// Shows a script error box (caption "ERROR", UTF-8 text). The application
// sets it; it must not block a headless or test run. Without one, errors are
// only logged.
using tScriptBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
void SetScriptBoxHandler(tScriptBoxHandler handler);
void ShowScriptErrorBox(const std::string& text);

// A call from the program into Lua failed: logs the message on top of the
// state's stack, shows the box and ends the process with exit code 1.
[[noreturn]] void OnLuaError(lua_State* state);
// The same with the message given (the state may be null).
[[noreturn]] void OnLuaError(lua_State* state, const std::string& message);

// A Lua value could not be converted to the type the program needs (value on
// top of the stack; nil reads as "(null)"): logs, shows the box and ends the
// process with exit code 1. `typeName` is the expected type, readable.
[[noreturn]] void OnLuaCastFailed(lua_State* state, const std::string& typeName);
