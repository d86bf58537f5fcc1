#include "engine/script/ScriptLoader.h"

#include <dirent.h>
#include <unistd.h>

#include "engine/base/StringUtil.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"

namespace {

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

// The program's own loader: the loose file under the program folder, then
// the group file's member of the same path. An empty file is no script,
// loose or a member: it is what is left of a damaged installation, and
// running it would only end the program when its entry point is called.
const tScriptLoader& DefaultLoader()
{
    static const tScriptLoader s_loader = [](const std::string& dataPath, std::vector<uint8_t>& bytes) {
        bytes.clear();
        if (!IsSafeScriptName(dataPath)) {
            return false;
        }
        const std::string programFolder = GetModuleDirectory();
        std::string       diskFolder;
        if (GetDiskPath(programFolder, diskFolder) && MakeLooseScriptLoader(diskFolder)(dataPath, bytes)) {
            return true;
        }
        return CGroupFile::Instance().ReadFile(MakeAbsolutePath(dataPath), bytes) && !bytes.empty();
    };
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
        return !parts.empty() && ReadWholeFile(path, bytes) && !bytes.empty();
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
    return IsDataRelativePath(name);
}
