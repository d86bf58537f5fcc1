// The script functions of the windows: the message boxes
// (SpawnMessageBoxSmall, SpawnMessageBoxLarge, SpawnMessageBoxHuge, each with
// a text alone or with the Ok and Close identifiers) and the balloon help's
// EnableToSpawnBaloonHelp, and the shops' DisableShopItems, EnableShopItems
// and EnableAllShopItems.
#include <exception>
#include <string>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/Windows/CAIShopWindow.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "engine/log/CDebugLog.h"

namespace
{
// The template argument fixes the box size; the registrations below use 0 for small, 1 for large
// and 2 for huge. Both button identifiers are passed as empty strings.
template <int kSize>
bool SpawnText(const std::string& text)
{
    return SpawnMessageBox(text, "", "", kSize);
}

// The form with button identifiers: the text, then the Ok identifier, then the Close identifier,
// passed through unchanged.
template <int kSize>
bool SpawnWithIDs(const std::string& text, const std::string& okID, const std::string& closeID)
{
    return SpawnMessageBox(text, okID, closeID, kSize);
}

bool EnableToSpawnBaloonHelp(const std::string& name)
{
    // Returns the balloon manager's result unchanged.
    return CBaloonHelpManager::Instance().EnableToSpawnByName(name);
}
}  // namespace

void RegisterMessageBoxScriptFunctions(lua_State* state)
{
    using namespace luabind;
    try {
        // Each script name is bound twice, so luabind chooses the overload by its arguments: one
        // string, or three strings.
        module(state)[
            def("SpawnMessageBoxSmall", &SpawnText<0>),
            def("SpawnMessageBoxSmall", &SpawnWithIDs<0>),
            def("SpawnMessageBoxLarge", &SpawnText<1>),
            def("SpawnMessageBoxLarge", &SpawnWithIDs<1>),
            def("SpawnMessageBoxHuge", &SpawnText<2>),
            def("SpawnMessageBoxHuge", &SpawnWithIDs<2>)
        ];
    } catch (const std::exception& e) {
        // A failed registration is logged at level 0 and not rethrown, so start-up goes on without
        // these script functions.
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the message boxes' script functions: %s", e.what());
    }
}

void RegisterBaloonHelpScriptFunctions(lua_State* state)
{
    using namespace luabind;
    try {
        module(state)[def("EnableToSpawnBaloonHelp", &EnableToSpawnBaloonHelp)];
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the balloon help's script functions: %s", e.what());
    }
}

void RegisterShopScriptFunctions(lua_State* state)
{
    using namespace luabind;
    try {
        // The shop functions are bound directly from CAIShopWindow, with no wrapper.
        module(state)[
            def("DisableShopItems", &DisableShopItems),
            def("EnableShopItems", &EnableShopItems),
            def("EnableAllShopItems", &EnableAllShopItems)
        ];
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the shops' script functions: %s", e.what());
    }
}
