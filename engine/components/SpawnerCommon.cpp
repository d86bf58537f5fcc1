/*
 * Holds the helpers the spawning components share: reading keys and the file list, picking a list
 * entry, and linking, turning and placing a new entity. The helpers keep no state of their own.
 * Random values come from CRandom::Next, which kRandomAngleStep turns into angles and
 * ChooseSpawnIndex turns into indices. The turning and placing helpers change the particle's local
 * matrix directly. For a particle with a physics component they also add a CAIMatrix component
 * holding the same matrix.
 */
#include "engine/components/SpawnerCommon.h"

#include <cmath>

#include "engine/base/AffineMath.h"
#include "engine/base/CRandom.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

CMatrix EulerRotation(float x, float y, float z)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    return {cy * cz,                cy * sz,                -sy,     0.0f,
            sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f,
            cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f,
            0.0f,                   0.0f,                   0.0f,    1.0f};
}

std::vector<std::string> SplitSpawnNames(const std::string& text)
{
    std::vector<std::string> names;
    // An empty text gives no names. A non-empty text always gives at least one, and "a,,b" gives
    // an empty middle name.
    if (text.empty()) {
        return names;
    }
    size_t start = 0;
    for (;;) {
        const size_t separator = text.find_first_of(",;", start);
        if (separator == std::string::npos) {
            names.push_back(text.substr(start));
            return names;
        }
        names.push_back(text.substr(start, separator - start));
        start = separator + 1;
    }
}

std::vector<std::string> ReadParticleFileList(const enXml& element, bool spawnAsChild, bool attachToParent)
{
    if (spawnAsChild && attachToParent) {
        CDebugLog::Instance().LogLevel(
            2, "CAIParticleGenerator: Warning. m_bSpawnAsChild conflicts with m_bAttachToParent. Using first one. (%s)",
            element.GetFileName().c_str());
    }
    std::string list;
    element.GetStringSubParameter("sParticlesNames", list);
    std::vector<std::string> names = SplitSpawnNames(list);
    std::string single;
    if (element.GetStringSubParameter("sParticleName", single) && !single.empty()) {
        names.push_back(single);
    }

    std::vector<std::string> files;
    // The key is built once and then compared against each child's tag.
    static const hashstring s_fileKey("sParticleFile");
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        std::string value;
        // Only children with the sParticleFile tag and a string value count; paths that resolve to
        // empty are dropped.
        if (child->GetTag() != s_fileKey || !child->GetStringValue(value)) {
            continue;
        }
        std::string path = ResolveRelativePath(value, element.GetFileName().str());
        if (!path.empty()) {
            files.push_back(std::move(path));
        }
    }
    enEntityManager& manager = gaEntityManager::Instance();
    for (const std::string& name : names) {
        std::string path = manager.GetFileNameByEntityName(hashstring_entityname(name.c_str()));
        if (!path.empty()) {
            files.push_back(std::move(path));
        }
    }
    return files;
}

int32_t ChooseSpawnIndex(int32_t current, int32_t size, bool random)
{
    int32_t n = 0;
    if (size == 1) {
        n = 0;
    } else if (random) {
        // The arithmetic is unsigned, so r × size cannot overflow for sizes below about 131074.
        // Example: with size 4 and r = 16383, 65532 / 32767 = 1.
        n = int32_t((uint32_t(CRandom::Next()) * uint32_t(size)) / 32767u);
    } else {
        // A saved index from a damaged game may lie anywhere: outside the
        // list the sequence starts again.
        n = current >= 0 && current < size - 1 ? current + 1 : 0;
    }
    // r = 32767 lands one past the end.
    return n >= size ? size - 1 : n;
}

void ReadSpawnerKeys(const enXml& element, tSpawnPlacement& placement, tSpawnerKeys& keys)
{
    element.GetVector3SubParameter("p3Source", placement.p3Source);
    element.GetVector3SubParameter("p3Direction", placement.p3Direction);
    element.GetBoolSubParameter("bRandomDirection", keys.bRandomDirection);
    element.GetBoolSubParameter("bInheritSpawnerMatrix", placement.bInheritSpawnerMatrix);
    element.GetIntSubParameter("iDelay", keys.iDelay);
    element.GetBoolSubParameter("bRandomSpawn", keys.bRandomSpawn);
    element.GetBoolSubParameter("bSpawnAsChild", placement.bSpawnAsChild);
    element.GetBoolSubParameter("bAttachToParent", placement.bAttachToParent);
    element.GetIntSubParameter("iNumParticlesToSpawn", keys.iNumParticlesToSpawn);
}

void LinkSpawned(CEntity& emitter, CEntity& particle, const tSpawnPlacement& placement)
{
    // When both flags are set, the child placement wins, as the warning in ReadParticleFileList
    // states.
    CEntity* parent = placement.bSpawnAsChild ? &emitter
                      : placement.bAttachToParent ? emitter.GetParent()
                                                  : nullptr;
    if (!parent) {
        return;
    }
    // The particle is taken out of any old parent's child list before it is added to the new one.
    if (CEntity* old = particle.GetParent()) {
        old->RemoveChild(&particle);
    }
    parent->AddChild(&particle);
    parent->UpdateGlobalVisibility();
}

CMatrix DrawRandomRotation(bool threeAxes)
{
    if (threeAxes) {
        // The draws are made in z, y, x order. Changing that order changes which random value each
        // axis gets.
        const float z = float(CRandom::Next()) * kRandomAngleStep;
        const float y = float(CRandom::Next()) * kRandomAngleStep;
        const float x = float(CRandom::Next()) * kRandomAngleStep;
        return EulerRotation(x, y, z);
    }
    return EulerRotation(0.0f, 0.0f, float(CRandom::Next()) * kRandomAngleStep);
}

void ApplyRandomRotation(CEntity& particle, const CMatrix& r)
{
    if (particle.GetPhysicsAI()) {
        // A particle with a physics component also gets a prefix CAIMatrix component holding R.
        particle.AddPrefixAI(new CAIMatrix(r, &particle));
    }
    // With row vectors, R × local turns the particle about its own origin before its local matrix
    // applies.
    particle.SetMatrix(AffineMultiply(r, particle.GetMatrix()));
}

void PlaceSpawned(CEntity& emitter, CEntity& particle, const CMatrix& source, const tSpawnPlacement& placement)
{
    // The emitter's global matrix is brought up to date before its values are read below.
    emitter.UpdateGlobalMatrix(false);
    CMatrix t;
    if (placement.bInheritSpawnerMatrix) {
        t = AffineMultiply(source, emitter.GetGlobalMatrix());
    } else if (placement.bSpawnAsChild) {
        // A child already inherits the emitter's transform through the tree, so the source frame
        // alone is enough.
        t = source;
    } else if (placement.bAttachToParent && emitter.GetParent()) {
        const CMatrix& local = emitter.GetMatrix();
        // The particle's parent is the emitter's parent, so the emitter's local translation puts
        // it at the emitter's position. The emitter's rotation is dropped.
        t = AffineMultiply(source, MatrixTranslation(local.m[3][0], local.m[3][1], local.m[3][2]));
    } else {
        const CMatrix& world = emitter.GetGlobalMatrix();
        // Only the world position is kept. Example: an emitter at (10, 0, 5) puts a source point
        // of (1, 0, 0) at (11, 0, 5), whatever way the emitter faces.
        t = AffineMultiply(source, MatrixTranslation(world.m[3][0], world.m[3][1], world.m[3][2]));
    }
    if (particle.GetPhysicsAI()) {
        particle.AddSuffixAI(new CAIMatrix(t, &particle));
    }
    particle.SetMatrix(AffineMultiply(particle.GetMatrix(), t));
    // The particle's global matrices are updated at once, so they match its new local matrix.
    particle.UpdateGlobalMatrix(true);
}
