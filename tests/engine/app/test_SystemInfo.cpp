/*
 * Checks that ParseCpuInfo and ParseMemInfo fill a tSystemReport from text laid out like the
 * kernel's cpuinfo and meminfo, and that LogSystemReport turns the report into the lines a
 * CLogCapture collects, with placeholders when parsing fails. ReadSystemReport is also run against
 * the live machine. The message box test checks that a headless run logs the box text instead of
 * waiting on a user.
 */
#include <gtest/gtest.h>

#include "engine/app/SystemInfo.h"
#include "engine/platform/shell/CPlatformMessageBox.h"
#include "tests/support/CLogCapture.h"

TEST(SystemInfo, ParsesTheFirstProcessorAndTheMemoryFigures)
{
    // Two processor blocks are given, and every expected CPU line comes from the first one; its
    // cpu MHz of 2199.998 is logged truncated, as ~2199MHz.
    const std::string cpuinfo =
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
        "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\ncpu MHz\t\t: 2199.998\n\n"
        "processor\t: 1\nvendor_id\t: OtherVendor\nmodel name\t: Second\ncpu MHz\t\t: 1000.0\n";
    // Figures are in kB. The total is 8048576/1024, which truncates to 7859 Mb, and available is
    // 2097152, or 2048 Mb. Used is (8048576-2097152)/8048576 = 73.9%, shown as 73%. Swap 1048576
    // and 524288 become 1024 and 512 Mb.
    const std::string meminfo = "MemTotal:        8048576 kB\nMemFree:          100000 kB\n"
                                "MemAvailable:    2097152 kB\nSwapTotal:       1048576 kB\nSwapFree:         524288 kB\n";
    tSystemReport report;
    ASSERT_TRUE(ParseCpuInfo(cpuinfo, report));
    ASSERT_TRUE(ParseMemInfo(meminfo, report));
    report.sOperatingSystem = "Linux 6.1.0 Build #1 (x86_64)";
    // Virtual figures are held in bytes, so a shift by 20 gives exactly 4096 and 1024 Mb.
    report.iVirtualTotal    = uint64_t(4096) << 20;
    report.iVirtualFree     = uint64_t(1024) << 20;

    CLogCapture log;
    LogSystemReport(report);
    const std::vector<std::string> expected = {
        "System Info:", "Linux 6.1.0 Build #1 (x86_64)", "CPU Info:", "GenuineIntel ~2199MHz",
        "[Intel(R) Xeon(R) CPU @ 2.20GHz]", "Memory Info:", "Memory Used: 73%",
        "Physical Memory (free/total): 2048Mb / 7859Mb", "Page File (free/total): 512Mb / 1024Mb",
        "Virtual Memory (free/total): 1024Mb / 4096Mb",
    };
    for (const std::string& line : expected) {
        EXPECT_TRUE(log.Contains(line)) << line;
    }
}

TEST(SystemInfo, UnreadableSourcesGiveThePlaceholders)
{
    tSystemReport report;
    EXPECT_FALSE(ParseCpuInfo("garbage without fields\n", report));
    // Meminfo text with only swap lines and no total is refused, and bMemoryRead stays false.
    EXPECT_FALSE(ParseMemInfo("SwapTotal: 5 kB\n", report));
    EXPECT_FALSE(report.bMemoryRead);
    CLogCapture log;
    LogSystemReport(report);
    EXPECT_TRUE(log.Contains("Unknown CPU ~0MHz"));
    // With no model name read, the bracketed model line is left out altogether.
    EXPECT_FALSE(log.Contains("["));
    // With no memory figures, the percentage comes out as 0 rather than dividing by a zero total.
    EXPECT_TRUE(log.Contains("Memory Used: 0%"));
}

TEST(SystemInfo, TheRunningSystemIsReported)
{
    const tSystemReport report = ReadSystemReport();
    EXPECT_NE(report.sOperatingSystem.find("Linux"), std::string::npos);
    EXPECT_TRUE(report.bMemoryRead);
    EXPECT_GT(report.iPhysicalTotal, 0u);
}

TEST(MessageBox, HeadlessBoxesAreLoggedAndNeverBlock)
{
    // The test run's offscreen driver alone must make boxes non-interactive.
    CPlatformMessageBox::SetNonInteractive(false);
    // IsInteractive still reports false after the flag is cleared, because the test environment
    // alone decides it.
    EXPECT_FALSE(CPlatformMessageBox::IsInteractive());
    CLogCapture log;
    CPlatformMessageBox::Show("Caption", "Line one\nline two", MSGBOX_ERROR);
    // The logged entry carries the kind, the quoted caption and the message with its newline kept
    // as is.
    EXPECT_TRUE(log.Contains("MessageBox (error) \"Caption\": Line one\nline two"));

    CPlatformMessageBox::SetNonInteractive(true);
    EXPECT_FALSE(CPlatformMessageBox::IsInteractive());
}
