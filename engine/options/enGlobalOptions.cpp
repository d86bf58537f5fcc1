/*
 * Reads and writes Options.xml. Load resets the game options, then reads the file from the user
 * data folder, or failing that from the program folder; Save always writes to the user data
 * folder, so a saved file wins on the next load. Engine options go through the kEngineKeys table,
 * which drives both reading and writing, so each key keeps one name and type both ways.
 */
#include "engine/options/enGlobalOptions.h"

#include <algorithm>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"

namespace {

// Save stamps this version; IsSupportedFileVersion also admits 0, the value version holds before
// its attribute is read.
constexpr int32_t kFileVersion = 4;
// Starts with a separator because it is appended straight to a folder path.
const char* const kOptionsFile = "\\Options.xml";

const hashstring& VersionKey()
{
    static const hashstring s_key("Version");
    return s_key;
}

// One engine key of the file, in file order, with the field it holds.
struct tEngineKey
{
    // Each row must set exactly one of the four member pointers: the readers test bool, float and
    // int in that order and take the vector pointer otherwise.
    const char* sKey;
    bool enGlobalOptions::*    pBool;
    float enGlobalOptions::*   pFloat;
    int32_t enGlobalOptions::* pInt;
    CVector3 enGlobalOptions::*pVector;
};

// A new engine key needs a row here and a default in ResetEngineOptions; keys are written in this
// order.
const tEngineKey kEngineKeys[] = {
    {"bRenderBoundingBoxes", &enGlobalOptions::bRenderBoundingBoxes, nullptr, nullptr, nullptr},
    {"bRenderBoundingSpheres", &enGlobalOptions::bRenderBoundingSpheres, nullptr, nullptr, nullptr},
    {"bRenderCollisions", &enGlobalOptions::bRenderCollisions, nullptr, nullptr, nullptr},
    {"p3LightVector", nullptr, nullptr, nullptr, &enGlobalOptions::p3LightVector},
    {"bRenderSoundsDebugInfo", &enGlobalOptions::bRenderSoundsDebugInfo, nullptr, nullptr, nullptr},
    {"bActivateJoystick", &enGlobalOptions::bActivateJoystick, nullptr, nullptr, nullptr},
    {"fMouseSensivity", nullptr, &enGlobalOptions::fMouseSensivity, nullptr, nullptr},
    {"fKeyboardSensivity", nullptr, &enGlobalOptions::fKeyboardSensivity, nullptr, nullptr},
    {"fJoystickSensivity", nullptr, &enGlobalOptions::fJoystickSensivity, nullptr, nullptr},
    {"iMusicVolume", nullptr, nullptr, &enGlobalOptions::iMusicVolume, nullptr},
    {"iSoundVolume", nullptr, nullptr, &enGlobalOptions::iSoundVolume, nullptr},
    {"bMute", &enGlobalOptions::bMute, nullptr, nullptr, nullptr},
    {"bEnableSoundPitching", &enGlobalOptions::bEnableSoundPitching, nullptr, nullptr, nullptr},
    {"bTexturesLoadOnDemand", &enGlobalOptions::bTexturesLoadOnDemand, nullptr, nullptr, nullptr},
    {"iDebugInfoLevel", nullptr, nullptr, &enGlobalOptions::iDebugInfoLevel, nullptr},
};

}  // namespace

bool IsSupportedFileVersion(const enXml& root)
{
    int32_t version = 0;
    root.GetIntAttribute(VersionKey(), version);
    return version == kFileVersion || version == 0;
}

void SetFileVersion(enXml& root)
{
    root.SetIntAttribute(VersionKey(), kFileVersion);
}

enGlobalOptions::~enGlobalOptions() = default;

int32_t enGlobalOptions::GetDebugInfoLevel() const
{
    // The larger level wins: a file level of 1 with a command-line level of 3 gives 3.
    return std::max(iDebugInfoLevel, iCmdLineDebugInfoLevel);
}

bool enGlobalOptions::Load()
{
    ResetGameOptions();
    // The program folder is tried only when the user file cannot be loaded or has an unsupported
    // version; when neither reads, the game options stay reset and the engine options keep their
    // earlier values.
    const bool read = ReadFile(GetUserDataFolder() + kOptionsFile) || ReadFile(GetModuleDirectory() + kOptionsFile);
    CDebugLog::Instance().SetDebugInfoLevel(GetDebugInfoLevel());
    return read;
}

bool enGlobalOptions::ReadFile(const std::string& fileName)
{
    enXml root;
    // A rejected file changes no option, which lets Load fall back to the next file cleanly.
    if (!root.Load(fileName) || !IsSupportedFileVersion(root)) {
        return false;
    }
    ReadGameOptions(root);
    // Resetting only after the file is accepted means any engine field this file does not set
    // starts from its default rather than from an earlier read.
    ResetEngineOptions();
    ReadEngineOptions(root);
    static const hashstring s_controls("Controls");
    if (const enXml* controls = root.FindChild(s_controls)) {
        // controls points into root, which ends with this function, so a copy is kept; without a
        // Controls child pControls stays reset.
        pControls = controls->Clone();
    }
    return true;
}

bool enGlobalOptions::Save() const
{
    enXml root{hashstring("Options")};
    WriteGameOptions(root);
    WriteEngineOptions(root);
    if (pControls) {
        root.AddChild(pControls->Clone().release());
    }
    // The version is stamped after all children are added, and the file always goes to the user
    // data folder, whichever folder it was loaded from.
    SetFileVersion(root);
    return root.Save(GetUserDataFolder() + kOptionsFile);
}

void enGlobalOptions::ResetEngineOptions()
{
    // Every stored engine field; the command line's level and the window's
    // run-time state are not the file's to reset.
    bRenderBoundingBoxes   = false;
    bRenderBoundingSpheres = false;
    bRenderCollisions      = false;
    p3LightVector          = CVector3(-1.0f, -1.0f, -0.5f);
    bRenderSoundsDebugInfo = false;
    bActivateJoystick      = false;
    fMouseSensivity        = 0.6f;
    fKeyboardSensivity     = 1.5f;
    fJoystickSensivity     = 1.0f;
    iMusicVolume           = 100;
    iSoundVolume           = 100;
    bMute                  = false;
    bEnableSoundPitching   = true;
    bTexturesLoadOnDemand  = false;
    iDebugInfoLevel        = 1;
    pControls.reset();
}

void enGlobalOptions::ReadEngineOptions(const enXml& root)
{
    for (const tEngineKey& key : kEngineKeys) {
        const hashstring name(key.sKey);
        // this->*key.pBool names the field of this object that the row points to, so one loop
        // serves every key.
        if (key.pBool) {
            root.GetBoolSubParameter(name, this->*key.pBool);
        } else if (key.pFloat) {
            root.GetFloatSubParameter(name, this->*key.pFloat);
        } else if (key.pInt) {
            root.GetIntSubParameter(name, this->*key.pInt);
        } else {
            root.GetVector3SubParameter(name, this->*key.pVector);
        }
    }
}

void enGlobalOptions::WriteEngineOptions(enXml& root) const
{
    // Same table and order as the reader, so every engine field is written whatever its value.
    for (const tEngineKey& key : kEngineKeys) {
        const hashstring name(key.sKey);
        if (key.pBool) {
            root.SetBoolSubParameter(name, this->*key.pBool);
        } else if (key.pFloat) {
            root.SetFloatSubParameter(name, this->*key.pFloat);
        } else if (key.pInt) {
            root.SetIntSubParameter(name, this->*key.pInt);
        } else {
            root.SetVector3SubParameter(name, this->*key.pVector);
        }
    }
}
