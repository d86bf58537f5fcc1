/*
 * Tests the INI reader on text parsed from memory. It checks how sections, keys and values are
 * matched and trimmed, how long values are cut to the caller's buffer size, and what lookups
 * return after a file fails to load.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/frontend/CIniFile.h"

namespace {

CIniFile Parse(const std::string& text)
{
    CIniFile ini;
    // Parse takes raw bytes and a length, so the string's bytes are handed over as unsigned
    // without any file.
    ini.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return ini;
}

}  // namespace

TEST(IniFile, SectionsKeysAndValues)
{
    // Section and key names match regardless of letter case and surrounding spaces, values are
    // trimmed, and of two equal keys the first wins. Quotes are removed, a line without '=' is
    // ignored, and so is a key before any section. An empty value returns "" rather than the
    // default.
    const CIniFile ini = Parse("\xEF\xBB\xBF; splash screens\r\n"
                               "Orphan=before any section\r\n"
                               "[Other]\r\nImage0=wrong.png\r\n"
                               "[ images ]\r\n"
                               "  image0 = Splash\\First.png  \r\n"
                               "Image0=second of the same key\r\n"
                               "Image1=\"Quoted Name.png\"\r\n"
                               "NoEquals\r\n"
                               "Image3=");
    EXPECT_EQ(ini.GetString("Images", "Image0", "-"), "Splash\\First.png");
    EXPECT_EQ(ini.GetString("IMAGES", "IMAGE1", "-"), "Quoted Name.png");
    EXPECT_EQ(ini.GetString("Images", "Image2", "-"), "-");
    EXPECT_EQ(ini.GetString("Images", "Image3", "-"), "");
    EXPECT_EQ(ini.GetString("Images", "Orphan", "-"), "-");
    EXPECT_EQ(ini.GetString("Other", "Image0", "-"), "wrong.png");
}

TEST(IniFile, ValuesAreCutToTheBuffer)
{
    const CIniFile ini = Parse("[Images]\nImage0=" + std::string(400, 'x') + "\n");
    // Buffer sizes count a terminator: size 5 yields 4 characters, size 0 yields none, and the
    // default size cuts the 400 x's to 259.
    EXPECT_EQ(ini.GetString("Images", "Image0", "").size(), 259u);
    EXPECT_EQ(ini.GetString("Images", "Image0", "", 5), "xxxx");
    EXPECT_EQ(ini.GetString("Images", "Image0", "", 0), "");
}

TEST(IniFile, MissingFile)
{
    CIniFile ini;
    EXPECT_FALSE(ini.Load("Z:\\no\\such\\folder\\Intro.ini"));
    // After a failed Load every lookup falls back to the caller's default.
    EXPECT_EQ(ini.GetString("Images", "Image0", "default"), "default");
}
