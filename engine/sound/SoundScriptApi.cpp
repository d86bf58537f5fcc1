/*
 * Registers the sound classes with a Lua state through luabind: one global function hands scripts
 * the music manager singleton, and scripts then call methods on it and on the channel and sample
 * objects it returns.
 */
#include "engine/sound/SoundScriptApi.h"

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "engine/sound/CMusicManager.h"

namespace {

// Returns the address of the process-wide instance; scripts call into it and never create one of
// their own.
CMusicManager* GetMusicManager()
{
    return &CMusicManager::Instance();
}

// The playback handle is not a script type; scripts play and forget.
void PlaySoundByName(CMusicManager& manager, const std::string& name)
{
    manager.PlaySoundByName(name);
}

}  // namespace

void RegisterSoundScriptApi(lua_State* state)
{
    // The free wrapper is bound as a method: luabind passes the CMusicManager object as its first
    // argument, so scripts call manager:PlaySoundByName(name) and get nothing back.
    luabind::module(state)[
        luabind::def("GetMusicManager", &GetMusicManager),
        luabind::class_<CMusicManager>("CMusicManager")
            .def("PlaySoundByName", &PlaySoundByName)
            .def("GetSoundByName", &CMusicManager::GetSoundByName),
        luabind::class_<CSoundChannel>("CSoundChannel")
            .def("Play", &CSoundChannel::Play)
            .def("Stop", &CSoundChannel::Stop)
            .def("IsPlaying", &CSoundChannel::IsPlaying)
            .def("SetVolume", &CSoundChannel::SetVolume)
            .def("IsValid", &CSoundChannel::IsValid),
        luabind::class_<CSoundSample>("CSoundSample")
            .def("Play", &CSoundSample::Play)
            .def("Stop", &CSoundSample::Stop)
    ];
}
