/*
 * Checks the pointer-advancing UTF-16/UTF-8 converters, the whole-string wrappers and IsLegalUtf8.
 * The two helpers run a converter into a buffer of limited room and report the result code, the
 * output written and the input consumed. Table cases cover surrogates, truncation, a full target,
 * and strict against lenient handling. IsLegalUtf8 is compared exhaustively with a table of
 * well-formed byte ranges.
 */
#include <gtest/gtest.h>

#include "engine/base/Utf.h"

namespace {

struct tToUtf8Result
{
    eUtfResult  result;
    std::string bytes;
    size_t      consumed;
};

// room caps the target so that full-target cases can be made. The output is cut back to where dst
// stopped, and consumed is how far src moved.
tToUtf8Result ToUtf8(const std::u16string& units, bool lenient, size_t room = 64)
{
    std::string out(room, '\0');
    const char16_t* src = units.data();
    char*           dst = out.data();
    const eUtfResult r = Utf16ToUtf8(&src, units.data() + units.size(), &dst, out.data() + room, lenient);
    out.resize(static_cast<size_t>(dst - out.data()));
    return {r, out, static_cast<size_t>(src - units.data())};
}

struct tToUtf16Result
{
    eUtfResult     result;
    std::u16string units;
    size_t         consumed;
};

tToUtf16Result ToUtf16(const std::string& bytes, bool lenient, size_t room = 64)
{
    std::u16string out(room, u'\0');
    const char* src = bytes.data();
    char16_t*   dst = out.data();
    const eUtfResult r = Utf8ToUtf16(&src, bytes.data() + bytes.size(), &dst, out.data() + room, lenient);
    out.resize(static_cast<size_t>(dst - out.data()));
    return {r, out, static_cast<size_t>(src - bytes.data())};
}

}  // namespace

TEST(Utf16ToUtf8, TableOfCases)
{
    const struct { const char* name; std::u16string units; bool lenient; size_t room;
                   eUtfResult result; std::string bytes; size_t consumed; } cases[] = {
        {"ascii",            u"ab",                   false, 64, UTF_OK, "ab", 2},
        {"two and three",    u"\u00e9\u20ac",         false, 64, UTF_OK, "\xc3\xa9\xe2\x82\xac", 2},
        {"U+1F600",          {0xD83D, 0xDE00},        false, 64, UTF_OK, "\xf0\x9f\x98\x80", 2},
        {"high at end",      {u'a', 0xD83D},          false, 64, UTF_SOURCE_EXHAUSTED, "a", 1},
        {"lone low strict",  {0xDE00},                false, 64, UTF_SOURCE_ILLEGAL, "", 0},
        {"lone low lenient", {0xDE00},                true,  64, UTF_OK, "\xed\xb8\x80", 1},
        {"high then a",      {0xD83D, u'a'},          true,  64, UTF_OK, "\xed\xa0\xbd" "a", 2},
        {"high then a strict", {0xD83D, u'a'},        false, 64, UTF_SOURCE_ILLEGAL, "", 0},
        {"target full",      {u'a', 0xD83D, 0xDE00},  false, 4,  UTF_TARGET_FULL, "a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tToUtf8Result r = ToUtf8(c.units, c.lenient, c.room);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(Utf8ToUtf16, TableOfCases)
{
    const struct { const char* name; std::string bytes; size_t room;
                   // Every row is run in both modes and expects the same result, so leniency has
                   // no effect on decoding UTF-8. A 4-byte character needs two units, so room 1
                   // reports target full with nothing consumed.
                   eUtfResult result; std::u16string units; size_t consumed; } cases[] = {
        {"ascii",          "ab",                     64, UTF_OK, u"ab", 2},
        {"U+1F600",        "\xf0\x9f\x98\x80",       64, UTF_OK, {0xD83D, 0xDE00}, 4},
        {"overlong C0 80", "\xc0\x80",               64, UTF_SOURCE_ILLEGAL, u"", 0},
        {"surrogate ED A0 80", "x\xed\xa0\x80",      64, UTF_SOURCE_ILLEGAL, u"x", 1},
        {"cut F0 9F 98",   "\xf0\x9f\x98",           64, UTF_SOURCE_EXHAUSTED, u"", 0},
        {"pair needs two", "\xf0\x9f\x98\x80",       1,  UTF_TARGET_FULL, u"", 0},
        {"lone trail",     "\x80",                   64, UTF_SOURCE_ILLEGAL, u"", 0},
        {"F5 lead",        "\xf5\x80\x80\x80",       64, UTF_SOURCE_ILLEGAL, u"", 0},
        {"five-byte lead", "\xf8\x88\x80\x80\x80",   64, UTF_SOURCE_ILLEGAL, u"", 0},
    };
    for (const auto& c : cases) {
        for (bool lenient : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lenient ? " lenient" : " strict"));
            const tToUtf16Result r = ToUtf16(c.bytes, lenient, c.room);
            EXPECT_EQ(r.result, c.result);
            EXPECT_EQ(r.units, c.units);
            EXPECT_EQ(r.consumed, c.consumed);
        }
    }
}

TEST(UtfStrings, RoundTripAndRefuseBadInput)
{
    const std::string text = "Ostrel \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80";
    std::u16string units;
    // Text with 2-byte and 4-byte characters must come back byte for byte after a round trip.
    ASSERT_TRUE(Utf8ToUtf16String(text, units));
    std::string back;
    ASSERT_TRUE(Utf16ToUtf8String(units, back));
    EXPECT_EQ(back, text);

    // On failure the output is emptied, not left holding stale or partial text.
    units = u"stale";
    EXPECT_FALSE(Utf8ToUtf16String("ok\xc0\x80", units));
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(IsValidUtf8("\xf0\x9f\x98"));
    // Passing false makes a lone low surrogate an error.
    EXPECT_FALSE(Utf16ToUtf8String(std::u16string(1, char16_t(0xDC00)), back, false));
}

namespace {

// The well-formed byte sequences as the Unicode standard tables them: one row
// per range of scalar values, the allowed range of each byte.
struct tByteRange
{
    uint8_t lo, hi;
};
// One row per well-formed shape: the byte count and the allowed range of each byte.
struct tWellFormedRow
{
    int        length;
    tByteRange bytes[4];
};
const tWellFormedRow kWellFormed[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// A sequence is well formed when some row has the same length and every byte lies inside that
// row's range.
bool InWellFormedTable(const uint8_t* bytes, int length)
{
    for (const tWellFormedRow& row : kWellFormed) {
        bool match = row.length == length;
        for (int i = 0; match && i < length; ++i) {
            match = bytes[i] >= row.bytes[i].lo && bytes[i] <= row.bytes[i].hi;
        }
        if (match) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(IsLegalUtf8, AgreesWithTheWellFormedTable)
{
    // Every sequence of one to three bytes.
    for (uint32_t value = 0; value < (1u << 24); ++value) {
        // The three bytes of value form the sequence, and each length from shortest to 3 tests a
        // prefix of it.
        const uint8_t bytes[3] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        // Shorter lengths see each prefix once.
        const int shortest = bytes[2] != 0 ? 3 : bytes[1] != 0 ? 2 : 1;
        for (int length = shortest; length <= 3; ++length) {
            ASSERT_EQ(IsLegalUtf8(bytes, length), InWellFormedTable(bytes, length))
                << std::hex << int(bytes[0]) << ' ' << int(bytes[1]) << ' ' << int(bytes[2]) << " length "
                << length;
        }
    }
    // Four bytes: every lead and second byte, the last two at their bounds
    // and just outside them, then every third and fourth byte after each
    // four-byte lead.
    const uint8_t edges[] = {0x7F, 0x80, 0xBF, 0xC0};
    // 256 × 256 × 4 × 4 = 1,048,576 four-byte cases.
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            for (const uint8_t third : edges) {
                for (const uint8_t fourth : edges) {
                    const uint8_t sequence[4] = {uint8_t(lead), uint8_t(second), third, fourth};
                    ASSERT_EQ(IsLegalUtf8(sequence, 4), InWellFormedTable(sequence, 4))
                        << std::hex << lead << ' ' << second << ' ' << int(third) << ' ' << int(fourth);
                }
            }
        }
    }
    for (int lead = 0xF0; lead <= 0xF4; ++lead) {
        // The second byte is fixed at the lowest legal value for each lead: 90 after F0 and 80
        // otherwise. The last two bytes then take all 65,536 pairs.
        const uint8_t second = lead == 0xF0 ? 0x90 : 0x80;
        for (int third = 0; third < 256; ++third) {
            for (int fourth = 0; fourth < 256; ++fourth) {
                const uint8_t sequence[4] = {uint8_t(lead), second, uint8_t(third), uint8_t(fourth)};
                ASSERT_EQ(IsLegalUtf8(sequence, 4), InWellFormedTable(sequence, 4))
                    << std::hex << lead << ' ' << int(second) << ' ' << third << ' ' << fourth;
            }
        }
    }
    // Lengths of 0 and 5 are refused even when every byte is ASCII.
    const uint8_t ascii[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_FALSE(IsLegalUtf8(ascii, 0));
    EXPECT_FALSE(IsLegalUtf8(ascii, 5));
}

TEST(IsLegalUtf8, ASecondByteBelowTheContinuationsIsNotSwallowed)
{
    // After ED and F4 only an upper bound narrows the second byte; a byte
    // below 80 is the next character, not part of this one.
    for (const std::string bytes : {"\xED\x23\xBF", "\xF4\x23\x80\x80", "\xE0\x23\x80", "\xF0\x23\x80\x80"}) {
        SCOPED_TRACE(bytes.substr(1, 1));
        std::u16string units;
        EXPECT_FALSE(Utf8ToUtf16String(bytes, units));
        // Lenient decoding keeps the "a" and then still stops at the bad sequence.
        const tToUtf16Result r = ToUtf16("a" + bytes, true);
        EXPECT_EQ(r.result, UTF_SOURCE_ILLEGAL);
        EXPECT_EQ(r.units, u"a");
    }
}
