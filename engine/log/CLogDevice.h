#pragma once
#include <string>

// An output of the debug log. Lines arrive formatted, with their line break.
class CLogDevice
{
public:
    virtual ~CLogDevice() = default;
    virtual void Write(int level, const std::string& line) = 0;
};
