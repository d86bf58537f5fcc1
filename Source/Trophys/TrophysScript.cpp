// TrophysManagerInstance and the script class "CTrophysManager": scripts get
// the program's own instance and may read levels, award any trophy and ask
// whether counting is on.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Trophys/CTrophysManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"

void RegisterTrophysManagerScriptFunctions(lua_State* state)
{
    using namespace luabind;
    using C = CTrophysManager;
    try {
        module(state)[
            class_<C>("CTrophysManager")
                .def("GetTrophyLevel", &C::GetTrophyLevel)
                .def("AddTrophy", &C::AddTrophy)
                .def("IsTrophyCountingEnabled", &C::IsTrophyCountingEnabled)
        ];
        object(state, &C::Instance()).push(state);
        SetInstanceGlobal(state, "TrophysManagerInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the trophies' script functions: %s", e.what());
    }
}
