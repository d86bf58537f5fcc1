/*
 * Packs a folder tree into a single group archive. CollectGroupFolder mirrors a disk folder into
 * tGroupWriterFolder nodes, sorted by name. WriteGroupFile measures every member, works out its
 * offset, and then writes, in order: the value 1, the directory, the member bytes, and the
 * trailer. MeasureMembers, WriteDirectory and WriteMembers share one member index and walk the
 * tree the same way (a folder's files, then its subfolders, depth first), so the sizes and offsets
 * vectors line up with the files. The archive is written to a .tmp file and renamed only once the
 * write has fully succeeded.
 */
#include "tools/grp/GroupFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMaxNameLength   = 259;
constexpr uint64_t kMaxMemberOffset = 0x80000000u;
// Fourteen bytes including the terminating null, and all fourteen are written.
constexpr char     kTrailer[14]     = "GrpFileSuffix";

struct tFileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using tFilePtr = std::unique_ptr<FILE, tFileCloser>;

bool CheckName(const std::string& name, std::string& error)
{
    if (name.size() > kMaxNameLength) {
        error = "name longer than 259 bytes: " + name.substr(0, 40) + "...";
        return false;
    }
    // The three-argument constructor puts the null character into the set; the literal on its own
    // would end at \0.
    if (name.find_first_of(std::string("\\/\0", 3)) != std::string::npos) {
        error = "name holding a separator: " + name;
        return false;
    }
    return true;
}

uint64_t DirectorySize(const tGroupWriterFolder& folder)
{
    // Each folder writes a 4-byte length and its name, then a 4-byte file count and a 4-byte
    // folder count; each file adds a 4-byte length, its name and 8 bytes for offset and size. A
    // folder "Data" holding one file "a.txt" takes 4+4+4+4 = 16 plus 4+5+8 = 17, so 33 bytes.
    uint64_t size = 4 + folder.sName.size() + 4 + 4;
    for (const tGroupWriterFile& file : folder.files) {
        size += 4 + file.sName.size() + 8;
    }
    for (const tGroupWriterFolder& child : folder.folders) {
        size += DirectorySize(child);
    }
    return size;
}

// Sizes of every member in directory order; checks names on the way.
bool MeasureMembers(const tGroupWriterFolder& folder, std::vector<uint64_t>& sizes, std::string& error, bool root)
{
    // The root's name is written too, but it is not checked.
    if (!root && !CheckName(folder.sName, error)) {
        return false;
    }
    for (const tGroupWriterFile& file : folder.files) {
        if (!CheckName(file.sName, error)) {
            return false;
        }
        uint64_t size = file.bytes.size();
        if (!file.sDiskPath.empty()) {
            std::error_code failure;
            // For disk files the size is read now, and WriteMembers later demands exactly this
            // many bytes, since the directory is written before the data.
            size = fs::file_size(file.sDiskPath, failure);
            if (failure) {
                error = "cannot read " + file.sDiskPath + ": " + failure.message();
                return false;
            }
        }
        if (size > 0xFFFFFFFFu) {
            error = "member larger than 4 GiB: " + file.sName;
            return false;
        }
        sizes.push_back(size);
    }
    for (const tGroupWriterFolder& child : folder.folders) {
        if (!MeasureMembers(child, sizes, error, false)) {
            return false;
        }
    }
    return true;
}

class CArchiveOut
{
public:
    explicit CArchiveOut(FILE* file) : m_file(file) {}
    bool Ok() const { return m_bOk; }

    void Bytes(const void* data, size_t size)
    {
        // After the first failed write every later write is skipped, and Ok() reports the failure;
        // a size of 0 never reaches fwrite.
        m_bOk = m_bOk && (size == 0 || std::fwrite(data, 1, size, m_file) == size);
    }
    void U32(uint64_t value)
    {
        // Low 32 bits, least significant byte first; callers keep offsets below 2^31 and sizes
        // within 32 bits.
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        Bytes(bytes, 4);
    }
    void Name(const std::string& name)
    {
        U32(name.size());
        Bytes(name.data(), name.size());
    }

private:
    FILE* m_file;
    bool  m_bOk = true;
};

void WriteDirectory(CArchiveOut& out, const tGroupWriterFolder& folder, const std::vector<uint64_t>& offsets,
                    const std::vector<uint64_t>& sizes, size_t& member)
{
    out.Name(folder.sName);
    out.U32(folder.files.size());
    for (const tGroupWriterFile& file : folder.files) {
        out.Name(file.sName);
        out.U32(offsets[member]);
        out.U32(sizes[member]);
        ++member;
    }
    out.U32(folder.folders.size());
    for (const tGroupWriterFolder& child : folder.folders) {
        WriteDirectory(out, child, offsets, sizes, member);
    }
}

bool WriteMembers(CArchiveOut& out, const tGroupWriterFolder& folder, const std::vector<uint64_t>& sizes,
                  size_t& member, std::string& error)
{
    for (const tGroupWriterFile& file : folder.files) {
        // Advances the shared index even for in-memory members, so it keeps step with the sizes
        // vector.
        const uint64_t expected = sizes[member++];
        if (file.sDiskPath.empty()) {
            out.Bytes(file.bytes.data(), file.bytes.size());
            continue;
        }
        tFilePtr in(std::fopen(file.sDiskPath.c_str(), "rb"));
        if (!in) {
            error = "cannot open " + file.sDiskPath;
            return false;
        }
        std::vector<char> buffer(1 << 16);
        uint64_t copied = 0;
        size_t   got    = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
            out.Bytes(buffer.data(), got);
            copied += got;
        }
        // A short or long read would put the archive out of line with the offsets already written,
        // so it fails the whole write.
        if (std::ferror(in.get()) || copied != expected) {
            error = "cannot read " + file.sDiskPath + " whole (it changed while packing?)";
            return false;
        }
    }
    for (const tGroupWriterFolder& child : folder.folders) {
        if (!WriteMembers(out, child, sizes, member, error)) {
            return false;
        }
    }
    return true;
}

bool CollectInto(const fs::path& folder, tGroupWriterFolder& into, std::string& error, int depth)
{
    // Nesting is capped at 64 levels below the starting folder.
    if (depth > 64) {
        error = "folders nested deeper than 64 levels under " + folder.string();
        return false;
    }
    std::error_code failure;
    std::vector<fs::directory_entry> entries;
    // The error_code overloads of the constructor and increment turn a listing failure into an
    // error message instead of an exception.
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        entries.push_back(*it);
    }
    if (failure) {
        error = "cannot list " + folder.string() + ": " + failure.message();
        return false;
    }
    // directory_iterator's order is unspecified, so entries are sorted by file name to give the
    // same archive for the same tree.
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        // Links to folders are not followed. is_regular_file follows links, so a link to a file is
        // packed as a file, while any other kind of entry is skipped.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            tGroupWriterFolder child;
            child.sName = name;
            if (!CollectInto(entry.path(), child, error, depth + 1)) {
                return false;
            }
            into.folders.push_back(std::move(child));
        } else if (entry.is_regular_file(ignored)) {
            tGroupWriterFile file;
            file.sName     = name;
            file.sDiskPath = entry.path().string();
            into.files.push_back(std::move(file));
        }
    }
    return true;
}

}  // namespace

bool CollectGroupFolder(const std::string& diskFolder, tGroupWriterFolder& root, std::string& error)
{
    // Reset first, so a failure never leaves entries from an earlier collection.
    root = tGroupWriterFolder();
    std::error_code failure;
    if (!fs::is_directory(diskFolder, failure)) {
        error = "not a folder: " + diskFolder;
        return false;
    }
    return CollectInto(diskFolder, root, error, 0);
}

bool WriteGroupFile(const tGroupWriterFolder& root, const std::string& outDiskPath, std::string& error)
{
    std::vector<uint64_t> sizes;
    if (!MeasureMembers(root, sizes, error, true)) {
        return false;
    }
    std::vector<uint64_t> offsets;
    // The data starts after the leading 4-byte value and the directory.
    uint64_t position = 4 + DirectorySize(root);
    for (const uint64_t size : sizes) {
        // An empty member may sit at the end; any other must begin below 2^31.
        if (position >= kMaxMemberOffset) {
            error = "the archive would pass 2 GiB: members must begin below it";
            return false;
        }
        offsets.push_back(position);
        position += size;
    }

    const std::string temporary = outDiskPath + ".tmp";
    bool written = false;
    {
        tFilePtr file(std::fopen(temporary.c_str(), "wb"));
        if (!file) {
            error = "cannot create " + temporary;
            return false;
        }
        CArchiveOut out(file.get());
        out.U32(1);
        size_t member = 0;
        WriteDirectory(out, root, offsets, sizes, member);
        member = 0;
        written = WriteMembers(out, root, sizes, member, error);
        // The trailer is written even after a failure, and written stays false in that case.
        out.Bytes(kTrailer, sizeof(kTrailer));
        written = written && out.Ok() && std::fflush(file.get()) == 0;
        if (!written && error.empty()) {
            error = "cannot write " + temporary;
        }
        // Released so that the result of fclose can be checked; the deleter would drop it.
        FILE* const raw = file.release();
        written = (std::fclose(raw) == 0) && written;
    }
    std::error_code failure;
    if (written) {
        // Renamed only after a successful close, so outDiskPath never holds a partial archive.
        fs::rename(temporary, outDiskPath, failure);
        if (!failure) {
            return true;
        }
        error = "cannot rename " + temporary + ": " + failure.message();
    } else if (error.empty()) {
        error = "cannot write " + temporary;
    }
    // On any failure the temporary file is removed; the error from the removal itself is ignored.
    fs::remove(temporary, failure);
    return false;
}
