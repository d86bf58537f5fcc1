// InventoryManagerInstance and the script class "CInventoryManager". Scripts
// get the program's own instance; the eighteen methods take exactly the
// arguments of the program's methods of the same names (luabind refuses any
// other with "No matching overload found").
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/InventoryManager/CInventoryManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"

// Registers the class with luabind, then publishes the program's instance as a global. A
// std::exception thrown at any step is logged and not passed on, so after a failure scripts may
// lack the class or the global.
void RegisterInventoryManagerScriptFunctions(lua_State* state)
{
    using namespace luabind;
    using C = CInventoryManager;
    try {
        // Only methods are bound and no constructor, so scripts cannot make an instance of their
        // own; they reach the program's one through the global set below.
        module(state)[
            class_<C>("CInventoryManager")
                .def("AddItemToInventory", &C::AddItemToInventory)
                .def("RemoveItemFromInventory", &C::RemoveItemFromInventory)
                .def("GetInventoryItemAmount", &C::GetInventoryItemAmount)
                .def("HowMuchCanBeAdded", &C::HowMuchCanBeAdded)
                .def("ReserveInventoryItems", &C::ReserveInventoryItems)
                .def("ClearInventoryItemsReserve", &C::ClearInventoryItemsReserve)
                .def("NumItemsReserved", &C::NumItemsReserved)
                .def("IsRecipeAvailable", &C::IsRecipeAvailable)
                .def("AddTool", &C::AddTool)
                .def("DisableTool", &C::DisableTool)
                .def("IsToolAvailable", &C::IsToolAvailable)
                .def("GetToolLevel", &C::GetToolLevel)
                .def("AddAbility", &C::AddAbility)
                .def("RemoveAbility", &C::RemoveAbility)
                .def("IsAbilityAvailable", &C::IsAbilityAvailable)
                .def("AddMoney", &C::AddMoney)
                .def("GetMoneyAmount", &C::GetMoneyAmount)
                .def("HaveSomethingToEat", &C::HaveSomethingToEat)
        ];
        // The singleton is passed by pointer, so script calls act on the program's own inventory
        // state. The pushed value stays on the Lua stack for the next call.
        object(state, &C::Instance()).push(state);
        // Must follow the push above.
        SetInstanceGlobal(state, "InventoryManagerInstance");
    } catch (const std::exception& e) {
        // Logged at level 0, the same level as other errors.
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the inventory's script functions: %s", e.what());
    }
}
