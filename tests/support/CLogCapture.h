#pragma once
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
