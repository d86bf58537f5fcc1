#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/components/SpawnerCommon.h"
#include "engine/entity/C_AI.h"

// The spawner of drifting clouds: like the particle generator, but its
// interval jitters by up to "iDelayRandomDelta" ticks around "iDelay", the
// spawn point's y may be drawn within "fRandomHeightRange", and a random
// choice over three files or more never repeats the previous one. No
// visibility condition and no saved state.
class CAICloudsGenerator : public C_AI
{
public:
    explicit CAICloudsGenerator(const enXml& element);
    explicit CAICloudsGenerator(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    const std::vector<std::string>& GetParticleFiles() const { return m_particleFiles; }
    int32_t GetCurrentIndex() const { return m_iCurrentIndex; }

private:
    tSpawnPlacement          m_placement;
    tSpawnerKeys             m_keys;   // the delay at least 1
    int32_t                  m_iDelayRandomDelta = 0;
    int32_t                  m_iDelayCounter = 0;   // ticks left to the next spawn
    std::vector<std::string> m_particleFiles;
    float                    m_fRandomHeightRange = 0.0f;
    int32_t                  m_iSpawnCount = 0;
    int32_t                  m_iCurrentIndex = 0;
};
