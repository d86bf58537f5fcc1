/*
 * Spawns cloud entities from a list of particle files on a jittered timer. The constructor reads
 * the shared spawner keys and placement plus the cloud keys; each Tick counts down, picks a file,
 * creates the entity through the entity manager, then links and places it relative to the owner.
 */
#include "engine/components/CAICloudsGenerator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "engine/base/AffineMath.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/xml/enXml.h"

CAICloudsGenerator::CAICloudsGenerator(const enXml& element)
{
    ReadSpawnerKeys(element, m_placement, m_keys);
    element.GetFloatSubParameter("fRandomHeightRange", m_fRandomHeightRange);
    element.GetIntSubParameter("iDelayRandomDelta", m_iDelayRandomDelta);
    m_particleFiles = ReadParticleFileList(element, m_placement.bSpawnAsChild, m_placement.bAttachToParent);
    if (m_keys.iDelay < 1) {
        m_keys.iDelay = 1;
    }
}

void CAICloudsGenerator::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_keys.iNumParticlesToSpawn > 0 && m_iSpawnCount >= m_keys.iNumParticlesToSpawn) {
        return;
    }
    // The counter starts at 0, so the first tick already spawns.
    --m_iDelayCounter;
    if (m_iDelayCounter > 0) {
        return;
    }
    // Counted before the file list and the creation are checked, so an empty list or a failed
    // creation still uses up one of iNumParticlesToSpawn.
    ++m_iSpawnCount;
    m_iDelayCounter = m_keys.iDelay;
    const int64_t d = m_iDelayRandomDelta;
    // Example: iDelay 10 and delta 3 give a span of 7; a draw of 0 yields 7 ticks, 16384 yields 10
    // and 32767 yields 13.
    if (d != 0) {
        // In 64 bits: the span 2d + 1 of a huge delta must not overflow. Any
        // interval of 0 or less means the next tick, so 0 stands for them all.
        const int64_t next = m_keys.iDelay + (int64_t(CRandom::Next()) * (2 * d + 1)) / 32768 - d;
        m_iDelayCounter = int32_t(std::max<int64_t>(0, std::min<int64_t>(INT32_MAX, next)));
    }
    if (m_particleFiles.empty()) {
        return;
    }

    const int32_t s = int32_t(m_particleFiles.size());
    int32_t       n = 0;
    if (s == 1) {
        n = 0;
    } else if (m_keys.bRandomSpawn && s >= 3) {
        do {
            n = int32_t((int64_t(CRandom::Next()) * s) / 32768);
        } while (n == m_iCurrentIndex);
    } else {
        // Cycling starts from index 0, so the first spawn uses the second file; a random choice
        // over two files also alternates.
        n = m_iCurrentIndex + 1 >= s ? 0 : m_iCurrentIndex + 1;
    }
    if (n >= s) {
        n = s - 1;
    }
    m_iCurrentIndex = n;

    CEntity* cloud = gaEntityManager::Instance().CreateEntityFromFile(m_particleFiles[size_t(n)]);
    if (!cloud) {
        return;
    }
    LinkSpawned(*owner, *cloud, m_placement);
    if (m_keys.bRandomDirection) {
        ApplyRandomRotation(*cloud, DrawRandomRotation(true));
    }
    CVector3 source = m_placement.p3Source;
    if (std::fabs(m_fRandomHeightRange) > kFloatEpsilon) {
        // 0.001953125 is 1/512, so y moves by up to fRandomHeightRange either way.
        const int32_t step = int32_t((int64_t(CRandom::Next()) * 1025) / 32768) - 512;
        source.y += m_fRandomHeightRange * float(step) * 0.001953125f;
    }
    CMatrix frame = MatrixTranslation(source.x, source.y, source.z);
    if (!m_keys.bRandomDirection) {
        const CVector3& a = m_placement.p3Direction;
        frame = AffineMultiply(EulerRotation(a.x, a.y, a.z), frame);
    }
    PlaceSpawned(*owner, *cloud, frame, m_placement);
}
