#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// Random bytes almost never carry a matching checksum, so each input is read
// twice: as it is, and with a correct checksum appended, which lets the
// fuzzer reach the node readers. A tree that reads must write and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryXmlReadDocument(data, size);

    std::vector<uint8_t> bytes(data, data + size);
    const uint64_t sum = BinaryXmlChecksum(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(uint8_t(sum >> (8 * i)));
    }
    const std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
    if (root) {
        std::vector<uint8_t> written;
        if (BinaryXmlWriteDocument(*root, written) && !BinaryXmlReadDocument(written.data(), written.size())) {
            __builtin_trap();
        }
    }
    return 0;
}
