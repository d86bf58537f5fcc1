#include "engine/script/ScriptLoader.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>

#include "engine/base/StringUtil.h"
#include "engine/files/FileIO.h"

namespace {

// The folder of the running executable, '/' separators, no trailing slash.
std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (size <= 0) {
        return ".";
    }
    const std::string exe(buffer, static_cast<size_t>(size));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The entry of `folder` named `part`, exact first, then without regard to
// ASCII case. Empty when there is none.
std::string FindEntry(const std::string& folder, const std::string& part)
{
    const std::string exact = folder + "/" + part;
    if (access(exact.c_str(), F_OK) == 0) {
        return exact;
    }
    DIR* const dir = opendir(folder.c_str());
    if (!dir) {
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (EqualsNoCaseAscii(entry->d_name, part)) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

tScriptLoader& CurrentLoader()
{
    static tScriptLoader s_loader;
    return s_loader;
}

const tScriptLoader& DefaultLoader()
{
    static const tScriptLoader s_loader = MakeLooseScriptLoader(ProgramFolder());
    return s_loader;
}

}  // namespace

tScriptLoader MakeLooseScriptLoader(const std::string& diskFolder)
{
    return [diskFolder](const std::string& dataPath, std::vector<uint8_t>& bytes) {
        bytes.clear();
        if (!IsSafeScriptName(dataPath)) {
            return false;
        }
        std::vector<std::string> parts;
        SplitString(dataPath, "\\/", parts, true);
        std::string path = diskFolder;
        for (const std::string& part : parts) {
            path = FindEntry(path, part);
            if (path.empty()) {
                return false;
            }
        }
        return !parts.empty() && ReadWholeFile(path, bytes);
    };
}

void SetScriptLoader(tScriptLoader loader)
{
    CurrentLoader() = std::move(loader);
}

bool LoadScriptBytes(const std::string& dataPath, std::vector<uint8_t>& bytes)
{
    const tScriptLoader& loader = CurrentLoader() ? CurrentLoader() : DefaultLoader();
    return loader(dataPath, bytes);
}

std::string ToScriptFileName(const std::string& name)
{
    if (name.size() < 3) {
        return name;
    }
    return name.substr(0, name.size() - 3) + "lub";
}

bool IsSafeScriptName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos) {
        return false;
    }
    if (name[0] == '\\' || name[0] == '/') {
        return false;
    }
    if (name.find(':') != std::string::npos) {  // drive letters and stream names
        return false;
    }
    std::vector<std::string> parts;
    SplitString(name, "\\/", parts, false);
    for (const std::string& part : parts) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}
