// The script functions every state has, and the loaders that keep scripts
// inside "Scripts". Functions here may raise Lua errors, which unwind with
// longjmp: no C++ object with a destructor may be alive at lua_error or
// lua_call, so the work is done in helpers that return before them.
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/base/StringUtil.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CScriptable.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptInternal.h"
#include "engine/script/ScriptLoader.h"

namespace {

const char* const kTextTypeName = "char const *";

// The argument as text, as the bound functions have always taken it: a Lua
// string and nothing else. Anything else ends the program.
const char* CheckText(lua_State* state, int index, size_t* size = nullptr)
{
    if (lua_type(state, index) != LUA_TSTRING) {
        lua_pushvalue(state, index);
        OnLuaCastFailed(state, kTextTypeName);
    }
    return lua_tolstring(state, index, size);
}

// RunString (text) -> status
int ScriptRunString(lua_State* state)
{
    size_t size = 0;
    const char* text = CheckText(state, 1, &size);
    const int status = RunScriptChunk(state, text, size, text);
    lua_pushinteger(state, status);
    return 1;
}

int RunScriptByName(lua_State* state, const std::string& name)
{
    if (name.size() < 3) {
        return SCRIPT_OK;
    }
    const std::string path = "Scripts\\" + ToScriptFileName(name);
    int result = SCRIPT_RUN_NOT_FOUND;
    std::vector<uint8_t> bytes;
    if (!IsSafeScriptName(name)) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused script name \"%s\": scripts are read from \"Scripts\" only.",
                                       name.c_str());
    } else if (LoadScriptBytes(path, bytes)) {
        const std::string chunkName = "@" + path;
        result = RunScriptChunk(state, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                chunkName.c_str());
    }
    if (result != SCRIPT_OK) {
        const std::string code = result == SCRIPT_RUN_NOT_FOUND ? "File not found" : std::to_string(result);
        ShowScriptErrorBox("Error! Failed to run script file (" + path + ").\nError code: " + code);
        CDebugLog::Instance().LogLevel(1, "Error! Failed to run script file (%s). Error code: %s", path.c_str(),
                                       code.c_str());
    }
    return result;
}

// RunScript (file name) -> status
int ScriptRunScript(lua_State* state)
{
    size_t size = 0;
    const char* name = CheckText(state, 1, &size);
    const int result = RunScriptByName(state, std::string(name, size));
    lua_pushinteger(state, result);
    return 1;
}

// WriteLogMessage and WriteLogMessageMB: (text) at level 0, or (level, text).
// The text is written as it is: a '%' in it is no format.
int ScriptWriteLogMessage(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count == 1 && lua_type(state, 1) == LUA_TSTRING) {
        CDebugLog::Instance().Log("%s", lua_tostring(state, 1));
        return 0;
    }
    if (count == 2 && lua_type(state, 1) == LUA_TNUMBER && lua_type(state, 2) == LUA_TSTRING) {
        const lua_Integer level = lua_tointeger(state, 1);
        const int clamped = level < INT32_MIN ? INT32_MIN : level > INT32_MAX ? INT32_MAX : static_cast<int>(level);
        CDebugLog::Instance().LogLevel(clamped, "%s", lua_tostring(state, 2));
        return 0;
    }
    return luaL_error(state, "No matching overload found, candidates:\n"
                             "void WriteLogMessage(int, char const*)\n"
                             "void WriteLogMessage(char const*)");
}

// Pushes the chunk of "Scripts\" + name, or an error message; gives the
// interpreter's status (LUA_ERRFILE when the script is found nowhere).
int LoadScriptFromScripts(lua_State* state, const std::string& name)
{
    if (!IsSafeScriptName(name)) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused script name \"%s\": scripts are read from \"Scripts\" only.",
                                       name.c_str());
        lua_pushfstring(state, "script name refused: %s", name.c_str());
        return LUA_ERRFILE;
    }
    const std::string path = "Scripts\\" + ToScriptFileName(name);
    std::vector<uint8_t> bytes;
    if (name.size() < 3 || !LoadScriptBytes(path, bytes)) {
        lua_pushfstring(state, "cannot find script %s", path.c_str());
        return LUA_ERRFILE;
    }
    const std::string chunkName = "@" + path;
    return LoadSourceChunk(state, reinterpret_cast<const char*>(bytes.data()), bytes.size(), chunkName.c_str());
}

int LoadScriptArgument(lua_State* state, int index)
{
    size_t size = 0;
    const char* name = luaL_checklstring(state, index, &size);
    return LoadScriptFromScripts(state, std::string(name, size));
}

// dofile (name) -> the chunk's results; errors propagate to the caller.
int ScriptDoFile(lua_State* state)
{
    lua_settop(state, 1);
    if (LoadScriptArgument(state, 1) != LUA_OK) {
        return lua_error(state);
    }
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 1;
}

// loadfile (name) -> function, or nil and the message.
int ScriptLoadFile(lua_State* state)
{
    lua_settop(state, 1);
    if (LoadScriptArgument(state, 1) != LUA_OK) {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    return 1;
}

// A module name without an extension gets ".lua", so that the last three
// characters, replaced by "lub", are the extension.
std::string ModuleFileName(const std::string& module)
{
    const size_t slash = module.find_last_of("\\/");
    const size_t dot = module.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? module : module + ".lua";
}

int LoadModule(lua_State* state, int index)
{
    size_t size = 0;
    const char* module = lua_tolstring(state, index, &size);
    return LoadScriptFromScripts(state, ModuleFileName(std::string(module, size)));
}

// require (name): runs "Scripts\" + name once per state and gives what the
// chunk returned (true when nothing); the libraries are known by name.
int ScriptRequire(lua_State* state)
{
    luaL_checkstring(state, 1);
    lua_settop(state, 1);
    luaL_getsubtable(state, LUA_REGISTRYINDEX, "_LOADED");  // 2
    lua_getfield(state, 2, lua_tostring(state, 1));
    if (lua_toboolean(state, -1)) {
        return 1;
    }
    lua_pop(state, 1);
    if (LoadModule(state, 1) != LUA_OK) {
        return lua_error(state);
    }
    lua_pushvalue(state, 1);
    lua_call(state, 1, 1);
    if (!lua_isnil(state, -1)) {
        lua_setfield(state, 2, lua_tostring(state, 1));
    } else {
        lua_pop(state, 1);
    }
    lua_getfield(state, 2, lua_tostring(state, 1));
    if (lua_isnil(state, -1)) {
        lua_pushboolean(state, 1);
        lua_pushvalue(state, -1);
        lua_setfield(state, 2, lua_tostring(state, 1));
    }
    return 1;
}

// load and loadstring: the library's load with the mode forced to text.
int ScriptLoad(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 3) {
        lua_settop(state, 3);
    }
    if (lua_type(state, 1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(state, 1, &length);
        if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
            CDebugLog::Instance().LogLevel(1, "Error! Refused precompiled Lua chunk (load): only source text is loaded.");
        }
    }
    lua_pushliteral(state, "t");
    lua_replace(state, 3);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    const int arguments = count < 3 ? 3 : count;
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

}  // namespace

void RegisterScriptRunFunctions(lua_State* state)
{
    lua_register(state, "RunString", ScriptRunString);
    lua_register(state, "RunScript", ScriptRunScript);
}

void RegisterLogScriptFunctions(lua_State* state)
{
    lua_register(state, "WriteLogMessageMB", ScriptWriteLogMessage);
    lua_register(state, "WriteLogMessage", ScriptWriteLogMessage);
}

void RegisterSafeLoaders(lua_State* state)
{
    lua_register(state, "dofile", ScriptDoFile);
    lua_register(state, "loadfile", ScriptLoadFile);
    lua_register(state, "require", ScriptRequire);

    lua_getglobal(state, "load");
    lua_pushcclosure(state, ScriptLoad, 1);
    lua_pushvalue(state, -1);
    lua_setglobal(state, "load");
    lua_setglobal(state, "loadstring");
}
