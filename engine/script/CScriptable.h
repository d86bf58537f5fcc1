#pragma once
#include <string>

struct lua_State;

// Results of the run operations. Lua failures are reported with the status
// numbers scripts and boxes have always seen, whatever the interpreter's own.
enum : int
{
    SCRIPT_OK              = 0,
    SCRIPT_ERROR_RUN       = 1,
    SCRIPT_ERROR_FILE      = 2,
    SCRIPT_ERROR_SYNTAX    = 3,
    SCRIPT_ERROR_MEMORY    = 4,
    SCRIPT_ERROR_HANDLER   = 5,   // an error inside the error handler
    SCRIPT_FILE_NOT_FOUND  = -1,  // CScriptable::DoFile found the file nowhere
    SCRIPT_RUN_NOT_FOUND   = -10, // the script function RunScript found it nowhere
};

// The owner of one Lua state. The state opens only the libraries scripts may
// use (base, coroutine, math, string, table), loads source text only, reports
// failing chunks through the global _ALERT and carries the functions every
// state has (RunString, RunScript, WriteLogMessage, WriteLogMessageMB and the
// common registrations of ScriptApiHooks). States are never shared.
class CScriptable
{
public:
    CScriptable();
    virtual ~CScriptable();
    CScriptable(const CScriptable&) = delete;
    CScriptable& operator=(const CScriptable&) = delete;

    // Runs a script file given by its data path relative to the program
    // folder ("Scripts\Intro.lua"); the last three characters become "lub"
    // first. A path shorter than three characters runs nothing and gives 0.
    // Gives SCRIPT_FILE_NOT_FOUND (with a log line, no box) when the file is
    // found nowhere or the path is refused, a Lua status when the chunk fails
    // (reported through _ALERT), 0 on success, after which OnScriptRun runs.
    int DoFile(const std::string& path);

    // Runs source text on this state; failures go to _ALERT. Gives the status.
    int DoString(const std::string& text);

    // For code that registers further script APIs or calls Lua functions.
    lua_State* GetLuaState() const { return m_luaState; }

protected:
    // Called after a script file ran without error.
    virtual void OnScriptRun() {}

private:
    lua_State* m_luaState = nullptr;
};
