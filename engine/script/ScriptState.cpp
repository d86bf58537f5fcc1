#include "engine/script/ScriptInternal.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>
#include <luabind/open.hpp>

#include "engine/base/CRandom.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CScriptable.h"
#include "engine/script/ScriptErrors.h"

namespace {

// luabind declares its object records 16-byte aligned, but Lua 5.2 puts a
// userdata's payload 40 bytes into its block. Blocks that start 8 bytes past
// a 16-byte boundary put every payload on a boundary. The byte before a block
// holds its distance from the start of the malloc'ed area (1 to 16).
constexpr uintptr_t kBlockAlign  = 16;
constexpr uintptr_t kBlockShift  = 8;
constexpr size_t    kBlockExtra  = kBlockAlign;

size_t BlockOffset(const char* raw)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + 1;
    return 1 + ((kBlockShift - first) & (kBlockAlign - 1));
}

void* ScriptAlloc(void* /*ud*/, void* ptr, size_t osize, size_t nsize)
{
    char* const block = static_cast<char*>(ptr);
    if (nsize == 0) {
        if (block) {
            std::free(block - static_cast<unsigned char>(block[-1]));
        }
        return nullptr;
    }
    char* raw = nullptr;
    size_t oldOffset = 0;
    if (block) {
        oldOffset = static_cast<unsigned char>(block[-1]);
        raw = static_cast<char*>(std::realloc(block - oldOffset, nsize + kBlockExtra));
    } else {
        raw = static_cast<char*>(std::malloc(nsize + kBlockExtra));
    }
    if (!raw) {
        return nullptr;  // realloc left the old block as it was, as Lua expects
    }
    const size_t offset = BlockOffset(raw);
    if (block && offset != oldOffset) {
        std::memmove(raw + offset, raw + oldOffset, osize < nsize ? osize : nsize);
    }
    raw[offset - 1] = static_cast<char>(offset);
    return raw + offset;
}

int Panic(lua_State* state)
{
    const char* message = lua_tostring(state, -1);
    CDebugLog::Instance().LogLevel(0, "Lua panic: %s", message ? message : "(null)");
    ShowScriptErrorBox(std::string("Lua panic: ") + (message ? message : "(null)"));
    TerminateAfterScriptError();
}

// A bound of math.random as the old interpreter read it: a number cut
// towards zero to an int (2.9 is 2, -1.5 is -1). Out-of-range numbers are
// held at the ends of int rather than left to an undefined conversion.
lua_Number RandomBound(lua_State* state, int argument)
{
    const lua_Number number = luaL_checknumber(state, argument);
    if (!(number > lua_Number(INT_MIN))) {
        return number == number ? lua_Number(INT_MIN) : 0;
    }
    if (!(number < lua_Number(INT_MAX))) {
        return lua_Number(INT_MAX);
    }
    return lua_Number(static_cast<int>(number));
}

// math.random over the program's one generator, with the old interpreter's
// arithmetic: r = (draw % max) / max, so results are the same as ever.
int MathRandom(lua_State* state)
{
    const lua_Number r = static_cast<lua_Number>(CRandom::Next() % CRandom::kMax) /
                         static_cast<lua_Number>(CRandom::kMax);
    switch (lua_gettop(state)) {
    case 0:
        lua_pushnumber(state, r);
        return 1;
    case 1: {
        const lua_Number upper = RandomBound(state, 1);
        luaL_argcheck(state, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(state, std::floor(r * upper) + 1);
        return 1;
    }
    case 2: {
        const lua_Number lower = RandomBound(state, 1);
        const lua_Number upper = RandomBound(state, 2);
        luaL_argcheck(state, lower <= upper, 2, "interval is empty");
        lua_pushnumber(state, std::floor(r * (upper - lower + 1)) + lower);
        return 1;
    }
    default:
        return luaL_error(state, "wrong number of arguments");
    }
}

int MathRandomSeed(lua_State* state)
{
    const lua_Integer seed = luaL_checkinteger(state, 1);
    CRandom::Seed(static_cast<uint32_t>(seed));
    return 0;
}

// table.getn of the old interpreter: an "n" field counts, else the length.
int TableGetn(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_getfield(state, 1, "n");
    if (lua_type(state, -1) == LUA_TNUMBER) {
        return 1;
    }
    lua_pop(state, 1);
    lua_pushinteger(state, static_cast<lua_Integer>(lua_rawlen(state, 1)));
    return 1;
}

// Copies table[from] to table[to] in the global library table `library`.
void Alias(lua_State* state, const char* library, const char* to, const char* from)
{
    lua_getglobal(state, library);
    lua_getfield(state, -1, from);
    lua_setfield(state, -2, to);
    lua_pop(state, 1);
}

void OpenAllowedLibraries(lua_State* state)
{
    static const luaL_Reg kLibraries[] = {
        {"_G", luaopen_base},
        {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table},
    };
    for (const luaL_Reg& library : kLibraries) {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }

    lua_getglobal(state, LUA_MATHLIBNAME);
    lua_pushcfunction(state, MathRandom);
    lua_setfield(state, -2, "random");
    lua_pushcfunction(state, MathRandomSeed);
    lua_setfield(state, -2, "randomseed");
    lua_pop(state, 1);

    // The old names scripts written for the 5.0 interpreter still use.
    lua_getglobal(state, LUA_TABLIBNAME);
    lua_pushcfunction(state, TableGetn);
    lua_setfield(state, -2, "getn");
    lua_getfield(state, -1, "unpack");
    lua_setglobal(state, "unpack");
    lua_pop(state, 1);
    Alias(state, LUA_MATHLIBNAME, "mod", "fmod");
    Alias(state, LUA_STRLIBNAME, "gfind", "gmatch");
}

}  // namespace

lua_State* OpenScriptState()
{
    lua_State* const state = lua_newstate(ScriptAlloc, nullptr);
    if (!state) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to open a Lua state: out of memory.");
        return nullptr;
    }
    lua_atpanic(state, Panic);
    OpenAllowedLibraries(state);
    RegisterSafeLoaders(state);
    try {
        luabind::open(state);
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to open luabind: %s", e.what());
    }
    InstallAlertHandler(state);
    return state;
}

void CloseScriptState(lua_State* state)
{
    if (state) {
        lua_close(state);
    }
}

int ToScriptStatus(int luaStatus)
{
    switch (luaStatus) {
    case LUA_OK:        return SCRIPT_OK;
    case LUA_ERRRUN:    return SCRIPT_ERROR_RUN;
    case LUA_ERRGCMM:   return SCRIPT_ERROR_RUN;  // a collector metamethod failed while running
    case LUA_ERRFILE:   return SCRIPT_ERROR_FILE;
    case LUA_ERRSYNTAX: return SCRIPT_ERROR_SYNTAX;
    case LUA_ERRMEM:    return SCRIPT_ERROR_MEMORY;
    case LUA_ERRERR:    return SCRIPT_ERROR_HANDLER;
    default:            return SCRIPT_ERROR_RUN;
    }
}

int LoadSourceChunk(lua_State* state, const char* data, size_t size, const char* chunkName)
{
    const size_t signatureSize = sizeof(LUA_SIGNATURE) - 1;
    if (size >= 1 && data[0] == LUA_SIGNATURE[0] &&
        std::memcmp(data, LUA_SIGNATURE, size < signatureSize ? size : signatureSize) == 0) {
        CDebugLog::Instance().LogLevel(1, "Error! Refused precompiled Lua chunk (%s): only source text is loaded.",
                                       chunkName);
    }
    // Mode "t" refuses the chunk in any case; the line above says why.
    return luaL_loadbufferx(state, data, size, chunkName, "t");
}

int RunScriptChunk(lua_State* state, const char* data, size_t size, const char* chunkName)
{
    const int top = lua_gettop(state);
    int status = LoadSourceChunk(state, data, size, chunkName);
    if (status == LUA_OK) {
        status = lua_pcall(state, 0, LUA_MULTRET, 0);
    }
    if (status != LUA_OK) {
        // The message is on top: hand it to whatever _ALERT is now.
        lua_getglobal(state, "_ALERT");
        if (lua_isfunction(state, -1)) {
            lua_pushvalue(state, -2);
            if (lua_pcall(state, 1, 0, 0) != LUA_OK) {
                const char* failure = lua_tostring(state, -1);
                CDebugLog::Instance().LogLevel(1, "Error! _ALERT failed: %s", failure ? failure : "(null)");
            }
        } else {
            const char* message = lua_tostring(state, -2);
            CDebugLog::Instance().LogLevel(1, "Lua script error: %s", message ? message : "(null)");
        }
    }
    lua_settop(state, top);
    return ToScriptStatus(status);
}
