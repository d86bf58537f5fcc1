#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/enXml.h"

// Settings files (the options, the player profiles) carry the root attribute
// "Version". Supported: 4, or none at all (read as 0).
bool IsSupportedFileVersion(const enXml& root);
// Sets the root's "Version" to 4.
void SetFileVersion(enXml& root);

// The player's settings and the developers' switches, one process-wide
// object. The engine's fields are here; the game's class (gaGlobalOptions)
// adds its own and hooks them into the file through the protected virtuals.
// The fields are public: code across the program reads and changes them
// directly, and the changes reach the file at the next Save (at shutdown).
//
// The file is "\Options.xml" of the per-user folder, in the binary form
// ("\Options.lbm"): root "Options", "Version" 4, one SubParameter child per
// key (game keys first, then the engine's), then a copy of "Controls".
class enGlobalOptions : public tmSingletonGI<enGlobalOptions>
{
public:
    enGlobalOptions() = default;
    ~enGlobalOptions() override;
    enGlobalOptions(const enGlobalOptions&) = delete;
    enGlobalOptions& operator=(const enGlobalOptions&) = delete;

    // Once at start-up, after the group file is open. Sets the game defaults
    // again, then reads the per-user file or, when that cannot be read or has
    // an unsupported version, the program folder's. True when a file was
    // read; nothing is logged either way. The debug log's level follows.
    virtual bool Load();
    // Once at shutdown: writes the file into the per-user folder (the program
    // folder when there is none), atomically. False when it was not written;
    // the old file then stays.
    virtual bool Save() const;

    // Reads one options file (".xml" name, ".lbm" file). False, with nothing
    // changed, when it cannot be loaded or its version is not supported.
    bool ReadFile(const std::string& fileName);

    // The larger of the file's level and the command line's.
    int32_t GetDebugInfoLevel() const;

    bool     bRenderBoundingBoxes   = false;
    bool     bRenderBoundingSpheres = false;
    bool     bRenderCollisions      = false;
    CVector3 p3LightVector{-1.0f, -1.0f, -0.5f};
    bool     bRenderSoundsDebugInfo = false;
    bool     bActivateJoystick      = false;
    float    fMouseSensivity        = 0.6f;
    float    fKeyboardSensivity     = 1.5f;
    float    fJoystickSensivity     = 1.0f;
    int32_t  iMusicVolume           = 100;
    int32_t  iSoundVolume           = 100;
    bool     bMute                  = false;
    bool     bWindowInactive        = false;   // run-time: the window lost activation; never stored
    bool     bEnableSoundPitching   = true;
    bool     bTexturesLoadOnDemand  = false;
    int32_t  iDebugInfoLevel        = 1;
    int32_t  iCmdLineDebugInfoLevel = -1;      // "/debuginfolevel"; never stored
    // The input bindings ("Keyboard", "Mouse", "Joystick" below it), owned by
    // the input controllers' code; none until a file or a controller sets it.
    std::unique_ptr<enXml> pControls;

protected:
    // The game's part of the file. Reset runs at the start of Load; Read
    // runs on a supported file before the engine keys, Write before them.
    virtual void ResetGameOptions() {}
    virtual void ReadGameOptions(const enXml& /*root*/) {}
    virtual void WriteGameOptions(enXml& /*root*/) const {}

private:
    void ResetEngineOptions();
    void ReadEngineOptions(const enXml& root);
    void WriteEngineOptions(enXml& root) const;
};
