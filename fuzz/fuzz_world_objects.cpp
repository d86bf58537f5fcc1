#include <cstddef>
#include <cstdint>

#include "Source/Inhabitants/CAINPC.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIDynamicCollision.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAIPortal.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

namespace
{
// One component restored from the element onto an entity of its own, ticked
// through a few of its states, saved again; the entity goes with the rest.
template <typename T>
void Restore(const enXml& element)
{
    // An animal entity, so the dead tree finds its hit points.
    CEntity* owner = gaEntityManager::Instance().CreateEntityByClassID("CAnimalEntity");
    if (!owner) {
        return;
    }
    owner->SetName("Fuzzed");
    auto* component = new T(*owner);
    if (!component->LoadState(element)) {
        delete component;
        return;
    }
    owner->AppendPrefixAI(component);
    for (int i = 0; i < 12; ++i) {
        component->Tick();
    }
    enXml saved("AI");
    component->SaveState(saved);
}
}  // namespace

// A world object's element from a damaged save, restored as every kind of
// world object in turn: counters, states, reserved cells and saved actions
// come from outside. Nothing may crash, loop, overflow or write off a grid.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CDebugLog::Instance().SetDebugInfoLevel(0), true);
    (void)quiet;
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    Restore<CAIInteractiveObject>(*root);
    Restore<CAIPickUpObject>(*root);
    Restore<CAIFallingPickUpObject>(*root);
    Restore<CAISlidingPickUpObject>(*root);
    Restore<CAISeedbed>(*root);
    Restore<CAIDeadTree>(*root);
    Restore<CAIDynamicCollision>(*root);
    Restore<CAITrap>(*root);
    Restore<CAIPortal>(*root);
    Restore<CAIAltar>(*root);
    Restore<CAINPC>(*root);
    Restore<CAIExclamationsManager>(*root);
    gaEntityManager::Instance().DeleteAllEntities();
    return 0;
}
