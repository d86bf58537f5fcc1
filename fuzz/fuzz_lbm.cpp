#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// Each input is read twice: as it is, and with a correct checksum appended,
// which lets the fuzzer reach the node readers. A tree that reads must write
// and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BinaryXmlReadDocument(data, size);

    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (root) {
        std::vector<uint8_t> written;
        if (BinaryXmlWriteDocument(*root, written) && !BinaryXmlReadDocument(written.data(), written.size())) {
            __builtin_trap();
        }
    }
    return 0;
}
