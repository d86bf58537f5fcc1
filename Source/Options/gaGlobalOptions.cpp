/*
 * Adds the game's switches and the dialogue autoswitch delay to the engine's options. One table
 * pairs each boolean key with a pointer to its field, so resetting, reading and writing all walk
 * the same twelve entries in the same order, with the float delay after them. Instance makes sure
 * the shared options object is this class before anything uses it.
 */
#include "Source/Options/gaGlobalOptions.h"

#include <cassert>

#include "engine/log/CDebugLog.h"

namespace {

// The game's boolean keys, in file order; "fDlgAutoswitchDelay" follows them.
const struct
{
    const char* sKey;
    // A pointer to member, applied with this->* to reach the same field on whichever object the
    // loop works on.
    bool gaGlobalOptions::*pField;
} kGameSwitches[] = {
    {"bFirstLaunch", &gaGlobalOptions::bFirstLaunch},
    {"bRenderTerrainRomb", &gaGlobalOptions::bRenderTerrainRomb},
    {"bRenderFlatsBoxes", &gaGlobalOptions::bRenderFlatsBoxes},
    {"bRenderStaticObjBoxes", &gaGlobalOptions::bRenderStaticObjBoxes},
    {"bRenderCollision", &gaGlobalOptions::bRenderCollision},
    {"bRenderZones", &gaGlobalOptions::bRenderZones},
    {"bRenderSoundSources", &gaGlobalOptions::bRenderSoundSources},
    {"bRenderTriggers", &gaGlobalOptions::bRenderTriggers},
    {"bRenderLightSourcesNames", &gaGlobalOptions::bRenderLightSourcesNames},
    {"bEnableAutoSave", &gaGlobalOptions::bEnableAutoSave},
    {"bEnableVoiceover", &gaGlobalOptions::bEnableVoiceover},
    {"bEnableDlgAutoswitch", &gaGlobalOptions::bEnableDlgAutoswitch},
};

const hashstring& DelayKey()
{
    // Built on the first call and then reused by both reading and writing.
    static const hashstring s_key("fDlgAutoswitchDelay");
    return s_key;
}

}  // namespace

gaGlobalOptions::gaGlobalOptions()
{
    gaGlobalOptions::ResetGameOptions();
}

gaGlobalOptions::~gaGlobalOptions() = default;

gaGlobalOptions& gaGlobalOptions::Instance()
{
    // Registering before the first creation is what makes enGlobalOptions::Instance build this
    // class rather than the engine's.
    if (!enGlobalOptions::HasInstance()) {
        Register();
    }
    if (auto* options = dynamic_cast<gaGlobalOptions*>(&enGlobalOptions::Instance())) {
        return *options;
    }
    // Engine code made the engine's class before the game registered its
    // own: a start-up order fault. Replace it so the game's fields exist.
    assert(!"enGlobalOptions was made before gaGlobalOptions::Instance");
    CDebugLog::Instance().LogLevel(0, "Error! The options were made before the game's class was registered.");
    Register();
    // The engine's object is destroyed after Register, so the Instance call below builds the
    // game's class with its fields.
    enGlobalOptions::DestroyInstance();
    return static_cast<gaGlobalOptions&>(enGlobalOptions::Instance());
}

void gaGlobalOptions::ResetGameOptions()
{
    // Every switch drops to false first; the lines below then raise the four that start on,
    // matching the header's initialisers.
    for (const auto& key : kGameSwitches) {
        this->*key.pField = false;
    }
    bFirstLaunch         = true;
    bEnableAutoSave      = true;
    bEnableVoiceover     = true;
    bEnableDlgAutoswitch = true;
    fDlgAutoswitchDelay  = 0.5f;
    bEnableSoundPitching = false;
}

void gaGlobalOptions::ReadGameOptions(const enXml& root)
{
    for (const auto& key : kGameSwitches) {
        root.GetBoolSubParameter(hashstring(key.sKey), this->*key.pField);
    }
    // The delay is read after the switches, in the same order WriteGameOptions stores them.
    root.GetFloatSubParameter(DelayKey(), fDlgAutoswitchDelay);
}

void gaGlobalOptions::WriteGameOptions(enXml& root) const
{
    for (const auto& key : kGameSwitches) {
        root.SetBoolSubParameter(hashstring(key.sKey), this->*key.pField);
    }
    root.SetFloatSubParameter(DelayKey(), fDlgAutoswitchDelay);
}
