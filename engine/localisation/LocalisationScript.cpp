// LOCALIZE for game scripts.
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"

namespace {

const char* Localize(const char* text)
{
    // Makes the table on first use; a null text comes back null.
    return CLocalisation::Instance().Translate(text);
}

}  // namespace

void RegisterLocalisationScriptFunctions(lua_State* state)
{
    try {
        luabind::module(state)[luabind::def("LOCALIZE", &Localize)];
    } catch (const std::exception& e) {
        // The failure is logged, not rethrown.
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register LOCALIZE: %s", e.what());
    }
}
