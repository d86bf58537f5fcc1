// TriggersManagerInstance and the script class "CTriggersManager" with
// ActivateTrigger and DeactivateTrigger (text name) -> bool.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Triggers/CTriggersManager.h"
#include "engine/log/CDebugLog.h"

namespace
{
// The one handle made at registration, so every call gives the same object.
int ReturnInstance(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}
}  // namespace

void RegisterTriggersScriptFunctions(lua_State* state)
{
    using namespace luabind;
    using C = CTriggersManager;
    try {
        module(state)[
            class_<C>("CTriggersManager")
                .def("ActivateTrigger", &C::ActivateTrigger)
                .def("DeactivateTrigger", &C::DeactivateTrigger)
        ];
        object(state, &C::Instance()).push(state);
        lua_pushcclosure(state, ReturnInstance, 1);
        lua_setglobal(state, "TriggersManagerInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the triggers' script functions: %s", e.what());
    }
}
