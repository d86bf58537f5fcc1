// MagicManagerInstance and the script class "CMagicManager". Scripts get the
// program's own manager.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Magic/CMagicManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"

// Exposes four manager methods to Lua and publishes the program's manager as MagicManagerInstance.
// A registration error is logged instead of thrown, so start-up goes on.
void CMagicManager::RegisterScriptAPI(lua_State* state)
{
    using namespace luabind;
    using C = CMagicManager;
    try {
        module(state)[
            class_<C>("CMagicManager")
                .def("StartMagic", &C::StartMagic)
                .def("PreActivateMagic", &C::PreActivateMagic)
                .def("GetActiveMagicType", &C::GetActiveMagicType)
                .def("ForcedlyStopAllMagic", &C::ForcedlyStopAllMagic)
        ];
        // Pushed by pointer, so scripts act on the same manager that the game ticks.
        object(state, &C::Instance()).push(state);
        SetInstanceGlobal(state, "MagicManagerInstance");
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the magic's script functions: %s", e.what());
    }
}
