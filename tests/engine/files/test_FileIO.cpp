/*
 * Tests the atomic file writer and the whole-file reader. After a write, the target holds the new
 * bytes and no temporary is left beside it. A failed write leaves the old contents in place. A
 * write also removes stale temporaries of the same target. ReadWholeFile fails on a missing path
 * or a folder and leaves the output vector empty.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/files/FileIO.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

TEST(FileIO, AtomicWriteReplacesAndReadsBack)
{
    CTempFolder folder;
    const std::string path = folder.WriteFile("Options.lbm", "old contents");
    const std::string fresh = "new";
    ASSERT_TRUE(WriteFileAtomic(path, fresh.data(), fresh.size()));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fresh);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()), 1);
}

TEST(FileIO, AWriteClearsTheOldTemporariesAKilledWriteLeft)
{
    CTempFolder       folder;
    const std::string path = folder.WriteFile("Profiles.lbm", "old");
    // Each entry says whether the file is backdated and whether it must survive the write. Only an
    // old file whose name is this target's name plus a temporary suffix of the form shown is
    // removed.
    const struct
    {
        const char* name;
        bool        old;
        bool        stays;
    } files[] = {
        {"Profiles.lbm.tmpAb3xZ9", true, false},   // a killed write's
        {"Profiles.lbm.tmpQQ12rt", false, true},   // fresh: a writer may be busy with it
        {"Options.lbm.tmpAb3xZ9", true, true},     // another file's
        {"Profiles.lbm.tmpAb3xZ9x", true, true},   // not a temporary's name
        {"Profiles.lbm.bak", true, true},
    };
    for (const auto& f : files) {
        const std::string file = folder.WriteFile(f.name, "partial");
        if (f.old) {
            // Both access and modification times go back an hour, so the file looks left by a
            // killed write rather than one still running.
            const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    }
    ASSERT_TRUE(WriteFileAtomic(path, "new", 3));
    for (const auto& f : files) {
        EXPECT_EQ(std::filesystem::exists(folder.Path() + "/" + f.name), f.stays) << f.name;
    }
}

TEST(FileIO, FailedWriteKeepsTheOldFile)
{
    // Root ignores folder permissions, so a read-only folder could not make the write fail for it.
    if (geteuid() == 0) {
        // Root writes into read-only folders; use a missing folder instead.
        CTempFolder folder;
        CLogCapture capture;
        EXPECT_FALSE(WriteFileAtomic(folder.Path() + "/missing/Options.lbm", "x", 1));
        EXPECT_TRUE(capture.Contains("Error: cannot create a temporary file"));
        return;
    }
    CTempFolder folder;
    const std::string path = folder.WriteFile("Options.lbm", "old");
    ::chmod(folder.Path().c_str(), 0555);
    CLogCapture capture;
    EXPECT_FALSE(WriteFileAtomic(path, "new", 3));
    ::chmod(folder.Path().c_str(), 0755);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
}

TEST(FileIO, ReadingMissingOrFolderFails)
{
    CTempFolder folder;
    std::vector<uint8_t> bytes = {1, 2};
    EXPECT_FALSE(ReadWholeFile(folder.Path() + "/absent", bytes));
    // A failed read still clears what the vector held before.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ReadWholeFile(folder.Path(), bytes));
}
