/*
 * Runs a command-line tool as a child process with posix_spawn, sends its stdout and stderr to
 * files in a test folder, waits for it to end, and reads both files back into a tToolRun.
 */
#include "tests/support/CToolRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/files/FileIO.h"
#include "tests/support/CTempFolder.h"

extern char** environ;

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

tToolRun RunTool(const std::string& program, const std::vector<std::string>& args, const CTempFolder& folder)
{
    std::vector<std::string> all = args;
    // The program path also serves as argv[0]; argv points into `all`, which lives until the spawn
    // is done.
    all.insert(all.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both files are opened in the child with truncation, so each run replaces the previous run's
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tToolRun run;
    pid_t    pid = 0;
    // The path is used as given, with no PATH search, and the child gets this process's
    // environment.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal gets -1, like a failed spawn.
        run.iExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.sOut = ReadText(out);
    run.sErr = ReadText(err);
    return run;
}
