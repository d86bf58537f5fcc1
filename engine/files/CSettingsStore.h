#pragma once
#include <cstdint>
#include <map>
#include <string>

// The window settings that a desktop program keeps between runs, stored as a
// small text file ("name=value" per line) in the per-user folder. Names are
// compared without regard to ASCII case. The file is rewritten whole and
// atomically, so a crash never leaves half a file behind.
class CSettingsStore
{
public:
    explicit CSettingsStore(std::string diskPath);

    // False when the file is missing (a fresh user) or damaged; either way
    // the store is then empty and every read keeps the caller's default.
    // Damaged lines are logged and skipped; the good lines are kept.
    bool Load();
    // False, with a log line, when the file cannot be written; the previous
    // file is then left as it was.
    bool Save() const;

    // Stores `fallback` in `value` when the name is missing or its value is
    // not a 32-bit unsigned number.
    void ReadDword(const std::string& name, uint32_t& value, uint32_t fallback) const;
    void WriteDword(const std::string& name, uint32_t value);
    // Text values hold no line breaks; they are replaced by spaces.
    void WriteString(const std::string& name, const std::string& value);
    bool ReadString(const std::string& name, std::string& value) const;

    const std::string& GetPath() const { return m_sPath; }

private:
    struct tNoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::string                                     m_sPath;
    std::map<std::string, std::string, tNoCaseLess> m_values;
};
