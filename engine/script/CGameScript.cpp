/*
 * Extends CScriptable with the game script APIs and reads script files from the Scripts folder.
 */
#include "engine/script/CGameScript.h"

#include "engine/script/ScriptApiHooks.h"

CGameScript::CGameScript()
{
    if (GetLuaState()) {
        RegisterGameScriptApis(GetLuaState());
    }
}

int CGameScript::LoadScriptFile(const std::string& name)
{
    return DoFile("Scripts\\" + name);
}

int CGameScript::RunScriptFile(const std::string& name)
{
    // The state lives only for this call.
    CGameScript script;
    return script.LoadScriptFile(name);
}
