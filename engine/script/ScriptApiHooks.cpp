/*
 * Runs the subsystem registration hooks from the process-wide table for each kind of state and
 * skips any hook left null. It also turns a pushed instance into a global getter. The table is a
 * function-local static, so it exists before anyone fills it. The Register functions read it on
 * every call, so a hook set later reaches only states built afterwards.
 */
#include "engine/script/ScriptApiHooks.h"

#include <lua.hpp>

namespace {

void Run(tScriptApiRegistration hook, lua_State* state)
{
    if (hook) {
        hook(state);
    }
}

}  // namespace

tScriptApiHooks& ScriptApiHooks()
{
    static tScriptApiHooks s_hooks;
    return s_hooks;
}

void RegisterCommonScriptApis(lua_State* state)
{
    Run(ScriptApiHooks().Broker, state);
}

void RegisterGameScriptApis(lua_State* state)
{
    const tScriptApiHooks& hooks = ScriptApiHooks();
    const tScriptApiRegistration order[] = {
        hooks.Localisation, hooks.EntityController, hooks.MessageBoxes, hooks.Scenario,
        hooks.Player,       hooks.Inventory,        hooks.Trophies,     hooks.Triggers,
        hooks.Magic,        hooks.Shops,            hooks.BalloonHelp,
    };
    for (const tScriptApiRegistration hook : order) {
        Run(hook, state);
    }
}

void RegisterStateMachineScriptApis(lua_State* state)
{
    const tScriptApiHooks& hooks = ScriptApiHooks();
    Run(hooks.EntityController, state);
    Run(hooks.Music, state);
    Run(hooks.Frontend, state);
}

namespace
{
int ReturnUpvalue(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    return 1;
}
}  // namespace

void SetInstanceGlobal(lua_State* state, const char* name)
{
    // lua_pushcclosure pops the top value as upvalue 1, so the instance must already be on top of
    // the stack; otherwise the getter captures whatever value is there.
    lua_pushcclosure(state, ReturnUpvalue, 1);
    lua_setglobal(state, name);
}
