/*
 * Owns one Lua state for its whole lifetime: the constructor opens it and registers the run, log
 * and common APIs, and the destructor closes it. DoFile loads a script from disk and runs it,
 * calling OnScriptRun only on success; DoString runs text directly.
 */
#include "engine/script/CScriptable.h"

#include <cstdint>
#include <vector>

#include "engine/log/CDebugLog.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptInternal.h"
#include "engine/script/ScriptLoader.h"

CScriptable::CScriptable()
    : m_luaState(OpenScriptState())
{
    if (m_luaState) {
        RegisterScriptRunFunctions(m_luaState);
        RegisterLogScriptFunctions(m_luaState);
        RegisterCommonScriptApis(m_luaState);
    }
}

CScriptable::~CScriptable()
{
    CloseScriptState(m_luaState);
}

int CScriptable::DoFile(const std::string& path)
{
    // A path under three characters counts as nothing to run and succeeds.
    if (path.size() < 3) {
        return SCRIPT_OK;
    }
    const std::string fileName = ToScriptFileName(path);
    // A state that failed to open reports a memory error.
    if (!m_luaState) {
        return SCRIPT_ERROR_MEMORY;
    }
    InstallAlertHandler(m_luaState);

    std::vector<uint8_t> bytes;
    if (!IsSafeScriptName(fileName)) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused script name \"%s\": scripts are read from the program folder only.",
                                       fileName.c_str());
        return SCRIPT_FILE_NOT_FOUND;
    }
    if (!LoadScriptBytes(fileName, bytes)) {
        CDebugLog::Instance().LogLevel(1, "Error: Failed to find LUA script file %s.", fileName.c_str());
        return SCRIPT_FILE_NOT_FOUND;
    }
    // The leading @ marks the chunk name as a file name in Lua error messages.
    const std::string chunkName = "@" + fileName;
    const int result = RunScriptChunk(m_luaState, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                      chunkName.c_str());
    if (result == SCRIPT_OK) {
        OnScriptRun();
    }
    return result;
}

int CScriptable::DoString(const std::string& text)
{
    if (!m_luaState) {
        return SCRIPT_ERROR_MEMORY;
    }
    // The text itself serves as the chunk name.
    return RunScriptChunk(m_luaState, text.data(), text.size(), text.c_str());
}
