#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

// Two small spawners by entity name ("AllEntities.xml"). Both spawn on their
// first two ticks and then every "iDelay" ticks (1, 2, 2 + d, 2 + 2d, ...),
// choose names in turn from the second one or at random, and keep no saved
// state.

// Drops sparks at world positions drawn from "PositionsTable", each with a
// uniform scale drawn within ["fScaleMin", "fScaleMax"]; where its owner is
// does not matter. Without positions it skips its spawns (logged once).
class CAISparksGenerator : public C_AI
{
public:
    explicit CAISparksGenerator(const enXml& element);
    explicit CAISparksGenerator(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    int32_t GetTickCounter() const { return m_iTickCounter; }

private:
    int32_t                  m_iDelay = 60;   // at least 1
    std::vector<std::string> m_names;
    bool                     m_bRandomSpawn = true;
    std::vector<CVector3>    m_positions;
    float                    m_fScaleMin = 1.0f;
    float                    m_fScaleMax = 1.0f;
    int32_t                  m_iCurrentIndex = 0;
    int32_t                  m_iTickCounter = 0;
    bool                     m_bWarnedNoPositions = false;
};

// Throws stars out of its owner while the owner is visible: each starts on
// the circle of "fSourceRadius" around it (raised 0.006 in z), turned by a
// drawn angle about z, flies outwards at a drawn speed up to "fMaxVelocity"
// through a CAIMoveByVector, and may take a colour from "VertexColorsTable".
class CAIStarsGenerator : public C_AI
{
public:
    explicit CAIStarsGenerator(const enXml& element);
    explicit CAIStarsGenerator(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;

    int32_t GetTickCounter() const { return m_iTickCounter; }

private:
    float                    m_fSourceRadius = 0.0f;
    float                    m_fMaxVelocity = 0.0f;   // per tick
    int32_t                  m_iDelay = 5;            // at least 1
    std::vector<std::string> m_names;
    std::vector<uint32_t>    m_colors;
    bool                     m_bRandomSpawn = true;
    bool                     m_bSpawnAsChild = false;
    int32_t                  m_iCurrentIndex = 0;
    int32_t                  m_iTickCounter = 0;
};
