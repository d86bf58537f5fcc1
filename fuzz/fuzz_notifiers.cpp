#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/Windows/InterfaceEventHandlers.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"
#include "tests/Source/Windows/EntityIndexFiles.h"

// The wants-to-talk notifiers of a damaged saved game: the bytes (given a
// correct checksum so the tree readers are reached) loaded as the
// "WantsTalkNotifiersManager" element, the stack ticked a while and saved
// again. Nothing may crash, loop or leave a control identifier taken.

namespace {

// A program folder of its own, with the notifier's entity in its index.
void PrepareProgram()
{
    char folder[] = "/tmp/ostrel-fuzz-notifiers-XXXXXX";
    if (!mkdtemp(folder)) {
        std::abort();
    }
    CPlatformFolders::SetTestProgramFolder(folder);
    CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
    gaGameManager::Instance();
    std::unique_ptr<enXml> text = EntityDescription("Text");
    text->SetStringSubParameter(hashstring("bTextLabel"), "true");
    std::unique_ptr<enXml> notifier = EntityDescription("WantsTalk Notifier");
    notifier->SetStringSubParameter(hashstring("p3Position"), "40,400,0");
    AddComponent(*notifier, "CAIStatic", {{"sID", "HUD\\NPCNotifier"}});
    std::unique_ptr<enXml> icon = EntityDescription("Tobin Icon");
    WriteEntityIndex({{"WantsTalk Notifier", notifier.get()}, {"Text", text.get()}, {"Tobin Icon", icon.get()}});
    enEntityManager::DestroyInstance();
    gaEntityManager::Instance();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (CDebugLog::Instance().SetDebugInfoLevel(0), ConnectInterfaceEvents(), PrepareProgram(), true);
    (void)prepared;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    CEntity* owner   = new CEntity();
    auto*    manager = new CAIWantsTalkNotifiersManager(*owner);
    owner->AppendSuffixAI(manager);
    manager->LoadState(*root);
    for (int i = 0; i < 120; ++i) {
        manager->Tick();
    }
    enXml saved(hashstring("WantsTalkNotifiersManager"));
    manager->SaveState(saved);
    RemoveEntityNow(owner);
    gaEntityManager::Instance().Update();
    return 0;
}
