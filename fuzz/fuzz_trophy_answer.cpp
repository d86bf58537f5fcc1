#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/Trophys/TrophySender.h"

// The service's answer is outside bytes; so is whatever a player types into
// the login, which the substitution reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int32_t     code = TrophySender::ParseAnswer(bytes);
    (void)TrophySender::ConvertResultCodeToString(code);

    std::string text = bytes;
    std::string error;
    if (TrophySender::CryptXML(text, error)) {
        size_t expanded = bytes.size();
        for (const char c : bytes) {
            expanded += c == '\n' || c == '\t' ? 1 : 0;
        }
        if (text.size() != expanded) {
            __builtin_trap();
        }
    } else if (error.empty() || text != bytes) {
        __builtin_trap();
    }
    return 0;
}
