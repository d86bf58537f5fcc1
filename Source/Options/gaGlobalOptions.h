#pragma once
#include "engine/base/tmSingleton.h"
#include "engine/options/enGlobalOptions.h"

// The game's options: the engine's, plus the game's switches, stored before
// the engine keys in the same file. There is one instance, shared with the
// engine (enGlobalOptions::Instance is this object).
class gaGlobalOptions : public enGlobalOptions, public tmSingletonGD<gaGlobalOptions, enGlobalOptions>
{
public:
    // Engine defaults, then the game's; sound pitching starts off, and comes
    // back on only when a supported file is read (its engine keys are reset
    // to the engine defaults first).
    gaGlobalOptions();
    ~gaGlobalOptions() override;

    // The options, made on first use. The game's class must make the shared
    // instance: the first call registers it, so call this before any engine
    // code asks for enGlobalOptions.
    static gaGlobalOptions& Instance();

    bool  bFirstLaunch             = true;
    bool  bRenderTerrainRomb       = false;
    bool  bRenderFlatsBoxes        = false;
    bool  bRenderStaticObjBoxes    = false;
    bool  bRenderCollision         = false;
    bool  bRenderZones             = false;
    bool  bRenderSoundSources      = false;
    bool  bRenderTriggers          = false;
    bool  bRenderLightSourcesNames = false;
    bool  bEnableAutoSave          = true;
    bool  bEnableVoiceover         = true;
    bool  bEnableDlgAutoswitch     = true;
    float fDlgAutoswitchDelay      = 0.5f;   // seconds

protected:
    void ResetGameOptions() override;
    void ReadGameOptions(const enXml& root) override;
    void WriteGameOptions(enXml& root) const override;
};
