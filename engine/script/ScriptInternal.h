#pragma once
// Shared by the script host's own .cpp files; not part of its interface.
#include <cstddef>
#include <string>

struct lua_State;

// A new state with our allocator, the allowed libraries, the compatibility
// table, the program's random generator, source-only loaders, luabind and
// _ALERT. Null when the state cannot be made (logged).
lua_State* OpenScriptState();
void       CloseScriptState(lua_State* state);

// Sets the global _ALERT to the program's reporter.
void InstallAlertHandler(lua_State* state);

// Ends the process with exit code 1 after a fatal script error has been
// logged and shown. Runs no static destructors: it is called in the middle
// of a frame, and the program's singletons would then save files and release
// devices in whatever order they happen to die, some over others already
// gone. The log's file device has closed its file after every line; the
// standard streams are flushed.
[[noreturn]] void TerminateAfterScriptError();

// Loads source text (bytecode is refused with a log line) and runs it with no
// arguments. A failure goes to the global _ALERT with the error message. The
// stack is left as it was. Gives 0 or the SCRIPT_ERROR_* status.
int RunScriptChunk(lua_State* state, const char* data, size_t size, const char* chunkName);

// Loads source text and pushes the function, or pushes the error message;
// gives the interpreter's own status. Nothing is reported.
int LoadSourceChunk(lua_State* state, const char* data, size_t size, const char* chunkName);

// The interpreter's status in the numbering scripts and boxes see.
int ToScriptStatus(int luaStatus);

// The script functions every state has.
void RegisterScriptRunFunctions(lua_State* state);
void RegisterLogScriptFunctions(lua_State* state);
// dofile, loadfile and require read scripts under "Scripts" only; load and
// loadstring take source text only.
void RegisterSafeLoaders(lua_State* state);
