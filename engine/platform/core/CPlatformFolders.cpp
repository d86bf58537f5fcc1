/*
 * Answers the program, application-data and per-user folders in engine path form. ProgramFolder
 * and UserDataFolder first check test overrides held under one mutex, and copy them out before any
 * disk work. Without an override, the program folder comes from the executable's link and is then
 * kept. UserDataFolder makes the missing levels of the data home with mkdir, then the two named
 * subfolders through CPlatformDisk, which matches case-insensitively.
 */
#include "engine/platform/core/CPlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/platform/core/CPlatformDisk.h"

namespace {

struct tOverrides
{
    std::mutex  mutex;
    std::string sProgram;    // disk paths; empty: ask the system
    std::string sUserData;
};

tOverrides& Overrides()
{
    static tOverrides s_overrides;
    return s_overrides;
}

std::string WithTrailingBackslash(std::string folder)
{
    if (folder.empty() || folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

std::string WithoutTrailingBackslash(std::string folder)
{
    // Stops at three characters, so a drive root such as "Z:\" keeps its backslash; "Z:\a\\"
    // becomes "Z:\a".
    while (folder.size() > 3 && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(512);
    for (;;) {
        // readlink does not add a terminating null and cuts the name silently. A length equal to
        // the buffer size may therefore be cut, so the buffer doubles and the read repeats.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            // No /proc: the working folder is the best remaining guess.
            return WithTrailingBackslash(CPlatformDisk::CurrentFolder());
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string file(buffer.data(), static_cast<size_t>(length));
            // The trailing slash is kept, so the program "/opt/game/bin" gives "Z:\opt\game\".
            return CPlatformDisk::ToEnginePath(file.substr(0, file.find_last_of('/') + 1));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Creates every missing level of an absolute disk path.
bool MakeAllLevels(const std::string& diskPath, mode_t mode)
{
    // Starts from the second slash, so the root is skipped; each pass checks one longer prefix,
    // and the last pass checks the whole path: "/a/b" checks "/a", then "/a/b".
    for (size_t slash = diskPath.find('/', 1);; slash = diskPath.find('/', slash + 1)) {
        const std::string level = diskPath.substr(0, slash);
        struct stat info;
        if (::stat(level.c_str(), &info) != 0) {
            // EEXIST counts as success, covering a level made between the stat and the mkdir.
            if (::mkdir(level.c_str(), mode) != 0 && errno != EEXIST) {
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    // $HOME is used only when absolute; otherwise the passwd entry of the real user id is tried.
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return "";
}

std::string AppDataDiskFolder()
{
    // Relative values are to be ignored, as the base-directory convention says.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const std::string home = HomeFolder();
    return home.empty() ? "" : home + "/.local/share";
}

}  // namespace

std::string CPlatformFolders::ProgramFolder()
{
    {
        tOverrides& o = Overrides();
        std::lock_guard<std::mutex> lock(o.mutex);
        if (!o.sProgram.empty()) {
            return WithTrailingBackslash(CPlatformDisk::ToEnginePath(o.sProgram));
        }
    }
    // Computed on the first call that finds no override, then kept for the run; the override is
    // still checked first on every call.
    static const std::string s_folder = ExecutableFolder();
    return s_folder;
}

std::string CPlatformFolders::AppDataFolder()
{
    const std::string disk = AppDataDiskFolder();
    return disk.empty() ? "" : WithoutTrailingBackslash(CPlatformDisk::ToEnginePath(disk));
}

std::string CPlatformFolders::UserDataFolder()
{
    std::string overridden;
    {
        tOverrides& o = Overrides();
        std::lock_guard<std::mutex> lock(o.mutex);
        // Copied under the lock and used after it, so the mkdir calls never hold the mutex.
        overridden = o.sUserData;
    }
    if (!overridden.empty()) {
        // An override gets only its own levels made, with mode 0755 instead of the private 0700.
        return MakeAllLevels(overridden, 0755) ? WithoutTrailingBackslash(CPlatformDisk::ToEnginePath(overridden))
                                               : "";
    }
    const std::string base = AppDataDiskFolder();
    // The base-directory convention wants a missing data home made private.
    if (base.empty() || !MakeAllLevels(base, 0700)) {
        return "";
    }
    std::string folder = WithoutTrailingBackslash(CPlatformDisk::ToEnginePath(base));
    // MakeFolder accepts these levels in any case on disk, but the returned path keeps the
    // spelling written here.
    for (const char* level : {"Quarel Games", "Ostrel 2"}) {
        folder += '\\';
        folder += level;
        if (CPlatformDisk::MakeFolder(folder) != eDiskResult::OK) {
            return "";
        }
    }
    return folder;
}

void CPlatformFolders::SetTestProgramFolder(const std::string& diskPath)
{
    tOverrides& o = Overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.sProgram = diskPath;
}

void CPlatformFolders::SetTestUserDataFolder(const std::string& diskPath)
{
    tOverrides& o = Overrides();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.sUserData = diskPath;
}

void CPlatformFolders::ResetTestFolders()
{
    SetTestProgramFolder("");
    SetTestUserDataFolder("");
}
