/*
 * Checks ParseFontFlags and FontFlagsToString. A piece between commas or semicolons must match a
 * flag name exactly, in case and without blanks; each other piece, empty ones included, is logged
 * and skipped. The debug level is raised to 5 so those messages appear, then set back. Every value
 * below 0x100 must survive a round trip to text.
 */
#include <gtest/gtest.h>

#include "engine/font/FontFlags.h"
#include "engine/log/CDebugLog.h"
#include "tests/support/CLogCapture.h"

TEST(FontFlags, ParsesPiecesExactlyAndLogsTheRest)
{
    const struct
    {
        const char* text;
        uint32_t    flags;
        int         unknown;   // pieces logged
    } cases[] = {
        {"", 0, 0},
        {"D3DFONT_CENTERED_X,D3DFONT_CENTERED_Y", 5, 0},
        {"D3DFONT_CENTERED_X, D3DFONT_CENTERED_Y", 1, 1},
        {"D3DFONT_FILTERED;", 0x20, 1},
        {";;", 0, 3},
        {"D3DFONT_ALIGN_LEFT;D3DFONT_ALIGN_BOTTOM;D3DFONT_TWOSIDED", 0x10, 0},
        {"d3dfont_centered_x", 0, 1},
        {"D3DFONT_PIXELMISALIGNED_ROW,D3DFONT_PIXELMISALIGNED", 0xC0, 0},
    };
    const int oldLevel = CDebugLog::Instance().GetDebugInfoLevel();
    CDebugLog::Instance().SetDebugInfoLevel(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CLogCapture log;
        EXPECT_EQ(ParseFontFlags(c.text), c.flags);
        EXPECT_EQ(log.Count("Unknown font flag: "), c.unknown);
    }
    CLogCapture log;
    ParseFontFlags("D3DFONT_CENTERED_X, D3DFONT_CENTERED_Y");
    // The logged piece keeps its leading blank, hence the two spaces.
    EXPECT_TRUE(log.Contains("Unknown font flag:  D3DFONT_CENTERED_Y. Skipping."));
    CDebugLog::Instance().SetDebugInfoLevel(oldLevel);
}

TEST(FontFlags, WritesSetBitsInOrderAndReadsThemBack)
{
    EXPECT_EQ(FontFlagsToString(0x25), "D3DFONT_CENTERED_X,D3DFONT_CENTERED_Y,D3DFONT_FILTERED");
    EXPECT_EQ(FontFlagsToString(0), "");
    // Bits outside the named flags, such as 0x100, are left out of the text.
    EXPECT_EQ(FontFlagsToString(0x100 | D3DFONT_ALIGN_TOP), "D3DFONT_ALIGN_TOP");
    for (uint32_t flags = 0; flags < 0x100; ++flags) {
        EXPECT_EQ(ParseFontFlags(FontFlagsToString(flags)), flags);
    }
}
