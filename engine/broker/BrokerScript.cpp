// The broker's script API: GetBroker and the methods of the script class
// "CBroker". Written on the Lua C API rather than luabind: the getters give
// two results (found, value), and luabind's out-value policy does not build
// with the native converters of the packaged luabind. Arguments are matched
// as luabind matches them (a Lua string for text, a number, a boolean), and
// a mismatch raises the same "No matching overload found" error.
//
// Lua errors unwind with longjmp: every check that may raise runs before any
// C++ object with a destructor exists, and the broker calls run in helpers
// that return before anything is pushed.
//
// Numbers come from Lua as doubles and are brought into range here, so no
// script value (NaN, infinities, 1e300) reaches an undefined conversion.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "engine/broker/CBroker.h"

namespace {

const char* const kMetatable = "CBroker";
const char* const kRegistryKey = "ostrel.GetBroker";

// Truncation towards zero, saturating at the 32-bit limits; NaN gives 0.
int32_t ScriptNumberToInt(double number)
{
    if (std::isnan(number)) {
        return 0;
    }
    if (number >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(number);
}

// Beyond the float range a number becomes an infinity, as rounding would
// make it, without leaning on the conversion to do so.
float ScriptNumberToFloat(double number)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (number > kMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (number < -kMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(number);
}

// The broker of a method call and the argument types after it; raises the
// overload error (longjmp) when they do not match. `types` holds one Lua
// type per argument after the object.
CBroker* CheckCall(lua_State* state, const char* signature, std::initializer_list<int> types)
{
    void* const object = luaL_testudata(state, 1, kMetatable);
    bool matches = object != nullptr && lua_gettop(state) == static_cast<int>(types.size()) + 1;
    int  index = 2;
    for (const int type : types) {
        matches = matches && lua_type(state, index) == type;
        ++index;
    }
    if (!matches) {
        luaL_error(state, "No matching overload found, candidates:\n%s", signature);
    }
    return *static_cast<CBroker**>(object);
}

std::string_view PathArgument(lua_State* state)
{
    size_t size = 0;
    const char* text = lua_tolstring(state, 2, &size);
    return std::string_view(text, size);
}

// SetStringSubParameter (path, text) -> success
int SetString(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool SetStringSubParameter(CBroker&,char const*,char const*)",
                                {LUA_TSTRING, LUA_TSTRING});
    size_t size = 0;
    const char* text = lua_tolstring(state, 3, &size);
    const bool done = [&] { return broker->SetStringSubParameter(PathArgument(state), std::string(text, size)); }();
    lua_pushboolean(state, done);
    return 1;
}

// The stored text, or null; points into the broker, so nothing is owned here.
const std::string* FindText(const CBroker& broker, std::string_view path)
{
    static const std::string s_missing;
    const std::string& text = broker.GetStringSubParameterRet(path, s_missing);
    return &text == &s_missing ? nullptr : &text;
}

// GetStringSubParameter (path, text) -> found, the stored text or the given one
int GetString(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool GetStringSubParameter(CBroker&,char const*,std::string&)",
                                {LUA_TSTRING, LUA_TSTRING});
    const std::string* text = FindText(*broker, PathArgument(state));
    lua_pushboolean(state, text != nullptr);
    if (text) {
        lua_pushlstring(state, text->data(), text->size());
    } else {
        lua_pushvalue(state, 3);
    }
    return 2;
}

// SetFloatSubParameter (path, number) -> success
int SetFloat(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool SetFloatSubParameter(CBroker&,char const*,float)",
                                {LUA_TSTRING, LUA_TNUMBER});
    const float value = ScriptNumberToFloat(lua_tonumber(state, 3));
    lua_pushboolean(state, broker->SetFloatSubParameter(PathArgument(state), value));
    return 1;
}

// GetFloatSubParameter (path, number) -> found, the stored number or the given one
int GetFloat(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool GetFloatSubParameter(CBroker&,char const*,float&)",
                                {LUA_TSTRING, LUA_TNUMBER});
    float value = ScriptNumberToFloat(lua_tonumber(state, 3));
    const bool found = broker->GetFloatSubParameter(PathArgument(state), value);
    lua_pushboolean(state, found);
    lua_pushnumber(state, value);
    return 2;
}

// GetFloatSubParameterRet (path, default number) -> number
int GetFloatRet(lua_State* state)
{
    CBroker* broker = CheckCall(state, "float GetFloatSubParameterRet(CBroker&,char const*,float)",
                                {LUA_TSTRING, LUA_TNUMBER});
    const float value = ScriptNumberToFloat(lua_tonumber(state, 3));
    lua_pushnumber(state, broker->GetFloatSubParameterRet(PathArgument(state), value));
    return 1;
}

// SetIntSubParameter (path, number) -> success; the number is truncated
// towards zero and saturates at the 32-bit limits (NaN stores 0).
int SetInt(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool SetIntSubParameter(CBroker&,char const*,int)",
                                {LUA_TSTRING, LUA_TNUMBER});
    const int32_t value = ScriptNumberToInt(lua_tonumber(state, 3));
    lua_pushboolean(state, broker->SetIntSubParameter(PathArgument(state), value));
    return 1;
}

// GetIntSubParameter (path, number) -> found, the stored number or the given one
int GetInt(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool GetIntSubParameter(CBroker&,char const*,int&)",
                                {LUA_TSTRING, LUA_TNUMBER});
    int32_t value = ScriptNumberToInt(lua_tonumber(state, 3));
    const bool found = broker->GetIntSubParameter(PathArgument(state), value);
    lua_pushboolean(state, found);
    lua_pushinteger(state, value);
    return 2;
}

// GetIntSubParameterRet (path, default number) -> number
int GetIntRet(lua_State* state)
{
    CBroker* broker = CheckCall(state, "int GetIntSubParameterRet(CBroker&,char const*,int)",
                                {LUA_TSTRING, LUA_TNUMBER});
    const int32_t value = ScriptNumberToInt(lua_tonumber(state, 3));
    lua_pushinteger(state, broker->GetIntSubParameterRet(PathArgument(state), value));
    return 1;
}

// SetBoolSubParameter (path, boolean) -> success
int SetBool(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool SetBoolSubParameter(CBroker&,char const*,bool)",
                                {LUA_TSTRING, LUA_TBOOLEAN});
    lua_pushboolean(state, broker->SetBoolSubParameter(PathArgument(state), lua_toboolean(state, 3) != 0));
    return 1;
}

// GetBoolSubParameter (path, boolean) -> found, the stored boolean or the given one
int GetBool(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool GetBoolSubParameter(CBroker&,char const*,bool&)",
                                {LUA_TSTRING, LUA_TBOOLEAN});
    bool value = lua_toboolean(state, 3) != 0;
    const bool found = broker->GetBoolSubParameter(PathArgument(state), value);
    lua_pushboolean(state, found);
    lua_pushboolean(state, value);
    return 2;
}

// GetBoolSubParameterRet (path, default boolean) -> boolean
int GetBoolRet(lua_State* state)
{
    CBroker* broker = CheckCall(state, "bool GetBoolSubParameterRet(CBroker&,char const*,bool)",
                                {LUA_TSTRING, LUA_TBOOLEAN});
    const bool value = lua_toboolean(state, 3) != 0;
    lua_pushboolean(state, broker->GetBoolSubParameterRet(PathArgument(state), value));
    return 1;
}

// GetBroker () -> the broker; the same object on every call of a state.
int GetBroker(lua_State* state)
{
    lua_getfield(state, LUA_REGISTRYINDEX, kRegistryKey);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        auto** slot = static_cast<CBroker**>(lua_newuserdata(state, sizeof(CBroker*)));
        *slot = &CBroker::Instance();
        luaL_setmetatable(state, kMetatable);
        lua_pushvalue(state, -1);
        lua_setfield(state, LUA_REGISTRYINDEX, kRegistryKey);
    }
    return 1;
}

const luaL_Reg kMethods[] = {
    {"SetStringSubParameter", SetString},
    {"GetStringSubParameter", GetString},
    {"SetFloatSubParameter", SetFloat},
    {"GetFloatSubParameter", GetFloat},
    {"GetFloatSubParameterRet", GetFloatRet},
    {"SetIntSubParameter", SetInt},
    {"GetIntSubParameter", GetInt},
    {"GetIntSubParameterRet", GetIntRet},
    {"SetBoolSubParameter", SetBool},
    {"GetBoolSubParameter", GetBool},
    {"GetBoolSubParameterRet", GetBoolRet},
    {nullptr, nullptr},
};

}  // namespace

void CBroker::RegisterScriptFunctions(lua_State* state)
{
    // The class: its methods in a table that is both the objects' __index
    // and the global "CBroker".
    luaL_newmetatable(state, kMetatable);
    luaL_newlib(state, kMethods);
    lua_pushvalue(state, -1);
    lua_setfield(state, -3, "__index");
    lua_setglobal(state, kMetatable);
    lua_pop(state, 1);
    lua_register(state, "GetBroker", GetBroker);
}
