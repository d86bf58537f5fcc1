#include <gtest/gtest.h>

#include <vector>

#include "engine/font/tGlyphTable.h"

// Only the pages written to exist; everything else reads as a glyph not
// made yet, and a re-layout visits every made unit once, in order.
TEST(GlyphTable, MakesOnlyThePagesWrittenTo)
{
    tGlyphTable table;
    EXPECT_EQ(table.GetPageCount(), 0u);
    for (const char16_t unit : {u'\0', u'A', u'\x00FF', u'\x0100', u'\xFFFF'}) {
        EXPECT_EQ(table[unit].iTexture, -1);
    }

    table.Edit(u'A').iTexture   = 2;
    table.Edit(u'z').fLeft      = 0.5f;
    table.Edit(u'\xFFFF').iTexture = 1;
    EXPECT_EQ(table.GetPageCount(), 2u);
    EXPECT_EQ(table[u'A'].iTexture, 2);
    EXPECT_EQ(table[u'z'].fLeft, 0.5f);
    EXPECT_EQ(table[u'z'].iTexture, -1);
    EXPECT_EQ(table[u'\xFFFF'].iTexture, 1);
    EXPECT_EQ(table[u'\xFFFE'].iTexture, -1);
    EXPECT_EQ(table[u'\x0141'].iTexture, -1);   // a page never written
    EXPECT_EQ(table.GetPageCount(), 2u);        // reading made none

    std::vector<char16_t> made;
    table.ForEachMade([&made](char16_t unit, tFontGlyph& glyph) {
        if (glyph.iTexture != -1) {
            made.push_back(unit);
            glyph.iTexture = -1;
        }
    });
    EXPECT_EQ(made, (std::vector<char16_t>{u'A', u'\xFFFF'}));
    EXPECT_EQ(table[u'A'].iTexture, -1);

    table.Clear();
    EXPECT_EQ(table.GetPageCount(), 0u);
    EXPECT_EQ(table[u'z'].fLeft, 0.0f);
}
