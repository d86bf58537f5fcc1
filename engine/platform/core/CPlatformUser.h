#pragma once
#include <string>

// Who is logged on, for defaults such as the name of a first player profile.
class CPlatformUser
{
public:
    // The login name of the process's user (the passwd entry of the real
    // user id), else $USER when the system has no entry; empty when neither
    // is known. The bytes are as the system holds them: callers check them
    // before showing them.
    static std::string LoginName();

    // Test hook: LoginName answers `name` until ResetTestLoginName().
    static void SetTestLoginName(const std::string& name);
    static void ResetTestLoginName();
};
