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

// How one value type crosses between Lua and the broker: the Lua type its
// arguments must have, the signatures the overload error lists, and the
// conversions. The Set, Get and GetRet methods of every type share the one
// body each below.
struct FloatValue
{
    using tValue = float;
    static constexpr int kLuaType = LUA_TNUMBER;
    static constexpr const char* kSetSignature = "bool SetFloatSubParameter(CBroker&,char const*,float)";
    static constexpr const char* kGetSignature = "bool GetFloatSubParameter(CBroker&,char const*,float&)";
    static constexpr const char* kRetSignature = "float GetFloatSubParameterRet(CBroker&,char const*,float)";

    static float Read(lua_State* state, int index) { return ScriptNumberToFloat(lua_tonumber(state, index)); }
    static void  Push(lua_State* state, float value) { lua_pushnumber(state, value); }
    static constexpr bool (CBroker::*kSet)(std::string_view, float) = &CBroker::SetFloatSubParameter;
    static constexpr bool (CBroker::*kGet)(std::string_view, float&) const = &CBroker::GetFloatSubParameter;
    static constexpr float (CBroker::*kGetRet)(std::string_view, float) const =
        &CBroker::GetFloatSubParameterRet;
};

// The number is truncated towards zero and saturates at the 32-bit limits
// (NaN stores 0).
struct IntValue
{
    using tValue = int32_t;
    static constexpr int kLuaType = LUA_TNUMBER;
    static constexpr const char* kSetSignature = "bool SetIntSubParameter(CBroker&,char const*,int)";
    static constexpr const char* kGetSignature = "bool GetIntSubParameter(CBroker&,char const*,int&)";
    static constexpr const char* kRetSignature = "int GetIntSubParameterRet(CBroker&,char const*,int)";

    static int32_t Read(lua_State* state, int index) { return ScriptNumberToInt(lua_tonumber(state, index)); }
    static void    Push(lua_State* state, int32_t value) { lua_pushinteger(state, value); }
    static constexpr bool (CBroker::*kSet)(std::string_view, int32_t) = &CBroker::SetIntSubParameter;
    static constexpr bool (CBroker::*kGet)(std::string_view, int32_t&) const = &CBroker::GetIntSubParameter;
    static constexpr int32_t (CBroker::*kGetRet)(std::string_view, int32_t) const =
        &CBroker::GetIntSubParameterRet;
};

struct BoolValue
{
    using tValue = bool;
    static constexpr int kLuaType = LUA_TBOOLEAN;
    static constexpr const char* kSetSignature = "bool SetBoolSubParameter(CBroker&,char const*,bool)";
    static constexpr const char* kGetSignature = "bool GetBoolSubParameter(CBroker&,char const*,bool&)";
    static constexpr const char* kRetSignature = "bool GetBoolSubParameterRet(CBroker&,char const*,bool)";

    static bool Read(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }
    static void Push(lua_State* state, bool value) { lua_pushboolean(state, value); }
    static constexpr bool (CBroker::*kSet)(std::string_view, bool) = &CBroker::SetBoolSubParameter;
    static constexpr bool (CBroker::*kGet)(std::string_view, bool&) const = &CBroker::GetBoolSubParameter;
    static constexpr bool (CBroker::*kGetRet)(std::string_view, bool) const =
        &CBroker::GetBoolSubParameterRet;
};

// Set<Type>SubParameter (path, value) -> success
template <typename tType>
int SetValue(lua_State* state)
{
    CBroker* broker = CheckCall(state, tType::kSetSignature, {LUA_TSTRING, tType::kLuaType});
    const typename tType::tValue value = tType::Read(state, 3);
    lua_pushboolean(state, (broker->*tType::kSet)(PathArgument(state), value));
    return 1;
}

// Get<Type>SubParameter (path, value) -> found, the stored value or the given one
template <typename tType>
int GetValue(lua_State* state)
{
    CBroker* broker = CheckCall(state, tType::kGetSignature, {LUA_TSTRING, tType::kLuaType});
    typename tType::tValue value = tType::Read(state, 3);
    const bool found = (broker->*tType::kGet)(PathArgument(state), value);
    lua_pushboolean(state, found);
    tType::Push(state, value);
    return 2;
}

// Get<Type>SubParameterRet (path, default value) -> value
template <typename tType>
int GetValueRet(lua_State* state)
{
    CBroker* broker = CheckCall(state, tType::kRetSignature, {LUA_TSTRING, tType::kLuaType});
    const typename tType::tValue value = tType::Read(state, 3);
    tType::Push(state, (broker->*tType::kGetRet)(PathArgument(state), value));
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
    {"SetFloatSubParameter", SetValue<FloatValue>},
    {"GetFloatSubParameter", GetValue<FloatValue>},
    {"GetFloatSubParameterRet", GetValueRet<FloatValue>},
    {"SetIntSubParameter", SetValue<IntValue>},
    {"GetIntSubParameter", GetValue<IntValue>},
    {"GetIntSubParameterRet", GetValueRet<IntValue>},
    {"SetBoolSubParameter", SetValue<BoolValue>},
    {"GetBoolSubParameter", GetValue<BoolValue>},
    {"GetBoolSubParameterRet", GetValueRet<BoolValue>},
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
