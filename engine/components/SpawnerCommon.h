#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

class CEntity;
class enXml;

// What the particle and clouds generators share: their list of entity files,
// the random draws as the data's rules make them, and the placing of a new
// entity in the tree and in the world.

// pi / 32767 in single precision: a draw r of the generator gives the angle
// r x this, in [0, pi].
constexpr float kRandomAngleStep = 9.5876727e-05f;

// E(x, y, z) = Rx(x) Ry(y) Rz(z) for row vectors: a point turns about x,
// then y, then z.
CMatrix EulerRotation(float x, float y, float z);

// "a,b;c" split at every "," or ";"; a separator at the very end gives one
// more, empty, name; an empty text gives none.
std::vector<std::string> SplitSpawnNames(const std::string& text);

// The spawn list of a generator's element: every "sParticleFile" child
// resolved against the element's document, then the files of the
// "sParticlesNames" names, then the file of "sParticleName". Names the
// entity index does not know give nothing (the manager logs them). Logs the
// warning when both placement flags are set.
std::vector<std::string> ReadParticleFileList(const enXml& element, bool spawnAsChild, bool attachToParent);

// The next list index of the particle, sparks and stars generators: in turn
// from the current index (so a fresh generator starts at entry 1), or, when
// random, (r x size) div 32767 with one draw, clamped to the last entry.
int32_t ChooseSpawnIndex(int32_t current, int32_t size, bool random);

// The placement rules of one spawn, as the particle and clouds generators
// read them.
struct tSpawnPlacement
{
    CVector3 p3Source;
    CVector3 p3Direction;   // radians about x, y, z
    bool     bInheritSpawnerMatrix = true;
    bool     bSpawnAsChild = false;
    bool     bAttachToParent = false;
};

// The keys the particle and clouds generators share, read into the
// placement and the given fields (a missing key keeps its value). Neither
// clamps the delay nor builds the list here.
struct tSpawnerKeys
{
    bool    bRandomDirection = false;
    int32_t iDelay = 5;
    bool    bRandomSpawn = false;
    int32_t iNumParticlesToSpawn = -1;   // 0 or less: no limit
};
void ReadSpawnerKeys(const enXml& element, tSpawnPlacement& placement, tSpawnerKeys& keys);

// Links the particle under the emitter (child placement) or under the
// emitter's parent (attach placement; a root emitter leaves it a root), and
// recomputes the new parent's visibility.
void LinkSpawned(CEntity& emitter, CEntity& particle, const tSpawnPlacement& placement);

// Three draws (z, y, x) when `threeAxes`, else one (z): the random turn R.
CMatrix DrawRandomRotation(bool threeAxes);

// The random turn on a particle: a prefix CAIMatrix holding R when it has a
// physics component, and its local matrix := R x local.
void ApplyRandomRotation(CEntity& particle, const CMatrix& r);

// The spawn transform T from the source frame S (already turned when no
// random turn was drawn) by the placement flags; then a suffix CAIMatrix
// holding T on a particle with physics, local := local x T, and the
// particle's global matrices brought up to date.
void PlaceSpawned(CEntity& emitter, CEntity& particle, const CMatrix& source, const tSpawnPlacement& placement);
