/*
 * Returns the login name: a test override when one is set, else the passwd entry of the real user
 * id, else $USER.
 */
#include "engine/platform/core/CPlatformUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

std::optional<std::string>& TestLoginName()
{
    static std::optional<std::string> s_name;
    return s_name;
}

}  // namespace

std::string CPlatformUser::LoginName()
{
    // An override of the empty string still counts as set, because the optional holds a value.
    if (TestLoginName()) {
        return *TestLoginName();
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may report no fixed limit (-1); 4096 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096u);
    passwd  entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_name != nullptr && result->pw_name[0] != '\0') {
        return result->pw_name;
    }
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

void CPlatformUser::SetTestLoginName(const std::string& name)
{
    TestLoginName() = name;
}

void CPlatformUser::ResetTestLoginName()
{
    TestLoginName().reset();
}
