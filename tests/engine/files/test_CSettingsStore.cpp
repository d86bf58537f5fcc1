/*
 * Tests the settings store, which loads named unsigned values and strings from a text file and
 * saves them back. Reads take a fallback for names that are missing or unreadable. Load returns
 * false on a missing or damaged file but keeps the lines it could read.
 */
#include <gtest/gtest.h>

#include "engine/files/CSettingsStore.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

TEST(CSettingsStore, FreshUserKeepsDefaultsAndSaveRoundTrips)
{
    CTempFolder folder;
    CSettingsStore store(folder.Path() + "/Settings.txt");
    // A missing file makes Load fail, yet ReadDword still writes the given fallback, here 1.
    EXPECT_FALSE(store.Load());
    uint32_t fullScreen = 0;
    store.ReadDword("FullScreen", fullScreen, 1);
    EXPECT_EQ(fullScreen, 1u);

    store.WriteDword("Width", 800);
    store.WriteDword("FullScreen", 0);
    // An empty name is a valid key, and the round trip checks that it survives Save and Load.
    store.WriteString("", "/opt/ostrel2/ostrel2");
    ASSERT_TRUE(store.Save());

    CSettingsStore again(store.GetPath());
    ASSERT_TRUE(again.Load());
    uint32_t width = 0;
    again.ReadDword("width", width, 1024);   // names ignore case
    EXPECT_EQ(width, 800u);
    again.ReadDword("FullScreen", fullScreen, 1);
    EXPECT_EQ(fullScreen, 0u);
    std::string program;
    EXPECT_TRUE(again.ReadString("", program));
    EXPECT_EQ(program, "/opt/ostrel2/ostrel2");
}

TEST(CSettingsStore, DamagedFileKeepsGoodLinesAndDefaults)
{
    CTempFolder folder;
    // Only "Width=640" is well formed; the other lines are plain text, a negative number, a value
    // wider than 32 bits and a non-number.
    const std::string path = folder.WriteFile("Settings.txt",
        "Width=640\nthis line is garbage\nHeight=-5\nForceFullScreenWidth=99999999999\nFullScreen=x\n");
    CSettingsStore store(path);
    CLogCapture capture;
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(capture.Contains("is damaged"));
    const struct { const char* name; uint32_t fallback, expected; } cases[] = {
        {"Width", 1024, 640},
        {"Height", 768, 768},                     // negative: default
        {"ForceFullScreenWidth", 0, 0},           // longer than 32 bits: default
        {"FullScreen", 1, 1},                     // not a number: default
        {"Missing", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 12345 shows that ReadDword overwrites the output with either the stored
        // value or the fallback.
        uint32_t value = 12345;
        store.ReadDword(c.name, value, c.fallback);
        EXPECT_EQ(value, c.expected);
    }
}
