#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "engine/log/CLogDevice.h"

// Collects the debug log's lines while it lives.
class CLogCapture : public CLogDevice
{
public:
    CLogCapture();
    ~CLogCapture() override;

    void Write(int level, const std::string& line) override;

    const std::vector<std::string>& Lines() const { return m_lines; }
    // True when some line contains `text`.
    bool Contains(const std::string& text) const;
    int  Count(const std::string& text) const;
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

// Sends the debug log's lines to stderr while it lives: in a death test's
// dying child that is where the test's pattern looks for them.
class CStderrLog : public CLogDevice
{
public:
    CStderrLog();
    ~CStderrLog() override;

    void Write(int level, const std::string& line) override;
};
