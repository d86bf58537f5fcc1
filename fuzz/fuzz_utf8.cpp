/*
 * Checks that any bytes accepted as UTF-8 convert to UTF-16 and back unchanged, trapping
 * otherwise; rejected input is simply ignored.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::u16string units;
    if (Utf8ToUtf16String(bytes, units)) {
        std::string back;
        if (!Utf16ToUtf8String(units, back, false) || back != bytes) {
            __builtin_trap();
        }
    }
    return 0;
}
