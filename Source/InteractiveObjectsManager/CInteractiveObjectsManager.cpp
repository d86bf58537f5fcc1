/*
 * Keeps raw pointers to interactive components in a std::list, with a separate counter kept in
 * step. Registration rejects duplicates by a linear search. Unregistering also cancels a hero walk
 * that targets the object. Every search walks the list in registration order and compares squared
 * distances from the owner's local translation, so no square root is taken.
 */
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"

#include <algorithm>
#include <limits>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/Player/CancelPlayerWalkToObject.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"

namespace
{

// Squared distance orders objects the same way as true distance and can be compared directly with
// a squared radius.
float DistanceSq(const CAIInteractiveObject& object, const CVector2& point)
{
    const CVector2 p  = GetInteractiveObjectPosition(object);
    const float    dx = p.x - point.x, dy = p.y - point.y;
    return dx * dx + dy * dy;
}

// The identifier and radius test shared by the nearest and radius searches.
bool Matches(const CAIInteractiveObject& object, const CVector2& point, float radiusSq, const hashstring& id,
             float& distanceSq)
{
    // An empty id skips the identifier test, so every object passes; FindObjectByID instead
    // compares the empty id literally.
    if (!id.empty() && object.sID != id) {
        return false;
    }
    distanceSq = DistanceSq(object, point);
    // A radius near zero means no limit: radius 0 gives radiusSq 0, and every object passes.
    // Because the radius is squared, a negative radius acts like its absolute value.
    return radiusSq <= kFloatEpsilon || distanceSq <= radiusSq;
}

}  // namespace

CVector2 GetInteractiveObjectPosition(const CAIInteractiveObject& object)
{
    const CEntity* owner = object.GetOwner();
    return owner ? CVector2(owner->GetMatrix().m[3][0], owner->GetMatrix().m[3][1]) : CVector2();
}

CInteractiveObjectsManager& CInteractiveObjectsManager::Instance()
{
    // A function-local static is constructed on the first call and lives to program exit.
    static CInteractiveObjectsManager s_manager;
    return s_manager;
}

bool CInteractiveObjectsManager::RegisterObject(CAIInteractiveObject* object)
{
    // This linear search makes each registration cost time proportional to the number of
    // registered objects.
    if (std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end()) {
        CDebugLog::Instance().LogLevel(
            1, "CInteractiveObjectsManager: Trying to register interactive object which is already registered. sID=\"%s\".",
            object->sID.c_str());
        return false;
    }
    m_objects.push_back(object);
    // m_count changes only on a successful register or unregister, so it matches the list size.
    ++m_count;
    return true;
}

bool CInteractiveObjectsManager::UnregisterObject(CAIInteractiveObject* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end()) {
        CDebugLog::Instance().LogLevel(
            1, "CInteractiveObjectsManager: Trying to unregister interactive object which is not registered. sID=\"%s\".",
            object->sID.c_str());
        return false;
    }
    m_objects.erase(it);
    // The count is decremented only after a successful erase, so a failed unregister cannot drive
    // it below the list size.
    --m_count;
    // The hero's pending walk may carry this object as its callbacks'
    // context: it must not outlive the object.
    CancelPlayerWalkToObject(object);
    return true;
}

CAIInteractiveObject* CInteractiveObjectsManager::FindObjectByID(const hashstring& id) const
{
    for (CAIInteractiveObject* object : m_objects) {
        if (object->sID == id) {
            return object;
        }
    }
    return nullptr;
}

CAIInteractiveObject* CInteractiveObjectsManager::FindNearestObject(const CVector2& point, float radius,
                                                                    const hashstring& id) const
{
    const float           radiusSq = radius * radius;
    // best starts at the largest float, so the first match is taken. The strict < keeps the
    // earlier object when distances tie: if A and B are both at squared distance 4, B's 4 < 4
    // fails and A stays.
    float                 best     = std::numeric_limits<float>::max();
    CAIInteractiveObject* found    = nullptr;
    for (CAIInteractiveObject* object : m_objects) {
        float distanceSq = 0.0f;
        if (Matches(*object, point, radiusSq, id, distanceSq) && distanceSq < best) {
            best  = distanceSq;
            found = object;
        }
    }
    return found;
}

std::vector<CAIInteractiveObject*> CInteractiveObjectsManager::FindObjectsInRadius(const CVector2& point,
                                                                                   float radius,
                                                                                   const hashstring& id) const
{
    const float                        radiusSq = radius * radius;
    std::vector<CAIInteractiveObject*> found;
    for (CAIInteractiveObject* object : m_objects) {
        // Results are not sorted by distance; they keep list order.
        float distanceSq = 0.0f;
        if (Matches(*object, point, radiusSq, id, distanceSq)) {
            found.push_back(object);
        }
    }
    return found;
}
