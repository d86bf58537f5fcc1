#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/components/CAIParticleGenerator.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A particle generator's element from a damaged save: restored onto an
// emitter, ticked for a while (its spawn clock and list choice run; saved
// files outside the program folder must already be gone), saved again and
// deleted. Nothing may crash, loop or divide by zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CDebugLog::Instance().SetDebugInfoLevel(0), true);
    (void)quiet;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    gaEntityManager& manager = gaEntityManager::Instance();
    {
        auto* emitter = new CEntity();
        auto* generator = new CAIParticleGenerator(*emitter);
        if (generator->LoadState(*root)) {
            emitter->AppendPrefixAI(generator);
            for (int i = 0; i < 8; ++i) {
                generator->Tick();
            }
            enXml saved("AI");
            generator->SaveState(saved);
        } else {
            delete generator;
        }
    }
    manager.DeleteAllEntities();
    return 0;
}
