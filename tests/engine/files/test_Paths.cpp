/*
 * Tests the path helpers, which work on backslash-separated, drive-lettered engine paths and map
 * them onto the real disk. The first tests pin down pure string rules: normalizing, joining with a
 * base or the program folder, and splitting off directory and extension. CProgramIn fixes the
 * program folder for one test, because several helpers resolve against it. The PathsOnDisk tests
 * turn a temporary folder into an engine path. They check that lookups ignore letter case and that
 * invalid UTF-8, zero bytes and over-long paths are refused with a log line. They also check that
 * long paths are never cut.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// The program folder as the tables of cases name it.
class CProgramIn
{
public:
    // Overrides the program folder while the object lives; the destructor resets the test folders
    // even when an expectation fails.
    explicit CProgramIn(const std::string& folder) { CPlatformFolders::SetTestProgramFolder(folder); }
    ~CProgramIn() { CPlatformFolders::ResetTestFolders(); }
};

// Returns a normalized copy, because NormalizePath changes its argument in place.
std::string Normalized(std::string path)
{
    NormalizePath(path);
    return path;
}

}  // namespace

TEST(Paths, NormalizePath)
{
    // One leading backslash is dropped before forward slashes become backslashes, so a leading
    // forward slash survives as a separator. Other runs of separators collapse to one, and only
    // ASCII letters are lowercased.
    const struct { const char* in; const char* out; } cases[] = {
        {"\\Data/Models//Tree.X", "data\\models\\tree.x"},
        {"/a", "\\a"},                 // a leading slash is not removed
        {"\\\\a", "\\a"},
        {"\\", ""},
        {"", ""},
        {"\xC3\x84", "\xC3\x84"},      // bytes above 0x7F are kept
        {"Z:\\Game\\\\Data.GRP", "z:\\game\\data.grp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Normalized(c.in), c.out);
    }
    // No cut: a key longer than any buffer stays whole.
    const std::string deep(3000, 'A');
    // Two 3000-byte components check that nothing is truncated at a fixed buffer size.
    EXPECT_EQ(Normalized(deep + "/" + deep), std::string(3000, 'a') + "\\" + std::string(3000, 'a'));
}

TEST(Paths, MakeAbsolutePath)
{
    const CProgramIn program("D:\\Game");
    // An absolute path comes back unchanged. With an empty base, the path joins the program folder
    // with a doubled separator. Otherwise the base's last component decides: main.lua is replaced,
    // while Scripts and share are kept as folders.
    const struct { const char* path; const char* base; const char* out; } cases[] = {
        {"E:\\x.txt", "", "E:\\x.txt"},
        {"Data.grp", "", "D:\\Game\\\\Data.grp"},
        {"a.lua", "D:\\Game\\Scripts\\main.lua", "D:\\Game\\Scripts\\a.lua"},
        {"a.lua", "D:\\Game\\Scripts", "D:\\Game\\Scripts\\a.lua"},
        // Only the last component of the base tells a file from a folder.
        {"a.lua", "Z:\\home\\ana\\.local\\share", "Z:\\home\\ana\\.local\\share\\a.lua"},
        {"a.lua", "main.lua", "main.lua\\a.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " | " + c.base);
        EXPECT_EQ(MakeAbsolutePath(c.path, c.base), c.out);
    }
}

TEST(Paths, ResolveRelativePath)
{
    const CProgramIn program("D:\\Game");
    // Leading ".." steps climb from the base's folder and stop at the drive root. A ".\\" prefix
    // resolves against the program folder instead. A base with no folder leaves the relative path
    // as it is.
    const struct { const char* relative; const char* base; const char* out; } cases[] = {
        {"..\\tex\\a.dds", "E:\\g\\models\\m.x", "E:\\g\\tex\\a.dds"},
        {"tex.dds", "E:\\g\\models\\m.x", "E:\\g\\models\\tex.dds"},
        {"tex.dds", "m.x", "tex.dds"},
        {".\\a\\b", "E:\\elsewhere\\m.x", "D:\\Game\\a\\b"},
        {"..\\..\\..\\x", "E:\\a\\f.x", "E:\\x"},
        {"", "E:\\a\\f.x", ""},
        {"E:\\abs.dds", "F:\\m.x", "E:\\abs.dds"},
        {"..\\x", "E:\\a\\b\\", "E:\\a\\x"},              // a base ending in a separator is a folder
        {"..\\a\\..\\x", "E:\\g\\m\\f.x", "E:\\g\\a\\..\\x"},   // later ".." stay as text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.relative) + " | " + c.base);
        EXPECT_EQ(ResolveRelativePath(c.relative, c.base), c.out);
    }
}

TEST(Paths, MakeRelativePathAndPathParts)
{
    // The program folder prefix is stripped when it matches ignoring case and after separators
    // collapse, but only on whole components. So "D:\\Ga" stays as given.
    const CProgramIn program("D:\\Game");
    EXPECT_EQ(GetModuleDirectory(), "D:\\Game\\");
    EXPECT_EQ(MakeRelativePath("d:\\GAME\\data\\a.xml"), "data\\a.xml");
    EXPECT_EQ(MakeRelativePath("D:\\Game\\\\/data\\a.xml"), "data\\a.xml");
    EXPECT_EQ(MakeRelativePath("E:\\other\\a.xml"), "E:\\other\\a.xml");
    EXPECT_EQ(MakeRelativePath("D:\\Ga"), "D:\\Ga");

    // The extension keeps its dot and its letter case, and a name without one gives a bare ".".
    EXPECT_EQ(GetPathExtension("font.TTF"), ".TTF");
    EXPECT_EQ(GetPathExtension("font"), ".");
    EXPECT_EQ(GetPathExtension(""), ".");
    EXPECT_EQ(GetPathDirectory("a\\b\\k.x"), "a\\b\\");
    EXPECT_EQ(GetPathDirectory("a/b/k.x"), "a/b/");
    // With no separator, GetPathDirectory returns the input whole rather than an empty string.
    EXPECT_EQ(GetPathDirectory("k.x"), "k.x");
    // UTF-16 input becomes UTF-8: two bytes for U+00E9 and three for U+4E2D.
    EXPECT_EQ(WideToUtf8(u"Ostrel \u00e9\u4e2d"), "Ostrel \xC3\xA9\xE4\xB8\xAD");
}

TEST(Paths, UserDataFolderFallsBackToTheProgramFolder)
{
    const CProgramIn program("D:\\Game");
    // An empty user folder falls back to the program folder, trailing separator included. A folder
    // that has been set comes back exactly as given. The last line resets this global value for
    // later tests.
    SetUserDataFolder("");
    EXPECT_EQ(GetUserDataFolder(), "D:\\Game\\");
    SetUserDataFolder("Z:\\home\\ana\\.local\\share\\Quarel Games\\Ostrel 2");
    EXPECT_EQ(GetUserDataFolder(), "Z:\\home\\ana\\.local\\share\\Quarel Games\\Ostrel 2");
    SetUserDataFolder("");
}

class PathsOnDisk : public ::testing::Test
{
protected:
    CTempFolder m_folder;
    // The temporary folder's disk path in engine form, the base of every path these tests build.
    std::string Root() const { return DiskPathToEnginePath(m_folder.Path()); }
};

TEST_F(PathsOnDisk, LooseFilesAreFoundInAnyLetterCase)
{
    m_folder.WriteFile("Data/Models/Tree.X", "x");
    const CProgramIn program(m_folder.Path());
    // MakeAbsolutePath keeps the given letter case; only the disk lookup matches the file
    // regardless of case, and GetDiskPath returns the real spelling.
    const std::string absolute = MakeAbsolutePath("data\\MODELS\\tree.x");
    EXPECT_EQ(absolute, Root() + "\\\\data\\MODELS\\tree.x");
    EXPECT_TRUE(FileExists(absolute));
    EXPECT_TRUE(FileExists(Normalized(absolute)));
    // FileExists is false for a folder and for an absent file, while a bare drive, with or without
    // a separator, reports true.
    EXPECT_FALSE(FileExists(MakeAbsolutePath("data\\models")));   // a folder
    EXPECT_FALSE(FileExists(MakeAbsolutePath("data\\models\\bush.x")));
    EXPECT_TRUE(FileExists("E:"));
    EXPECT_TRUE(FileExists("E:\\"));

    std::string disk;
    ASSERT_TRUE(GetDiskPath(absolute, disk));
    EXPECT_EQ(disk, m_folder.Path() + "/Data/Models/Tree.X");
}

TEST_F(PathsOnDisk, ModificationTimeAndFolders)
{
    const std::string file = m_folder.WriteFile("a.txt", "x");
    utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    // The time lookup also ignores case, and a missing file gives 0.
    EXPECT_EQ(GetFileModificationTime(Root() + "\\A.TXT"), 1000000000u);
    EXPECT_EQ(GetFileModificationTime(Root() + "\\missing.txt"), 0u);

    EXPECT_TRUE(CreateDirectories(Root() + "\\Saves"));
    EXPECT_TRUE(CreateDirectories(Root() + "\\saves"));      // already there
    // Creating a folder that exists under another case succeeds. A missing parent or a file of the
    // same name makes the call fail.
    EXPECT_FALSE(CreateDirectories(Root() + "\\x\\y"));      // one level only
    EXPECT_FALSE(CreateDirectories(Root() + "\\a.txt"));     // a file in the way
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path() + "/Saves"));

    EXPECT_TRUE(DeleteFile(Root() + "\\a.TXT"));
    // The first delete matches the file ignoring case, so the second finds nothing and fails.
    EXPECT_FALSE(DeleteFile(Root() + "\\a.txt"));
}

TEST_F(PathsOnDisk, ScanDirectoryListsFilesBeforeSubfolders)
{
    m_folder.WriteFile("f/b.xml", "x");
    m_folder.WriteFile("f/a.xml", "x");
    m_folder.WriteFile("f/c.txt", "x");
    m_folder.WriteFile("f/Sub/K.XML", "x");
    m_folder.WriteFile("f/sub2/deeper/d.xml", "x");
    // The link back to f makes a cycle, and the expected list has no entry under loop, so the
    // recursive scan must not descend into it.
    std::filesystem::create_directory_symlink(m_folder.Path() + "/f", m_folder.Path() + "/f/loop");
    const std::string f = Root() + "\\f";

    std::vector<std::string> list = {"kept"};
    // Results are appended after existing entries. Within a folder, files come first in name
    // order, then subfolders. The pattern matches ignoring case, and names keep their disk
    // spelling.
    ScanDirectory(list, f, "*.xml", true, false);
    const std::vector<std::string> expected = {"kept", f + "\\a.xml", f + "\\b.xml", f + "\\Sub\\K.XML",
                                               f + "\\sub2\\deeper\\d.xml"};
    EXPECT_EQ(list, expected);

    list.clear();
    // A non-recursive "*.*" lists only the three files, and the last flag returns them normalized,
    // with c.txt last.
    ScanDirectory(list, f, "*.*", false, true);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back(), Normalized(f + "\\c.txt"));

    list.clear();
    ScanDirectory(list, f, "?.XML", false, false);
    EXPECT_EQ(list.size(), 2u);
    // A missing folder adds nothing to the list.
    ScanDirectory(list, Root() + "\\missing", "*.*", true, false);
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(PathsOnDisk, InvalidUtf8FailsWithALogLine)
{
    m_folder.WriteFile("ab", "x");
    CLogCapture capture;
    // "a\xFF" must not be cut to "a" and then answer about another file.
    const std::string bad = Root() + "\\a\xFF" "b";
    EXPECT_FALSE(FileExists(bad));
    EXPECT_EQ(GetFileModificationTime(bad), 0u);
    // A lone 0xC3 is a lead byte with no continuation, so it is invalid as well.
    EXPECT_FALSE(CreateDirectories(Root() + "\\\xC3"));
    std::string disk;
    EXPECT_FALSE(GetDiskPath(bad, disk));
    // Each of the four calls logs exactly one line, and the bad byte is written as an escape.
    EXPECT_EQ(capture.Count("not valid UTF-8"), 4);
    EXPECT_TRUE(capture.Contains("\\xFF"));
    // Nor may a zero byte end the path early.
    EXPECT_FALSE(FileExists(Root() + "\\ab" + std::string(1, '\0') + "c"));
    // The zero byte is refused with its own log line rather than ending the path early.
    EXPECT_TRUE(capture.Contains("FileExists: path holds a zero byte"));

    // A name on disk that is not UTF-8 is left out of listings, with a line.
    m_folder.WriteFile("bad\xFE.xml", "x");
    std::vector<std::string> list;
    // The file whose name is not UTF-8 is skipped, which adds a fifth log line.
    ScanDirectory(list, Root(), "*.xml", false, false);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(capture.Count("not valid UTF-8"), 5);
}

TEST_F(PathsOnDisk, LongPathsAreNotCut)
{
    // Past the old 259-byte cut the names differ; each answer is about its own path.
    std::string deep = m_folder.Path();
    // Thirty nested folders push the engine path past 259 bytes.
    for (int i = 0; i < 30; ++i) {
        deep += "/folder" + std::to_string(i);
    }
    std::filesystem::create_directories(deep);
    m_folder.WriteFile(deep.substr(m_folder.Path().size() + 1) + "/present.txt", "x");
    const std::string engine = DiskPathToEnginePath(deep);
    ASSERT_GT(engine.size(), 259u);
    EXPECT_TRUE(FileExists(engine + "\\present.txt"));
    EXPECT_FALSE(FileExists(engine + "\\absent.txt"));
    // The folder itself is not a file, even at this length.
    EXPECT_FALSE(FileExists(engine));

    CLogCapture capture;
    std::string tooLong = engine;
    // Grows the path past PATH_MAX, so FileExists must refuse it with a log line.
    while (tooLong.size() <= PATH_MAX) {
        tooLong += "\\more";
    }
    EXPECT_FALSE(FileExists(tooLong));
    EXPECT_TRUE(capture.Contains("FileExists: path is too long"));
}
