/*
 * Tests CDebugLog, the singleton that filters messages by level, numbers and time-stamps each line
 * it keeps, cuts overlong messages, and passes box messages to a settable handler. CLogCapture
 * records the lines written. The fixture puts back level 1 and removes the box handler after each
 * test, since both live in the singleton.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/base/StringUtil.h"
#include "engine/base/Utf.h"
#include "engine/log/CDebugLog.h"
#include "tests/support/CLogCapture.h"

class CDebugLogCore : public ::testing::Test
{
protected:
    CLogCapture m_capture;
    void TearDown() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(1);
        CDebugLog::Instance().SetBoxHandler(nullptr);
    }
};

TEST_F(CDebugLogCore, FiltersByLevelBeforeCounting)
{
    CDebugLog& log = CDebugLog::Instance();
    log.SetDebugInfoLevel(1);
    const int before = log.GetLineCount();
    // Level 2 is above the set level 1, so the line is dropped before it gets a number and the
    // line count does not move.
    log.LogLevel(2, "dropped");
    EXPECT_EQ(log.GetLineCount(), before);
    // Log writes at level 0, which is kept at any set level of 0 or more.
    log.Log("kept %d", 0);
    log.LogLevel(1, "kept %d", 1);
    EXPECT_EQ(log.GetLineCount(), before + 2);
    ASSERT_EQ(m_capture.Lines().size(), 2u);

    log.SetDebugInfoLevel(-1);   // the comparison is signed: level 0 is dropped too
    log.Log("dropped");
    EXPECT_EQ(m_capture.Lines().size(), 2u);
}

TEST_F(CDebugLogCore, LinesAreNumberedAndStamped)
{
    CDebugLog::Instance().Log("hello %s", "world");
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    const std::string& line = m_capture.Lines()[0];
    int number = 0, hour = -1, minute = -1, second = -1, millisecond = -1, consumed = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d (%2d:%2d:%2d.%3d): %n", &number, &hour, &minute, &second,
                          &millisecond, &consumed), 5) << line;
    // The line number is four digits with leading zeros, followed by the time of day with
    // milliseconds.
    EXPECT_EQ(line.substr(0, 4), FormatString("%04i", number));
    EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61);
    EXPECT_TRUE(millisecond >= 0 && millisecond < 1000);
    // The message follows the stamp, with a line feed added.
    EXPECT_EQ(line.substr(static_cast<size_t>(consumed)), "hello world\n");
}

TEST_F(CDebugLogCore, LongMessagesAreCutAndBoxesReachTheHandler)
{
    std::string caption, text;
    CDebugLog::Instance().SetBoxHandler([&](const std::string& c, const std::string& t) { caption = c; text = t; });
    const std::string big(10000, 'q');
    CDebugLog::Instance().LogBox("%s", big.c_str());
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    // The line, stamp included, is cut to 8191 bytes counting its line feed.
    EXPECT_EQ(m_capture.Lines()[0].size(), 8191u);
    EXPECT_EQ(m_capture.Lines()[0].back(), '\n');   // a cut line still ends its line
    EXPECT_EQ(caption, "Log Message.");
    // The box handler gets the fixed caption and the message cut to 8191 bytes, without the stamp
    // or line feed.
    EXPECT_EQ(text, big.substr(0, 8191));
}

TEST_F(CDebugLogCore, CutsKeepWholeCharactersAndTheLineBreak)
{
    std::string text;
    CDebugLog::Instance().SetBoxHandler([&](const std::string&, const std::string& t) { text = t; });
    std::string wide;
    for (int i = 0; i < 5000; ++i) {
        wide += "\xC3\xA9";   // two bytes each: a cut at 8191 bytes would split one
    }
    CDebugLog::Instance().LogBox("%s", wide.c_str());
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    const std::string& line = m_capture.Lines()[0];
    EXPECT_LE(line.size(), 8191u);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_TRUE(IsValidUtf8(line));
    // A cut at 8191 bytes would end in the middle of a two-byte character, so the box text stops
    // one byte short, at 8190.
    EXPECT_EQ(text.size(), 8190u);
    EXPECT_TRUE(IsValidUtf8(text));
}
