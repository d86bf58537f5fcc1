#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// Saved sound sources from damaged documents: whatever reads must measure
// distances and save again without touching memory it does not own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const uint64_t sum = BinaryXmlChecksum(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(uint8_t(sum >> (8 * i)));
    }
    const std::unique_ptr<enXml> root = BinaryXmlReadDocument(bytes.data(), bytes.size());
    if (!root) {
        return 0;
    }
    CSoundSourcesManager& manager = CSoundSourcesManager::Instance();
    manager.LoadState(*root);
    CAIPlayerCharacter hero;
    hero.SetGroundPosition(CVector2(size > 0 ? float(data[0]) : 0.0f, size > 1 ? float(data[1]) : 0.0f));
    for (const CSoundSource& source : manager.GetSources()) {
        source.GetDistanceToPlayer();
    }
    enXml saved("Sounds");
    manager.SaveState(saved);
    manager.RemoveSources(true);
    return 0;
}
