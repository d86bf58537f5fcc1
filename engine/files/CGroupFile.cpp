/*
 * Serves the program's read-only group archive from one open file descriptor, with every read done
 * as a positioned read. Open checks the version word and the trailer, then CDirectoryParser pulls
 * the nested directory records through a buffered CDirectoryReader that never reads past the
 * trailer. Any bad record makes the archive close and stay empty. BuildIndex then flattens every
 * reachable member into an open-addressed hash table keyed by its canonical path inside the
 * archive. FindFile turns an absolute path into such a key in one pass, and the read, region and
 * position calls all go through it.
 */
#include "engine/files/CGroupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"

namespace {

constexpr uint32_t kVersion       = 1;
// Compared with memcmp over all 14 bytes, so the file's trailer must end in a zero byte as well.
constexpr char     kTrailer[14]   = "GrpFileSuffix";   // 13 letters and the zero byte
constexpr uint64_t kTrailerSize   = sizeof(kTrailer);
// The directory's first record starts right after the 4-byte version word.
constexpr uint64_t kFirstRecord   = 4;                 // after the version
// The smallest file and folder records: a length, no name, two numbers (a
// file) or two counts (a folder). Counts are checked against the bytes left
// with these, so a hostile count never allocates or loops past the file.
constexpr uint64_t kMinFileRecord   = 12;
// A folder record at its smallest is a 4-byte name length and two 4-byte counts, which makes 12
// bytes.
constexpr uint64_t kMinFolderRecord = 12;
// Members begin below 2^31: the format's offsets are signed seek positions.
constexpr uint64_t kMaxMemberOffset = 0x80000000u;

// Positioned read of exactly `count` bytes; false on a short read or error.
bool ReadAt(int fd, uint64_t position, void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // pread may return fewer bytes than asked, so the loop goes on from where the last call
    // stopped until `count` is used up.
    while (count > 0) {
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(position));
        // A read cut short by a signal is retried, not treated as a failure.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A zero return means end of file before `count` bytes were read. The caller gets false
        // rather than a partly filled buffer.
        if (got <= 0) {
            return false;
        }
        out += got;
        position += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    // Builds the value byte by byte, so the result is the same on any host byte order.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// The byte map of the canonical form (NormalizePath): ASCII letters lowered,
// "/" turned into "\\".
struct tCanonicalTable
{
    char map[256];
    tCanonicalTable()
    {
        for (int b = 0; b < 256; ++b) {
            // Built once during static initialisation. For example, 'Q' maps to 'q' and '/' maps
            // to '\\'. Bytes of 128 and above pass through unchanged.
            map[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : (b == '/' ? '\\' : b));
        }
    }
};
const tCanonicalTable g_canonical;

// The index's hash: eight bytes a step, then a final mix so both halves of
// the result are usable (low bits pick the slot, high bits are kept in it).
uint64_t HashKey(std::string_view key)
{
    uint64_t    hash = 0x9E3779B97F4A7C15ull ^ key.size();
    const char* at   = key.data();
    size_t      left = key.size();
    while (left >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
        at += 8;
        left -= 8;
    }
    if (left > 0) {
        uint64_t word = 0;
        std::memcpy(&word, at, left);
        hash = (hash ^ word) * 0x94D049BB133111EBull;
        hash ^= hash >> 29;
    }
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    hash ^= hash >> 32;
    return hash;
}

uint64_t SlotTag(uint64_t hash)
{
    // Only the high 32 bits of the hash go into a slot. The low half of the slot holds the entry
    // number.
    return hash & 0xFFFFFFFF00000000ull;
}

// Reads the directory records front to back through a window of the file.
// Never reads at or past `end` (the trailer), whatever the records claim.
class CDirectoryReader
{
public:
    CDirectoryReader(int fd, uint64_t start, uint64_t end) : m_fd(fd), m_position(start), m_end(end) {}

    // The number of bytes the directory still holds before the trailer. It never goes below zero,
    // because Read refuses any request larger than this.
    uint64_t Left() const { return m_end - m_position; }

    bool Read(void* out, size_t count)
    {
        // Checked before anything is copied, so a read that would cross `end` copies nothing and
        // leaves the position unchanged.
        if (count > Left()) {
            return false;
        }
        uint8_t* dest = static_cast<uint8_t*>(out);
        while (count > 0) {
            // The window is refilled only once it is used up. A small record costs a memcpy
            // instead of a system call.
            if (m_at == m_filled && !Fill()) {
                return false;
            }
            const size_t take = std::min(count, m_filled - m_at);
            std::memcpy(dest, m_buffer + m_at, take);
            m_at += take;
            m_position += take;
            dest += take;
            count -= take;
        }
        return true;
    }

    bool ReadU32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, sizeof(bytes))) {
            return false;
        }
        value = LittleEndian32(bytes);
        return true;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;
    int      m_fd;
    uint64_t m_position;   // file position of m_buffer[m_at]
    uint64_t m_end;
    uint8_t  m_buffer[kWindow];
    size_t   m_at     = 0;
    size_t   m_filled = 0;

    bool Fill()
    {
        // Near the end of the directory the last fill is shortened to the bytes left, so it never
        // reaches into the trailer.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kWindow, Left()));
        if (want == 0 || !ReadAt(m_fd, m_position, m_buffer, want)) {
            return false;
        }
        m_at     = 0;
        m_filled = want;
        return true;
    }
};

// Reads one directory record into `directory`. `error` names the first
// damage found; the caller empties the whole tree on failure.
class CDirectoryParser
{
public:
    CDirectoryParser(CDirectoryReader& reader, uint64_t dataEnd) : m_reader(reader), m_dataEnd(dataEnd) {}

    const char* Error() const { return m_sError; }

    bool ReadDirectory(CGroupFile::tDirectory& directory, int depth)
    {
        if (!ReadName(directory.name)) {
            return false;
        }
        uint32_t fileCount = 0;
        if (!ReadCount(fileCount, kMinFileRecord, "a file count larger than the directory")) {
            return false;
        }
        // Safe to reserve, because ReadCount has already bounded `fileCount` by the bytes left
        // divided by 12.
        directory.files.reserve(fileCount);
        for (uint32_t i = 0; i < fileCount; ++i) {
            CGroupFile::tFileRecord record;
            if (!ReadName(record.name) || !ReadNumber(record.iOffset) || !ReadNumber(record.iSize)) {
                return false;
            }
            if (record.iOffset >= kMaxMemberOffset) {
                return Fail("a member beginning beyond 2 GiB");
            }
            // The sum is taken in 64 bits, so an offset near 2^31 plus a size near 2^32 cannot
            // wrap around and pass the check.
            if (uint64_t(record.iOffset) + record.iSize > m_dataEnd) {
                return Fail("a member past the end of the file");
            }
            directory.files.push_back(record);
        }
        uint32_t folderCount = 0;
        if (!ReadCount(folderCount, kMinFolderRecord, "a folder count larger than the directory")) {
            return false;
        }
        // The root is depth 0, so folders may nest down to depth kMaxDepth. This also bounds how
        // deep this method recurses.
        if (folderCount > 0 && depth + 1 > CGroupFile::kMaxDepth) {
            return Fail("folders nested too deep");
        }
        for (uint32_t i = 0; i < folderCount; ++i) {
            auto folder = std::make_unique<CGroupFile::tDirectory>();
            if (!ReadDirectory(*folder, depth + 1)) {
                return false;   // `folder` dies here; the caller empties the rest
            }
            // Ownership passes to the tree only after the folder parsed completely. Close's
            // DeleteChildren later frees it.
            directory.AddChild(folder.release());
        }
        return true;
    }

private:
    CDirectoryReader& m_reader;
    uint64_t          m_dataEnd;
    const char*       m_sError = "the directory ends early";
    char              m_name[CGroupFile::kMaxNameLength];

    bool Fail(const char* error)
    {
        m_sError = error;
        return false;
    }

    bool ReadNumber(uint32_t& value) { return m_reader.ReadU32(value); }

    bool ReadCount(uint32_t& count, uint64_t minRecord, const char* error)
    {
        if (!m_reader.ReadU32(count)) {
            return false;
        }
        // For example, with 120 bytes left and a 12-byte minimum, a count of 10 passes and a count
        // of 11 fails.
        return uint64_t(count) * minRecord <= m_reader.Left() ? true : Fail(error);
    }

    bool ReadName(hashstring_grpname& name)
    {
        uint32_t length = 0;
        if (!m_reader.ReadU32(length)) {
            return false;
        }
        // An empty name is allowed here. IsReachableName later keeps it out of the index.
        if (length == 0) {
            name = hashstring_grpname();
            return true;
        }
        if (length > CGroupFile::kMaxNameLength) {
            return Fail("a name longer than 259 bytes");
        }
        // `length` is at most kMaxNameLength here, which is the size of m_name.
        if (!m_reader.Read(m_name, length)) {
            return false;
        }
        std::string text(m_name, length);
        NormalizePath(text);
        name = hashstring_grpname(std::string_view(text));
        return true;
    }
};

// A name the lookup can reach: one non-empty component. Names holding a
// separator or a zero byte break the format's rule and are left out of the
// index, as a walk by components would never reach them either.
bool IsReachableName(const std::string& name)
{
    // The pattern is built with an explicit length of 3. Built from the literal alone, it would
    // stop at the zero byte and leave that byte out.
    return !name.empty() && name.find_first_of(std::string("\\/\0", 3)) == std::string::npos;
}

}  // namespace

CGroupFile::CGroupFile() = default;

CGroupFile::~CGroupFile()
{
    // Releases the descriptor and frees the folder tree.
    Close();
}

CGroupFile& CGroupFile::Instance()
{
    // A function-local static, constructed on the first call.
    static CGroupFile s_instance;
    return s_instance;
}

void CGroupFile::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    // Subfolders are owned by the tree and freed here. The root object itself is only reset.
    m_root.DeleteChildren();
    m_root.files.clear();
    m_root.name = hashstring_grpname();
    m_indexSlots.clear();
    m_indexEntries.clear();
    m_sIndexKeys.clear();
    m_sProgramFolder.clear();
    m_sProgramFolderAsGiven.clear();
    m_sDiskPath.clear();
    m_iArchiveSize = 0;
}

bool CGroupFile::Open(const std::string& path)
{
    // Starts from the empty state, so a failure anywhere below leaves no part of an earlier
    // archive behind.
    Close();
    m_sArchivePath = MakeAbsolutePath(path);
    const char* const shown = m_sArchivePath.c_str();

    int fd = -1;
    struct stat info;
    if (GetDiskPath(m_sArchivePath, m_sDiskPath)) {
        fd = open(m_sDiskPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    // Only a regular file is accepted. A directory or a device at that path counts as not opened.
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        CDebugLog::Instance().LogLevel(1, "Failed to open group file %s.", shown);
        m_sDiskPath.clear();
        return false;
    }
    m_fd           = fd;
    m_iArchiveSize = static_cast<uint64_t>(info.st_size);
    CDebugLog::Instance().LogLevel(1, "Opening group file %s.", shown);

    uint8_t  versionBytes[4];
    // A file shorter than 4 bytes gives version 0 and is refused like any other wrong version.
    const uint32_t version = ReadAt(m_fd, 0, versionBytes, 4) ? LittleEndian32(versionBytes) : 0;
    if (version != kVersion) {
        CDebugLog::Instance().LogLevel(0, "Wrong version of the group file %ui. Must be %ui.", version, kVersion);
        Close();
        return false;
    }
    char trailer[kTrailerSize];
    // Anything shorter than 18 bytes (the version plus the trailer) cannot hold both, so it is
    // refused before the trailer read is attempted.
    if (m_iArchiveSize < kFirstRecord + kTrailerSize ||
        !ReadAt(m_fd, m_iArchiveSize - kTrailerSize, trailer, kTrailerSize) ||
        std::memcmp(trailer, kTrailer, kTrailerSize) != 0) {
        CDebugLog::Instance().LogLevel(0, "Wrong suffix signature of the group file. File corrupt.");
        Close();
        return false;
    }

    // Member data and directory records must both end before the trailer. This bound is used for
    // both checks.
    const uint64_t dataEnd = m_iArchiveSize - kTrailerSize;
    // The reader's window is large; keep it off the stack.
    auto reader = std::make_unique<CDirectoryReader>(m_fd, kFirstRecord, dataEnd);
    CDirectoryParser parser(*reader, dataEnd);
    if (!parser.ReadDirectory(m_root, 0)) {
        CDebugLog::Instance().LogLevel(0, "Wrong directory of the group file %s: %s. File corrupt.", shown,
                                       parser.Error());
        Close();
        return false;
    }

    m_sProgramFolderAsGiven = GetModuleDirectory();
    m_sProgramFolder        = m_sProgramFolderAsGiven;
    NormalizePath(m_sProgramFolder);
    // The fast path in FindFile reads folder.back(). Clearing the raw prefix when the folder is
    // empty keeps that read from happening on an empty string.
    if (m_sProgramFolder.empty() || m_sProgramFolderAsGiven[0] == '\\') {
        m_sProgramFolderAsGiven.clear();   // the fast path assumes no dropped leading backslash
    }
    if (!BuildIndex(m_root, std::string())) {
        CDebugLog::Instance().LogLevel(0, "Wrong directory of the group file %s: %s. File corrupt.", shown,
                                       "more member paths than an index can hold");
        Close();
        return false;
    }
    return true;
}

bool CGroupFile::BuildIndex(const tDirectory& directory, const std::string& prefix)
{
    for (const tFileRecord& record : directory.files) {
        // Members that no lookup could reach are skipped rather than failing the whole archive.
        if (!IsReachableName(record.name.str()) || prefix.size() + record.name.str().size() > kMaxIndexedPath) {
            continue;
        }
        // Checked before appending, so the key store never grows past kMaxIndexBytes. That limit
        // also keeps every key offset within 32 bits.
        if (m_sIndexKeys.size() + prefix.size() + record.name.str().size() > kMaxIndexBytes) {
            return false;
        }
        // The first of equal names stays, as a walk in order would find it.
        AddToIndex(prefix + record.name.str(), &record);
    }
    // A later folder of the same name is never entered by a lookup. Names
    // are interned, so their records tell them apart.
    std::unordered_set<const HashStringRecord*> seen;
    // Keys are built as prefix plus name, with a backslash after each folder. For example, folder
    // "data" holding "tree.x" gives the key "data\\tree.x".
    for (const tDirectory* child = directory.GetFirstChild(); child; child = child->GetNext()) {
        const std::string& name = child->name.str();
        // The +1 counts the backslash that will follow the folder name in the prefix.
        if (!IsReachableName(name) || prefix.size() + name.size() + 1 > kMaxIndexedPath ||
            !seen.insert(child->name.GetRecord()).second) {
            continue;
        }
        if (!BuildIndex(*child, prefix + name + "\\")) {
            return false;
        }
    }
    return true;
}

bool CGroupFile::AddToIndex(const std::string& key, const tFileRecord* record)
{
    // A key that is already indexed keeps its first record. BuildIndex ignores this false on
    // purpose.
    if (FindMember(key)) {
        return false;
    }
    // Grows before inserting, so at least half of the slots stay empty. For example, 64 slots hold
    // 32 entries, and adding the 33rd (66 > 64) doubles the table to 128.
    if ((m_indexEntries.size() + 1) * 2 > m_indexSlots.size()) {
        GrowIndex();
    }
    tIndexEntry entry;
    entry.iKeyOffset = static_cast<uint32_t>(m_sIndexKeys.size());
    entry.iKeyLength = static_cast<uint32_t>(key.size());
    entry.record     = record;
    m_sIndexKeys += key;
    m_indexEntries.push_back(entry);

    const uint64_t hash = HashKey(key);
    const size_t   mask = m_indexSlots.size() - 1;
    size_t         at   = hash & mask;
    // Linear probing. It always ends, because the growth rule keeps empty slots in the table.
    while (m_indexSlots[at] != 0) {
        at = (at + 1) & mask;
    }
    // Entry numbers start at 1, so an occupied slot is never 0, even when its hash tag is 0.
    m_indexSlots[at] = SlotTag(hash) | m_indexEntries.size();
    return true;
}

void CGroupFile::GrowIndex()
{
    // Discards every old slot and rehashes all entries into a table of twice the size. Sizes stay
    // powers of two, so `hash & mask` picks a slot.
    m_indexSlots.assign(std::max<size_t>(64, m_indexSlots.size() * 2), 0);
    const size_t mask = m_indexSlots.size() - 1;
    for (size_t number = 0; number < m_indexEntries.size(); ++number) {
        const tIndexEntry& entry = m_indexEntries[number];
        // Hashes are not stored, so each key is hashed again from the key store.
        const uint64_t     hash  = HashKey(std::string_view(m_sIndexKeys).substr(entry.iKeyOffset, entry.iKeyLength));
        size_t             at    = hash & mask;
        while (m_indexSlots[at] != 0) {
            at = (at + 1) & mask;
        }
        m_indexSlots[at] = SlotTag(hash) | (number + 1);
    }
}

const CGroupFile::tFileRecord* CGroupFile::FindMember(std::string_view canonicalPath) const
{
    if (m_indexSlots.empty()) {
        return nullptr;
    }
    const uint64_t hash = HashKey(canonicalPath);
    const uint64_t tag  = SlotTag(hash);
    const size_t   mask = m_indexSlots.size() - 1;
    // The probe ends at the first empty slot, which exists because the table is at most half full.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint64_t slot = m_indexSlots[at];
        if (slot == 0) {
            return nullptr;
        }
        // The tag comparison rules out most collisions cheaply. The length and byte comparison
        // below settles a match.
        if (SlotTag(slot) == tag) {
            // The low half holds the entry number plus one. For example, a low half of 5 means
            // m_indexEntries[4].
            const tIndexEntry& entry = m_indexEntries[(slot & 0xFFFFFFFFu) - 1];
            if (entry.iKeyLength == canonicalPath.size() &&
                std::memcmp(m_sIndexKeys.data() + entry.iKeyOffset, canonicalPath.data(), entry.iKeyLength) == 0) {
                return entry.record;
            }
        }
    }
}

const CGroupFile::tFileRecord* CGroupFile::FindFile(const std::string& path) const
{
    if (!IsOpen()) {
        return nullptr;
    }
    // One pass makes the path canonical (as NormalizePath would), checks
    // that it begins with the program folder and keeps only the rest: this
    // runs for every file a loader asks for.
    const std::string& folder = m_sProgramFolder;
    char        stackBuffer[512];
    std::string heapBuffer;
    char*       rest = stackBuffer;
    // The remainder can never be longer than the path, so a buffer of the path's size is always
    // enough.
    if (path.size() > sizeof(stackBuffer)) {
        heapBuffer.resize(path.size());
        rest = &heapBuffer[0];
    }
    size_t matched  = 0;
    size_t length   = 0;
    char   previous = 0;
    // A single leading backslash on the path is skipped before it is matched against the folder.
    size_t i        = !path.empty() && path[0] == '\\' ? 1 : 0;
    // Loaders build their paths from GetModuleDirectory(): that prefix, byte
    // for byte, needs no folding.
    const std::string& raw = m_sProgramFolderAsGiven;
    // On an exact byte match of the raw prefix, the whole canonical folder counts as matched.
    // Setting `previous` to its last byte lets a separator right after the prefix be collapsed as
    // the slow path would.
    if (!raw.empty() && path.size() > raw.size() && std::memcmp(path.data(), raw.data(), raw.size()) == 0) {
        matched  = folder.size();
        previous = folder.back();
        i        = raw.size();
    }
    for (; i < path.size(); ++i) {
        const char c = g_canonical.map[static_cast<uint8_t>(path[i])];
        // Runs of separators fold into one, so "Data//Tree.X" becomes "data\\tree.x".
        if (c == '\\' && previous == '\\') {
            continue;
        }
        previous = c;
        // The folder is matched one byte at a time. The first differing byte means the path lies
        // outside the program folder.
        if (matched < folder.size()) {
            if (c != folder[matched]) {
                return nullptr;
            }
            ++matched;
        } else {
            rest[length++] = c;
        }
    }
    // A path that ends inside the folder prefix, or is a shorter path, is not found.
    if (matched < folder.size()) {
        return nullptr;
    }
    // Empty components are dropped: after the folder's own final backslash,
    // only a trailing separator can be left.
    while (length > 0 && rest[length - 1] == '\\') {
        --length;
    }
    // An empty remainder means the path named the program folder itself, which is never a member.
    return length == 0 ? nullptr : FindMember(std::string_view(rest, length));
}

bool CGroupFile::FileExists(const std::string& path) const
{
    return FindFile(path) != nullptr;
}

bool CGroupFile::GetFilePosition(const std::string& path, uint32_t& offset, uint32_t& size) const
{
    const tFileRecord* const record = FindFile(path);
    if (!record) {
        return false;
    }
    offset = record->iOffset;
    size   = record->iSize;
    return true;
}

bool CGroupFile::GetRegion(const std::string& path, tGroupFileRegion& region) const
{
    const tFileRecord* const record = FindFile(path);
    if (!record) {
        return false;
    }
    region.sDiskPath = m_sDiskPath;
    region.iOffset   = record->iOffset;
    region.iSize     = record->iSize;
    return true;
}

bool CGroupFile::ReadFile(const std::string& path, std::vector<uint8_t>& bytes) const
{
    const tFileRecord* const record = FindFile(path);
    if (!record) {
        // Clearing here keeps the rule that a false result always leaves `bytes` empty.
        bytes.clear();
        return false;
    }
    return ReadMember(*record, bytes, path);
}

bool CGroupFile::ReadMember(const tFileRecord& record, std::vector<uint8_t>& bytes, const std::string& nameForLog) const
{
    // Records were checked against the file's size at Open; a read can still
    // fail when the file was cut or the disk fails meanwhile.
    bytes.resize(record.iSize);
    // No read is made for an empty member. It succeeds only while the archive is open.
    if (record.iSize == 0) {
        return IsOpen();
    }
    if (!IsOpen() || !ReadAt(m_fd, record.iOffset, bytes.data(), bytes.size())) {
        CDebugLog::Instance().LogLevel(1, "Error in group file! Failed to read file %s! (Position %u, size %u).",
                                       nameForLog.c_str(), record.iOffset, record.iSize);
        bytes.clear();
        return false;
    }
    return true;
}

bool CGroupFile::ReadMemberRange(const tFileRecord& record, uint64_t offset, void* buffer, size_t count) const
{
    // The test is written as `count > iSize - offset` so it cannot overflow. Since `offset` was
    // checked first, the subtraction never wraps. For example, with a size of 100 and an offset of
    // 90, a count of 10 passes and 11 fails.
    if (!IsOpen() || offset > record.iSize || count > record.iSize - offset) {
        return false;
    }
    return count == 0 || ReadAt(m_fd, record.iOffset + offset, buffer, count);
}

void CGroupFile::FindFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                           bool recurse) const
{
    std::string extension;
    if (mask == "*.x") {
        extension = ".x";
    } else if (mask == "*.lbm") {
        extension = ".lbm";
    } else {
        return;
    }
    const std::string programFolder = GetModuleDirectory();
    // The prefix is compared with the current GetModuleDirectory(), byte for byte with no case
    // folding, not with the folder saved at Open.
    if (!IsOpen() || folder.size() < programFolder.size() || folder.compare(0, programFolder.size(), programFolder) != 0) {
        return;
    }
    std::string canonicalFolder = folder;
    NormalizePath(canonicalFolder);
    std::string rest = folder.substr(programFolder.size());
    NormalizePath(rest);

    const tDirectory* directory = &m_root;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        // Empty components, from doubled or trailing separators, are skipped.
        if (end > start) {
            const std::string component = rest.substr(start, end - start);
            const tDirectory* next = directory->GetFirstChild();
            // Takes the first subfolder of that name, the same one the index would have entered.
            while (next && next->name.compare(component.c_str()) != 0) {
                next = next->GetNext();
            }
            if (!next) {
                return;
            }
            directory = next;
        }
        start = end + 1;
    }

    struct tLister
    {
        const std::string& sExtension;
        bool               bRecurse;
        void List(std::vector<std::string>& out, const tDirectory& directory, const std::string& text) const
        {
            for (const tFileRecord& record : directory.files) {
                const std::string& name = record.name.str();
                const size_t dot = name.rfind('.');
                // Only the text from the last dot is compared. For example, "tree.x" matches ".x",
                // while "a.x.lbm" matches only ".lbm".
                if (dot != std::string::npos && name.compare(dot, std::string::npos, sExtension) == 0) {
                    out.push_back(text + "\\" + name);
                }
            }
            if (bRecurse) {
                for (const tDirectory* child = directory.GetFirstChild(); child; child = child->GetNext()) {
                    // Each subfolder's text grows by a backslash and its name, so listed paths
                    // keep the folder's canonical form.
                    List(out, *child, text + "\\" + child->name.str());
                }
            }
        }
    };
    tLister{extension, recurse}.List(list, *directory, canonicalFolder);
}
