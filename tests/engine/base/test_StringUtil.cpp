/*
 * Checks printf-style formatting with its length cap, splitting on any of a set of separator
 * characters with or without empty pieces, and removal of every occurrence of a pattern.
 */
#include <gtest/gtest.h>

#include "engine/base/StringUtil.h"

TEST(FormatString, FormatsAndCutsAt1023)
{
    EXPECT_EQ(FormatString("%s(%s)", "LoadScene", "Game.xml"), "LoadScene(Game.xml)");
    EXPECT_EQ(FormatString("%04i", 7), "0007");
    const std::string big(2000, 'z');
    // Output longer than 1023 characters is cut to its first 1023.
    EXPECT_EQ(FormatString("%s", big.c_str()), big.substr(0, 1023));
}

TEST(SplitString, TableOfCases)
{
    using tList = std::vector<std::string>;
    // Each character of separators splits on its own. Without dropping, n separators give n+1
    // pieces, so "," gives two empty ones; empty text gives none.
    const struct { const char* text; const char* separators; bool dropEmpty; tList expected; } cases[] = {
        {"",      ",",  false, {}},
        {"abc",   ",",  false, {"abc"}},
        {"a,,b",  ",",  false, {"a", "", "b"}},
        {",a",    ",",  false, {"", "a"}},
        {"a,",    ",",  false, {"a", ""}},
        {"a,,b",  ",",  true,  {"a", "b"}},
        {",a",    ",",  true,  {"a"}},
        {"a,",    ",",  true,  {"a"}},
        {"a\\b/c", "\\/", false, {"a", "b", "c"}},
        {",",     ",",  false, {"", ""}},
        {",",     ",",  true,  {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' drop=" + (c.dropEmpty ? "1" : "0"));
        // The list starts non-empty to show that SplitString clears it instead of appending.
        tList pieces = {"stale"};
        SplitString(c.text, c.separators, pieces, c.dropEmpty);
        EXPECT_EQ(pieces, c.expected);
    }
}

TEST(RemoveAllOccurrences, TableOfCases)
{
    // "aabb" becomes "" because removing the inner "ab" leaves a new "ab" that is removed too. An
    // empty pattern leaves the text unchanged.
    const struct { const char* text; const char* pattern; const char* expected; } cases[] = {
        {"aabb", "ab", ""},
        {"xaby", "ab", "xy"},
        {"abc",  "",   "abc"},
        {"abab", "ab", ""},
        {"hello", "zz", "hello"},
        {"a.b.c", ".", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveAllOccurrences(c.text, c.pattern), c.expected);
    }
}
