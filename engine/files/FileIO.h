#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes on disk paths (POSIX form, '/' separators).
// The engine's backslash data paths reach the disk through the path layer,
// which turns them into disk paths first.

// A regular file opened for positioned reads (readers that check each field
// against the bytes left, such as the level caches). Closed with the object.
class CReadOnlyFile
{
public:
    CReadOnlyFile() = default;
    ~CReadOnlyFile();
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    // False when the path is not a regular file that can be opened.
    bool     Open(const std::string& diskPath);
    bool     IsOpen() const { return m_fd >= 0; }
    uint64_t GetSize() const { return m_iSize; }
    // `count` bytes from `offset`. False, with nothing promised about
    // `buffer`, when the range does not lie inside the file (as it was when
    // opened) or the read fails.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;

private:
    int      m_fd = -1;
    uint64_t m_iSize = 0;
};

// False when the file cannot be opened or read; `bytes` is then empty.
bool ReadWholeFile(const std::string& diskPath, std::vector<uint8_t>& bytes);

// Writes a temporary file in the same folder, checks every write, flushes
// and syncs it, then renames it over `diskPath`. On any failure the old file
// is left as it was, the temporary file is removed, and false is returned.
// Without `durable` nothing waits for the disk: for files that are checked
// whole when read and can be made again (caches), where a sync of tens of
// megabytes would stall the frame for a second.
bool WriteFileAtomic(const std::string& diskPath, const void* data, size_t size, bool durable = true);
