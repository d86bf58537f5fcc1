/*
 * Maps engine paths onto POSIX disk paths, matching each component case-insensitively against
 * cached folder listings. Resolve splits the path and asks LookUp once per folder. LookUp lists a
 * folder once and answers hits from memory; on a miss it lists again only when the folder was
 * stamped recently or its stat identity changed. Each public operation runs through WithDiskPath,
 * which retries once after a path the listings claimed turns out missing. Calls that change a
 * folder Forget the affected listings, and one mutex guards the cache.
 */
#include "engine/platform/core/CPlatformDisk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// A folder whose time stamp is this close to the moment it was listed may
// still change within the same time-stamp tick (file systems stamp with a
// coarse clock), so a miss in it lists it again instead of trusting the stamp.
constexpr time_t kRacySeconds = 2;

// Records what a folder's stat looked like when it was listed; a missing or non-folder path keeps
// every field at its default, so two missing identities compare equal.
struct tIdentity
{
    bool    bExists = false;
    dev_t   dev     = 0;
    ino_t   ino     = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0;

    bool operator==(const tIdentity& o) const
    {
        return bExists == o.bExists && dev == o.dev && ino == o.ino && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec;
    }
};

struct tListing
{
    // This flag is set even for a missing folder, so that folder is listed again only when its
    // identity changes, not on every lookup.
    bool      bLoaded = false;
    // True when the folder's stamp was within kRacySeconds of the listing time; such a listing is
    // read again on every miss.
    bool      bRacy   = false;
    tIdentity identity;
    std::unordered_set<std::string>              exact;
    std::unordered_map<std::string, std::string> folded;   // folded name -> first name on disk
};

// Guards s_listings; LookUp holds it through both loading and finding.
std::mutex                                 s_mutex;
std::unordered_map<std::string, tListing>  s_listings;   // by folder disk path

// ASCII letters and the Latin-1 capitals (U+00C0..U+00DE but U+00D7) fold to
// lower case; everything else stays as it is.
std::string Fold(const std::string& name)
{
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const unsigned char n = static_cast<unsigned char>(out[i + 1]);
            // In UTF-8 these capitals are 0xC3 followed by 0x80..0x9E, and adding 0x20 to the
            // second byte gives the small letter: C3 84 (Ä) becomes C3 A4 (ä). A second byte of
            // 0x97 is left alone.
            if (n >= 0x80 && n <= 0x9E && n != 0x97) {
                out[i + 1] = static_cast<char>(n + 0x20);
            }
            ++i;
        }
    }
    return out;
}

tIdentity Identify(const std::string& folder)
{
    tIdentity id;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        id.bExists   = true;
        id.dev       = info.st_dev;
        id.ino       = info.st_ino;
        id.mtimeSec  = info.st_mtim.tv_sec;
        id.mtimeNsec = info.st_mtim.tv_nsec;
    }
    return id;
}

void Load(const std::string& folder, tListing& listing)
{
    listing = tListing{};
    listing.bLoaded  = true;
    listing.identity = Identify(folder);
    if (!listing.identity.bExists) {
        return;
    }
    // Example: stamped at 100 s and listed at 101 s gives 100 + 2 >= 101, so the listing is racy.
    listing.bRacy = listing.identity.mtimeSec + kRacySeconds >= std::time(nullptr);
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened stays loaded with no names, so every lookup in it misses and
    // falls to the identity check.
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted, so that of several names folding alike the same one wins every run.
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        // emplace keeps the first name for each folded key; after sorting, "README" (0x52) comes
        // before "readme" (0x72) and wins.
        listing.folded.emplace(Fold(name), name);
        listing.exact.insert(std::move(name));
    }
}

bool Find(const tListing& listing, const std::string& name, std::string& actual)
{
    // The exact match comes first: with both "a.txt" and "A.txt" on disk, asking for "A.txt" gets
    // that file, not the folded winner.
    if (listing.exact.count(name) != 0) {
        actual = name;
        return true;
    }
    const auto it = listing.folded.find(Fold(name));
    if (it == listing.folded.end()) {
        return false;
    }
    actual = it->second;
    return true;
}

bool LookUp(const std::string& folder, const std::string& name, std::string& actual)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    tListing& listing = s_listings[folder];
    if (!listing.bLoaded) {
        Load(folder, listing);
    }
    if (Find(listing, name, actual)) {
        return true;
    }
    // A miss re-reads the listing only when it is racy or the folder's stat changed, then gives
    // Find one more try.
    if (listing.bRacy || !(Identify(folder) == listing.identity)) {
        Load(folder, listing);
        return Find(listing, name, actual);
    }
    return false;
}

// Drops the listing of the entry's parent and the entry's own listing, in case it is a folder.
// "/a/b" erases "/a" and "/a/b"; for "/x" the slash is at 0, so the parent is "/".
void Forget(const std::string& diskPath)
{
    const size_t slash = diskPath.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : diskPath.substr(0, slash);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_listings.erase(parent);
    s_listings.erase(diskPath);
}

std::string WorkingFolder()
{
    // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles; any other
    // error gives "/".
    std::vector<char> buffer(256);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// Appends the components of text from start, splitting on either slash. "." and empty pieces are
// dropped, and ".." pops the previous piece but never climbs above the root: "a/./b/../c" adds a,
// c.
void SplitInto(const std::string& text, size_t start, std::vector<std::string>& components)
{
    size_t i = start;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\\/", i);
        const size_t stop = end == std::string::npos ? text.size() : end;
        const std::string piece = text.substr(i, stop - i);
        if (piece == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!piece.empty() && piece != ".") {
            components.push_back(piece);
        }
        i = stop + 1;
    }
}

// `found` tells whether every component was found on disk.
eDiskResult Resolve(const std::string& enginePath, std::string& diskPath, bool& found)
{
    if (enginePath.find('\0') != std::string::npos) {
        return eDiskResult::FAILED;   // the system would see a shorter path
    }
    std::vector<std::string> components;
    size_t start = 0;
    // Any drive letter means the root, so "C:\x" and "Z:\x" both start from "/".
    if (enginePath.size() >= 2 && enginePath[1] == ':') {
        start = 2;
    } else if (enginePath.empty() || (enginePath[0] != '\\' && enginePath[0] != '/')) {
        // A path with no drive and no leading slash starts from the working folder's components,
        // so a leading ".." can climb out of it.
        SplitInto(WorkingFolder(), 0, components);
    }
    SplitInto(enginePath, start, components);

    diskPath.clear();
    found = true;
    for (const std::string& component : components) {
        if (component.size() > NAME_MAX) {
            return eDiskResult::TOO_LONG;
        }
        std::string actual;
        // Once one component misses, the later ones are not looked up, because their folder cannot
        // exist; they keep the case they were given.
        if (found && LookUp(diskPath.empty() ? "/" : diskPath, component, actual)) {
            diskPath += '/';
            diskPath += actual;
        } else {
            found = false;
            diskPath += '/';
            diskPath += component;
        }
    }
    if (diskPath.empty()) {
        diskPath = "/";
    }
    return diskPath.size() >= PATH_MAX ? eDiskResult::TOO_LONG : eDiskResult::OK;
}

// ENOTDIR also counts as NOT_FOUND: when a file stands where a folder is needed, the named entry
// is not there.
eDiskResult FromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return eDiskResult::NOT_FOUND;
    case ENAMETOOLONG:
        return eDiskResult::TOO_LONG;
    default:
        return eDiskResult::FAILED;
    }
}

// Resolves and runs `call` on the disk path. When the listings claimed the
// path exists but the system disagrees, they are stale (a change within one
// time-stamp tick, or a rename in letter case): forget them and try once more.
template <class tCall>
eDiskResult WithDiskPath(const std::string& enginePath, bool needExisting, tCall call)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string disk;
        bool found = false;
        const eDiskResult resolved = Resolve(enginePath, disk, found);
        if (resolved != eDiskResult::OK) {
            return resolved;
        }
        // needExisting turns away a path with an unmatched component before any system call is
        // made.
        if (needExisting && !found) {
            return eDiskResult::NOT_FOUND;
        }
        const eDiskResult result = call(disk, found);
        // Only a NOT_FOUND on a path whose every component was matched gets a retry. The retry
        // drops every folder's listing, and its result is final.
        if (result != eDiskResult::NOT_FOUND || !found || attempt == 1) {
            return result;
        }
        CPlatformDisk::ForgetListings();
    }
    return eDiskResult::NOT_FOUND;
}

}  // namespace

eDiskResult CPlatformDisk::ToDiskPath(const std::string& enginePath, std::string& diskPath)
{
    bool found = false;
    return Resolve(enginePath, diskPath, found);
}

std::string CPlatformDisk::ToEnginePath(const std::string& diskPath)
{
    // "/home/a" becomes "Z:\home\a", and "a/b" becomes "a\b".
    std::string out = (!diskPath.empty() && diskPath[0] == '/') ? "Z:" + diskPath : diskPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

eDiskResult CPlatformDisk::Stat(const std::string& enginePath, tDiskStat& result)
{
    return WithDiskPath(enginePath, true, [&](const std::string& disk, bool) {
        struct stat info;
        if (::stat(disk.c_str(), &info) != 0) {
            return FromErrno(errno);
        }
        result.bFolder      = S_ISDIR(info.st_mode);
        result.iModifiedSec = info.st_mtim.tv_sec;
        // Keeps the permission bits and the setuid, setgid and sticky bits; the file-type bits are
        // masked off.
        result.iMode        = static_cast<int>(info.st_mode & 07777);
        return eDiskResult::OK;
    });
}

eDiskResult CPlatformDisk::MakeFolder(const std::string& enginePath)
{
    return WithDiskPath(enginePath, false, [](const std::string& disk, bool) {
        struct stat info;
        if (::mkdir(disk.c_str(), 0755) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                // Because resolution matched case-insensitively, an existing folder in another
                // case gets EEXIST here; that is OK only if the entry is a folder, while a file of
                // that name gives FAILED.
                return ::stat(disk.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? eDiskResult::OK
                                                                                 : eDiskResult::FAILED;
            }
            return FromErrno(error);
        }
        // Forgets the parent's listing so the new folder is found on the next lookup without
        // waiting for a stamp change.
        Forget(disk);
        return eDiskResult::OK;
    });
}

eDiskResult CPlatformDisk::RemoveFile(const std::string& enginePath)
{
    return WithDiskPath(enginePath, true, [](const std::string& disk, bool) {
        if (::unlink(disk.c_str()) != 0) {
            return FromErrno(errno);
        }
        Forget(disk);
        return eDiskResult::OK;
    });
}

eDiskResult CPlatformDisk::RenameFile(const std::string& fromEnginePath, const std::string& toEnginePath)
{
    std::string to;
    bool found = false;
    // The target is resolved once, outside the retry, so a missing target keeps its given case;
    // only the source is resolved again on a retry.
    const eDiskResult resolved = Resolve(toEnginePath, to, found);
    if (resolved != eDiskResult::OK) {
        return resolved;
    }
    return WithDiskPath(fromEnginePath, true, [&](const std::string& from, bool) {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return FromErrno(errno);
        }
        Forget(from);
        Forget(to);
        return eDiskResult::OK;
    });
}

eDiskResult CPlatformDisk::SyncFile(const std::string& enginePath)
{
    return WithDiskPath(enginePath, true, [](const std::string& disk, bool) {
        const int fd = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return FromErrno(errno);
        }
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        return synced ? eDiskResult::OK : eDiskResult::FAILED;
    });
}

eDiskResult CPlatformDisk::ListFolder(const std::string& enginePath, std::vector<tDiskEntry>& entries)
{
    // Cleared once, before any attempt. An attempt fails only at opendir, before adding entries,
    // so a retry starts from an empty list.
    entries.clear();
    return WithDiskPath(enginePath, true, [&](const std::string& disk, bool) {
        DIR* dir = ::opendir(disk.c_str());
        if (dir == nullptr) {
            return FromErrno(errno);
        }
        const std::string prefix = disk == "/" ? disk : disk + "/";
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            tDiskEntry e;
            e.sName = name;
            if (entry->d_type == DT_DIR) {
                e.bFolder = true;
            } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                // Only links and entries of unreported type get a system call. lstat tells whether
                // the entry is a link; stat follows a link to see whether it ends in a folder.
                const std::string full = prefix + name;
                struct stat info;
                e.bLink   = entry->d_type == DT_LNK ||
                            (::lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
                e.bFolder = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            entries.push_back(std::move(e));
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(),
                  [](const tDiskEntry& a, const tDiskEntry& b) { return a.sName < b.sName; });
        return eDiskResult::OK;
    });
}

std::string CPlatformDisk::CurrentFolder()
{
    std::string folder = ToEnginePath(WorkingFolder());
    // "/" becomes "Z:\" and is trimmed to "Z:"; keeping at least two characters means the drive is
    // never cut.
    while (folder.size() > 2 && folder.back() == '\\') {
        folder.pop_back();
    }
    return folder == "Z:\\" ? "Z:" : folder;
}

void CPlatformDisk::ForgetListings()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_listings.clear();
}
