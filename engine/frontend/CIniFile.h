#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A reader of initialisation files ("[Section]" lines and "key=value" lines)
// in the way the platform's old profile functions read them: section and key
// names compared ignoring ASCII case, the first of equal keys wins, blanks
// around names and values dropped, one pair of matching quotes around a value
// removed, lines beginning with ';' ignored. Values are cut to what a buffer
// of a given size holds.
class CIniFile
{
public:
    // False, and nothing kept, when the file cannot be read.
    bool Load(const std::string& path);
    void Parse(const uint8_t* bytes, size_t size);

    // The value, at most `bufferSize` - 1 bytes of it; `defaultValue` when the
    // section or key is missing.
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          size_t bufferSize = 260) const;

private:
    struct tEntry
    {
        std::string sSection;
        std::string sKey;
        std::string sValue;
    };
    std::vector<tEntry> m_entries;
};
