#pragma once

struct lua_State;

// The frontend for scripts: the global function "GetFrontendManager" and the
// class "CFrontendManager" with "SwitchDialog" and "ActivateDialog" (a dialog
// identifier; the manager's boolean). The application puts it in
// ScriptApiHooks().Frontend.
void RegisterFrontendScriptApi(lua_State* state);
