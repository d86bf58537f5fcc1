/*
 * Keeps one entity's dynamic-collision record in the level in step with that entity. The first
 * tick looks up the owner's 2D collision model, registers it at the owner's position and enables
 * it according to visibility. Later ticks enable or disable it when visibility flips and move it
 * when X or Y changed beyond HasMoved's tolerance. The model pointer is the record's key, and the
 * destructor removes the record only if one was made.
 */
#include "Source/InteractiveObjects/CAIDynamicCollision.h"

#include <cassert>
#include <cmath>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/COstEntity.h"
#include "engine/log/CDebugLog.h"

namespace {

// The level outlives no component in the game; in tools and tests it may be
// gone already, and then there is nothing to stamp.
CLevel* Level()
{
    return CLevelManager::HasInstance() ? &CLevelManager::Instance().GetLevel() : nullptr;
}

}  // namespace

CAIDynamicCollision::CAIDynamicCollision(const enXml& /*element*/) {}

CAIDynamicCollision::~CAIDynamicCollision()
{
    if (m_pRecordKey) {
        if (CLevel* level = Level()) {
            level->RemoveDynamicCollision(*m_pRecordKey);
        }
    }
}

bool CAIDynamicCollision::HasMoved(float before, float now)
{
    // Example: 0 to 0.5 has moved; 10 to 11 gives a ratio of 1.1 and has moved; any change of sign
    // gives a negative ratio and counts as moved.
    if (before == 0.0f) {
        return !(now >= -kFloatEpsilon && now <= kFloatEpsilon);
    }
    const float ratio = now / before;
    return !(ratio >= 1.0f - kFloatEpsilon && ratio <= 1.0f + kFloatEpsilon);
}

void CAIDynamicCollision::Tick()
{
    const CEntity* owner = GetOwner();
    CLevel*        level = Level();
    assert(owner && "a component ticks only on its owner");
    if (!owner || !level) {
        return;
    }
    const CMatrix& m = owner->GetMatrix();
    // Only the first two entries of the matrix's fourth row are tracked, so no other change of the
    // matrix moves the record.
    const float    x = m.m[3][0], y = m.m[3][1];
    if (m_bFirstTick) {
        // The flag clears before the model lookup, so an owner without a collision model logs once
        // and never registers; m_pRecordKey stays null and later ticks return below.
        m_bFirstTick = false;
        const CModel* model = Get2DCollisionModel(owner);
        if (!model) {
            CDebugLog::Instance().LogLevel(
                1, "CAIDynamicCollision is assigned to the entity which does not have collision mask. (%s)",
                owner->GetName().c_str());
            return;
        }
        m_fLastX = x;
        m_fLastY = y;
        m_bLastVisible = owner->IsVisible();
        m_pRecordKey = model;
        level->AddDynamicCollision(*model, CVector2(x, y));
        level->EnableDynamicCollision(*model, m_bLastVisible);
        return;
    }
    if (!m_pRecordKey) {
        return;
    }
    // Visibility is handled before position, so a record hidden and moved on the same tick is
    // disabled, then moved.
    if (owner->IsVisible() != m_bLastVisible) {
        m_bLastVisible = owner->IsVisible();
        level->EnableDynamicCollision(*m_pRecordKey, m_bLastVisible);
    }
    if (HasMoved(m_fLastX, x) || HasMoved(m_fLastY, y)) {
        m_fLastX = x;
        m_fLastY = y;
        level->MoveDynamicCollision(*m_pRecordKey, CVector2(x, y));
    }
}

bool CAIDynamicCollision::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIDynamicCollision::LoadState(const enXml& /*element*/)
{
    return true;
}
