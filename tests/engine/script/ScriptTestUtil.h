#pragma once
#include <string>

#include <lua.hpp>

#include "engine/script/CScriptable.h"

// The global `name` of the script's state as tostring gives it.
inline std::string Global(const CScriptable& script, const char* name)
{
    lua_State* const state = script.GetLuaState();
    lua_getglobal(state, "tostring");
    lua_getglobal(state, name);
    lua_call(state, 1, 1);
    const std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
}
