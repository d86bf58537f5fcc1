/*
 * Writes the debug log to numbered files in one folder and archives the previous run's files at
 * start. The constructor keeps a fixed order: old logs are packed into a zip under a temporary
 * name, the folder is made, and only logs that reached a complete archive are deleted. It then
 * selects file 0. Write appends each line to the file picked from its line count, caching the
 * resolved disk path until SelectFile clears it.
 */
#include "engine/log/CLogDeviceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/base/StringUtil.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CZipper.h"
#include "engine/platform/core/CPlatformDisk.h"

CLogDeviceFile::CLogDeviceFile(const std::string& folder, int linesPerFile)
    : m_sFolder(folder), m_iLinesPerFile(linesPerFile)
{
    const std::vector<std::string> packed = ArchiveOldLogs();
    CreateDirectories(m_sFolder);
    DeleteOldLogs(packed);
    SelectFile(0);
}

CLogDeviceFile::~CLogDeviceFile()
{
    // Removing a device that was never added leaves the list unchanged.
    CDebugLog::Instance().RemoveDevice(this);
}

void CLogDeviceFile::SelectFile(int number)
{
    m_iFileNumber      = number;
    // Number 3 gives "<folder>\Debug0003.log"; clearing the disk path makes the next Write resolve
    // it again.
    m_sCurrentFilePath = m_sFolder + FormatString("\\Debug%.4i.log", number);
    m_sDiskPath.clear();
}

void CLogDeviceFile::Write(int /*level*/, const std::string& line)
{
    ++m_iLineCount;
    if (m_iLinesPerFile > 0) {
        const int number = m_iLineCount / m_iLinesPerFile;
        if (number != m_iFileNumber) {
            SelectFile(number);
        }
    }
    // Nothing in here may log: it runs inside the log's own Write.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_sDiskPath.empty() &&
            CPlatformDisk::ToDiskPath(m_sCurrentFilePath, m_sDiskPath) != eDiskResult::OK) {
            m_sDiskPath.clear();
            break;
        }
        std::FILE* file = std::fopen(m_sDiskPath.c_str(), "a");
        if (file != nullptr) {
            const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
            if (std::fclose(file) == 0 && written) {
                return;
            }
            break;
        }
        // The folder may have been made or renamed since the path was found.
        m_sDiskPath.clear();
    }
    // The line is lost; say so once where someone watching may see it.
    if (!m_bToldFailure) {
        m_bToldFailure = true;
        std::fprintf(stderr, "Debug log: cannot write '%s' (%s); log lines are lost\n", m_sCurrentFilePath.c_str(),
                     std::strerror(errno));
    }
}

std::string CLogDeviceFile::ArchiveName(uint32_t time)
{
    static const char* const kDays[]   = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The % 7 and % 12 keep the table indices in range.
    std::string name = FormatString("%s %s %02d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                                    kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                                    local.tm_sec, local.tm_year + 1900) +
                       ".zip";
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), ':', '-');
    return name;
}

std::vector<std::string> CLogDeviceFile::ArchiveOldLogs()
{
    std::vector<std::string> logs;
    ScanDirectory(logs, m_sFolder, "*.log", false, false);
    if (logs.empty()) {
        return {};
    }
    const std::string zipFolder = m_sFolder + "\\Zip";
    CreateDirectories(zipFolder);
    // A time of 0 counts as unreadable and keeps every log unpacked.
    const uint32_t time = GetFileModificationTime(logs.front());
    if (time == 0) {
        CDebugLog::Instance().Log("Warning: old debug logs kept unpacked: cannot read the time of '%s'",
                                  logs.front().c_str());
        return {};
    }
    const std::string archive = zipFolder + "\\" + ArchiveName(time);
    // Packed under another name first: an archive of the same name is
    // replaced only by a complete one.
    const std::string partial = archive + ".part";
    if (FileExists(partial)) {
        DeleteFile(partial);
    }

    std::vector<std::string> packed;
    CZipper zipper;
    if (!zipper.Open(partial, m_sFolder, false)) {
        CDebugLog::Instance().Log("Warning: old debug logs kept unpacked: cannot create '%s'", archive.c_str());
        return {};
    }
    for (const std::string& log : logs) {
        // Flat, so each log is stored under its bare file name; only logs actually added are
        // deleted later.
        if (zipper.AddFile(log, true)) {
            packed.push_back(log);
        }
    }
    // Renamed only after the data is closed and synced, so the final name holds a complete
    // archive; any failure deletes the partial file and returns no packed logs, so no log is
    // deleted.
    const bool complete = zipper.Close() && CPlatformDisk::SyncFile(partial) == eDiskResult::OK &&
                          RenameFile(partial, archive);
    if (!complete) {
        DeleteFile(partial);
        CDebugLog::Instance().Log("Warning: old debug logs kept unpacked: cannot write '%s'", archive.c_str());
        return {};
    }
    if (packed.size() != logs.size()) {
        CDebugLog::Instance().Log("Warning: %zu old debug logs could not be packed into '%s' and are kept",
                                  logs.size() - packed.size(), archive.c_str());
    }
    PruneArchives(zipFolder);
    return packed;
}

void CLogDeviceFile::PruneArchives(const std::string& zipFolder)
{
    std::vector<std::string> archives;
    ScanDirectory(archives, zipFolder, "*.zip", false, false);
    std::vector<uint32_t> times;
    for (const std::string& archive : archives) {
        times.push_back(GetFileModificationTime(archive));
    }
    // Deletes the archive with the oldest modification time until 20 remain: 22 archives lose
    // their two oldest, and a tie takes the one scanned first.
    while (archives.size() > static_cast<size_t>(kMaxArchives)) {
        size_t oldest = 0;
        for (size_t i = 1; i < archives.size(); ++i) {
            if (times[i] < times[oldest]) {
                oldest = i;
            }
        }
        DeleteFile(archives[oldest]);
        archives.erase(archives.begin() + static_cast<std::ptrdiff_t>(oldest));
        times.erase(times.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}

void CLogDeviceFile::DeleteOldLogs(const std::vector<std::string>& packed)
{
    for (const std::string& log : packed) {
        DeleteFile(log);
    }
}
