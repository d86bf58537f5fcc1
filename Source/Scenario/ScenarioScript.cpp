// ScenarioTopicInstance and the script class "CScenarioTopic": story scripts
// restart finished nodes and start nodes by force.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Scenario/CScenarioTopic.h"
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

void CScenarioTopic::RegisterScriptFunctions(lua_State* state)
{
    using namespace luabind;
    using C = CScenarioTopic;
    try {
        module(state)[
            class_<C>("CScenarioTopic")
                .def("SwitchNodeStateToWaiting", &C::SwitchNodeStateToWaiting)
                .def("ForcedlyStartNode", &C::ForcedlyStartNode)
        ];
        object(state, &C::Instance()).push(state);
        lua_pushcclosure(state, ReturnInstance, 1);
        lua_setglobal(state, "ScenarioTopicInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the scenario's script functions: %s", e.what());
    }
}
