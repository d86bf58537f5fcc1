/*
 * Spawns particle entities from a list of files at a fixed tick interval. Tick first checks the
 * limit, visibility and delay, then counts an attempt and picks a file with ChooseSpawnIndex. It
 * creates the entity, links it to the owner, turns it and places it with the shared spawner
 * helpers. The tick clock, attempt count and current index persist through SaveState and
 * LoadState. File paths are saved relative, and on load they are made absolute again, keeping only
 * those inside the program folder.
 */
#include "engine/components/CAIParticleGenerator.h"

#include <cassert>
#include <cstdint>

#include "engine/base/AffineMath.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
const hashstring& ParticleFileKey()
{
    // Built once, and used both to write the file children and to match their tags on load.
    static const hashstring s_key("sParticleFile");
    return s_key;
}

// The counters come back from saved games: one at the top of the int range
// wraps to 0 (the clock) or stays there (the attempts) instead of
// overflowing.
void NextTick(int32_t& ticks)
{
    ticks = ticks == INT32_MAX ? 0 : ticks + 1;
}

void CountAttempt(int32_t& attempts)
{
    attempts = attempts == INT32_MAX ? attempts : attempts + 1;
}
}  // namespace

CAIParticleGenerator::CAIParticleGenerator(const enXml& element)
{
    ReadKeys(element);
    m_particleFiles = ReadParticleFileList(element, m_placement.bSpawnAsChild, m_placement.bAttachToParent);
}

void CAIParticleGenerator::ReadKeys(const enXml& element)
{
    ReadSpawnerKeys(element, m_placement, m_keys);
    element.GetBoolSubParameter("bRandomDirection2D", m_bRandomDirection2D);
    element.GetBoolSubParameter("bSpawnOnlyOnVisible", m_bSpawnOnlyOnVisible);
    // A delay below 1 becomes 1, so the modulo in Tick never divides by zero.
    if (m_keys.iDelay < 1) {
        m_keys.iDelay = 1;
    }
}

void CAIParticleGenerator::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // A limit of 0 or less means no limit. The count includes failed attempts, so creation
    // failures also use up the limit.
    if (m_keys.iNumParticlesToSpawn > 0 && m_iNumParticlesSpawned >= m_keys.iNumParticlesToSpawn) {
        return;
    }
    if (m_bSpawnOnlyOnVisible && !owner->IsVisibleGlobal()) {
        return;
    }
    // Example: with iDelay 3, attempts fall on clock values 0, 3, 6 and so on; the other ticks
    // only advance the clock.
    if (m_iNumTicks % m_keys.iDelay != 0) {
        NextTick(m_iNumTicks);
        return;
    }
    // The attempt counts before anything can fail; an empty list leaves the
    // clock where it is, so every tick is an attempt.
    CountAttempt(m_iNumParticlesSpawned);
    if (m_particleFiles.empty()) {
        return;
    }
    const int32_t n = ChooseSpawnIndex(m_iCurrentParticleIndex, int32_t(m_particleFiles.size()), m_keys.bRandomSpawn);
    m_iCurrentParticleIndex = n;
    CEntity* particle = gaEntityManager::Instance().CreateEntityFromFile(m_particleFiles[size_t(n)]);
    if (!particle) {
        // A failed creation still advances the clock, so the next attempt waits a full delay.
        NextTick(m_iNumTicks);
        return;
    }
    LinkSpawned(*owner, *particle, m_placement);

    const bool randomTurn = m_keys.bRandomDirection || m_bRandomDirection2D;
    if (randomTurn) {
        // bRandomDirection is passed as the argument to DrawRandomRotation. The data direction is
        // then not used.
        ApplyRandomRotation(*particle, DrawRandomRotation(m_keys.bRandomDirection));
    }
    const CVector3& source = m_placement.p3Source;
    CMatrix s = MatrixTranslation(source.x, source.y, source.z);
    if (!randomTurn) {
        const CVector3& d = m_placement.p3Direction;
        // Without a random turn, the data direction's rotation is put before the source
        // translation, so the particle is turned in place and then moved.
        s = AffineMultiply(EulerRotation(d.x, d.y, d.z), s);
    }
    PlaceSpawned(*owner, *particle, s, m_placement);
    NextTick(m_iNumTicks);
}

bool CAIParticleGenerator::SaveState(enXml& element) const
{
    element.SetVector3SubParameter("p3Source", m_placement.p3Source);
    element.SetVector3SubParameter("p3Direction", m_placement.p3Direction);
    element.SetBoolSubParameter("bRandomDirection", m_keys.bRandomDirection);
    element.SetBoolSubParameter("bRandomDirection2D", m_bRandomDirection2D);
    element.SetBoolSubParameter("bInheritSpawnerMatrix", m_placement.bInheritSpawnerMatrix);
    element.SetIntSubParameter("iDelay", m_keys.iDelay);
    element.SetIntSubParameter("iNumTicks", m_iNumTicks);
    element.SetBoolSubParameter("bRandomSpawn", m_keys.bRandomSpawn);
    element.SetBoolSubParameter("bSpawnAsChild", m_placement.bSpawnAsChild);
    element.SetBoolSubParameter("bAttachToParent", m_placement.bAttachToParent);
    element.SetBoolSubParameter("bSpawnOnlyOnVisible", m_bSpawnOnlyOnVisible);
    element.SetIntSubParameter("iNumParticlesToSpawn", m_keys.iNumParticlesToSpawn);
    element.SetIntSubParameter("iNumParticlesSpawned", m_iNumParticlesSpawned);
    element.SetIntSubParameter("iCurrentParticleIndex", m_iCurrentParticleIndex);
    for (const std::string& file : m_particleFiles) {
        // Paths are written relative to the program folder, one child per file, in list order.
        element.AddChild(ParticleFileKey())->SetStringValue(MakeRelativePath(file));
    }
    return true;
}

bool CAIParticleGenerator::LoadState(const enXml& element)
{
    ReadKeys(element);
    element.GetIntSubParameter("iNumTicks", m_iNumTicks);
    element.GetIntSubParameter("iNumParticlesSpawned", m_iNumParticlesSpawned);
    element.GetIntSubParameter("iCurrentParticleIndex", m_iCurrentParticleIndex);
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        std::string value;
        // Only children with the file tag and a non-empty string value are taken.
        if (child->GetTag() != ParticleFileKey() || !child->GetStringValue(value) || value.empty()) {
            continue;
        }
        std::string absolute;
        if (!MakeAbsolutePathInsideProgramFolder(value, absolute)) {
            CDebugLog::Instance().LogLevel(1,
                                           "CAIParticleGenerator::LoadState: the saved particle file \"%s\" lies "
                                           "outside the program folder; it is left out.",
                                           value.c_str());
            continue;
        }
        // Loaded files are appended to the current list.
        m_particleFiles.push_back(std::move(absolute));
    }
    return true;
}
