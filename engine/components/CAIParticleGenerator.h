#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/components/SpawnerCommon.h"
#include "engine/entity/C_AI.h"

// The general spawner: every "iDelay" ticks it makes one entity from its
// list of entity files (in turn, starting at entry 1, or at random), hangs
// it into the tree and places it by the source offset, a turn (given or
// drawn) and the emitter's position or whole world transform. The particle
// animates and kills itself; the generator keeps no reference to it. With
// "iNumParticlesToSpawn" above 0 it stops after that many attempts. Its
// state goes into saved games.
class CAIParticleGenerator : public C_AI
{
public:
    explicit CAIParticleGenerator(const enXml& element);
    explicit CAIParticleGenerator(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // A saved game is outside input: "sParticleFile" entries that leave the
    // program folder are logged and left out; a saved "iDelay" below 1
    // reads as 1.
    bool LoadState(const enXml& element) override;

    const std::vector<std::string>& GetParticleFiles() const { return m_particleFiles; }
    int32_t GetNumTicks() const { return m_iNumTicks; }
    int32_t GetNumParticlesSpawned() const { return m_iNumParticlesSpawned; }
    int32_t GetDelay() const { return m_keys.iDelay; }

private:
    // The keys the data and saved games share.
    void ReadKeys(const enXml& element);

    tSpawnPlacement          m_placement;
    tSpawnerKeys             m_keys;   // the delay at least 1 once read
    bool                     m_bRandomDirection2D = false;
    std::vector<std::string> m_particleFiles;
    int32_t                  m_iNumTicks = 0;
    bool                     m_bSpawnOnlyOnVisible = false;
    int32_t                  m_iNumParticlesSpawned = 0;
    int32_t                  m_iCurrentParticleIndex = 0;
};
