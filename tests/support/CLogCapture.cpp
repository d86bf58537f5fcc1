/*
 * Two log devices that register with the CDebugLog singleton on construction and unregister on
 * destruction: CLogCapture keeps each line in memory for tests to search, and CStderrLog writes
 * each line to stderr.
 */
#include "tests/support/CLogCapture.h"

#include "engine/log/CDebugLog.h"

CLogCapture::CLogCapture()
{
    CDebugLog::Instance().AddDevice(this);
}

CLogCapture::~CLogCapture()
{
    CDebugLog::Instance().RemoveDevice(this);
}

void CLogCapture::Write(int /*level*/, const std::string& line)
{
    m_lines.push_back(line);
}

bool CLogCapture::Contains(const std::string& text) const
{
    return Count(text) > 0;
}

// Counts lines that contain `text` at least once, not occurrences; an empty `text` matches every
// line.
int CLogCapture::Count(const std::string& text) const
{
    int count = 0;
    for (const std::string& line : m_lines) {
        if (line.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

CStderrLog::CStderrLog()
{
    CDebugLog::Instance().AddDevice(this);
}

CStderrLog::~CStderrLog()
{
    CDebugLog::Instance().RemoveDevice(this);
}

void CStderrLog::Write(int /*level*/, const std::string& line)
{
    // The line is written as given, with no newline added.
    std::fputs(line.c_str(), stderr);
}
