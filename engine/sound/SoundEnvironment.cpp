/*
 * Process-wide sound state kept in function-local statics: the one installed audio output, and the
 * environment, whose optional hooks replace the defaults for the program folder, the sound options
 * and loose-file lookup.
 */
#include "engine/sound/SoundEnvironment.h"

#include "engine/files/Paths.h"

namespace {

std::unique_ptr<CPlatformAudio>& DeviceStorage()
{
    static std::unique_ptr<CPlatformAudio> s_device;
    return s_device;
}

bool FindLooseOnDisk(const std::string& dataPath, std::string& diskPath)
{
    return FileExists(dataPath) && GetDiskPath(dataPath, diskPath);
}

}  // namespace

tSoundEnvironment& SoundEnvironment()
{
    static tSoundEnvironment s_environment;
    return s_environment;
}

std::string SoundProgramFolder()
{
    const std::string& folder = SoundEnvironment().sProgramFolder;
    return folder.empty() ? GetModuleDirectory() : folder;
}

tSoundOptions SoundOptions()
{
    const tSoundEnvironment& environment = SoundEnvironment();
    return environment.options ? environment.options() : tSoundOptions();
}

CPlatformAudio* CSoundDevice::Get()
{
    return DeviceStorage().get();
}

void CSoundDevice::Install(std::unique_ptr<CPlatformAudio> audio)
{
    // The old output is stopped and destroyed before the new one takes its place, so two never
    // coexist.
    Release();
    DeviceStorage() = std::move(audio);
}

void CSoundDevice::Release()
{
    if (DeviceStorage()) {
        DeviceStorage()->Stop();
        DeviceStorage().reset();
    }
}

bool FindLooseSoundFile(const std::string& dataPath, std::string& diskPath)
{
    const tSoundEnvironment& environment = SoundEnvironment();
    // A hook set in the environment wins; otherwise the file must exist and map to a disk path.
    return environment.findLooseFile ? environment.findLooseFile(dataPath, diskPath)
                                     : FindLooseOnDisk(dataPath, diskPath);
}
