#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The bytes of one video: a loose file, a bounded region of a file (a member
// of the group file), or a block of memory. The player reads it front to
// back in blocks; nothing seeks.
class CVideoSource
{
public:
    virtual ~CVideoSource() = default;
    // Up to `size` bytes into `buffer`. 0 at the end of the data, and on a
    // read error (the video then ends as at its last byte).
    virtual size_t Read(void* buffer, size_t size) = 0;
};

// `length` bytes of the file at `diskPath` from `offset`; a length of 0 reads
// to the end of the file. A region never yields a byte past its end, so a
// member of an archive reads alone. Null when the file cannot be opened.
std::unique_ptr<CVideoSource> OpenVideoFileRegion(const std::string& diskPath, uint64_t offset, uint64_t length);

// A copy of `size` bytes (fuzzing and tests).
std::unique_ptr<CVideoSource> CreateMemoryVideoSource(const void* data, size_t size);
