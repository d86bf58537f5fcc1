/*
 * Tracks gatherable objects in a deque and the player's collection queue in a vector, both as raw
 * pointers. The queue is first in, first out: AddToStack appends and gives the owner a marker
 * child, GetStackTop reads the front, and RemoveFromStack and ClearStack kill the marker before
 * dropping the pointer. Unregistering drops the object from both containers and cancels hero walks
 * to it. FindNearestPickUp filters candidates by state, visibility, hit group, a square box, type,
 * a circle and stack membership.
 */
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"

#include <algorithm>
#include <limits>

#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/Player/CancelPlayerWalkToObject.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/log/CDebugLog.h"

namespace
{

// The same name is used both to spawn and to find the marker, so AddToStack spawns a marker only
// when the owner has no child with this name.
const char* const kMarkerName = "PickUp Marker";

void KillMarker(const CAIInteractiveObject& object)
{
    if (const CEntity* owner = object.GetOwner()) {
        if (CEntity* marker = owner->GetChildByName(kMarkerName)) {
            // Only the child found by name is killed; AddToStack spawns one only when none exists.
            marker->Kill();
        }
    }
}

}  // namespace

CPickUpObjectsManager& CPickUpObjectsManager::Instance()
{
    static CPickUpObjectsManager s_manager;
    return s_manager;
}

bool CPickUpObjectsManager::RegisterObject(CAIInteractiveObject* object)
{
    // There is no duplicate check, so an object registered twice appears twice, and one
    // UnregisterObject removes only the first copy.
    m_objects.push_back(object);
    return true;
}

bool CPickUpObjectsManager::UnregisterObject(CAIInteractiveObject* object)
{
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end()) {
        CDebugLog::Instance().LogLevel(
            1, "CPickUpObjectsManager: Trying to unregister object which is not registered. sID=\"%s\".",
            object->sID.c_str());
        return false;
    }
    m_objects.erase(it);
    // The marker is a child of the object's own entity, which is going away.
    const auto stacked = std::find(m_stack.begin(), m_stack.end(), object);
    if (stacked != m_stack.end()) {
        m_stack.erase(stacked);
    }
    CancelPlayerWalkToObject(object);
    return true;
}

bool CPickUpObjectsManager::IsInStack(const CAIInteractiveObject* object) const
{
    return std::find(m_stack.begin(), m_stack.end(), object) != m_stack.end();
}

CAIInteractiveObject* CPickUpObjectsManager::FindNearestPickUp(const CVector2& point, float radius,
                                                               bool excludeStacked, bool pickUpsOnly) const
{
    float                 best  = std::numeric_limits<float>::max();
    CAIInteractiveObject* found = nullptr;
    for (CAIInteractiveObject* object : m_objects) {
        const CEntity* owner = object->GetOwner();
        // Objects that are disabled, ownerless, hidden, or outside the "Mouse" hit group are
        // rejected before any distance work.
        if (object->eObjState == CAIInteractiveObject::kStateDisabled || !owner || !owner->IsVisibleGlobal() ||
            (owner->GetHitGroupMask() & enHitManager::kMouseGroup) == 0) {
            continue;
        }
        const CVector2 p = GetInteractiveObjectPosition(*object);
        // This inclusive square test rejects far objects without multiplying; with radius 0 only
        // an object exactly at the point passes.
        if (p.x < point.x - radius || p.x > point.x + radius || p.y < point.y - radius || p.y > point.y + radius) {
            continue;
        }
        // Seedbeds are registered here but are not CAIPickUpObject, so this cast removes them when
        // pickUpsOnly is set.
        if (pickUpsOnly && !dynamic_cast<const CAIPickUpObject*>(object)) {
            continue;
        }
        const float dx = p.x - point.x, dy = p.y - point.y;
        const float distanceSq = dx * dx + dy * dy;
        if (distanceSq > radius * radius) {
            continue;
        }
        // IsInStack searches the whole stack linearly, so it runs after all the cheaper tests.
        if (excludeStacked && IsInStack(object)) {
            continue;
        }
        // The strict < keeps the earliest registered object among equal distances.
        if (distanceSq < best) {
            best  = distanceSq;
            found = object;
        }
    }
    return found;
}

bool CPickUpObjectsManager::AddToStack(CAIInteractiveObject* object)
{
    // Only registered objects may be stacked, since UnregisterObject is what takes them off the
    // stack again.
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) {
        CDebugLog::LogAt({__FILE__, __LINE__}, "Trying to add unregistered pickup object to the stack!");
        return false;
    }
    if (IsInStack(object)) {
        CDebugLog::LogAt({__FILE__, __LINE__}, "Trying to add pickup object to the stack twice!");
        return false;
    }
    m_stack.push_back(object);
    if (CEntity* owner = object->GetOwner()) {
        if (!owner->GetChildByName(kMarkerName)) {
            // The marker is spawned with the identity matrix as a child of the owner.
            owner->SpawnChildEntity(kMarkerName, IdentityMatrix);
        }
    }
    return true;
}

bool CPickUpObjectsManager::RemoveFromStack(CAIInteractiveObject* object)
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), object);
    if (it == m_stack.end()) {
        return false;
    }
    // The marker is killed while the object pointer is still known, and only then is the entry
    // erased.
    KillMarker(*object);
    m_stack.erase(it);
    return true;
}

void CPickUpObjectsManager::ClearStack()
{
    // Every stacked object's marker is killed before the stack is emptied; registration is left
    // unchanged.
    for (const CAIInteractiveObject* object : m_stack) {
        KillMarker(*object);
    }
    m_stack.clear();
}
