/*
 * Converts layout flag values to their names and back, using one table for both directions so
 * parsing and writing agree.
 */
#include "engine/font/FontFlags.h"

#include <cstring>

#include "engine/log/CDebugLog.h"

namespace {

struct tFlagName
{
    const char* name;
    uint32_t    value;
};

// In the order FontFlagsToString writes them; the two zero names last.
const tFlagName kFlagNames[] = {
    {"D3DFONT_CENTERED_X", D3DFONT_CENTERED_X},
    {"D3DFONT_ALIGN_RIGHT", D3DFONT_ALIGN_RIGHT},
    {"D3DFONT_CENTERED_Y", D3DFONT_CENTERED_Y},
    {"D3DFONT_ALIGN_TOP", D3DFONT_ALIGN_TOP},
    {"D3DFONT_TWOSIDED", D3DFONT_TWOSIDED},
    {"D3DFONT_FILTERED", D3DFONT_FILTERED},
    {"D3DFONT_PIXELMISALIGNED", D3DFONT_PIXELMISALIGNED},
    {"D3DFONT_PIXELMISALIGNED_ROW", D3DFONT_PIXELMISALIGNED_ROW},
    {"D3DFONT_ALIGN_LEFT", D3DFONT_ALIGN_LEFT},
    {"D3DFONT_ALIGN_BOTTOM", D3DFONT_ALIGN_BOTTOM},
};

}  // namespace

uint32_t ParseFontFlags(const std::string& text)
{
    uint32_t flags = 0;
    // An empty text yields 0 without a log line, whereas an empty piece inside a text is logged.
    if (text.empty()) {
        return flags;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(",;", start);
        // With no separator left, the piece runs to the end, so a trailing "," produces a final
        // empty piece that is logged.
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool known = false;
        for (const tFlagName& flag : kFlagNames) {
            // Names of value 0 match and add nothing, so "D3DFONT_ALIGN_LEFT" gives 0 silently,
            // while "D3DFONT_CENTERED_X;D3DFONT_FILTERED" gives 0x21.
            if (piece == flag.name) {
                flags |= flag.value;
                known = true;
                break;
            }
        }
        if (!known) {
            CDebugLog::Instance().LogLevel(1, "Unknown font flag: %s. Skipping.", piece.c_str());
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return flags;
}

std::string FontFlagsToString(uint32_t flags)
{
    std::string text;
    for (const tFlagName& flag : kFlagNames) {
        // Zero-valued names are skipped because every flags value would contain them; 0x21 writes
        // "D3DFONT_CENTERED_X,D3DFONT_FILTERED".
        if (flag.value != 0 && (flags & flag.value) != 0) {
            if (!text.empty()) {
                text += ',';
            }
            text += flag.name;
        }
    }
    return text;
}
