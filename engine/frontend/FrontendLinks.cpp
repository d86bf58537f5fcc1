/*
 * Decides which links the frontend may open. Web addresses are checked as text only. Local paths
 * are made absolute, stripped of dot segments, resolved on disk with symbolic links followed, and
 * then required to be regular files under the resolved program folder. The helpers in the
 * anonymous namespace serve these two checks.
 */
#include "engine/frontend/FrontendLinks.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/files/Paths.h"

namespace {

// Only the text is lowered, so the prefix must be written in lower case.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) {
            return false;
        }
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The canonical disk path of an existing object, symbolic links followed.
bool RealDiskPath(const std::string& diskPath, std::string& real)
{
    // Called with a null buffer, realpath allocates the result, and the unique_ptr frees it with
    // free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(diskPath.c_str(), nullptr), &std::free);
    if (!resolved) {
        return false;
    }
    real = resolved.get();
    return true;
}

// Applies "." and ".." to a path of the engine form ("Z:\a\..\b"); false
// when ".." would climb above the drive.
bool CollapseDots(const std::string& path, std::string& collapsed)
{
    std::vector<std::string> parts;
    std::string part;
    const auto flush = [&]() -> bool {
        if (part == "..") {
            // The first part is the drive, so "Z:\a\..\..\b" fails at the second "..", when only
            // "Z:" is left.
            if (parts.size() <= 1) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!flush()) {
                return false;
            }
        } else {
            part += c;
        }
    }
    if (!flush()) {
        return false;
    }
    collapsed.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        collapsed += parts[i];
        if (i + 1 < parts.size()) {
            collapsed += '\\';
        }
    }
    return !parts.empty();
}

}  // namespace

bool IsSafeWebLink(const std::string& url)
{
    size_t hostStart = 0;
    if (StartsWithIgnoringCase(url, "http://")) {
        hostStart = 7;
    } else if (StartsWithIgnoringCase(url, "https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    if (hostStart >= url.size() || url[hostStart] == '/') {
        return false;
    }
    for (const char c : url) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

bool ResolveLocalLink(const std::string& path, std::string& diskPath)
{
    if (path.empty()) {
        return false;
    }
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    std::string collapsed;
    if (!CollapseDots(MakeAbsolutePath(path), collapsed)) {
        return false;
    }
    std::string fileDisk, folderDisk, fileReal, folderReal;
    // The file and the program folder are resolved the same way, so a link that leaves the folder
    // through a symbolic link fails the prefix test below.
    if (!GetDiskPath(collapsed, fileDisk) || !GetDiskPath(GetModuleDirectory(), folderDisk)) {
        return false;
    }
    if (!RealDiskPath(fileDisk, fileReal) || !RealDiskPath(folderDisk, folderReal)) {
        return false;
    }
    struct stat info = {};
    // Directories and other objects that are not regular files are refused.
    if (stat(fileReal.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The added slash stops a folder "/game" from accepting "/game2/x".
    if (folderReal.empty() || folderReal.back() != '/') {
        folderReal += '/';
    }
    if (fileReal.compare(0, folderReal.size(), folderReal) != 0) {
        return false;
    }
    diskPath = fileReal;
    return true;
}
