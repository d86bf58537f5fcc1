#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The disk under the engine's paths. The engine names files by backslash
// paths; an absolute one begins with a drive, "Z:\home\ana\ostrel\Data.grp".
// Every drive letter stands for the root "/" of this system (the engine
// writes "Z:"); "/" is accepted as a separator too, and a path without a
// drive is taken from the current folder ("\x" from the root).
//
// Each component is looked up without regard to letter case (ASCII and
// Latin-1 letters), so data stored in any case is found; an exact match wins
// over a folded one. Directory listings are cached: a hit costs no system
// call, a miss costs one stat of the folder, and a folder that changed since
// it was listed is listed again. Not-yet-existing components keep the case
// they were written in, so a path to a file about to be created resolves too.
//
// Safe to call from any thread. Nothing here logs (the log is built on top);
// callers turn the results into log lines.
enum class eDiskResult
{
    OK,
    NOT_FOUND,     // no such file or folder, or a component is not a folder
    TOO_LONG,      // a component or the whole disk path exceeds the system's limits
    FAILED,        // any other refusal of the system (permissions, disk full ...)
};

struct tDiskEntry
{
    std::string sName;            // as stored on disk
    bool        bFolder = false;
    bool        bLink   = false;  // a symbolic link (bFolder tells what it points to)
};

struct tDiskStat
{
    bool    bFolder      = false;
    int64_t iModifiedSec = 0;     // seconds since 1970 (UTC)
    int     iMode        = 0;     // permission bits
};

class CPlatformDisk
{
public:
    // The disk path of an engine path, matched case-insensitively as far as
    // the disk holds it; the rest keeps its given case. OK even when the file
    // does not exist; TOO_LONG when the result could not be opened for length.
    static eDiskResult ToDiskPath(const std::string& enginePath, std::string& diskPath);

    // The engine form of a disk path: "/a/b" gives "Z:\a\b"; a relative path
    // only has its separators turned.
    static std::string ToEnginePath(const std::string& diskPath);

    // Follows symbolic links.
    static eDiskResult Stat(const std::string& enginePath, tDiskStat& stat);

    // Creates the one folder named (its parent must exist). OK when the folder
    // was made or a folder of that name (in any case) was there already.
    static eDiskResult MakeFolder(const std::string& enginePath);

    // Removes a file (not a folder).
    static eDiskResult RemoveFile(const std::string& enginePath);

    // Renames a file, replacing an existing file of the new name.
    static eDiskResult RenameFile(const std::string& fromEnginePath, const std::string& toEnginePath);

    // Flushes a file's contents to the disk (before the file it replaces is
    // given up).
    static eDiskResult SyncFile(const std::string& enginePath);

    // The entries of a folder without "." and "..", sorted by name (bytes).
    static eDiskResult ListFolder(const std::string& enginePath, std::vector<tDiskEntry>& entries);

    // The current folder in engine form, without a trailing backslash.
    static std::string CurrentFolder();

    // Drops every cached listing (tests that change the disk behind the
    // layer's back within one timestamp tick).
    static void ForgetListings();
};
