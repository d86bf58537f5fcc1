/*
 * Exposes the frontend manager to Lua through luabind: one global getter and two methods that take
 * a dialog identifier as a string.
 */
#include "engine/frontend/FrontendScriptApi.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "engine/frontend/CFrontendManager.h"

namespace {

CFrontendManager* GetFrontendManager()
{
    return &CFrontendManager::Instance();
}

// luabind binds these free functions as methods because their first parameter is the manager; each
// one turns the script's string into a hashstring.
bool SwitchDialog(CFrontendManager& manager, const std::string& id)
{
    return manager.SwitchDialog(hashstring(id));
}

bool ActivateDialog(CFrontendManager& manager, const std::string& id)
{
    return manager.ActivateDialog(hashstring(id));
}

}  // namespace

void RegisterFrontendScriptApi(lua_State* state)
{
    luabind::module(state)[
        luabind::def("GetFrontendManager", &GetFrontendManager),
        luabind::class_<CFrontendManager>("CFrontendManager")
            .def("SwitchDialog", &SwitchDialog)
            .def("ActivateDialog", &ActivateDialog)
    ];
}
