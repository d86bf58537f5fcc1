/*
 * Tests the group-file archive reader against archives made by the writer tool and against raw
 * bytes built by CRawArchive. The fixture points the program folder at a temporary folder, so
 * m_sProgram plus a member path names a member of the archive. Each test writes an archive, opens
 * it by name and checks lookups in any letter case and with any separators, byte regions and
 * ranges, listing by extension, refusal of damaged or over-deep layouts (which leaves the reader
 * empty), and the writer's exact byte layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

tGroupWriterFile Member(const std::string& name, const std::string& bytes)
{
    tGroupWriterFile file;
    file.sName = name;
    file.bytes.assign(bytes.begin(), bytes.end());
    return file;
}

tGroupWriterFolder Folder(const std::string& name, std::vector<tGroupWriterFile> files,
                          std::vector<tGroupWriterFolder> folders = {})
{
    tGroupWriterFolder folder;
    folder.sName   = name;
    folder.files   = std::move(files);
    folder.folders = std::move(folders);
    return folder;
}

// Raw archive bytes for damage the writer would never produce.
class CRawArchive
{
public:
    // Writes little-endian, low byte first: 59 becomes 3B 00 00 00.
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            m_bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
    // A 32-bit length followed by the bytes, with no terminator.
    void Name(const std::string& name)
    {
        U32(static_cast<uint32_t>(name.size()));
        m_bytes += name;
    }
    void Bytes(const std::string& bytes) { m_bytes += bytes; }
    // Counts 14 bytes, so the closing NUL is part of the trailer.
    void Trailer() { m_bytes += std::string("GrpFileSuffix\0", 14); }
    size_t             Size() const { return m_bytes.size(); }
    const std::string& Text() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A program folder of its own holding the archive; put back afterwards.
class GroupFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes GetModuleDirectory return the temporary folder; TearDown puts the real folders
        // back.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_sProgram = GetModuleDirectory();
    }
    void TearDown() override { CPlatformFolders::ResetTestFolders(); }

    std::string DiskPath(const std::string& name) const { return m_folder.Path() + "/" + name; }

    void Write(const tGroupWriterFolder& root, const std::string& name = "Data.grp")
    {
        std::string error;
        // An assertion failure here ends only this helper, while the calling test goes on.
        ASSERT_TRUE(WriteGroupFile(root, DiskPath(name), error)) << error;
    }
    bool Open(const std::string& name = "Data.grp") { return m_archive.Open(name); }

    CTempFolder m_folder;
    std::string m_sProgram;   // engine form, ends with a backslash
    CGroupFile  m_archive;
};

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST_F(GroupFile, FindsMembersWhateverTheCaseAndSeparators)
{
    // 257 + 2 = 259 bytes.
    const std::string longName = std::string(257, 'L') + ".x";   // 259 bytes, the format's limit
    // Holds the two same-named members Tree.X and tree.x, and the folders Data and DATA, whose
    // second copy cannot be reached.
    Write(Folder("", {Member("Intro.LBM", "intro")},
                 {Folder("Data", {Member("Readme.txt", "readme")},
                         {Folder("Models", {Member("Tree.X", "first"), Member("tree.x", "second"),
                                            Member("Empty.x", ""), Member(longName, "long")})}),
                  Folder("DATA", {Member("Other.x", "hidden")})}));
    ASSERT_TRUE(Open());
    // The archive keeps the absolute form of the name it was opened with.
    EXPECT_EQ(m_archive.GetArchivePath(), MakeAbsolutePath("Data.grp"));

    std::string upper = m_sProgram + "Data\\Models\\Tree.X";
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string slashes = m_sProgram + "data//models/tree.x";
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    // Covers lower case, upper case, forward and doubled slashes, and the engine's absolute form.
    for (const std::string& path : {m_sProgram + "data\\models\\tree.x", upper, slashes,
                                    MakeAbsolutePath("Data\\Models\\TREE.x")}) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(m_archive.ReadFile(path, bytes));
        EXPECT_EQ(Text(bytes), "first");   // of two equal names the first wins
    }

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(m_archive.ReadFile(m_sProgram + "intro.lbm", bytes));
    EXPECT_EQ(Text(bytes), "intro");
    EXPECT_TRUE(m_archive.ReadFile(m_sProgram + "data\\models\\" + longName, bytes));
    EXPECT_EQ(Text(bytes), "long");
    // A member of size 0 is there and reads as no bytes.
    EXPECT_TRUE(m_archive.FileExists(m_sProgram + "data\\models\\empty.x"));
    EXPECT_TRUE(m_archive.ReadFile(m_sProgram + "data\\models\\empty.x", bytes));
    EXPECT_TRUE(bytes.empty());

    // Neither the folder itself (with or without its backslash), another drive, a folder inside, a
    // member of the hidden DATA folder, a missing name nor an empty path is found.
    for (const std::string& path : {m_sProgram, m_sProgram.substr(0, m_sProgram.size() - 1), std::string("Z:\\elsewhere\\data\\readme.txt"),
                                    m_sProgram + "data\\models", m_sProgram + "data\\other.x",
                                    m_sProgram + "data\\missing.x", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_archive.FileExists(path));
        EXPECT_FALSE(m_archive.ReadFile(path, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(GroupFile, RegionsAndRangesStayInsideTheirMember)
{
    Write(Folder("", {Member("a.ogg", "0123456789"), Member("b.ogg", "abcdef")}));
    ASSERT_TRUE(Open());
    tGroupFileRegion region;
    // The region gives the archive's disk path and the member's byte span in it.
    ASSERT_TRUE(m_archive.GetRegion(m_sProgram + "B.OGG", region));
    EXPECT_EQ(region.iSize, 6u);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(ReadWholeFile(region.sDiskPath, whole));
    EXPECT_EQ(Text(whole).substr(region.iOffset, region.iSize), "abcdef");

    uint32_t offset = 0, size = 0;
    ASSERT_TRUE(m_archive.GetFilePosition(m_sProgram + "a.ogg", offset, size));
    // a.ogg ends exactly where b.ogg begins: a's offset + 10 = b's offset.
    EXPECT_EQ(offset + size, region.iOffset);

    const CGroupFile::tFileRecord* const record = m_archive.FindFile(m_sProgram + "a.ogg");
    ASSERT_NE(record, nullptr);
    char buffer[16] = {};
    // Bytes 7..9 of the 10-byte member.
    EXPECT_TRUE(m_archive.ReadMemberRange(*record, 7, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "789");
    // 8 + 3 = 11 runs past the member's 10 bytes.
    EXPECT_FALSE(m_archive.ReadMemberRange(*record, 8, buffer, 3));   // would run into b.ogg
    // An offset past the end fails even with nothing to read, while offset 10 with 0 bytes, at the
    // end itself, succeeds.
    EXPECT_FALSE(m_archive.ReadMemberRange(*record, 11, buffer, 0));
    EXPECT_TRUE(m_archive.ReadMemberRange(*record, 10, buffer, 0));
}

TEST_F(GroupFile, ListsFilesByExtensionFolderBeforeSubfolders)
{
    Write(Folder("", {}, {Folder("Models", {}, {Folder("Templates", {Member("A.lbm", "a"), Member("c.x", "c"), Member("d.LBM.txt", "d")},
                                                        {Folder("Sub", {Member("b.lbm", "b")})})})}));
    ASSERT_TRUE(Open());
    const std::string folder = m_sProgram + "Models\\Templates";
    std::string canonical = folder;
    // Results come back in the canonical form, so names are compared against this.
    NormalizePath(canonical);

    // FindFiles appends, so the entry already in the list stays first.
    std::vector<std::string> list{"kept"};
    m_archive.FindFiles(list, folder, "*.lbm", true);
    // The folder's own files come before its subfolder's, and "d.LBM.txt" does not match "*.lbm".
    EXPECT_EQ(list, (std::vector<std::string>{"kept", canonical + "\\a.lbm", canonical + "\\sub\\b.lbm"}));

    list.clear();
    m_archive.FindFiles(list, folder, "*.lbm", false);
    EXPECT_EQ(list, std::vector<std::string>{canonical + "\\a.lbm"});
    list.clear();
    m_archive.FindFiles(list, folder, "*.x", true);
    EXPECT_EQ(list, std::vector<std::string>{canonical + "\\c.x"});

    list.clear();
    // "d.LBM.txt" is not listed for "*.txt" either, and none of these three calls adds a name.
    m_archive.FindFiles(list, folder, "*.txt", true);
    std::string otherCase = folder;
    otherCase[3] = static_cast<char>(std::isupper(static_cast<unsigned char>(otherCase[3])) ? std::tolower(otherCase[3]) : std::toupper(otherCase[3]));
    m_archive.FindFiles(list, otherCase, "*.lbm", true);
    m_archive.FindFiles(list, m_sProgram + "Models\\Missing", "*.lbm", true);
    EXPECT_TRUE(list.empty());
}

TEST_F(GroupFile, DamagedArchivesAreRefusedWhole)
{
    // A good directory with one member, its data after it, and a trailer;
    // `damage` may change any number before it is written.
    struct tLayout
    {
        // The defaults describe the good archive; an offset of 0 means the computed data offset.
        uint32_t version = 1, nameLength = 3, fileCount = 1, offset = 0, size = 4, folderCount = 0;
        bool     trailer = true, cutDirectory = false;
    };
    const auto build = [](const tLayout& layout) {
        CRawArchive raw;
        raw.U32(layout.version);
        raw.Name("");
        raw.U32(layout.fileCount);
        raw.U32(layout.nameLength);
        raw.Bytes("a.x");
        // version + root-name length + file count + name length + "a.x" + offset + size + folder
        // count = 4 + 4 + 4 + 4 + 3 + 4 + 4 + 4 = 31, where "data" starts.
        const uint32_t dataOffset = 4 + 4 + 4 + 4 + 3 + 4 + 4 + 4;
        raw.U32(layout.offset ? layout.offset : dataOffset);
        raw.U32(layout.size);
        // Cutting here drops the folder count and the data; that case also moves the member to
        // offset 4 with size 0, so the short directory is what gets reported.
        if (!layout.cutDirectory) {
            raw.U32(layout.folderCount);
            raw.Bytes("data");
        }
        if (layout.trailer) {
            raw.Trailer();
        }
        return raw.Text();
    };
    // Opened before each bad file, to show that a failed open keeps nothing of the earlier
    // archive.
    Write(Folder("", {Member("keep.x", "keep")}), "Good.grp");

    const struct
    {
        const char* name;
        std::function<void(tLayout&)> damage;
        const char* line;
    } cases[] = {
        {"version 2", [](tLayout& l) { l.version = 2; }, "Wrong version of the group file 2i. Must be 1i."},
        {"no trailer", [](tLayout& l) { l.trailer = false; }, "Wrong suffix signature of the group file. File corrupt."},
        {"directory cut short", [](tLayout& l) { l.cutDirectory = true; l.offset = 4; l.size = 0; }, "the directory ends early"},
        {"name of 260 bytes", [](tLayout& l) { l.nameLength = 260; }, "a name longer than 259 bytes"},
        {"huge file count", [](tLayout& l) { l.fileCount = 0xFFFFFFFF; }, "a file count larger than the directory"},
        {"huge folder count", [](tLayout& l) { l.folderCount = 0x10000000; }, "a folder count larger than the directory"},
        {"offset past the end", [](tLayout& l) { l.offset = 5000; }, "a member past the end of the file"},
        {"size past the end", [](tLayout& l) { l.size = 5; }, "a member past the end of the file"},
        {"offset and size wrapping", [](tLayout& l) { l.offset = 0x7FFFFFF0; l.size = 0x90000000; }, "a member past the end"},
        {"offset beyond 2 GiB", [](tLayout& l) { l.offset = 0x80000000; l.size = 0; }, "beyond 2 GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tLayout layout;
        c.damage(layout);
        m_folder.WriteFile("Bad.grp", build(layout));
        ASSERT_TRUE(Open("Good.grp"));
        CLogCapture capture;
        EXPECT_FALSE(Open("Bad.grp"));
        EXPECT_TRUE(capture.Contains(c.line)) << (capture.Lines().empty() ? "" : capture.Lines().back());
        EXPECT_FALSE(m_archive.IsOpen());
        EXPECT_FALSE(m_archive.FileExists(m_sProgram + "keep.x"));
        EXPECT_FALSE(m_archive.FileExists(m_sProgram + "a.x"));
        EXPECT_EQ(m_archive.GetRoot().GetChildCount(), 0);
        EXPECT_TRUE(m_archive.GetRoot().files.empty());
    }
    // The undamaged layout itself is accepted.
    m_folder.WriteFile("Bad.grp", build(tLayout()));
    ASSERT_TRUE(Open("Bad.grp"));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(m_archive.ReadFile(m_sProgram + "a.x", bytes));
    EXPECT_EQ(Text(bytes), "data");

    // An empty file reads version 0. The 17 bytes are version 1 and the trailer text without its
    // NUL, so only the suffix is wrong.
    for (const char* bytesOfFile : {"", "\x01\0\0\0GrpFileSuffix"}) {
        m_folder.WriteFile("Short.grp", std::string(bytesOfFile, bytesOfFile[0] ? 17 : 0));
        CLogCapture capture;
        EXPECT_FALSE(Open("Short.grp"));
        EXPECT_TRUE(capture.Contains(bytesOfFile[0] ? "Wrong suffix signature" : "Wrong version of the group file 0i."));
    }
    CLogCapture capture;
    EXPECT_FALSE(Open("Missing.grp"));
    // The line names the absolute path of the missing archive.
    EXPECT_TRUE(capture.Contains("Failed to open group file " + MakeAbsolutePath("Missing.grp") + "."));
}

TEST_F(GroupFile, NestingIsBoundedAtSixtyFourLevels)
{
    const auto build = [](int depth) {
        CRawArchive raw;
        raw.U32(1);
        // Level 0 is the unnamed root. Each level has no files and one subfolder until the last,
        // so depth counts the folders below the root.
        for (int level = 0; level <= depth; ++level) {
            raw.Name(level == 0 ? "" : "d");
            raw.U32(0);
            raw.U32(level < depth ? 1 : 0);
        }
        raw.Trailer();
        return raw.Text();
    };
    m_folder.WriteFile("Deep.grp", build(CGroupFile::kMaxDepth));
    EXPECT_TRUE(Open("Deep.grp"));
    m_folder.WriteFile("Deep.grp", build(CGroupFile::kMaxDepth + 1));
    CLogCapture capture;
    EXPECT_FALSE(Open("Deep.grp"));
    EXPECT_TRUE(capture.Contains("folders nested too deep"));
}

TEST_F(GroupFile, ReadOfAMemberCutOffAfterOpeningFailsWithItsLine)
{
    Write(Folder("", {Member("a.x", "aaaa"), Member("b.x", "bbbbbbbb")}));
    ASSERT_TRUE(Open());
    // Laid out as 46 directory bytes, then a.x at 46..50 and b.x at 50..58; cutting to 52 leaves
    // only 2 of b's 8 bytes.
    std::filesystem::resize_file(DiskPath("Data.grp"), 52);
    CLogCapture capture;
    // Filled in advance so the test shows that a failed read empties the vector.
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_FALSE(m_archive.ReadFile(m_sProgram + "b.x", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(capture.Contains("Error in group file! Failed to read file " + m_sProgram + "b.x! (Position "));
}

TEST_F(GroupFile, NothingIsFoundBeforeAnArchiveIsOpen)
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> list;
    // None of these calls finds anything, because no archive was opened.
    m_archive.FindFiles(list, m_sProgram, "*.lbm", true);
    EXPECT_FALSE(m_archive.FileExists(m_sProgram + "a.x"));
    EXPECT_FALSE(m_archive.ReadFile(m_sProgram + "a.x", bytes));
    EXPECT_TRUE(list.empty());
}

TEST_F(GroupFile, TheWriterLaysOutTheFormatByteForByte)
{
    Write(Folder("", {Member("A.x", "hi")}, {Folder("Sub", {Member("b", "z")})}));
    CRawArchive expected;
    expected.U32(1);
    expected.Name("");
    expected.U32(1);
    expected.Name("A.x");
    // The directory is 4 + 4 + 4 + 7 + 8 + 4 + 7 + 4 + 5 + 8 + 4 = 59 bytes, so "hi" starts at 59
    // and "z" at 61; the root's data comes before its subfolder's.
    expected.U32(59);
    expected.U32(2);
    expected.U32(1);
    expected.Name("Sub");
    expected.U32(1);
    expected.Name("b");
    expected.U32(61);
    expected.U32(1);
    expected.U32(0);
    expected.Bytes("hiz");
    expected.Trailer();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(DiskPath("Data.grp"), bytes));
    EXPECT_EQ(Text(bytes), expected.Text());
}

TEST_F(GroupFile, MemberPathsOverTheCanonicalLimitAreNotFound)
{
    // The member part of the path, "b\\" + 3 x 256 + "x" = 771 bytes, fits, while the "a" path
    // with a fourth 256-byte folder reaches 1027.
    const std::string name(255, 'n');   // 4 x 256 bytes of folders pass 1023
    tGroupWriterFolder deep = Folder(name, {Member("x", "deep")});
    tGroupWriterFolder fits = Folder(name, {Member("x", "fits")});
    for (int level = 0; level < 3; ++level) {
        deep = Folder(name, {}, {deep});
    }
    for (int level = 0; level < 2; ++level) {
        fits = Folder(name, {}, {fits});
    }
    Write(Folder("", {}, {Folder("a", {}, {deep}), Folder("b", {}, {fits})}));
    ASSERT_TRUE(Open());
    std::string folders;
    for (int level = 0; level < 3; ++level) {
        folders += name + "\\";
    }
    EXPECT_TRUE(m_archive.FileExists(m_sProgram + "b\\" + folders + "x"));
    EXPECT_FALSE(m_archive.FileExists(m_sProgram + "a\\" + folders + name + "\\x"));
}
