/*
 * Tests CLogDeviceFile, the log device that writes numbered Debug files into a log folder and
 * starts a new file at a line limit. On construction it packs the previous run's logs into a dated
 * zip under Zip, deletes what it packed, and keeps at most twenty archives. Also tests CZipper,
 * which builds those archives. The helpers read files, zips and folder listings straight from disk
 * with the standard library and minizip, and set file times so that archive names and ages are
 * fixed. The fixture sets the time zone to UTC because archive names use local time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unzip.h>
#include <utime.h>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CLogDeviceFile.h"
#include "engine/log/CZipper.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

namespace fs = std::filesystem;

// Entry name -> contents, read back with minizip's unzip side.
std::map<std::string, std::string> ReadZip(const std::string& diskPath)
{
    // Reads each entry in turn and stops at the first one that cannot be opened; an archive that
    // cannot be opened gives an empty map.
    std::map<std::string, std::string> entries;
    unzFile zip = unzOpen(diskPath.c_str());
    if (zip == nullptr) {
        return entries;
    }
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            break;
        }
        std::string contents;
        char block[4096];
        int got;
        // Reads until the call returns 0 at the end of the entry, or a negative value on error.
        while ((got = unzReadCurrentFile(zip, block, sizeof(block))) > 0) {
            contents.append(block, static_cast<size_t>(got));
        }
        // A CRC mismatch shows up here.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << name;
        entries[name] = contents;
    }
    unzClose(zip);
    return entries;
}

std::string ReadText(const std::string& diskPath)
{
    std::ifstream in(diskPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void SetTime(const std::string& diskPath, time_t time)
{
    // Sets the access and modification times alike, in seconds since the epoch.
    utimbuf times{time, time};
    ASSERT_EQ(utime(diskPath.c_str(), &times), 0) << diskPath;
}

std::vector<std::string> Names(const std::string& diskFolder)
{
    // Sorted so that listings compare regardless of directory order; a folder that does not exist
    // gives an empty list.
    std::vector<std::string> names;
    if (fs::is_directory(diskFolder)) {
        for (const auto& entry : fs::directory_iterator(diskFolder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Archive names use local time: the tests fix the zone.
class CLogFiles : public ::testing::Test
{
protected:
    CTempFolder m_folder;
    // The TZ value before the test and whether it was set at all, so TearDown can restore it or
    // unset it.
    std::string m_sOldTz;
    bool        m_bHadTz = false;

    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_bHadTz = tz != nullptr;
        m_sOldTz = m_bHadTz ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
        // Drops CPlatformDisk's remembered listings so that those from an earlier test do not
        // carry over.
        CPlatformDisk::ForgetListings();
    }
    void TearDown() override
    {
        m_bHadTz ? setenv("TZ", m_sOldTz.c_str(), 1) : unsetenv("TZ");
        tzset();
        CDebugLog::Instance().SetDebugInfoLevel(1);
    }

    std::string Disk(const std::string& relative = "") const
    {
        // With no argument, gives the temporary folder itself.
        return relative.empty() ? m_folder.Path() : m_folder.Path() + "/" + relative;
    }
    // The device takes an engine path, converted here from the disk path.
    std::string LogFolder() const { return DiskPathToEnginePath(Disk("DebugLogs")); }
};

TEST_F(CLogFiles, ArchiveNameIsTheLocalDate)
{
    // The name is weekday, month, day, hours-minutes-seconds and year; under CET-1, one hour
    // ahead, the hour reads 03.
    EXPECT_EQ(CLogDeviceFile::ArchiveName(315626635), "Wed_Jan_02_02-03-55_1980.zip");
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(CLogDeviceFile::ArchiveName(315626635), "Wed_Jan_02_03-03-55_1980.zip");
}

TEST_F(CLogFiles, NewFileEveryThousandLinesAndLevelsFiltered)
{
    CLogDeviceFile device(LogFolder(), 1000);
    CDebugLog& log = CDebugLog::Instance();
    log.AddDevice(&device);
    // The path is reported in engine form, with a backslash.
    EXPECT_EQ(device.GetCurrentFilePath(), LogFolder() + "\\Debug0000.log");
    log.SetDebugInfoLevel(1);
    for (int i = 1; i <= 1000; ++i) {
        log.LogLevel(i == 500 ? 1 : 0, "line %d", i);
        log.LogLevel(2, "filtered %d", i);
    }
    // Line 999 is the last of the first file, line 1000 the first of the second.
    const std::string first = ReadText(Disk("DebugLogs/Debug0000.log"));
    const std::string second = ReadText(Disk("DebugLogs/Debug0001.log"));
    EXPECT_EQ(CountLines(first), 999);
    EXPECT_EQ(CountLines(second), 1);
    EXPECT_NE(first.find("): line 999\n"), std::string::npos);
    EXPECT_NE(second.find("): line 1000\n"), std::string::npos);
    EXPECT_EQ(first.find("filtered"), std::string::npos);
    EXPECT_EQ(device.GetFileNumber(), 1);

    // A message far past the limit: cut, and the line still ends its line.
    log.Log("%s", std::string(10000, 'm').c_str());
    log.Log("after");
    const std::string text = ReadText(Disk("DebugLogs/Debug0001.log"));
    EXPECT_EQ(CountLines(text), 3);
    const size_t start = text.find('\n') + 1;
    const size_t end = text.find('\n', start);
    // The cut line is 8191 bytes counting its line feed.
    EXPECT_EQ(end - start + 1, 8191u);
    EXPECT_NE(text.find("): after\n"), std::string::npos);
}

TEST_F(CLogFiles, OldLogsArePackedThenDeleted)
{
    m_folder.WriteFile("DebugLogs/Debug0000.log", "0001 first run\n");
    m_folder.WriteFile("DebugLogs/Debug0001.log", "1000 more\n");
    m_folder.WriteFile("DebugLogs/notes.txt", "not a log");
    SetTime(Disk("DebugLogs/Debug0000.log"), 315626635);
    SetTime(Disk("DebugLogs/Debug0001.log"), 315626999);

    // Construction packs both Debug logs into one archive named after Debug0000's time, deletes
    // them, and leaves other files alone.
    CLogDeviceFile device(LogFolder(), 1000);
    EXPECT_EQ(Names(Disk("DebugLogs")), (std::vector<std::string>{"Zip", "notes.txt"}));
    EXPECT_EQ(Names(Disk("DebugLogs/Zip")), std::vector<std::string>{"Wed_Jan_02_02-03-55_1980.zip"});
    const auto entries = ReadZip(Disk("DebugLogs/Zip/Wed_Jan_02_02-03-55_1980.zip"));
    const std::map<std::string, std::string> expected = {{"Debug0000.log", "0001 first run\n"},
                                                         {"Debug0001.log", "1000 more\n"}};
    EXPECT_EQ(entries, expected);

    // The new run starts again at the first file.
    device.Write(0, "0001 (00:00:00.000): again\n");
    EXPECT_EQ(ReadText(Disk("DebugLogs/Debug0000.log")), "0001 (00:00:00.000): again\n");
}

TEST_F(CLogFiles, AtMostTwentyArchivesAreKept)
{
    // These are the archives present before the run. After the new one is added, the oldest are
    // removed until twenty remain: 19 plus 1 keeps all, 20 plus 1 drops one, and 25 plus 1 drops
    // six.
    const struct { int before; int removed; } cases[] = {{19, 0}, {20, 1}, {25, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        fs::remove_all(Disk("DebugLogs"));
        for (int i = 0; i < c.before; ++i) {
            const std::string name = "DebugLogs/Zip/old" + std::to_string(100 + i) + ".zip";
            m_folder.WriteFile(name, "x");
            // Older the later they sort, so that age and not order decides.
            SetTime(Disk(name), 1000000000 - i * 60);
        }
        m_folder.WriteFile("DebugLogs/Debug0000.log", "line\n");
        SetTime(Disk("DebugLogs/Debug0000.log"), 1200000000);
        CPlatformDisk::ForgetListings();

        CLogDeviceFile device(LogFolder(), 1000);
        const std::vector<std::string> left = Names(Disk("DebugLogs/Zip"));
        EXPECT_EQ(left.size(), static_cast<size_t>(std::min(c.before + 1, 20)));
        // The new archive, named after the log's time, is always among those kept.
        EXPECT_NE(std::find(left.begin(), left.end(), CLogDeviceFile::ArchiveName(1200000000)), left.end());
        for (int i = 0; i < c.removed; ++i) {
            // The removed archives are those with the highest numbers, which were given the oldest
            // times.
            const std::string oldest = "old" + std::to_string(100 + c.before - 1 - i) + ".zip";
            EXPECT_EQ(std::find(left.begin(), left.end(), oldest), left.end()) << oldest;
        }
    }
}

TEST_F(CLogFiles, ArchiveOfTheSameSecondIsReplaced)
{
    const std::string name = CLogDeviceFile::ArchiveName(1200000000);
    m_folder.WriteFile("DebugLogs/Zip/" + name, "an older archive");
    m_folder.WriteFile("DebugLogs/Debug0000.log", "new\n");
    SetTime(Disk("DebugLogs/Debug0000.log"), 1200000000);

    CLogDeviceFile device(LogFolder(), 1000);
    // The archive with the same name is overwritten rather than appended to, so only the new log
    // is inside.
    EXPECT_EQ(Names(Disk("DebugLogs/Zip")), std::vector<std::string>{name});
    EXPECT_EQ(ReadZip(Disk("DebugLogs/Zip/" + name)),
              (std::map<std::string, std::string>{{"Debug0000.log", "new\n"}}));
}

TEST_F(CLogFiles, LogsThatMissedTheArchiveAreKept)
{
    // No archive can be made: a file sits where the Zip folder belongs.
    m_folder.WriteFile("DebugLogs/Debug0000.log", "precious\n");
    m_folder.WriteFile("DebugLogs/Zip", "in the way");
    {
        CLogCapture capture;
        CLogDeviceFile device(LogFolder(), 1000);
        // With no archive made, the logs are not deleted, and a warning says so.
        EXPECT_TRUE(capture.Contains("old debug logs kept unpacked"));
        EXPECT_EQ(ReadText(Disk("DebugLogs/Debug0000.log")), "precious\n");
    }

    // One log cannot be read: the others are packed and deleted, it stays.
    fs::remove(Disk("DebugLogs/Zip"));
    // A dangling symlink gives a log that is listed but cannot be read.
    fs::create_symlink(Disk("nowhere"), Disk("DebugLogs/Debug0001.log"));
    CPlatformDisk::ForgetListings();
    CLogCapture capture;
    CLogDeviceFile device(LogFolder(), 1000);
    // The number of unpacked logs is reported; the readable log is packed and deleted, while the
    // dangling one stays.
    EXPECT_TRUE(capture.Contains("1 old debug logs could not be packed"));
    EXPECT_EQ(Names(Disk("DebugLogs")), (std::vector<std::string>{"Debug0001.log", "Zip"}));
    const std::vector<std::string> archives = Names(Disk("DebugLogs/Zip"));
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(ReadZip(Disk("DebugLogs/Zip/" + archives[0])),
              (std::map<std::string, std::string>{{"Debug0000.log", "precious\n"}}));
}

TEST_F(CLogFiles, UnwritableFolderLosesLinesAndNothingElse)
{
    m_folder.WriteFile("blocker", "a file, not a folder");
    // The log folder's parent is a file, so the folder cannot be made.
    CLogDeviceFile device(DiskPathToEnginePath(Disk("blocker/DebugLogs")), 1000);
    CLogCapture capture;
    CDebugLog::Instance().AddDevice(&device);
    CDebugLog::Instance().Log("still running");
    CDebugLog::Instance().Log("and still");
    EXPECT_EQ(capture.Lines().size(), 2u);   // the other devices still get every line
    // The device creates nothing.
    EXPECT_FALSE(fs::exists(Disk("blocker/DebugLogs")));
}

TEST_F(CLogFiles, TwoRunsUnderATemporaryProgramFolder)
{
    CPlatformFolders::SetTestProgramFolder(Disk());
    // GetModuleDirectory returns the redirected program folder, ending in a separator.
    const std::string folder = GetModuleDirectory() + "DebugLogs";
    {
        CLogDeviceFile first(folder, 1000);
        CDebugLog::Instance().AddDevice(&first);
        // 1500 lines cross the 1000-line limit once, leaving two files.
        for (int i = 0; i < 1500; ++i) {
            CDebugLog::Instance().Log("first run %d", i);
        }
    }
    EXPECT_EQ(Names(Disk("DebugLogs")), (std::vector<std::string>{"Debug0000.log", "Debug0001.log"}));
    const std::string firstLog = ReadText(Disk("DebugLogs/Debug0000.log"));
    {
        CLogDeviceFile second(folder, 1000);
        CDebugLog::Instance().AddDevice(&second);
        // The second device packs the first run's two files into one archive and starts
        // Debug0000.log afresh with the single new line.
        CDebugLog::Instance().Log("second run");
    }
    CPlatformFolders::ResetTestFolders();

    const std::vector<std::string> archives = Names(Disk("DebugLogs/Zip"));
    ASSERT_EQ(archives.size(), 1u);
    const auto entries = ReadZip(Disk("DebugLogs/Zip/" + archives[0]));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("Debug0000.log"), firstLog);
    EXPECT_EQ(CountLines(entries.at("Debug0001.log")), 501);
    EXPECT_EQ(CountLines(ReadText(Disk("DebugLogs/Debug0000.log"))), 1);
}

TEST_F(CLogFiles, ZipperAddsFilesByTheirPlaceUnderTheRoot)
{
    m_folder.WriteFile("root/a.txt", "a");
    m_folder.WriteFile("root/sub/b.txt", "b");
    m_folder.WriteFile("outside.txt", "o");
    const std::string root = DiskPathToEnginePath(Disk("root"));
    {
        CZipper zipper(DiskPathToEnginePath(Disk("out.zip")), root, false);
        ASSERT_TRUE(zipper.IsOpen());
        // The root comes back with a trailing backslash.
        EXPECT_EQ(zipper.GetRoot(), root + "\\");
        // Relative names resolve under the root and are stored with forward slashes; a leading
        // ".\" is dropped.
        EXPECT_TRUE(zipper.AddFile("a.txt", false));
        EXPECT_TRUE(zipper.AddFile(".\\sub\\b.txt", false));
        // An absolute path under the root is accepted even in other letter case, and it is stored
        // by the case written, so it makes a separate entry.
        EXPECT_TRUE(zipper.AddFile(DiskPathToEnginePath(Disk("ROOT/SUB/B.TXT")), false));
        // With the second argument true, a file outside the root is accepted and stored by its
        // file name alone; the append below, where sub\b.txt adds a fifth entry instead of
        // replacing sub/b.txt, bears this out.
        EXPECT_TRUE(zipper.AddFile(DiskPathToEnginePath(Disk("outside.txt")), true));
        // With the second argument false, paths that leave the root, relative or absolute, are
        // refused; a missing file is refused either way.
        EXPECT_FALSE(zipper.AddFile("..\\outside.txt", false));
        EXPECT_FALSE(zipper.AddFile(DiskPathToEnginePath(Disk("outside.txt")), false));
        EXPECT_FALSE(zipper.AddFile("sub\\..\\..\\outside.txt", false));
        EXPECT_FALSE(zipper.AddFile("missing.txt", true));
        EXPECT_TRUE(zipper.Close());
        EXPECT_FALSE(zipper.AddFile("a.txt", true));   // closed
    }
    const std::map<std::string, std::string> expected = {
        {"a.txt", "a"}, {"sub/b.txt", "b"}, {"SUB/B.TXT", "b"}, {"outside.txt", "o"}};
    EXPECT_EQ(ReadZip(Disk("out.zip")), expected);

    // Appending keeps what the archive held.
    {
        CZipper zipper;
        // Opening with true appends to the existing archive instead of replacing it.
        ASSERT_TRUE(zipper.Open(DiskPathToEnginePath(Disk("out.zip")), root, true));
        EXPECT_TRUE(zipper.AddFile("sub\\b.txt", true));
    }   // the destructor closes
    EXPECT_EQ(ReadZip(Disk("out.zip")).size(), 5u);

    CZipper none;
    // An empty path, or a folder that does not exist, fails to open.
    EXPECT_FALSE(none.Open("", "", false));
    EXPECT_FALSE(none.Open(DiskPathToEnginePath(Disk("no/such/folder/x.zip")), "", false));
}

}  // namespace
