/*
 * Reads an initialisation file into a flat list of section, key and value triples kept in file
 * order, and answers lookups by a linear search of that list. Load fetches the bytes through the
 * engine's disk-path mapping and hands them to Parse, and GetString only reads what the last Load
 * or Parse kept.
 */
#include "engine/frontend/CIniFile.h"

#include <strings.h>

#include "engine/base/StringUtil.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"

bool CIniFile::Load(const std::string& path)
{
    m_entries.clear();
    std::string diskPath;
    std::vector<uint8_t> bytes;
    if (!GetDiskPath(path, diskPath) || !ReadWholeFile(diskPath, bytes)) {
        return false;
    }
    Parse(bytes.data(), bytes.size());
    return true;
}

void CIniFile::Parse(const uint8_t* bytes, size_t size)
{
    m_entries.clear();
    std::string text(reinterpret_cast<const char*>(bytes), size);
    // A byte-order mark before the first section is not part of its name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    std::string section;
    bool haveSection = false;
    size_t start = 0;
    // The `<=` also visits the text after the last newline; an empty text gives one empty line,
    // which is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = TrimBlanks(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name, so "[ Sound" gives
            // "Sound".
            section = TrimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            haveSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        // Pairs that come before the first section header are dropped.
        if (!haveSection || equals == std::string::npos) {
            continue;
        }
        std::string value = TrimBlanks(line.substr(equals + 1));
        // 'ab' becomes ab, but a single quote character on its own stays, because stripping needs
        // two.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        m_entries.push_back({section, TrimBlanks(line.substr(0, equals)), value});
    }
}

std::string CIniFile::GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                                size_t bufferSize) const
{
    for (const tEntry& entry : m_entries) {
        if (strcasecmp(entry.sSection.c_str(), section.c_str()) == 0 &&
            strcasecmp(entry.sKey.c_str(), key.c_str()) == 0) {
            // The default of 260 gives at most 259 bytes; a size of 0 or 1 gives the empty string,
            // which is still not the default value.
            const size_t limit = bufferSize > 0 ? bufferSize - 1 : 0;
            return entry.sValue.substr(0, limit);
        }
    }
    return defaultValue;
}
