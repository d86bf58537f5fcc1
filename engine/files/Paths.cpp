/*
 * Turns engine paths (backslash form, a drive such as "Z:" first) into absolute, relative,
 * normalised and disk forms, and guards the calls that reach the disk. Each such call first passes
 * the path through IsUsable, which refuses invalid UTF-8 and zero bytes. It then hands the path to
 * CPlatformDisk and passes the result through Report, which logs only TOO_LONG. GetUserDataFolder
 * and SetUserDataFolder share one function-local string. Log lines show paths through Printable so
 * that odd bytes stay readable.
 */
#include "engine/files/Paths.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/StringUtil.h"
#include "engine/base/Utf.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"

namespace {

std::string& UserDataFolderText()
{
    // Empty until SetUserDataFolder stores a value; while it is empty, GetUserDataFolder answers
    // with the program folder.
    static std::string s_folder;
    return s_folder;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool HasDrive(const std::string& path)
{
    // Only the second byte counts: "C:x" and "Z:\a" both have a drive, while a one-byte path never
    // does.
    return path.size() > 1 && path[1] == ':';
}

// For log lines: bytes outside printable ASCII as \xNN, long paths shortened,
// so a bad name never makes the log itself unreadable.
std::string Printable(const std::string& path)
{
    constexpr size_t kShown = 160;
    std::string out;
    for (size_t i = 0; i < path.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            // Byte 0x09 becomes the four characters \x09, which fit hex[8] together with the
            // terminating zero.
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        }
    }
    if (path.size() > kShown) {
        out += FormatString("... (%zu bytes)", path.size());
    }
    return out;
}

// Paths are refused whole rather than cut: a cut path names another file.
bool IsUsable(const char* operation, const std::string& path)
{
    if (!IsValidUtf8(path)) {
        CDebugLog::Instance().Log("Error: %s: path is not valid UTF-8: '%s'", operation, Printable(path).c_str());
        return false;
    }
    // The system would read the path only up to a zero byte.
    if (path.find('\0') != std::string::npos) {
        CDebugLog::Instance().Log("Error: %s: path holds a zero byte: '%s'", operation, Printable(path).c_str());
        return false;
    }
    return true;
}

// NOT_FOUND and FAILED are answers; a path too long for the system is a
// fault of the caller's data and gets a line.
eDiskResult Report(const char* operation, const std::string& path, eDiskResult result)
{
    if (result == eDiskResult::TOO_LONG) {
        CDebugLog::Instance().Log("Error: %s: path is too long for the file system: '%s'", operation,
                                  Printable(path).c_str());
    }
    return result;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Wildcards of folder searches: "*" any run, "?" one byte, letter case ignored.
bool MatchesMask(const char* mask, const char* name)
{
    // A backtracking match: after a '*', a later mismatch sends the mask back to just past that
    // star and retries the name one byte further on. For "*.txt" against "a.txt", '.' fails
    // against 'a', so the star takes "a" and ".txt" then matches.
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name != '\0') {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask != '\0' && (*mask == '?' || LowerAscii(*mask) == LowerAscii(*name))) {
            ++mask;
            ++name;
        } else if (starMask != nullptr) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a*" matches "a"; any other leftover mask means no
    // match.
    while (*mask == '*') {
        ++mask;
    }
    return *mask == '\0';
}

void SplitPath(const std::string& path, std::vector<std::string>& pieces)
{
    SplitString(path, "/\\", pieces, true);
}

}  // namespace

std::string GetModuleDirectory()
{
    return CPlatformFolders::ProgramFolder();
}

std::string GetUserDataFolder()
{
    const std::string& folder = UserDataFolderText();
    return folder.empty() ? GetModuleDirectory() : folder;
}

void SetUserDataFolder(const std::string& folder)
{
    UserDataFolderText() = folder;
}

std::string MakeAbsolutePath(const std::string& path, const std::string& base)
{
    if (HasDrive(path)) {
        return path;
    }
    if (base.empty()) {
        // The program folder ends with a backslash, so this join gives the doubled backslash that
        // NormalizePath removes.
        return GetModuleDirectory() + "\\" + path;
    }
    // A base whose last component holds a dot names a file: take its folder.
    // Only the last component counts, so folders such as ".local" or
    // "Game.v2" on the way do not cut the base.
    const size_t separator = base.find_last_of("/\\");
    const size_t lastStart = separator == std::string::npos ? 0 : separator + 1;
    // Base "Z:\game\levels\one.lvl" with path "a.tex" gives "Z:\game\levels\a.tex", while base
    // "Z:\game\.local\x" gives "Z:\game\.local\x\a.tex". A base without a separator is joined
    // whole, even when it holds a dot.
    if (separator != std::string::npos && base.find('.', lastStart) != std::string::npos) {
        return base.substr(0, separator) + "\\" + path;
    }
    return base + "\\" + path;
}

std::string ResolveRelativePath(const std::string& relative, const std::string& base)
{
    if (HasDrive(relative)) {
        return relative;
    }
    // A plain name replaces the base's last component: base "Z:\a\b.lvl" with "c.tex" gives
    // "Z:\a\c.tex", and a base without a separator gives the name alone. An empty name falls
    // through to the split below and returns "".
    if (!relative.empty() && relative[0] != '.') {
        const size_t separator = base.find_last_of("/\\");
        return separator == std::string::npos ? relative : base.substr(0, separator + 1) + relative;
    }
    std::vector<std::string> names;
    SplitPath(relative, names);
    if (names.empty()) {
        return "";
    }
    std::vector<std::string> folders;
    if (names.front() == ".") {
        SplitPath(GetModuleDirectory(), folders);
        names.erase(names.begin());
    } else {
        SplitPath(base, folders);
        // A base that does not end in a separator names a file, whose own name is dropped so that
        // climbing starts from its folder.
        if (!base.empty() && !IsSeparator(base.back()) && !folders.empty()) {
            folders.pop_back();
        }
    }
    size_t climbed = 0;
    // Only leading ".." pieces climb, and a ".." later in the name is copied as it is. Base
    // "Z:\a\b\c.lvl" with "..\d.tex" keeps Z:, a and b, climbs to Z: and a, and gives
    // "Z:\a\d.tex".
    for (; climbed < names.size() && names[climbed] == ".."; ++climbed) {
        // The first component, the drive, is never climbed over.
        if (folders.size() > 1) {
            folders.pop_back();
        }
    }
    std::string result;
    for (const std::string& folder : folders) {
        // The result is always joined with backslashes, whatever separators the base and the name
        // used.
        result += folder + "\\";
    }
    for (size_t i = climbed; i < names.size(); ++i) {
        result += names[i] + "\\";
    }
    if (!result.empty()) {
        result.pop_back();
    }
    return result;
}

void NormalizePath(std::string& path)
{
    if (path.empty()) {
        return;
    }
    std::string out;
    out.reserve(path.size());
    // Only one leading backslash is skipped: "\Data//Maps\\A.LVL" becomes "data\maps\a.lvl".
    for (size_t i = path[0] == '\\' ? 1 : 0; i < path.size(); ++i) {
        char c = path[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == '/') {
            c = '\\';
        }
        if (c == '\\' && !out.empty() && out.back() == '\\') {
            continue;
        }
        out += c;
    }
    path.swap(out);
}

bool IsDataRelativePath(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos || path[0] == '\\' || path[0] == '/' ||
        path.find(':') != std::string::npos) {
        return false;
    }
    std::vector<std::string> parts;
    SplitString(path, "\\/", parts, false);
    // A piece must equal ".." exactly to count, so "a..b" and "...x" pass while "a\..\b" fails.
    return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

bool MakeAbsolutePathInsideProgramFolder(const std::string& path, std::string& absolute)
{
    absolute = MakeAbsolutePath(path);
    std::string canonical = absolute;
    NormalizePath(canonical);
    std::string folder = GetModuleDirectory();
    NormalizePath(folder);
    // Strictly longer means the program folder itself is not inside it. Both sides are normalised,
    // so letter case and separator form do not affect the prefix test.
    bool inside = canonical.size() > folder.size() && canonical.compare(0, folder.size(), folder) == 0;
    // A ".." component could climb out again after the prefix test.
    for (size_t start = 0; inside && start <= canonical.size();) {
        // Walks each backslash-delimited piece. When canonical ends in a backslash, the last piece
        // is empty and passes, while "z:\game\bin\..\x" fails at its ".." piece even though the
        // prefix matched.
        const size_t end = std::min(canonical.find('\\', start), canonical.size());
        inside = canonical.compare(start, end - start, "..") != 0;
        start = end + 1;
    }
    return inside;
}

std::string MakeRelativePath(const std::string& path)
{
    const std::string folder = GetModuleDirectory();
    // The prefix is compared ignoring ASCII case, so a path typed in another case still becomes
    // relative.
    if (path.size() < folder.size() || !EqualsNoCaseAscii(path.substr(0, folder.size()), folder)) {
        return path;
    }
    const std::string rest = path.substr(folder.size());
    const size_t start = rest.find_first_not_of("/\\");
    // Separators after the folder are dropped: with folder "Z:\game\bin\",
    // "Z:\game\bin\\data\a.tex" gives "data\a.tex", and the folder itself gives "".
    return start != std::string::npos ? rest.substr(start) : rest;
}

bool FileExists(const std::string& path)
{
    // A bare drive ("E:" or "E:\") counts as existing without a disk query, and before the UTF-8
    // and zero-byte checks.
    if (path.size() == 2 && path[1] == ':') {
        return true;
    }
    if (path.size() == 3 && path[1] == ':' && path[2] == '\\') {
        return true;
    }
    if (!IsUsable("FileExists", path)) {
        return false;
    }
    tDiskStat stat;
    const eDiskResult result = Report("FileExists", path, CPlatformDisk::Stat(path, stat));
    return result == eDiskResult::OK && !stat.bFolder;
}

uint32_t GetFileModificationTime(const std::string& path)
{
    if (!IsUsable("GetFileModificationTime", path)) {
        return 0;
    }
    tDiskStat stat;
    const eDiskResult result = Report("GetFileModificationTime", path, CPlatformDisk::Stat(path, stat));
    // A missing file and a time before 1970 both give 0.
    if (result != eDiskResult::OK || stat.iModifiedSec < 0) {
        return 0;
    }
    return static_cast<uint32_t>(stat.iModifiedSec);
}

bool CreateDirectories(const std::string& path)
{
    if (!IsUsable("CreateDirectories", path)) {
        return false;
    }
    return Report("CreateDirectories", path, CPlatformDisk::MakeFolder(path)) == eDiskResult::OK;
}

std::string GetPathDirectory(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(0, separator + 1);
}

std::string GetPathExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    // "x.tar.gz" gives ".gz", and a name without a dot gives "." rather than an empty string.
    return dot == std::string::npos ? "." : path.substr(dot);
}

std::vector<std::string>& ScanDirectory(std::vector<std::string>& list, const std::string& folder,
                                        const std::string& mask, bool recurse, bool normalise)
{
    if (!IsUsable("ScanDirectory", folder)) {
        return list;
    }
    std::vector<tDiskEntry> entries;
    if (Report("ScanDirectory", folder, CPlatformDisk::ListFolder(folder, entries)) != eDiskResult::OK) {
        return list;
    }
    // "*.*" is taken as every file, since MatchesMask alone would need a dot in the name for it.
    const bool everything = mask == "*.*" || mask == "*";
    for (const tDiskEntry& entry : entries) {
        if (entry.bFolder || !(everything || MatchesMask(mask.c_str(), entry.sName.c_str()))) {
            continue;
        }
        if (!IsValidUtf8(entry.sName)) {
            // The rest of the program could not name it again; leave it out.
            CDebugLog::Instance().Log("Error: ScanDirectory: skipped a file name that is not valid UTF-8 in '%s': '%s'",
                                      Printable(folder).c_str(), Printable(entry.sName).c_str());
            continue;
        }
        // The folder is joined as given, so without normalise a folder that already ends in a
        // separator leaves a doubled one.
        std::string item = folder + "\\" + entry.sName;
        if (normalise) {
            NormalizePath(item);
        }
        list.push_back(std::move(item));
    }
    // Subfolders are scanned only after this folder's files have been appended, so each folder's
    // files come before those of its subfolders.
    if (recurse) {
        for (const tDiskEntry& entry : entries) {
            // Linked folders are not followed: a link to an ancestor would
            // never end.
            if (entry.bFolder && !entry.bLink && IsValidUtf8(entry.sName)) {
                ScanDirectory(list, folder + "\\" + entry.sName, mask, recurse, normalise);
            }
        }
    }
    return list;
}

std::string WideToUtf8(const std::u16string& text)
{
    std::string out;
    // On a failed conversion the partial output is dropped and an empty string is returned.
    if (!Utf16ToUtf8String(text, out, true)) {
        out.clear();
    }
    return out;
}

bool GetDiskPath(const std::string& path, std::string& diskPath)
{
    diskPath.clear();
    if (!IsUsable("GetDiskPath", path)) {
        return false;
    }
    if (Report("GetDiskPath", path, CPlatformDisk::ToDiskPath(path, diskPath)) != eDiskResult::OK) {
        // Cleared again so that a failed call never leaves a partial disk path behind.
        diskPath.clear();
        return false;
    }
    return true;
}

std::string DiskPathToEnginePath(const std::string& diskPath)
{
    return CPlatformDisk::ToEnginePath(diskPath);
}

bool DeleteFile(const std::string& path)
{
    if (!IsUsable("DeleteFile", path)) {
        return false;
    }
    return Report("DeleteFile", path, CPlatformDisk::RemoveFile(path)) == eDiskResult::OK;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    if (!IsUsable("RenameFile", from) || !IsUsable("RenameFile", to)) {
        return false;
    }
    // Both paths are checked before the disk is asked, but only `from` is passed to Report for the
    // log line.
    return Report("RenameFile", from, CPlatformDisk::RenameFile(from, to)) == eDiskResult::OK;
}
