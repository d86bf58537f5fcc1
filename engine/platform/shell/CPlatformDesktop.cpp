#include "engine/platform/shell/CPlatformDesktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/log/CDebugLog.h"

extern char** environ;

namespace {

bool HasControlCharacter(const std::string& text)
{
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target[0] == '-' || HasControlCharacter(target)) {
        CDebugLog::Instance().LogLevel(1, "OpenWithDesktop: refused to open \"%s\".", target.c_str());
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        CDebugLog::Instance().LogLevel(1, "OpenWithDesktop: cannot start xdg-open: %s", std::strerror(error));
        return false;
    }
    // xdg-open hands the target over and exits soon; reap it aside so that
    // no zombie is left and the game never waits for the desktop.
    std::thread([pid]() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
