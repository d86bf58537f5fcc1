#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/log/CLogDevice.h"

// The debug log's file output: every line is appended to
// folder\DebugNNNN.log, opening and closing the file each time so that a
// crash loses nothing already written; a new file starts every
// `linesPerFile` lines (0: never).
//
// Created once at start: the logs of the previous run are packed into
// folder\Zip\<date of the first log>.zip (at most 20 archives are kept), the
// folder is made when missing (its parent must exist), and the packed logs
// are deleted. A log that did not reach a complete archive stays where it is.
// Nothing here fails the program: a folder that cannot be written loses its
// lines.
class CLogDeviceFile : public CLogDevice
{
public:
    static constexpr int kMaxArchives = 20;

    CLogDeviceFile(const std::string& folder, int linesPerFile);
    // Leaves the debug log if it was added there.
    ~CLogDeviceFile() override;
    CLogDeviceFile(const CLogDeviceFile&) = delete;
    CLogDeviceFile& operator=(const CLogDeviceFile&) = delete;

    void Write(int level, const std::string& line) override;

    const std::string& GetFolder() const          { return m_sFolder; }
    const std::string& GetCurrentFilePath() const { return m_sCurrentFilePath; }
    int                GetFileNumber() const      { return m_iFileNumber; }

    // The archive's file name for logs last written at `time` (seconds since
    // 1970), in local time: "Wed_Jan_02_02-03-55_1980.zip".
    static std::string ArchiveName(uint32_t time);

private:
    // The logs that are now inside a closed archive on disk.
    std::vector<std::string> ArchiveOldLogs();
    void DeleteOldLogs(const std::vector<std::string>& packed);
    void PruneArchives(const std::string& zipFolder);
    void SelectFile(int number);

    std::string m_sFolder;
    int         m_iLinesPerFile = 0;
    int         m_iFileNumber   = 0;
    int         m_iLineCount    = 0;
    std::string m_sCurrentFilePath;
    std::string m_sDiskPath;           // of the current file; resolved once per file
    bool        m_bToldFailure = false;
};
