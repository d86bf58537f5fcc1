/*
 * Formats printf-style text into std::string, splits, removes substrings, lower-cases ASCII
 * letters and trims blanks, all working on bytes.
 */
#include "engine/base/StringUtil.h"

#include <cstdio>

namespace {
constexpr size_t kFormatBufferSize = 1024;
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    buffer[kFormatBufferSize - 1] = '\0';
    // Output past 1023 characters is cut, because only the buffer becomes the string; a null
    // format yields empty text.
    const int written = std::vsnprintf(buffer, kFormatBufferSize, format ? format : "", args);
    if (written < 0) {
        return std::string();
    }
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

void SplitString(const std::string& text, const std::string& separators,
                 std::vector<std::string>& pieces, bool dropEmpty)
{
    pieces.clear();
    if (text.empty()) {
        return;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find_first_of(separators, start);
        const size_t end   = found == std::string::npos ? text.size() : found;
        // Each separator character ends a piece: "a,,b" split on "," gives "a", "", "b", or gives
        // "a", "b" with dropEmpty.
        if (end > start || !dropEmpty) {
            pieces.emplace_back(text, start, end - start);
        }
        if (found == std::string::npos) {
            return;
        }
        // A trailing separator adds one empty piece unless dropEmpty is set, so "a," gives "a",
        // "". Empty text gives no pieces at all.
        if (found + 1 == text.size()) {
            if (!dropEmpty) {
                pieces.emplace_back();
            }
            return;
        }
        start = found + 1;
    }
}

std::string RemoveAllOccurrences(const std::string& text, const std::string& pattern)
{
    if (pattern.empty()) {
        return text;
    }
    std::string result = text;
    size_t      found  = result.rfind(pattern);
    while (found != std::string::npos) {
        result.erase(found, pattern.size());
        if (found == 0) {
            break;
        }
        // Searching back from just before the cut also catches matches the erase creates: removing
        // "ab" from "aabb" leaves "ab" and then "".
        found = result.rfind(pattern, found - 1);
    }
    return result;
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text) {
        // Only A to Z change, so bytes of UTF-8 sequences pass through untouched.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool EqualsNoCaseAscii(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

std::string TrimBlanks(const std::string& text)
{
    // Newlines are not in the blank set and are kept; all-blank text gives an empty string.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
