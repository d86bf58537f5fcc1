/*
 * Writes ZIP archives through minizip's zip API. Open starts or extends an archive and fixes the
 * root folder, AddFile copies one file into a new deflated entry, and Close finishes the archive.
 * Relative paths given to AddFile are read below the root. Entry names are made relative and
 * checked so none points outside the unpack folder. The destructor closes an archive still open.
 */
#include "engine/log/CZipper.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

#include "engine/base/StringUtil.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformDisk.h"

namespace {

bool HasDrive(const std::string& path)
{
    // A path like "C:\x" counts as absolute; anything else is relative.
    return path.size() > 1 && path[1] == ':';
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

struct tFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The archive stores what the file carried: its time stamp in local time,
// and the DOS attribute bits (archive, and read-only for a file nobody may
// write).
zip_fileinfo EntryInfo(const std::string& diskPath)
{
    zip_fileinfo info{};
    struct stat st;
    if (::stat(diskPath.c_str(), &st) != 0) {
        // A file that cannot be stat'ed gets no date and no attributes.
        return info;
    }
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    info.tmz_date.tm_sec  = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min  = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // tm_mon stays 0-based and tm_year becomes the full year, as minizip's tm_zip fields take
    // them.
    info.tmz_date.tm_mon  = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // With dosDate 0, minizip derives the stored date from tmz_date.
    info.dosDate     = 0;
    info.internal_fa = 0;
    constexpr uLong kReadOnly = 0x01, kArchive = 0x20;
    // 0222 tests the write bits of owner, group and others.
    info.external_fa = kArchive | ((st.st_mode & 0222) == 0 ? kReadOnly : 0);
    return info;
}

}  // namespace

CZipper::CZipper(const std::string& archivePath, const std::string& root, bool append)
{
    if (!archivePath.empty()) {
        Open(archivePath, root, append);
    }
}

CZipper::~CZipper()
{
    if (IsOpen()) {
        Close();
    }
}

bool CZipper::Open(const std::string& archivePath, const std::string& root, bool append)
{
    if (IsOpen()) {
        Close();
    }
    m_archive = nullptr;
    m_sRoot.clear();
    if (archivePath.empty()) {
        return false;
    }
    // A relative archive path is taken from the process's current folder.
    const std::string full =
        HasDrive(archivePath) ? archivePath : CPlatformDisk::CurrentFolder() + "\\" + archivePath;
    std::string disk;
    if (!GetDiskPath(full, disk)) {
        return false;
    }
    // Appends only when asked and the archive exists; otherwise a new archive is created.
    const int mode = append && FileExists(full) ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE;
    m_archive = zipOpen(disk.c_str(), mode);
    if (m_archive == nullptr) {
        return false;
    }
    if (root.empty()) {
        // Without a root, relative files are read next to the archive.
        m_sRoot = GetPathDirectory(full);
    } else {
        m_sRoot = root;
        if (m_sRoot.back() != '\\' && m_sRoot.back() != '/') {
            m_sRoot += '\\';
        }
    }
    return true;
}

bool CZipper::AddFile(const std::string& path, bool flat)
{
    if (!IsOpen() || path.empty()) {
        return false;
    }
    // Non-flat paths that start by climbing out of the root are refused before anything is read.
    if (!flat && (StartsWith(path, "..\\") || StartsWith(path, "../"))) {
        return false;
    }
    const std::string source = HasDrive(path) ? path : m_sRoot + path;

    std::string name;
    if (flat) {
        const size_t separator = path.find_last_of("/\\");
        name = separator == std::string::npos ? path : path.substr(separator + 1);
    } else if (HasDrive(path)) {
        // An absolute path must lie under the root, compared without ASCII case: root "C:\Logs\"
        // and "c:\logs\a\b.log" give "a/b.log".
        if (path.size() < m_sRoot.size() || !EqualsNoCaseAscii(path.substr(0, m_sRoot.size()), m_sRoot)) {
            return false;
        }
        name = path.substr(m_sRoot.size());
    } else if (StartsWith(path, ".\\") || StartsWith(path, "./")) {
        name = path.substr(2);
    } else {
        name = path;
    }
    // Names inside a ZIP archive separate folders with "/".
    for (char& c : name) {
        c = c == '\\' ? '/' : c;
    }
    // An entry must not name a place outside the folder it is unpacked into.
    name.erase(0, name.find_first_not_of('/') == std::string::npos ? name.size() : name.find_first_not_of('/'));
    if (name.empty() || name == ".." || StartsWith(name, "../") || name.find("/../") != std::string::npos) {
        return false;
    }

    std::string disk;
    if (!GetDiskPath(source, disk) || !FileExists(source)) {
        return false;
    }
    const zip_fileinfo info = EntryInfo(disk);
    std::unique_ptr<std::FILE, tFileCloser> file(std::fopen(disk.c_str(), "rb"));
    if (!file) {
        return false;
    }
    if (zipOpenNewFileInZip(m_archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        return false;
    }
    bool ok = true;
    char block[16384];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof(block), file.get());
        if (got > 0 && zipWriteInFileInZip(m_archive, block, static_cast<unsigned>(got)) != ZIP_OK) {
            ok = false;
            break;
        }
        // A short read ends the loop; ferror tells the end of the file from a read error.
        if (got < sizeof(block)) {
            ok = std::ferror(file.get()) == 0;
            break;
        }
    }
    // The entry is closed whether or not the copy worked; success needs both.
    ok = zipCloseFileInZip(m_archive) == ZIP_OK && ok;
    return ok;
}

bool CZipper::Close()
{
    if (!IsOpen()) {
        return false;
    }
    const bool closed = zipClose(m_archive, nullptr) == ZIP_OK;
    // The handle and root are reset even when zipClose fails.
    m_archive = nullptr;
    m_sRoot.clear();
    return closed;
}
