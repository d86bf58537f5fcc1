#pragma once
#include <string>

// The folders the program lives in, in the engine's path form (see
// CPlatformDisk.h). Test code may replace them; the game never does.
class CPlatformFolders
{
public:
    // The folder of the running program file (from /proc/self/exe), ending
    // with a backslash. Asked from the system once, then kept.
    static std::string ProgramFolder();

    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; no
    // trailing backslash, not created. Empty when neither is known.
    static std::string AppDataFolder();

    // AppDataFolder + "\Quarel Games\Ostrel 2", each missing level created.
    // Empty when there is no application-data folder or a level cannot be
    // made (the program then keeps its files in the program folder).
    static std::string UserDataFolder();

    // Test hooks: disk paths (POSIX form) used in place of the system's
    // answers until ResetTestFolders(). The per-user folder is used as given
    // (created when missing), without the two levels above.
    static void SetTestProgramFolder(const std::string& diskPath);
    static void SetTestUserDataFolder(const std::string& diskPath);
    static void ResetTestFolders();
};
