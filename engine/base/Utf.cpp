/*
 * Converts between UTF-16 and UTF-8 one character at a time, and checks single UTF-8 sequences.
 * Both converters read through local copies of the caller's positions and write them back when
 * they stop, so after any result code the positions mark the first character that was not
 * converted and the caller can retry from there. Utf8ToUtf16 runs every sequence through
 * IsLegalUtf8 before decoding it. The string forms size their output for the worst case, run one
 * conversion and then shrink the output to what was written.
 */
#include "engine/base/Utf.h"

namespace {

constexpr uint32_t kHighFirst = 0xD800, kHighLast = 0xDBFF;
constexpr uint32_t kLowFirst = 0xDC00, kLowLast = 0xDFFF;
constexpr uint32_t kMaxLegal  = 0x10FFFF;
constexpr uint32_t kReplacement = 0xFFFD;

// Bytes following a lead byte, by lead byte.
int TrailingBytes(uint8_t lead)
{
    // Bytes below C0 (ASCII and stray continuation bytes) count as having no trailing bytes;
    // IsLegalUtf8 rejects the stray ones separately.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

}  // namespace

bool IsLegalUtf8(const uint8_t* bytes, int length)
{
    // A sequence is never longer than 4 bytes, so the length is rejected before any byte is read.
    if (length < 1 || length > 4) {
        return false;
    }
    const uint8_t lead = bytes[0];
    // C0 and C1 could only start overlong forms of ASCII; past F4 lies
    // beyond U+10FFFF.
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) {
        return false;
    }
    // The length must be exactly what the lead asks for: C3 with length 3, or E2 with length 2, is
    // rejected.
    if (TrailingBytes(lead) != length - 1) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
            return false;
        }
    }
    // Two-byte forms need no second-byte check here, because leads C0 and C1 are already refused.
    if (length >= 3) {
        // Within the continuation range, these leads allow less: no overlong
        // forms (E0, F0), no surrogates (ED), nothing past U+10FFFF (F4).
        const uint8_t second = bytes[1];
        switch (lead) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default:   break;
        }
    }
    return true;
}

eUtfResult Utf16ToUtf8(const char16_t** source, const char16_t* sourceEnd,
                       char** target, char* targetEnd, bool lenient)
{
    const char16_t* src = *source;
    char*           dst = *target;
    eUtfResult      result = UTF_OK;

    while (src < sourceEnd) {
        const char16_t* start = src;
        uint32_t value = *src++;
        if (value >= kHighFirst && value <= kHighLast) {
            // A high surrogate as the last unit may be completed by more input. The unit is
            // therefore given back and UTF_SOURCE_EXHAUSTED is returned, even with `lenient`.
            if (src >= sourceEnd) {
                src    = start;
                result = UTF_SOURCE_EXHAUSTED;
                break;
            }
            const uint32_t next = *src;
            if (next >= kLowFirst && next <= kLowLast) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                value = 0x10000 + ((value - kHighFirst) << 10) + (next - kLowFirst);
                ++src;
            } else if (!lenient) {
                src    = start;
                result = UTF_SOURCE_ILLEGAL;
                break;
            }
        } else if (value >= kLowFirst && value <= kLowLast && !lenient) {
            src    = start;
            result = UTF_SOURCE_ILLEGAL;
            break;
        }

        // Value ranges map to byte counts: below 0x80 one byte, below 0x800 two, below 0x10000
        // three (lenient lone surrogates included), else four.
        int bytes = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        // Space is checked before anything is written, so a full target leaves no partial
        // character behind.
        if (targetEnd - dst < bytes) {
            src    = start;
            result = UTF_TARGET_FULL;
            break;
        }
        static const uint8_t kFirstMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        // The continuation bytes are filled from the back, six bits each. Example: 0x20AC writes
        // AC and then 82, leaving 2, which becomes the lead E2.
        for (int i = bytes - 1; i > 0; --i) {
            dst[i] = static_cast<char>((value & 0x3F) | 0x80);
            value >>= 6;
        }
        dst[0] = static_cast<char>(value | kFirstMark[bytes]);
        dst += bytes;
    }
    *source = src;
    *target = dst;
    return result;
}

eUtfResult Utf8ToUtf16(const char** source, const char* sourceEnd,
                       char16_t** target, char16_t* targetEnd, bool lenient)
{
    const char* src = *source;
    char16_t*   dst = *target;
    eUtfResult  result = UTF_OK;

    while (src < sourceEnd) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(src);
        const int   extra = TrailingBytes(bytes[0]);
        // A lead whose trailing bytes would run past the end gives UTF_SOURCE_EXHAUSTED before its
        // bytes are checked for legality. On every early exit `src` still points at the
        // character's first byte, because it only advances at the bottom of the loop.
        if (extra >= sourceEnd - src) {
            result = UTF_SOURCE_EXHAUSTED;
            break;
        }
        if (!IsLegalUtf8(bytes, extra + 1)) {
            result = UTF_SOURCE_ILLEGAL;
            break;
        }
        // The lead keeps 5, 4 or 3 bits for 1, 2 or 3 trailing bytes. Example: E2 82 AC gives 2,
        // then 0x82, then 0x20AC.
        uint32_t value = extra == 0 ? bytes[0] : bytes[0] & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            value = (value << 6) | (bytes[i] & 0x3F);
        }
        if (dst >= targetEnd) {
            result = UTF_TARGET_FULL;
            break;
        }
        if (value <= 0xFFFF) {
            if (value >= kHighFirst && value <= kLowLast) {
                if (!lenient) {
                    result = UTF_SOURCE_ILLEGAL;
                    break;
                }
                value = kReplacement;
            }
            *dst++ = static_cast<char16_t>(value);
        } else if (value > kMaxLegal) {
            if (!lenient) {
                result = UTF_SOURCE_ILLEGAL;
                break;
            }
            *dst++ = static_cast<char16_t>(kReplacement);
        } else {
            // A value above U+FFFF needs two units, so one free unit is not enough here.
            if (targetEnd - dst < 2) {
                result = UTF_TARGET_FULL;
                break;
            }
            value -= 0x10000;
            *dst++ = static_cast<char16_t>(kHighFirst + (value >> 10));
            *dst++ = static_cast<char16_t>(kLowFirst + (value & 0x3FF));
        }
        src += extra + 1;
    }
    *source = src;
    *target = dst;
    return result;
}

bool Utf8ToUtf16String(const std::string& text, std::u16string& out)
{
    out.assign(text.size(), u'\0');   // never more units than bytes
    const char* src = text.data();
    char16_t*   dst = out.data();
    // The target was sized so that it cannot fill up, so a failure here comes from the source:
    // illegal bytes, or a character cut off at the end.
    if (Utf8ToUtf16(&src, text.data() + text.size(), &dst, out.data() + out.size(), true) != UTF_OK) {
        out.clear();
        return false;
    }
    // Shrinks the output to the units actually written.
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
}

bool Utf16ToUtf8String(const std::u16string& text, std::string& out, bool lenient)
{
    out.assign(text.size() * 3, '\0');   // never more than 3 bytes per unit
    const char16_t* src = text.data();
    char*           dst = out.data();
    if (Utf16ToUtf8(&src, text.data() + text.size(), &dst, out.data() + out.size(), lenient) != UTF_OK) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
}

bool IsValidUtf8(const std::string& text)
{
    std::u16string ignored;
    // Validity is decided by a full conversion whose result is discarded. This costs a buffer of
    // one unit per byte.
    return Utf8ToUtf16String(text, ignored);
}
