#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/hashstring.h"
#include "engine/xml/tmTree.h"

// A region of the group file on disk: where a member's bytes lie, for the
// callers that stream them (sound, music, video) instead of reading them.
struct tGroupFileRegion
{
    std::string sDiskPath;   // the archive's disk path (POSIX form)
    uint64_t    iOffset = 0; // first byte of the member in that file
    uint64_t    iSize   = 0; // the member's length; a reader never goes past it
};

// The read-only archive "Data.grp" that holds the program's data. Loaders ask
// it after the loose file on disk was not found. docs/data-formats.md has the
// byte layout.
//
// The directory is read whole and checked when the archive is opened: an
// archive with any record out of bounds (a name over 259 bytes, a count
// larger than the bytes left, a member past the end of the file, folders
// nested deeper than kMaxDepth) is refused whole with a log line, so every
// later read lies inside the file and inside its member. Before a successful
// Open, and after a failed one, every lookup answers "not there".
//
// One thread: the program reads members on its one thread (each read is one
// positioned read, so nothing else would break if that changed).
class CGroupFile
{
public:
    // Longest name of one path component the format allows.
    static constexpr uint32_t kMaxNameLength = 259;
    // Deepest nesting of folders accepted; the root is depth 0. Deeper
    // archives are damaged or hostile (the program's data is a few levels).
    static constexpr int kMaxDepth = 64;
    // Member paths longer than a canonical path can be (1023 bytes) are never
    // looked up, so they are not indexed. The index's keys together may not
    // pass kMaxIndexBytes: a hostile directory of deep, short-named records
    // would otherwise make far more key bytes than it has itself.
    static constexpr size_t kMaxIndexedPath = 1023;
    static constexpr size_t kMaxIndexBytes  = 256u << 20;

    struct tFileRecord
    {
        hashstring_grpname name;        // canonical form (NormalizePath)
        uint32_t           iOffset = 0; // from the start of the archive
        uint32_t           iSize   = 0;
    };

    // A folder of the archive. Owns its subfolders (tree children).
    struct tDirectory : public tmTree<tDirectory>
    {
        hashstring_grpname       name;   // canonical form; the root's is unused
        std::vector<tFileRecord> files;  // in the order of the archive
    };

    CGroupFile();
    ~CGroupFile();
    CGroupFile(const CGroupFile&) = delete;
    CGroupFile& operator=(const CGroupFile&) = delete;

    // The program's archive, made on first use and never destroyed.
    static CGroupFile& Instance();

    // Opens and checks the archive at `path` (made absolute from the program
    // folder) and reads its directory. False, with a log line, when it cannot
    // be opened or is damaged; the archive is then closed and empty. A second
    // Open replaces what the first opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // Back to the empty archive. The program never closes its archive; tools
    // and tests that open several do.
    void Close();

    // Paths below are absolute paths under the program folder (as it was when
    // the archive was opened); letter case and "/" or "\" do not matter, as far
    // as NormalizePath folds them. A path outside the program folder, the
    // folder itself or a folder of the archive is not found.
    bool               FileExists(const std::string& path) const;
    const tFileRecord* FindFile(const std::string& path) const;
    // The same by the member's path inside the archive, already canonical and
    // without a leading separator ("data\models\tree.x").
    const tFileRecord* FindMember(std::string_view canonicalPath) const;

    // The member's bytes in `bytes` (resized to the member's size; a member of
    // size 0 gives true and no bytes). False when not found or when the read
    // fails (with a log line); `bytes` is then empty.
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) const;
    bool ReadMember(const tFileRecord& record, std::vector<uint8_t>& bytes, const std::string& nameForLog) const;
    // `count` bytes from `offset` within the member into `buffer`. False, and
    // nothing read, when the range does not lie inside the member.
    bool ReadMemberRange(const tFileRecord& record, uint64_t offset, void* buffer, size_t count) const;

    // Offset and size of the member inside the archive, without reading it.
    bool GetFilePosition(const std::string& path, uint32_t& offset, uint32_t& size) const;
    // The same with the archive's disk path, for streaming callers.
    bool GetRegion(const std::string& path, tGroupFileRegion& region) const;

    // Appends folder + "\" + name for the members of `folder` whose extension
    // is that of the mask; only "*.x" and "*.lbm" are served. `folder` must
    // begin with GetModuleDirectory() exactly; the listed folder text is its
    // canonical form. With `recurse`, a folder's files come before those of
    // its subfolders. The list is not cleared.
    void FindFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask,
                   bool recurse) const;

    // The absolute path given to the last successful Open ("" before).
    const std::string& GetArchivePath() const { return m_sArchivePath; }
    const std::string& GetArchiveDiskPath() const { return m_sDiskPath; }
    const tDirectory&  GetRoot() const { return m_root; }
    uint64_t           GetArchiveSize() const { return m_iArchiveSize; }

private:
    tDirectory  m_root;
    std::string m_sArchivePath;
    std::string m_sDiskPath;
    int         m_fd = -1;
    uint64_t    m_iArchiveSize = 0;
    // Canonical program folder at Open, the prefix every looked-up path has.
    std::string m_sProgramFolder;
    std::string m_sProgramFolderAsGiven;   // GetModuleDirectory() itself, for a fast prefix test
    // Every reachable member by its canonical path inside the archive. Built
    // once at Open with the lookup rules (first folder and first file of a
    // name win), so a lookup is one probe instead of a walk. The table is
    // open-addressed (power-of-two size, at most half full) and compact, one
    // word a slot (high half: hash bits; low half: entry number + 1, 0 for an
    // empty slot), so it mostly stays in the cache.
    struct tIndexEntry
    {
        uint32_t           iKeyOffset = 0;   // into m_sIndexKeys
        uint32_t           iKeyLength = 0;
        const tFileRecord* record     = nullptr;
    };
    std::vector<uint64_t>    m_indexSlots;
    std::vector<tIndexEntry> m_indexEntries;
    std::string              m_sIndexKeys;   // every key, back to back

    bool BuildIndex(const tDirectory& directory, const std::string& prefix);
    bool AddToIndex(const std::string& key, const tFileRecord* record);
    void GrowIndex();
};
