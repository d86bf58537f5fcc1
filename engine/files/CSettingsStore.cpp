/*
 * Keeps named settings in a map ordered by case-insensitive name, filled from and written back to
 * one "name=value" text file. Load replaces the map with the file's lines, and the Read and Write
 * calls work only on the map. Changes therefore reach the disk only through Save, which writes the
 * header line and then every entry through WriteFileAtomic. Names and values are made to fit the
 * line format when they are written, not when they are loaded.
 */
#include "engine/files/CSettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "engine/base/StringUtil.h"
#include "engine/files/FileIO.h"
#include "engine/log/CDebugLog.h"

namespace {

constexpr char kHeader[] = "# Ostrel 2 settings\n";

// Keys may not hold the separator or line breaks; values no line breaks.
std::string Sanitised(std::string text, bool isName)
{
    for (char& c : text) {
        // A name holding '=' would split at the wrong place on the next Load, so "a=b" is stored
        // as "a b"; a line break in either would start a new line.
        if (c == '\n' || c == '\r' || (isName && c == '=')) {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

bool CSettingsStore::tNoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // Both sides are lowered for every comparison, so "Width" and "WIDTH" are one key, and the map
    // keeps whichever spelling was stored first; later writes replace only the value.
    return ToLowerAscii(a) < ToLowerAscii(b);
}

CSettingsStore::CSettingsStore(std::string diskPath) : m_sPath(std::move(diskPath)) {}

bool CSettingsStore::Load()
{
    m_values.clear();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(m_sPath, bytes)) {
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    SplitString(text, "\n", lines, true);
    bool damaged = false;
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            damaged = true;
            continue;
        }
        // emplace leaves an existing entry alone, so of two lines whose names differ only in case,
        // the first one in the file wins.
        m_values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    if (damaged) {
        CDebugLog::Instance().Log("Warning: settings file '%s' is damaged; unreadable lines were skipped.",
                                  m_sPath.c_str());
    }
    return !damaged;
}

bool CSettingsStore::Save() const
{
    std::string text = kHeader;
    for (const auto& [name, value] : m_values) {
        text += name + "=" + value + "\n";
    }
    return WriteFileAtomic(m_sPath, text.data(), text.size());
}

void CSettingsStore::ReadDword(const std::string& name, uint32_t& value, uint32_t fallback) const
{
    value = fallback;
    const auto found = m_values.find(name);
    if (found == m_values.end() || found->second.empty()) {
        return;
    }
    const char* begin = found->second.c_str();
    char*       end   = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(begin, &end, 10);
    // Each case keeps the fallback: "12x" stops parsing early, "4294967296" exceeds UINT32_MAX,
    // and a leading '-' is refused because strtoull would wrap it to a large value.
    if (errno != 0 || *end != '\0' || begin[0] == '-' || parsed > UINT32_MAX) {
        return;
    }
    value = static_cast<uint32_t>(parsed);
}

void CSettingsStore::WriteDword(const std::string& name, uint32_t value)
{
    m_values[Sanitised(name, true)] = std::to_string(value);
}

void CSettingsStore::WriteString(const std::string& name, const std::string& value)
{
    m_values[Sanitised(name, true)] = Sanitised(value, false);
}

bool CSettingsStore::ReadString(const std::string& name, std::string& value) const
{
    const auto found = m_values.find(name);
    if (found == m_values.end()) {
        return false;
    }
    value = found->second;
    return true;
}
