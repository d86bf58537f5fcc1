/*
 * Tests the mapping between engine paths, which use a drive letter and backslashes, and disk
 * paths, along with the file calls built on that mapping. Lookups fold letter case one component
 * at a time, prefer an exact name, and cache folder listings yet notice changes. Overlong names
 * are refused. Each test works in its own temporary folder, which it reaches through the engine
 * form returned by Engine.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/core/CPlatformDisk.h"
#include "tests/support/CTempFolder.h"

namespace {

// Returns the engine form of a disk path, which is how the tests name their temporary folder.
std::string Engine(const std::string& disk)
{
    return CPlatformDisk::ToEnginePath(disk);
}

}  // namespace

TEST(CPlatformDisk, EngineFormOfDiskPaths)
{
    // An absolute disk path gains the Z: drive and backslashes; a relative one only has its
    // separators swapped.
    EXPECT_EQ(CPlatformDisk::ToEnginePath("/home/ana/x.lbm"), "Z:\\home\\ana\\x.lbm");
    EXPECT_EQ(CPlatformDisk::ToEnginePath("rel/a"), "rel\\a");
    std::string disk;
    ASSERT_EQ(CPlatformDisk::ToDiskPath("Z:\\", disk), eDiskResult::OK);
    EXPECT_EQ(disk, "/");
    // Any drive letter is the root; doubled separators, "." and ".." fold away.
    ASSERT_EQ(CPlatformDisk::ToDiskPath("c:/tmp\\\\nothing-here\\.\\x\\..\\y.txt", disk), eDiskResult::OK);
    EXPECT_EQ(disk, "/tmp/nothing-here/y.txt");
}

TEST(CPlatformDisk, FindsComponentsInAnyLetterCase)
{
    CTempFolder folder;
    // The file is created under mixed-case folders. The spellings below differ from it only in
    // case and separators.
    const std::string file = folder.WriteFile("Models/Hut/Hut_\xC3\x89t\xC3\xA9.X", "x");
    const std::string root = Engine(folder.Path());

    const char* const spellings[] = {
        "\\Models\\Hut\\Hut_\xC3\x89t\xC3\xA9.X",
        "\\models\\HUT\\hut_\xC3\xA9t\xC3\xA9.x",   // Latin-1 capitals fold too
        "/MODELS/hut//HUT_\xC3\x89T\xC3\x89.x",
    };
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        std::string disk;
        // Every spelling resolves to the same file on disk, through both ToDiskPath and Stat.
        ASSERT_EQ(CPlatformDisk::ToDiskPath(root + spelling, disk), eDiskResult::OK);
        EXPECT_EQ(disk, file);
        tDiskStat stat;
        EXPECT_EQ(CPlatformDisk::Stat(root + spelling, stat), eDiskResult::OK);
        EXPECT_FALSE(stat.bFolder);
    }
    // A missing tail keeps its case, below the part that was found.
    std::string disk;
    // Models exists and matches MODELS. New does not exist, so it and File.Txt are kept as
    // written.
    ASSERT_EQ(CPlatformDisk::ToDiskPath(root + "\\MODELS\\New\\File.Txt", disk), eDiskResult::OK);
    EXPECT_EQ(disk, folder.Path() + "/Models/New/File.Txt");
}

TEST(CPlatformDisk, ExactNameWinsOverFoldedOne)
{
    CTempFolder folder;
    // Two names differ only in case. A request for A.txt must pick A.txt, not the first folded
    // match.
    folder.WriteFile("a.txt", "lower");
    const std::string upper = folder.WriteFile("A.txt", "upper");
    std::string disk;
    ASSERT_EQ(CPlatformDisk::ToDiskPath(Engine(folder.Path()) + "\\A.txt", disk), eDiskResult::OK);
    EXPECT_EQ(disk, upper);
}

TEST(CPlatformDisk, SeesFilesMadeAfterTheFolderWasListed)
{
    CTempFolder folder;
    const std::string root = Engine(folder.Path());
    tDiskStat stat;
    // This call lists the folder, so the file written next arrives after the listing.
    EXPECT_EQ(CPlatformDisk::Stat(root + "\\late.txt", stat), eDiskResult::NOT_FOUND);   // listed now
    folder.WriteFile("LATE.TXT", "x");                                                   // behind its back
    EXPECT_EQ(CPlatformDisk::Stat(root + "\\late.txt", stat), eDiskResult::OK);

    // And forgets files removed behind its back.
    std::filesystem::remove(folder.Path() + "/LATE.TXT");
    EXPECT_EQ(CPlatformDisk::Stat(root + "\\late.txt", stat), eDiskResult::NOT_FOUND);

    // A folder last changed long ago is trusted until its time stamp moves.
    CPlatformDisk::ForgetListings();
    // Sets both the access time and the modification time of the folder to a value far in the
    // past.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.Path().c_str(), old, 0), 0);
    EXPECT_EQ(CPlatformDisk::Stat(root + "\\settled.txt", stat), eDiskResult::NOT_FOUND);
    // Writing a file moves the folder's modification time, so the new file is found.
    folder.WriteFile("Settled.txt", "x");
    EXPECT_EQ(CPlatformDisk::Stat(root + "\\settled.txt", stat), eDiskResult::OK);
}

TEST(CPlatformDisk, FoldersFilesAndListings)
{
    CTempFolder folder;
    const std::string root = Engine(folder.Path());
    EXPECT_EQ(CPlatformDisk::MakeFolder(root + "\\Saves"), eDiskResult::OK);
    EXPECT_EQ(CPlatformDisk::MakeFolder(root + "\\SAVES"), eDiskResult::OK);   // there already, other case
    EXPECT_EQ(CPlatformDisk::MakeFolder(root + "\\a\\b"), eDiskResult::NOT_FOUND);   // one level only
    folder.WriteFile("file", "x");
    EXPECT_EQ(CPlatformDisk::MakeFolder(root + "\\FILE"), eDiskResult::FAILED);   // a file in the way

    folder.WriteFile("b.txt", "x");
    std::vector<tDiskEntry> entries;
    // Three entries: the folder and two files. The expected order puts Saves before b.txt, which
    // is byte order rather than case-folded order.
    ASSERT_EQ(CPlatformDisk::ListFolder(root, entries), eDiskResult::OK);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].sName, "Saves");
    EXPECT_TRUE(entries[0].bFolder);
    EXPECT_EQ(entries[1].sName, "b.txt");
    EXPECT_EQ(entries[2].sName, "file");

    // Source and target are both matched across case: B.TXT finds b.txt, and saves finds Saves.
    EXPECT_EQ(CPlatformDisk::RenameFile(root + "\\B.TXT", root + "\\saves\\c.txt"), eDiskResult::OK);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Saves/c.txt"));
    EXPECT_EQ(CPlatformDisk::RemoveFile(root + "\\SAVES\\C.TXT"), eDiskResult::OK);
    // Removing the same file again finds nothing.
    EXPECT_EQ(CPlatformDisk::RemoveFile(root + "\\saves\\c.txt"), eDiskResult::NOT_FOUND);
}

TEST(CPlatformDisk, OverlongNamesAreRefusedNotCut)
{
    CTempFolder folder;
    const std::string root = Engine(folder.Path());
    std::string disk;
    // A single component one character longer than NAME_MAX.
    EXPECT_EQ(CPlatformDisk::ToDiskPath(root + "\\" + std::string(NAME_MAX + 1, 'a'), disk),
              eDiskResult::TOO_LONG);
    std::string deep = root;
    while (deep.size() < PATH_MAX + 10) {
        // Each step adds nine characters until the path is at least 10 past PATH_MAX.
        deep += "\\abcdefgh";
    }
    EXPECT_EQ(CPlatformDisk::ToDiskPath(deep, disk), eDiskResult::TOO_LONG);
    tDiskStat stat;
    // Stat refuses the overlong path with the same result.
    EXPECT_EQ(CPlatformDisk::Stat(deep, stat), eDiskResult::TOO_LONG);
}

TEST(CPlatformDisk, RelativePathsStartAtTheCurrentFolder)
{
    CTempFolder folder;
    folder.WriteFile("Data.grp", "x");
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The working folder becomes the test folder, so the relative name resolves inside it,
    // whatever its case.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    tDiskStat stat;
    EXPECT_EQ(CPlatformDisk::Stat("data.GRP", stat), eDiskResult::OK);
    // CurrentFolder reports the working folder in engine form.
    EXPECT_EQ(CPlatformDisk::CurrentFolder(), Engine(folder.Path()));
    ASSERT_EQ(chdir(previous), 0);
}
