/*
 * Two tick components that spawn entities by name, from a list read out of XML. Each keeps a tick
 * counter that, together with a delay clamped to at least 1, decides through IsSpawnTick which
 * ticks spawn. On a spawn tick each picks a name through ChooseSpawnIndex, starting from its
 * stored index, and creates the entity through gaEntityManager. The sparks generator places a
 * uniformly scaled entity at a position drawn from its table. The stars generator places each star
 * on a circle around its owner's world position and attaches a mover and matrix components to it.
 */
#include "engine/components/CAISparksGenerators.h"

#include <cmath>

#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/components/CAIMovers.h"
#include "engine/components/SpawnerCommon.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

namespace
{
// Turns a draw into a fraction: a draw of 32767 gives exactly 1 and a draw of 0 gives 0, so the
// scale draw spans [fScaleMin, fScaleMax] end to end.
constexpr float kInverseRandomMax = 1.0f / 32767.0f;   // 3.0518509e-05
constexpr float kStarDepthBias = 0.006f;

// Ticks 1, 2, 2 + d, 2 + 2d, ...: the tick with counter k spawns when k is 0
// or (k - 1) is a multiple of the delay.
bool IsSpawnTick(int32_t k, int32_t delay)
{
    // With delay 3 the spawning counters are 0, 1, 4, 7, and so on; for example k = 4 spawns
    // because (4 - 1) % 3 == 0.
    return k == 0 || (k - 1) % delay == 0;
}

void ReadNames(const enXml& element, std::vector<std::string>& names)
{
    std::string list;
    element.GetStringSubParameter("sParticlesNames", list);
    names = SplitSpawnNames(list);
}

int32_t ClampDelay(int32_t delay)
{
    // A zero or negative delay from the file becomes 1, so every tick spawns and IsSpawnTick never
    // takes a modulo by zero.
    return delay < 1 ? 1 : delay;
}

// Every child of the table element, whatever its tag.
template <class Visit>
void ForEachTableEntry(const enXml& element, const char* table, Visit visit)
{
    // A missing table visits nothing, so the vector that should be filled stays empty.
    if (const enXml* list = element.FindChild(hashstring(table))) {
        for (const enXml* entry = list->GetFirstChild(); entry; entry = entry->GetNext()) {
            visit(*entry);
        }
    }
}

int32_t DrawIndex(int32_t count)
{
    // Scales a draw by count / 32768 in 64-bit arithmetic, so draws 0..32767 give indices
    // 0..count-1; for example, a draw of 16384 with count 3 gives 1. The widening keeps the
    // product from overflowing 32 bits for large counts.
    return int32_t((int64_t(CRandom::Next()) * count) / 32768);
}
}  // namespace

CAISparksGenerator::CAISparksGenerator(const enXml& element)
{
    element.GetIntSubParameter("iDelay", m_iDelay);
    // The clamp comes after the read, so a bad iDelay in the file still leaves a usable delay.
    m_iDelay = ClampDelay(m_iDelay);
    element.GetBoolSubParameter("bRandomSpawn", m_bRandomSpawn);
    ReadNames(element, m_names);
    ForEachTableEntry(element, "PositionsTable", [this](const enXml& entry) {
        CVector3 position;
        entry.GetVector3Attribute("Value", position);
        m_positions.push_back(position);
    });
    element.GetFloatSubParameter("fScaleMin", m_fScaleMin);
    element.GetFloatSubParameter("fScaleMax", m_fScaleMax);
}

void CAISparksGenerator::Tick()
{
    // Ticks that do not spawn only advance the counter.
    if (!IsSpawnTick(m_iTickCounter, m_iDelay)) {
        ++m_iTickCounter;
        return;
    }
    // With no names the counter stays where it is, so each later tick is again a spawn tick and
    // returns here.
    if (m_names.empty()) {
        return;
    }
    if (m_positions.empty()) {
        // Nowhere to put a spark: the spawn is skipped, and so is its draws.
        if (!m_bWarnedNoPositions) {
            m_bWarnedNoPositions = true;
            const CEntity* owner = GetOwner();
            CDebugLog::Instance().LogLevel(1, "CAISparksGenerator: no positions to spawn at; nothing is spawned. (%s)",
                                           owner ? owner->GetName().c_str() : "");
        }
        ++m_iTickCounter;
        return;
    }
    const int32_t n = ChooseSpawnIndex(m_iCurrentIndex, int32_t(m_names.size()), m_bRandomSpawn);
    // The returned index is kept as the starting point for the next call.
    m_iCurrentIndex = n;
    // The position is a fresh random draw on each spawn and does not depend on the name's index.
    const CVector3& position = m_positions[size_t(DrawIndex(int32_t(m_positions.size())))];
    // The scale is linear in the draw: with fScaleMin 1, fScaleMax 3 and a draw of 16383, the
    // scale is about 2.
    const float scale = m_fScaleMin + (m_fScaleMax - m_fScaleMin) * float(CRandom::Next()) * kInverseRandomMax;
    CMatrix m = MatrixScaling(scale, scale, scale);
    // Row 3 holds the translation, so the spark sits at the drawn world position, with the scale
    // kept in the upper 3x3; the owner's matrix is never read.
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(m_names[size_t(n)].c_str()), m, false);
    ++m_iTickCounter;
}

CAIStarsGenerator::CAIStarsGenerator(const enXml& element)
{
    element.GetFloatSubParameter("fSourceRadius", m_fSourceRadius);
    if (element.GetFloatSubParameter("fMaxVelocity", m_fMaxVelocity)) {
        // Only a value that was actually read is converted from per second to per tick; the
        // default of 0 needs no conversion.
        m_fMaxVelocity /= kTicksPerSecond;
    }
    element.GetBoolSubParameter("bRandomSpawn", m_bRandomSpawn);
    element.GetBoolSubParameter("bSpawnAsChild", m_bSpawnAsChild);
    element.GetIntSubParameter("iDelay", m_iDelay);
    m_iDelay = ClampDelay(m_iDelay);
    ReadNames(element, m_names);
    ForEachTableEntry(element, "VertexColorsTable", [this](const enXml& entry) {
        // An entry whose Value can't be read still adds this initial colour, so the table keeps
        // one entry per child.
        uint32_t color = 0xFFFFFFFFu;
        entry.GetDwordAttribute("Value", color);
        m_colors.push_back(color);
    });
}

void CAIStarsGenerator::Tick()
{
    if (!IsSpawnTick(m_iTickCounter, m_iDelay)) {
        ++m_iTickCounter;
        return;
    }
    CEntity* owner = GetOwner();
    if (!owner || m_names.empty() || !owner->IsVisibleGlobal()) {
        // These returns leave the counter unchanged, so the same spawn slot is tried again on the
        // next tick, for example once the owner becomes visible again.
        return;
    }
    const int32_t n = ChooseSpawnIndex(m_iCurrentIndex, int32_t(m_names.size()), m_bRandomSpawn);
    m_iCurrentIndex = n;
    CEntity* star = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(m_names[size_t(n)].c_str()));
    if (!star) {
        return;
    }

    // Two draws centred near zero give a random direction (b, a), normalised by d, so v lies on
    // the circle of radius fSourceRadius. When both draws are exactly 16383, d is 0 and v is the
    // zero vector.
    const float a = float(CRandom::Next() - 16383);
    const float b = float(CRandom::Next() - 16383);
    const float d = std::sqrt(a * a + b * b);
    const CVector3 v = d != 0.0f ? CVector3(m_fSourceRadius * b / d, m_fSourceRadius * a / d, 0.0f) : CVector3();

    auto* mover = new CAIMoveByVector(*star);
    // The same vector v serves as the mover's direction and as the start offset; the speed is a
    // draw scaled into [0, fMaxVelocity] per tick.
    mover->SetMotion(v, float(CRandom::Next()) * m_fMaxVelocity * kInverseRandomMax);
    star->AddPrefixAI(mover);

    auto* turn = new CAIMatrix(*star);
    turn->SetMatrix(MatrixRotationZ(float(CRandom::Next()) * kRandomAngleStep));
    star->AddPrefixAI(turn);

    // The owner's global matrix is refreshed first, so the star is placed from the owner's
    // position on this tick rather than a stale one.
    owner->UpdateGlobalMatrix(false);
    const CMatrix& world = owner->GetGlobalMatrix();
    // Row 3 of the owner's world matrix is its position; v and the depth bias are added to it.
    const CMatrix  t = MatrixTranslation(world.m[3][0] + v.x, world.m[3][1] + v.y, world.m[3][2] + v.z + kStarDepthBias);
    auto* place = new CAIMatrix(*star);
    place->SetMatrix(t);
    star->AddSuffixAI(place);
    // The file's matrix is dropped: a star is only where it was thrown from.
    star->SetMatrix(t);
    star->UpdateGlobalMatrix(true);

    if (!m_colors.empty()) {
        // The colour index is drawn the same way as the sparks' position index.
        const uint32_t color = m_colors[size_t(DrawIndex(int32_t(m_colors.size())))];
        if (CModel* model = star->GetModel()) {
            model->dwTextureFactor = color;
        }
    }
    if (m_bSpawnAsChild) {
        // The star is detached from any current parent first, so after AddChild it has only the
        // owner as parent.
        if (CEntity* parent = star->GetParent()) {
            parent->RemoveChild(star);
        }
        owner->AddChild(star);
    }
    // This runs after any reparenting, so visibility is computed under the star's final parent.
    star->UpdateGlobalVisibility();
    ++m_iTickCounter;
}
