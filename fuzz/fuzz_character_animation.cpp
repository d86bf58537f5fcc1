#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// A damaged animation, from an entity file or a saved game: whatever was read
// must play, step, answer and save again without touching memory it does
// not own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    CEntity owner;
    auto* made = new CAICharacterAnimation(*root);
    owner.SetLifeTimeAI(made);
    CEntity restoredOwner;
    auto* restored = new CAICharacterAnimation(restoredOwner);
    restoredOwner.SetLifeTimeAI(restored);
    restored->LoadState(*root);
    for (CAICharacterAnimation* animation : {made, restored}) {
        for (int tick = 0; tick < 40; ++tick) {
            animation->Tick();
            animation->GetCurrentAnchor();
        }
        animation->SetPosition(0.5f);
        animation->Play(size > 0 ? int32_t(data[0] % 10) : 0);
        for (int tick = 0; tick < 40; ++tick) {
            animation->Tick();
        }
        animation->SetFrame(size > 1 ? int32_t(data[1]) : 0);
        animation->GetPosition();
        enXml saved("AI");
        animation->SaveState(saved);
    }
    return 0;
}
