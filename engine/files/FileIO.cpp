/*
 * Reads and writes whole disk files with POSIX calls, retrying any read or write that a signal
 * interrupts and treating a zero or failed transfer as an error. WriteFileAtomic makes a mkstemp
 * temporary beside the target, fills and optionally syncs it, renames it over the target, and then
 * clears temporaries older than a minute that killed writes left behind. CFd ties a descriptor to
 * a scope so every early return closes it. CReadOnlyFile keeps one descriptor and the size seen at
 * Open, and checks each positioned read against that size.
 */
#include "engine/files/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log/CDebugLog.h"

namespace {

// Closes the descriptor on every path out.
class CFd
{
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() { Close(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int  Get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        // The descriptor is forgotten before close so the destructor never closes it a second
        // time; an already closed CFd reports success.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "a.txt" gives ".", "/a" gives "/" and "/x/y" gives "/x".
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A write killed between its temporary and the rename leaves the temporary
// behind. Those of this file that are a while old are such leftovers (a
// writer now busy beside us has a fresh one) and go.
void RemoveLeftTemporaries(const std::string& diskPath)
{
    const std::string folder = FolderOf(diskPath);
    const size_t      slash = diskPath.find_last_of('/');
    const std::string prefix = diskPath.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    const size_t      length = prefix.size() + 6;   // mkstemp's six characters
    DIR* const        dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const time_t old = ::time(nullptr) - 60;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat       info;
        const std::string path = folder + "/" + name;
        // The exact length admits only names of the prefix plus six characters, which also rules
        // out "." and ".."; lstat keeps links and folders out.
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0 &&
            ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < old) {
            ::unlink(path.c_str());
        }
    }
    ::closedir(dir);
}

}  // namespace

CReadOnlyFile::~CReadOnlyFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CReadOnlyFile::Open(const std::string& diskPath)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd    = -1;
        m_iSize = 0;
    }
    const int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd    = fd;
    m_iSize = static_cast<uint64_t>(info.st_size);
    return true;
}

bool CReadOnlyFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    // Written as count > size - offset after checking offset <= size, so no sum can overflow: with
    // size 100, offset 90 and count 20 it fails, since 20 > 10.
    if (m_fd < 0 || offset > m_iSize || count > m_iSize - offset) {
        return false;
    }
    auto*  bytes = static_cast<uint8_t*>(buffer);
    size_t done  = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended early, for instance because it shrank after Open.
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool ReadWholeFile(const std::string& diskPath, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    CFd fd(::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return false;
    }
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The size is taken once from fstat. A file that shrinks while being read ends in a zero read
    // and a failure, and bytes added past the stat size are not read.
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            bytes.clear();
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteFileAtomic(const std::string& diskPath, const void* data, size_t size, bool durable)
{
    std::string temp = diskPath + ".tmpXXXXXX";
    // mkstemp replaces the six X characters in place and creates the file; RemoveLeftTemporaries
    // later recognises leftovers by that length.
    CFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) {
        CDebugLog::Instance().Log("Error: cannot create a temporary file beside '%s': %s",
                                  diskPath.c_str(), std::strerror(errno));
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool   ok   = true;
    while (ok && done < size) {
        const ssize_t put = ::write(fd.Get(), bytes + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        ok = put > 0;
        done += ok ? static_cast<size_t>(put) : 0;
    }
    // mkstemp creates the file readable by its owner only, so it gets 0644 before it replaces the
    // target; the sync comes before the rename so the new name never points at unwritten data.
    ok = ok && ::fchmod(fd.Get(), 0644) == 0 && (!durable || ::fsync(fd.Get()) == 0);
    // Close runs even after an earlier failure, and its own result counts because close can report
    // a failed write.
    ok = fd.Close() && ok;
    if (ok && ::rename(temp.c_str(), diskPath.c_str()) == 0) {
        // Make the rename itself durable.
        CFd folder(durable ? ::open(FolderOf(diskPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
        if (folder.Get() >= 0) {
            ::fsync(folder.Get());
        }
        RemoveLeftTemporaries(diskPath);
        return true;
    }
    CDebugLog::Instance().Log("Error: cannot write '%s': %s", diskPath.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
}
