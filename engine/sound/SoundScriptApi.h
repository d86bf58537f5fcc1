#pragma once

struct lua_State;

// The sound classes for scripts: the global function "GetMusicManager"; class
// "CMusicManager" with "PlaySoundByName" (plays the event; scripts get no
// handle) and "GetSoundByName" (a sample or nil); class "CSoundChannel" with
// "Play", "Stop", "IsPlaying", "SetVolume", "IsValid"; class "CSoundSample"
// with "Play", "Stop". The application puts it in ScriptApiHooks().Music.
void RegisterSoundScriptApi(lua_State* state);
