#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A profiles file from a damaged disk: the bytes (given a correct checksum so
// the tree readers are reached) checked as a profiles document, taken into a
// profile list, every profile selected and restored as a saved game, and the
// list written back. Nothing may crash or loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CDebugLog::Instance().SetDebugInfoLevel(0), true);
    (void)quiet;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root || !gaGameManager::IsGoodProfilesDocument(*root)) {
        return 0;
    }
    gaGameManager manager;
    manager.AcceptProfiles(*root, "fuzz");
    manager.SelectLastActiveProfile();
    for (size_t i = 0; i < manager.GetProfileCount() && i < 8; ++i) {
        manager.HasNoSavedGame(manager.GetProfileName(int(i)));
        manager.LoadGame(int(i));
    }
    manager.CreateProfile("fuzz");
    enXml list("Profiles");
    for (size_t i = 0; i < manager.GetProfileCount(); ++i) {
        list.AddChild(manager.GetProfile(int(i))->Clone().release());
    }
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(list, bytes);
    gaEntityManager::Instance().DeleteAllEntities();
    gaEntityManager::Instance().ClearLoadedIDMap();
    return 0;
}
