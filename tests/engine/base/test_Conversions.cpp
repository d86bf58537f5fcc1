/*
 * Checks the bounded string copy, the UTF-16 to UTF-8 conversion into a fixed buffer, and
 * InitMaterial's field reset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/AnsiConversion.h"
#include "engine/base/CMaterial.h"

TEST(StringToAnsiCopy, CutsAndTerminates)
{
    char dest[5];
    std::memset(dest, 'x', sizeof(dest));
    // The copy keeps size-1 characters plus a terminator: 5 bytes hold "0123".
    EXPECT_EQ(StringToAnsiCopy(dest, "0123456789", 5), STATUS_OK);
    EXPECT_STREQ(dest, "0123");

    char roomy[8];
    std::memset(roomy, 'x', sizeof(roomy));
    // A short source fills every remaining byte of the buffer with zeros, not just the one after
    // the text.
    EXPECT_EQ(StringToAnsiCopy(roomy, "ab", 8), STATUS_OK);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(roomy[i], '\0');
    }
    EXPECT_EQ(StringToAnsiCopy(nullptr, "a", 4), STATUS_INVALIDARG);
    EXPECT_EQ(StringToAnsiCopy(dest, nullptr, 4), STATUS_INVALIDARG);
    EXPECT_EQ(StringToAnsiCopy(dest, "a", 0), STATUS_INVALIDARG);
}

TEST(WideToAnsi, ConvertsOrFailsTerminated)
{
    char dest[16];
    // The output is UTF-8, so the accented letter takes two bytes.
    EXPECT_EQ(WideToAnsi(dest, u"h\u00e9llo", sizeof(dest)), STATUS_OK);
    EXPECT_STREQ(dest, "h\xc3\xa9llo");

    char one[1] = {'x'};
    // A 1-byte buffer only fits the terminator, so the call fails but still leaves an empty
    // string.
    EXPECT_EQ(WideToAnsi(one, u"abc", 1), STATUS_FAIL);
    EXPECT_EQ(one[0], '\0');

    char small[3];
    // "a", two bytes and a terminator need 4 bytes. With 3, the conversion stops after "a" and
    // terminates there.
    EXPECT_EQ(WideToAnsi(small, u"a\u00e9", 3), STATUS_FAIL);   // the 2-byte character does not fit
    EXPECT_STREQ(small, "a");
    EXPECT_EQ(WideToAnsi(nullptr, u"a", 3), STATUS_INVALIDARG);
    EXPECT_EQ(WideToAnsi(small, u"a", 0), STATUS_INVALIDARG);
}

TEST(InitMaterial, SetsDiffuseAndAmbientOnly)
{
    tMaterial material;
    material.specular = {1, 1, 1, 1};
    material.power    = 8.0f;
    // Diffuse and ambient both get the four given values; specular, emissive and power are reset
    // to zero.
    InitMaterial(material, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(material.diffuse.g, 0.2f);
    EXPECT_EQ(material.ambient.a, 0.4f);
    EXPECT_EQ(material.specular.r, 0.0f);
    EXPECT_EQ(material.emissive.b, 0.0f);
    EXPECT_EQ(material.power, 0.0f);
}
