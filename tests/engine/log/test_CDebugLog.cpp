#include <gtest/gtest.h>

#include <regex>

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
    log.LogLevel(2, "dropped");
    EXPECT_EQ(log.GetLineCount(), before);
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
    const std::regex form(R"(\d{4,} \(\d\d:\d\d:\d\d\.\d{3}\): hello world\n)");
    EXPECT_TRUE(std::regex_match(m_capture.Lines()[0], form)) << m_capture.Lines()[0];
}

TEST_F(CDebugLogCore, LongMessagesAreCutAndBoxesReachTheHandler)
{
    std::string caption, text;
    CDebugLog::Instance().SetBoxHandler([&](const std::string& c, const std::string& t) { caption = c; text = t; });
    const std::string big(10000, 'q');
    CDebugLog::Instance().LogBox("%s", big.c_str());
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    EXPECT_EQ(m_capture.Lines()[0].size(), 8191u);
    EXPECT_EQ(m_capture.Lines()[0].back(), '\n');   // a cut line still ends its line
    EXPECT_EQ(caption, "Log Message.");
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
    EXPECT_EQ(text.size(), 8190u);
    EXPECT_TRUE(IsValidUtf8(text));
}
