#pragma once
#include <cstdint>
#include <string>

// Result codes of the conversions.
enum eUtfResult
{
    UTF_OK              = 0,  // all converted
    UTF_SOURCE_EXHAUSTED = 1, // the source ends inside a character
    UTF_TARGET_FULL     = 2,
    UTF_SOURCE_ILLEGAL  = 3,
};

// Convert from *source up to sourceEnd into *target up to targetEnd; both
// positions are moved to where the conversion stopped, which on codes 1 to 3
// is the first unit or byte of the character that was not converted. With
// `lenient`, unpaired surrogates are written as their own 3-byte encodings.
[[nodiscard]] eUtfResult Utf16ToUtf8(const char16_t** source, const char16_t* sourceEnd,
                                     char** target, char* targetEnd, bool lenient);
// Illegal UTF-8 stops with UTF_SOURCE_ILLEGAL whatever the flag.
[[nodiscard]] eUtfResult Utf8ToUtf16(const char** source, const char* sourceEnd,
                                     char16_t** target, char16_t* targetEnd, bool lenient);

// True when the `length` bytes are exactly one well-formed UTF-8 sequence:
// the lead byte's length, every later byte in 80..BF, and after E0, ED, F0
// and F4 the narrower second byte that rules out overlong forms, surrogates
// and values past U+10FFFF.
bool IsLegalUtf8(const uint8_t* bytes, int length);

// Whole-string forms. False (and `out` cleared) when the text cannot be
// converted; callers fail their operation rather than use a cut text.
[[nodiscard]] bool Utf8ToUtf16String(const std::string& text, std::u16string& out);
[[nodiscard]] bool Utf16ToUtf8String(const std::u16string& text, std::string& out, bool lenient = true);
// True when the whole text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);
