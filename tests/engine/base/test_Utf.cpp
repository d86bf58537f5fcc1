#include <gtest/gtest.h>

#include "engine/base/Utf.h"

namespace {

struct tToUtf8Result
{
    eUtfResult  result;
    std::string bytes;
    size_t      consumed;
};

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
    ASSERT_TRUE(Utf8ToUtf16String(text, units));
    std::string back;
    ASSERT_TRUE(Utf16ToUtf8String(units, back));
    EXPECT_EQ(back, text);

    units = u"stale";
    EXPECT_FALSE(Utf8ToUtf16String("ok\xc0\x80", units));
    EXPECT_TRUE(units.empty());
    EXPECT_FALSE(IsValidUtf8("\xf0\x9f\x98"));
    EXPECT_FALSE(Utf16ToUtf8String(std::u16string(1, char16_t(0xDC00)), back, false));
}
