#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// Saved sound sources from damaged documents: whatever reads must measure
// distances and save again without touching memory it does not own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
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
