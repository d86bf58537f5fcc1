/*
 * Parses arbitrary bytes as an INI file, then traps if the values of Image0 to Image3 in section
 * Images come back over 259 characters.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/frontend/CIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIniFile ini;
    ini.Parse(data, size);
    for (int i = 0; i < 4; ++i) {
        // A missing key gives the empty default, which always passes.
        const std::string value = ini.GetString("Images", "Image" + std::to_string(i), "");
        if (value.size() > 259) {
            __builtin_trap();
        }
    }
    return 0;
}
