#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// Random bytes almost never carry a matching checksum, so the targets that
// want the node readers reached read the bytes with a correct checksum
// appended. Null where the tree itself does not read.
inline std::unique_ptr<enXml> ReadWithGoodChecksum(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const uint64_t sum = BinaryXmlChecksum(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(uint8_t(sum >> (8 * i)));
    }
    return BinaryXmlReadDocument(bytes.data(), bytes.size());
}
