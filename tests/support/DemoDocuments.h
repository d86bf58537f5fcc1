#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// The demo's documents as the build compiles them, for the tests that read
// its data as shipped.

// The compiled ".lbm" of a data path (backslashes, ".xml") below a disk
// folder; null when the file is missing or empty.
inline std::unique_ptr<enXml> ReadDemoDocument(const std::string& folder, std::string xmlPath)
{
    std::replace(xmlPath.begin(), xmlPath.end(), '\\', '/');
    std::ifstream              file(folder + "/" + xmlPath.substr(0, xmlPath.size() - 3) + "lbm", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return bytes.empty() ? nullptr : BinaryXmlReadDocument(bytes.data(), bytes.size());
}

// The entity index of a program folder ("AllEntities"): each entity's name
// with its file below "Entities". False when the index cannot be read.
inline bool ReadDemoEntityIndex(const std::string& programFolder, std::map<std::string, std::string>& index)
{
    const std::unique_ptr<enXml> all = ReadDemoDocument(programFolder, "AllEntities.xml");
    if (!all) {
        return false;
    }
    for (const enXml* entry = all->GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string name, file;
        if (entry->GetStringAttribute(hashstring("Name"), name) &&
            entry->GetStringAttribute(hashstring("FileName"), file)) {
            index[name] = file;
        }
    }
    return true;
}
