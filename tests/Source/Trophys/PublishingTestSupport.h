#pragma once
#include <string>

#include "Source/Trophys/TrophySender.h"

// The service's side of the substitution: every byte through the inverse
// table. Requests never hold a line feed or tab (values carry them as
// character references), so a "\n" in the sent text is a substituted
// backslash and letter like any other pair.
inline std::string UndoSubstitution(const std::string& text)
{
    unsigned char inverse[256] = {};
    for (int c = 32; c < 128; ++c) {
        inverse[TrophySender::kSubstitution[c - 32]] = static_cast<unsigned char>(c);
    }
    std::string out;
    for (const char c : text) {
        out += static_cast<char>(inverse[static_cast<unsigned char>(c)]);
    }
    return out;
}
