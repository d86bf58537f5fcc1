/*
 * Provides the two video byte sources: a file region read with pread from a moving position up to
 * a fixed end, and an owned copy of a memory block. OpenVideoFileRegion measures the file and
 * clamps the region before handing the descriptor to the region source, which closes it when
 * destroyed.
 */
#include "engine/video/CVideoSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A file descriptor and the window [position, end) still to be read.
class CFileRegionSource final : public CVideoSource
{
public:
    CFileRegionSource(int fd, uint64_t offset, uint64_t end) : m_fd(fd), m_iPosition(offset), m_iEnd(end) {}
    ~CFileRegionSource() override { ::close(m_fd); }
    CFileRegionSource(const CFileRegionSource&) = delete;
    CFileRegionSource& operator=(const CFileRegionSource&) = delete;

    size_t Read(void* buffer, size_t size) override
    {
        // The position never passes the end, so this cannot wrap; want is limited to what remains
        // of the window.
        const uint64_t left = m_iEnd - m_iPosition;
        const size_t   want = static_cast<size_t>(std::min<uint64_t>(size, left));
        if (want == 0) {
            return 0;
        }
        ssize_t got;
        do {
            // pread reads at an explicit offset, so the descriptor's own file position is never
            // used; reads interrupted by a signal are retried.
            got = ::pread(m_fd, buffer, want, static_cast<off_t>(m_iPosition));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            m_iPosition = m_iEnd;   // an unreadable file ends here
            return 0;
        }
        m_iPosition += static_cast<uint64_t>(got);
        return static_cast<size_t>(got);
    }

private:
    int      m_fd;
    uint64_t m_iPosition;
    uint64_t m_iEnd;
};

class CMemorySource final : public CVideoSource
{
public:
    CMemorySource(const void* data, size_t size)
    {
        // A zero size copies nothing, so data may be null then.
        if (size != 0) {
            m_bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        }
    }

    size_t Read(void* buffer, size_t size) override
    {
        // The position never exceeds the copy's size, so this cannot wrap; past the end, count is
        // 0.
        const size_t count = std::min(size, m_bytes.size() - m_iPosition);
        if (count != 0) {
            std::memcpy(buffer, m_bytes.data() + m_iPosition, count);
        }
        m_iPosition += count;
        return count;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t               m_iPosition = 0;
};

}  // namespace

std::unique_ptr<CVideoSource> OpenVideoFileRegion(const std::string& diskPath, uint64_t offset, uint64_t length)
{
    const int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // An offset exactly at the end of the file is accepted and gives an empty region.
    if (size < 0 || offset > static_cast<uint64_t>(size)) {
        ::close(fd);
        return nullptr;
    }
    const uint64_t fileEnd = static_cast<uint64_t>(size);
    // Length is clamped to what lies after offset before the addition, so it cannot overflow: a
    // 100-byte file, offset 90 and length 50 give end 100.
    const uint64_t end = length == 0 ? fileEnd : std::min(fileEnd, offset + std::min(length, fileEnd - offset));
    return std::make_unique<CFileRegionSource>(fd, offset, end);
}

std::unique_ptr<CVideoSource> CreateMemoryVideoSource(const void* data, size_t size)
{
    return std::make_unique<CMemorySource>(data, size);
}
