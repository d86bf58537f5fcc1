#pragma once
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// Catalogue entries for tests: one child of `root` with attributes.
inline enXml& AddEntry(enXml& root, const char* tag,
                       std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    enXml* entry = root.AddChild(hashstring(tag));
    for (const auto& attribute : attributes) {
        entry->SetStringAttribute(hashstring(attribute.first), attribute.second);
    }
    return *entry;
}

// The stored (binary) form of a document, as the game reads it from disk.
inline std::string DocumentBytes(const enXml& root)
{
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(root, bytes);
    return std::string(bytes.begin(), bytes.end());
}
