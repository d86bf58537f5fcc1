#pragma once
#include <string>

#include "engine/script/CScriptable.h"

// A script state carrying the script API of every game manager (the game
// registrations of ScriptApiHooks, in their fixed order). The game keeps none
// alive: each run builds one, so scripts share state only through the broker.
class CGameScript : public CScriptable
{
public:
    CGameScript();

    // Runs "Scripts\" + name in this state and keeps the state, so the caller
    // may then call the functions the file defined. Results as DoFile.
    int LoadScriptFile(const std::string& name);

    // Builds a game script state, runs "Scripts\" + name in it and closes it.
    static int RunScriptFile(const std::string& name);
};
