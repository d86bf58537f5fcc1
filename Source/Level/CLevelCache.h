#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"

// The caches a level's loads write beside its level XML ("surface" here;
// the terrain and flat-object meshes keep theirs the same way) share one
// frame: a header, then the payload. docs/level-data.md has the bytes.
//
// A cache is used only when it is fresh: not older than a loose level XML
// (times of missing loose files are 0, equal counts as fresh) and stamped
// with the level's stored document as it is now. The stamp closes the hole
// of that time rule: a level shipped only as ".lbm" has time 0, so without
// it every cache, however old, would count as fresh.

// The stored level document's size and its trailing checksum, read without
// parsing it.
struct tLevelSourceStamp
{
    uint64_t iSize     = 0;
    uint64_t iChecksum = 0;

    bool operator==(const tLevelSourceStamp& o) const { return iSize == o.iSize && iChecksum == o.iChecksum; }
    bool operator!=(const tLevelSourceStamp& o) const { return !(*this == o); }
    // 32 hexadecimal digits, the form the "cache" document carries.
    std::string ToText() const;
};

// The stamp of the stored form of `levelXmlPath` (its ".lbm": the loose
// file, else the group member). False when there is none or it is shorter
// than a checksum; `stamp` is then zero.
bool ReadLevelSourceStamp(const std::string& levelXmlPath, tLevelSourceStamp& stamp);

// The stamp a sibling cache of a level carries: that of the level XML
// beside `cachePath` (its ".xml" sibling); zero when there is none.
tLevelSourceStamp GetLevelCacheStamp(const std::string& cachePath);

// The sibling of a level XML: the path up to and including its last ".",
// then `name` ("cache", "coll", "surface"...). A path without "." gives
// `name` alone.
std::string GetLevelSiblingPath(const std::string& levelXmlPath, const char* name);

// A loose file's last-write time as the caches compare it (signed 32-bit),
// 0 when there is no loose file of that name (a group member has time 0).
int32_t GetLevelFileTime(const std::string& path);

// The time rule alone: the cache is not older than the level XML.
bool IsLevelCacheTimeFresh(const std::string& cachePath, const std::string& levelXmlPath);

// Collects a cache's payload, then writes header and payload in one atomic
// replace: a reader never sees a cut file under the cache's name.
class CLevelCacheWriter
{
public:
    // `kind`: up to 8 characters ("surface", "terrain", "flat").
    CLevelCacheWriter(const char* kind, uint32_t version, const tLevelSourceStamp& stamp);

    void Write(const void* data, size_t size);
    void WriteU32(uint32_t value);
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteF32(float value);
    void Reserve(size_t payloadBytes) { m_bytes.reserve(kHeaderSize + payloadBytes); }

    // False, with a log line, when the file cannot be written; an old file
    // of that name then stays as it was.
    bool Commit(const std::string& path);

    static constexpr size_t kHeaderSize = 40;

private:
    std::vector<uint8_t> m_bytes;   // header space, then the payload
};

// Reads a cache's payload with every read checked against the bytes left:
// a count, length or read that would pass the payload's end (and so the
// file's or the group member's) fails, and the reader stays failed.
// Large reads go straight into the caller's memory.
class CLevelCacheReader
{
public:
    CLevelCacheReader();
    ~CLevelCacheReader();
    CLevelCacheReader(const CLevelCacheReader&) = delete;
    CLevelCacheReader& operator=(const CLevelCacheReader&) = delete;

    // Opens the loose file, else the group member, and checks the header:
    // magic, kind, version, stamp and a payload length equal to what the
    // file holds after the header. False when the cache is missing (no log
    // line) or stale ("Level cache %s is stale (%s); it is rebuilt.", level 1).
    bool Open(const std::string& path, const char* kind, uint32_t version, const tLevelSourceStamp& stamp);
    // The same over bytes in memory (header included); the bytes must
    // outlive the reader. For tests and fuzzing.
    bool OpenMemory(const uint8_t* bytes, size_t size, const char* kind, uint32_t version,
                    const tLevelSourceStamp& stamp, const std::string& nameForLog = "memory");
    // A payload alone in memory, no header (a second pass over bytes read).
    void OpenPayload(const uint8_t* bytes, size_t size);

    bool Read(void* buffer, size_t count);
    bool ReadU32(uint32_t& value);
    bool ReadI32(int32_t& value);
    bool ReadF32(float& value);
    bool Skip(uint64_t count);
    // A 32-bit count of elements of `elementSize` bytes each; false when
    // those elements cannot fit into the bytes left.
    bool ReadCount(uint32_t& count, size_t elementSize);

    uint64_t GetBytesLeft() const { return m_bFailed ? 0 : m_iLength - m_iPosition; }
    bool     IsAtEnd() const { return !m_bFailed && m_iPosition == m_iLength; }
    bool     HasFailed() const { return m_bFailed; }

    // Marks the cache stale with a reason and logs the line; false, for
    // returning.
    bool Fail(const char* reason);

private:
    enum eSource { SOURCE_NONE, SOURCE_LOOSE, SOURCE_GROUP, SOURCE_MEMORY };

    void Reset(eSource source, const std::string& name);
    bool CheckHeader(const uint8_t* header, uint64_t sizeAfterHeader, const char* kind, uint32_t version,
                     const tLevelSourceStamp& stamp);
    bool ReadSource(uint64_t offset, void* buffer, size_t count);
    bool Fill();

    eSource                         m_eSource = SOURCE_NONE;
    std::string                     m_sName;
    CReadOnlyFile                   m_file;
    const CGroupFile::tFileRecord*  m_member = nullptr;
    const uint8_t*                  m_memory = nullptr;
    uint64_t                        m_iBase = 0;       // payload's first byte in the source
    uint64_t                        m_iLength = 0;     // payload bytes
    uint64_t                        m_iPosition = 0;   // next payload byte to hand out
    bool                            m_bFailed = false;
    // Buffered window of the payload: [m_iBufferStart, + m_buffer.size()).
    std::vector<uint8_t>            m_buffer;
    uint64_t                        m_iBufferStart = 0;
    size_t                          m_iBufferFill = 0;
};
