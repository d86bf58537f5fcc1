// ScenarioTopicInstance and the script class "CScenarioTopic": story scripts
// restart finished nodes and start nodes by force.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Scenario/CScenarioTopic.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"

// Registers the CScenarioTopic class with Lua through luabind, with its two script methods, then
// pushes the singleton from C::Instance() and hands it to SetInstanceGlobal under the name
// ScenarioTopicInstance. Any std::exception thrown while registering is caught and logged at level
// 0, so a failure leaves scripts without the class or the global instead of ending the program.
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
        SetInstanceGlobal(state, "ScenarioTopicInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the scenario's script functions: %s", e.what());
    }
}
