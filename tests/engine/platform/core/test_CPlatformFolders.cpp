/*
 * Checks how CPlatformFolders finds the program folder and the per-user data folder, and how it
 * gives them back as engine paths. CScopedEnv sets an environment variable for one block and
 * restores it when the block ends, so each block sees only its own XDG_DATA_HOME and HOME. The
 * test setters override a folder until ResetTestFolders is called. The tests that use a setter
 * call it before they end, so later tests see the real folders.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CTempFolder.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class CScopedEnv
{
public:
    // Keeps only the name pointer, so the name must outlive the object. A null value removes the
    // variable for the scope.
    CScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_bHad = old != nullptr;
        m_old  = m_bHad ? old : "";
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Puts back the earlier value, or removes the variable if it had none before.
    ~CScopedEnv() { m_bHad ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    bool        m_bHad = false;
    std::string m_old;
};

}  // namespace

TEST(CPlatformFolders, ProgramFolderIsTheExecutablesFolder)
{
    char exe[4096];
    // readlink writes no terminating null, so the string is built from the returned length. One
    // byte of the buffer is held back.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(length, 0);
    const std::string folder = std::filesystem::path(std::string(exe, length)).parent_path().string();
    EXPECT_EQ(CPlatformFolders::ProgramFolder(), CPlatformDisk::ToEnginePath(folder) + "\\");

    CPlatformFolders::SetTestProgramFolder("/opt/game");
    // A POSIX path appears under the Z: drive, with backslashes and one trailing separator.
    EXPECT_EQ(CPlatformFolders::ProgramFolder(), "Z:\\opt\\game\\");
    CPlatformFolders::ResetTestFolders();
    EXPECT_EQ(CPlatformFolders::ProgramFolder(), CPlatformDisk::ToEnginePath(folder) + "\\");
}

TEST(CPlatformFolders, UserDataFolderIsMadeUnderTheDataHome)
{
    CTempFolder home;
    {
        CScopedEnv xdg("XDG_DATA_HOME", (home.Path() + "/data").c_str());
        const std::string folder = CPlatformFolders::UserDataFolder();
        // The data folder sits two levels under the data home, has no trailing separator, and is
        // created on disk.
        EXPECT_EQ(folder, CPlatformDisk::ToEnginePath(home.Path()) + "\\data\\Quarel Games\\Ostrel 2");
        EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/data/Quarel Games/Ostrel 2"));
    }
    {
        // Without a usable data home (a relative one is ignored): ~/.local/share.
        CScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        CScopedEnv user("HOME", home.Path().c_str());
        // A relative XDG_DATA_HOME is ignored, so the data home falls back to HOME plus
        // /.local/share.
        EXPECT_EQ(CPlatformFolders::AppDataFolder(), CPlatformDisk::ToEnginePath(home.Path()) + "\\.local\\share");
        EXPECT_FALSE(CPlatformFolders::UserDataFolder().empty());
        EXPECT_TRUE(std::filesystem::is_directory(home.Path() + "/.local/share/Quarel Games/Ostrel 2"));
    }
    {
        // A file where a level should be: no per-user folder.
        home.WriteFile("blocked", "x");
        CScopedEnv xdg("XDG_DATA_HOME", (home.Path() + "/blocked").c_str());
        // No folder can be created beneath a regular file, so the result is empty rather than a
        // path.
        EXPECT_EQ(CPlatformFolders::UserDataFolder(), "");
    }
}

TEST(CPlatformFolders, TestOverrideOfTheUserDataFolder)
{
    CTempFolder folder;
    // The override is created as a whole nested path, so both user and x are new here.
    CPlatformFolders::SetTestUserDataFolder(folder.Path() + "/user/x");
    EXPECT_EQ(CPlatformFolders::UserDataFolder(), CPlatformDisk::ToEnginePath(folder.Path() + "/user/x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/user/x"));
    CPlatformFolders::ResetTestFolders();
}
