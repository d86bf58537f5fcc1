/*
 * Registers the spawners, the frame trace and the two full-screen wave effects with the component
 * factory. Each one is keyed by its class name and gets its creators from CAIBoot::MakeCreators
 * for its type.
 */
#include "engine/components/EffectComponents.h"

#include "engine/components/CAICloudsGenerator.h"
#include "engine/components/CAIFSRTMeshEffect.h"
#include "engine/components/CAIFrameEffectTrace.h"
#include "engine/components/CAIParticleGenerator.h"
#include "engine/components/CAISparksGenerators.h"
#include "engine/entity/CAIBoot.h"

void RegisterEffectComponentClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIParticleGenerator", CAIBoot::MakeCreators<CAIParticleGenerator>());
    boot.RegisterAIClass("CAICloudsGenerator", CAIBoot::MakeCreators<CAICloudsGenerator>());
    // The sparks and stars generators are both declared in CAISparksGenerators.h.
    boot.RegisterAIClass("CAISparksGenerator", CAIBoot::MakeCreators<CAISparksGenerator>());
    boot.RegisterAIClass("CAIStarsGenerator", CAIBoot::MakeCreators<CAIStarsGenerator>());
    boot.RegisterAIClass("CAIFrameEffectTrace", CAIBoot::MakeCreators<CAIFrameEffectTrace>());
    boot.RegisterAIClass("CAIFSWavesEffect", CAIBoot::MakeCreators<CAIFSWavesEffect>());
    boot.RegisterAIClass("CAIFSRingWavesEffect", CAIBoot::MakeCreators<CAIFSRingWavesEffect>());
}
