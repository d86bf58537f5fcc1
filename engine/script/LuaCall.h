#pragma once
// Included only by .cpp files that call into Lua through luabind.
#include <exception>
#include <type_traits>

#include <lua.hpp>
#include <luabind/error.hpp>

#include "engine/script/ScriptErrors.h"

// Runs one luabind call from the program into Lua (call_function, a method
// of a script object, object_cast ...) and converts its result to TResult
// inside the guard: luabind calls a function when its proxy is converted.
// Failures end the program through OnLuaError or OnLuaCastFailed (any other
// exception luabind raises, too). luabind has
// already popped a value that failed to convert, so the cast report reads it
// as "(null)".
//     const bool ok = CallIntoLua<bool>([&] { return luabind::call_function<bool>(L, "Condition"); });
template <class TResult = void, class TCall>
TResult CallIntoLua(TCall&& call)
{
    try {
        if constexpr (std::is_void_v<TResult>) {
            call();
            return;
        } else {
            return static_cast<TResult>(call());
        }
    } catch (const luabind::error& e) {
        OnLuaError(e.state());
    } catch (const luabind::cast_failed& e) {
        lua_pushnil(e.state());
        OnLuaCastFailed(e.state(), e.info().name());
    } catch (const std::exception& e) {
        // luabind reports a method a script object lacks this way, with no
        // state attached: the report has only the message.
        OnLuaError(nullptr, e.what());
    }
}
