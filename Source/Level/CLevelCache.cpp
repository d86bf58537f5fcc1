/*
 * Reads and writes the frame shared by a level's sibling caches. The frame starts with a 40-byte
 * header: magic, an 8-byte zero-padded kind, a 32-bit version, the 64-bit size and checksum of the
 * stored level document, and the 64-bit payload length, at offsets 0, 4, 12, 16, 24 and 32, all
 * little-endian. The writer builds the whole file in memory and fills in the payload length only
 * at Commit. The reader takes a loose file, a group member or memory as its source and checks the
 * header against the caller's kind, version and stamp. It then hands out payload bytes through a
 * 64 KB window and stays failed after its first overrun.
 */
#include "Source/Level/CLevelCache.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"

// Header and payload numbers are copied with memcpy in host order, so a big-endian host would read
// them differently; the build stops here instead.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the caches are little-endian and copied as they stand");

namespace {

constexpr uint8_t  kMagic[4]      = {'O', 'S', 'L', 'C'};
constexpr size_t   kKindLength    = 8;
constexpr size_t   kStampChecksum = 8;   // the stored document ends with it
// Size of the reader's buffered window; a read of at least this many bytes that starts outside the
// window bypasses it.
constexpr size_t   kBufferSize    = 64 * 1024;

uint32_t LoadU32(const uint8_t* at)
{
    // memcpy rather than a pointer cast, because header and payload offsets need not be aligned
    // for a 32- or 64-bit load.
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

uint64_t LoadU64(const uint8_t* at)
{
    uint64_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void StoreU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof(value)); }
void StoreU64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, sizeof(value)); }

// The kind as the header holds it: its characters, zero-padded to 8.
void KindBytes(const char* kind, uint8_t* out)
{
    // A shorter kind is padded with zero bytes, e.g. "flat" gives f, l, a, t and four zeros; a
    // longer one keeps its first 8 characters, and those 8 are all CheckHeader compares.
    std::memset(out, 0, kKindLength);
    const size_t length = std::min(std::strlen(kind), kKindLength);
    std::memcpy(out, kind, length);
}

// The stored form's name: the level XML path with its last three characters
// replaced, as the document cache reads it.
std::string StoredDocumentPath(const std::string& levelXmlPath)
{
    // An empty result makes ReadLevelSourceStamp report no stamp; otherwise "maps/a.xml" becomes
    // "maps/a.lbm", then made absolute.
    if (levelXmlPath.size() < 3) {
        return std::string();
    }
    return MakeAbsolutePath(levelXmlPath.substr(0, levelXmlPath.size() - 3) + "lbm");
}

}  // namespace

std::string tLevelSourceStamp::ToText() const
{
    // Two zero-padded 16-digit hex fields, size first, plus the terminating zero: 33 characters.
    char text[33];
    std::snprintf(text, sizeof(text), "%016" PRIx64 "%016" PRIx64, iSize, iChecksum);
    return text;
}

bool ReadLevelSourceStamp(const std::string& levelXmlPath, tLevelSourceStamp& stamp)
{
    // Zeroed first, so every false return leaves a zero stamp.
    stamp = tLevelSourceStamp();
    const std::string stored = StoredDocumentPath(levelXmlPath);
    if (stored.empty()) {
        return false;
    }
    // The loose file is tried before the group member, and only its last 8 bytes are read, so the
    // document is never parsed.
    uint8_t     checksum[kStampChecksum];
    std::string diskPath;
    if (FileExists(stored) && GetDiskPath(stored, diskPath)) {
        CReadOnlyFile file;
        if (!file.Open(diskPath) || file.GetSize() < kStampChecksum ||
            !file.ReadAt(file.GetSize() - kStampChecksum, checksum, kStampChecksum)) {
            return false;
        }
        stamp.iSize = file.GetSize();
    } else {
        const CGroupFile&              group  = CGroupFile::Instance();
        const CGroupFile::tFileRecord* member = group.FindFile(stored);
        if (!member || member->iSize < kStampChecksum ||
            !group.ReadMemberRange(*member, member->iSize - kStampChecksum, checksum, kStampChecksum)) {
            return false;
        }
        stamp.iSize = member->iSize;
    }
    // Kept as the host-order value of those 8 bytes, the same form the cache header stores and
    // compares.
    stamp.iChecksum = LoadU64(checksum);
    return true;
}

tLevelSourceStamp GetLevelCacheStamp(const std::string& cachePath)
{
    tLevelSourceStamp stamp;
    // The result is ignored: on failure the stamp stays zero, which then matches only a cache
    // written with a zero stamp.
    ReadLevelSourceStamp(GetLevelSiblingPath(cachePath, "xml"), stamp);
    return stamp;
}

std::string GetLevelSiblingPath(const std::string& levelXmlPath, const char* name)
{
    // The last dot anywhere in the path: "maps/a.xml" with "coll" gives "maps/a.coll"; "a", which
    // has no dot, gives "coll".
    const size_t dot = levelXmlPath.rfind('.');
    return (dot == std::string::npos ? std::string() : levelXmlPath.substr(0, dot + 1)) + name;
}

int32_t GetLevelFileTime(const std::string& path)
{
    // The modification time is cast to signed 32 bits; a file that exists only as a group member
    // counts as 0, like a missing one.
    return FileExists(path) ? static_cast<int32_t>(GetFileModificationTime(path)) : 0;
}

bool IsLevelCacheTimeFresh(const std::string& cachePath, const std::string& levelXmlPath)
{
    // Equal times count as fresh, so when both files are missing (both 0) this rule passes and
    // only the stamp decides.
    return GetLevelFileTime(cachePath) >= GetLevelFileTime(levelXmlPath);
}

// ---- writer ----

CLevelCacheWriter::CLevelCacheWriter(const char* kind, uint32_t version, const tLevelSourceStamp& stamp)
    : m_bytes(kHeaderSize, 0)
{
    // Bytes 32 to 39, the payload length, stay zero here; Commit writes them once the payload is
    // complete.
    std::memcpy(m_bytes.data(), kMagic, sizeof(kMagic));
    KindBytes(kind, m_bytes.data() + 4);
    StoreU32(m_bytes.data() + 12, version);
    StoreU64(m_bytes.data() + 16, stamp.iSize);
    StoreU64(m_bytes.data() + 24, stamp.iChecksum);
}

void CLevelCacheWriter::Write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Appends after everything written so far; calling Reserve first spares a large payload
    // repeated reallocation.
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void CLevelCacheWriter::WriteU32(uint32_t value)
{
    uint8_t bytes[4];
    StoreU32(bytes, value);
    Write(bytes, sizeof(bytes));
}

void CLevelCacheWriter::WriteF32(float value)
{
    uint32_t bits;
    // The float's bit pattern is stored unchanged, so NaNs and negative zero come back the same
    // through ReadF32.
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(bits);
}

bool CLevelCacheWriter::Commit(const std::string& path)
{
    // The payload length is the total minus the 40-byte header; the reader requires it to equal
    // what its source holds after the header, which is how a cut file is caught.
    StoreU64(m_bytes.data() + 32, m_bytes.size() - kHeaderSize);
    // Replaced whole, but not synced: a cache cut by a crash fails its
    // length check and is built again, while a sync of the terrain's tens of
    // megabytes would hold the loading step for a second.
    std::string diskPath;
    if (!GetDiskPath(MakeAbsolutePath(path), diskPath) ||
        !WriteFileAtomic(diskPath, m_bytes.data(), m_bytes.size(), false)) {
        CDebugLog::Instance().LogLevel(1, "Failed to write level cache file. (%s)", path.c_str());
        return false;
    }
    return true;
}

// ---- reader ----

CLevelCacheReader::CLevelCacheReader() = default;
CLevelCacheReader::~CLevelCacheReader() = default;

bool CLevelCacheReader::Fail(const char* reason)
{
    // Only the first failure is logged, and only when the reader has a name, so an OpenPayload
    // pass stays silent; m_bFailed then makes every later read return false.
    if (!m_bFailed && !m_sName.empty()) {
        CDebugLog::Instance().LogLevel(1, "Level cache %s is stale (%s); it is rebuilt.", m_sName.c_str(), reason);
    }
    m_bFailed = true;
    return false;
}

void CLevelCacheReader::Reset(eSource source, const std::string& name)
{
    m_eSource   = source;
    m_sName     = name;
    m_member    = nullptr;
    m_memory    = nullptr;
    m_iBase     = 0;
    m_iLength   = 0;
    m_iPosition = 0;
    m_bFailed   = false;
    m_iBufferStart = 0;
    m_iBufferFill  = 0;
}

bool CLevelCacheReader::Open(const std::string& path, const char* kind, uint32_t version,
                             const tLevelSourceStamp& stamp)
{
    const std::string absolute = MakeAbsolutePath(path);
    // The path as given, not the absolute one, becomes the name in the log line.
    Reset(SOURCE_NONE, path);
    uint64_t    size = 0;
    std::string diskPath;
    if (FileExists(absolute) && GetDiskPath(absolute, diskPath) && m_file.Open(diskPath)) {
        m_eSource = SOURCE_LOOSE;
        size      = m_file.GetSize();
    } else if ((m_member = CGroupFile::Instance().FindFile(absolute)) != nullptr) {
        m_eSource = SOURCE_GROUP;
        size      = m_member->iSize;
    } else {
        m_bFailed = true;   // missing: nothing to say, the caller builds it
        return false;
    }
    uint8_t header[CLevelCacheWriter::kHeaderSize];
    // The size check comes first, so a file shorter than 40 bytes never has its header read.
    if (size < sizeof(header) || !ReadSource(0, header, sizeof(header))) {
        return Fail("shorter than its header");
    }
    return CheckHeader(header, size - sizeof(header), kind, version, stamp);
}

bool CLevelCacheReader::OpenMemory(const uint8_t* bytes, size_t size, const char* kind, uint32_t version,
                                   const tLevelSourceStamp& stamp, const std::string& nameForLog)
{
    Reset(SOURCE_MEMORY, nameForLog);
    // Later reads stay inside these bytes because CheckHeader sets the payload length to exactly
    // size minus 40.
    m_memory = bytes;
    if (size < CLevelCacheWriter::kHeaderSize) {
        return Fail("shorter than its header");
    }
    return CheckHeader(bytes, size - CLevelCacheWriter::kHeaderSize, kind, version, stamp);
}

void CLevelCacheReader::OpenPayload(const uint8_t* bytes, size_t size)
{
    Reset(SOURCE_MEMORY, std::string());   // quiet: the caller names the cache
    m_memory  = bytes;
    // The base stays 0 and the length is the whole buffer, so reads start at the first byte given.
    m_iLength = size;
}

bool CLevelCacheReader::CheckHeader(const uint8_t* header, uint64_t sizeAfterHeader, const char* kind,
                                    uint32_t version, const tLevelSourceStamp& stamp)
{
    uint8_t kindBytes[kKindLength];
    KindBytes(kind, kindBytes);
    // The checks run in a fixed order, and the first mismatch gives the reason in the log line.
    if (std::memcmp(header, kMagic, sizeof(kMagic)) != 0) {
        return Fail("not a level cache");
    }
    if (std::memcmp(header + 4, kindBytes, kKindLength) != 0) {
        return Fail("another kind of cache");
    }
    if (LoadU32(header + 12) != version) {
        return Fail("another version");
    }
    if (LoadU64(header + 16) != stamp.iSize || LoadU64(header + 24) != stamp.iChecksum) {
        return Fail("made from another level document");
    }
    // Example: a 1000-byte file whose header says 960 passes; the same file cut to 900 bytes gives
    // 860 and fails here.
    if (LoadU64(header + 32) != sizeAfterHeader) {
        return Fail("payload length does not match the file");
    }
    // From here on, payload offsets are relative to byte 40 of the source.
    m_iBase   = CLevelCacheWriter::kHeaderSize;
    m_iLength = sizeAfterHeader;
    return true;
}

bool CLevelCacheReader::ReadSource(uint64_t offset, void* buffer, size_t count)
{
    switch (m_eSource) {
    case SOURCE_LOOSE:  return m_file.ReadAt(offset, buffer, count);
    case SOURCE_GROUP:  return CGroupFile::Instance().ReadMemberRange(*m_member, offset, buffer, count);
    // Offsets reach here only after Read or Fill have checked them against the payload length, or,
    // for the header, after Open's size check.
    case SOURCE_MEMORY: std::memcpy(buffer, m_memory + offset, count); return true;
    default:            return false;
    }
}

bool CLevelCacheReader::Read(void* buffer, size_t count)
{
    if (m_bFailed) {
        return false;
    }
    // m_iPosition never exceeds m_iLength, so the subtraction cannot wrap; every read passes this
    // check, even one of zero bytes.
    if (count > m_iLength - m_iPosition) {
        return Fail("a read past its end");
    }
    if (count == 0) {
        return true;   // an empty vector's buffer may be null
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // A memory source needs no window: bytes are copied straight from the payload.
    if (m_eSource == SOURCE_MEMORY) {
        std::memcpy(out, m_memory + m_iBase + m_iPosition, count);
        m_iPosition += count;
        return true;
    }
    // Each pass drains part of the window, reads the whole rest directly, or refills the window at
    // the current position. Example: 100 bytes at position 0 with an empty window fill bytes 0 to
    // 65535 and copy the first 100; a following read of 70000 takes the 65436 bytes left in the
    // window and refills for the remaining 4564.
    while (count > 0) {
        if (m_iPosition >= m_iBufferStart && m_iPosition < m_iBufferStart + m_iBufferFill) {
            const size_t at    = static_cast<size_t>(m_iPosition - m_iBufferStart);
            const size_t taken = std::min(count, m_iBufferFill - at);
            std::memcpy(out, m_buffer.data() + at, taken);
            out += taken;
            count -= taken;
            m_iPosition += taken;
        } else if (count >= kBufferSize) {
            // Big blocks skip the buffer: one read straight into place.
            if (!ReadSource(m_iBase + m_iPosition, out, count)) {
                return Fail("the file cannot be read");
            }
            m_iPosition += count;
            return true;
        } else if (!Fill()) {
            return false;
        }
    }
    return true;
}

bool CLevelCacheReader::Fill()
{
    m_buffer.resize(kBufferSize);
    // The window never reaches past the payload end; because Read has already checked its count
    // against the bytes left, wanted is at least 1 here and the loop always advances.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kBufferSize, m_iLength - m_iPosition));
    if (!ReadSource(m_iBase + m_iPosition, m_buffer.data(), wanted)) {
        return Fail("the file cannot be read");
    }
    // The window moves only after a successful read.
    m_iBufferStart = m_iPosition;
    m_iBufferFill  = wanted;
    return true;
}

bool CLevelCacheReader::ReadU32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!Read(bytes, sizeof(bytes))) {
        return false;
    }
    value = LoadU32(bytes);
    return true;
}

bool CLevelCacheReader::ReadI32(int32_t& value)
{
    uint32_t bits = 0;
    if (!ReadU32(bits)) {
        return false;
    }
    // The bits are read as two's complement, so all ones give -1.
    value = static_cast<int32_t>(bits);
    return true;
}

bool CLevelCacheReader::ReadF32(float& value)
{
    uint32_t bits = 0;
    if (!ReadU32(bits)) {
        return false;
    }
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool CLevelCacheReader::Skip(uint64_t count)
{
    if (m_bFailed) {
        return false;
    }
    if (count > m_iLength - m_iPosition) {
        return Fail("a read past its end");
    }
    // Only the position moves; skipped bytes still inside the window stay usable, and a later read
    // beyond it refills.
    m_iPosition += count;
    return true;
}

bool CLevelCacheReader::ReadCount(uint32_t& count, size_t elementSize)
{
    if (!ReadU32(count)) {
        return false;
    }
    // Dividing avoids overflowing count times size: 1000 elements of 16 bytes with 8000 bytes left
    // give 8000 / 16 = 500, which is under 1000, so the count fails. An element size of 0 skips
    // the check.
    if (elementSize > 0 && uint64_t(count) > GetBytesLeft() / elementSize) {
        return Fail("a count larger than the bytes left");
    }
    return true;
}
