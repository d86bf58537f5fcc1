// TriggersManagerInstance and the script class "CTriggersManager" with
// ActivateTrigger and DeactivateTrigger (text name) -> bool.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Triggers/CTriggersManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"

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
        SetInstanceGlobal(state, "TriggersManagerInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the triggers' script functions: %s", e.what());
    }
}
