#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A saved entity from a damaged save: the bytes (given a correct checksum so
// the tree readers are reached) as a binary document, restored through the
// entity manager, saved again and deleted. Nothing may crash or loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CDebugLog::Instance().SetDebugInfoLevel(0), true);
    (void)quiet;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    gaEntityManager& manager = gaEntityManager::Instance();
    if (CEntity* entity = manager.LoadEntity(*root)) {
        enXml saved;
        entity->SaveState(saved, true);
    }
    manager.DeleteAllEntities();
    manager.ClearLoadedIDMap();
    return 0;
}
