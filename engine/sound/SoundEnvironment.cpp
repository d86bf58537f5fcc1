#include "engine/sound/SoundEnvironment.h"

#include <sys/stat.h>

#include "engine/base/StringUtil.h"

namespace {

std::unique_ptr<CPlatformAudio>& DeviceStorage()
{
    static std::unique_ptr<CPlatformAudio> s_device;
    return s_device;
}

bool FindLooseOnDisk(const std::string& dataPath, std::string& diskPath)
{
    std::string path = dataPath;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    diskPath = path;
    return true;
}

}  // namespace

tSoundEnvironment& SoundEnvironment()
{
    static tSoundEnvironment s_environment;
    return s_environment;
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
    return environment.findLooseFile ? environment.findLooseFile(dataPath, diskPath)
                                     : FindLooseOnDisk(dataPath, diskPath);
}

std::string ResolveSoundPath(const std::string& name, const std::string& base)
{
    if (name.size() >= 2 && name[1] == ':') {
        return name;
    }
    const size_t cut = base.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
    if (!name.empty() && name[0] != '.') {
        return folder + name;
    }
    std::vector<std::string> parts;
    SplitString(name, "\\/", parts, true);
    std::vector<std::string> resolved;
    std::string root = folder;
    if (!parts.empty() && parts[0] == ".") {
        root = SoundEnvironment().sProgramFolder;
    }
    SplitString(root, "\\/", resolved, true);
    const size_t keep = resolved.empty() ? 0 : 1;   // the first folder is never dropped
    for (const std::string& part : parts) {
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            if (resolved.size() > keep) {
                resolved.pop_back();
            }
            continue;
        }
        resolved.push_back(part);
    }
    std::string result = (!root.empty() && (root[0] == '/' || root[0] == '\\')) ? "\\" : "";
    for (size_t i = 0; i < resolved.size(); ++i) {
        result += (i ? "\\" : "") + resolved[i];
    }
    return result;
}
