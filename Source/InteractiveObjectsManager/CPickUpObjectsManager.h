#pragma once
#include <cstddef>
#include <deque>
#include <vector>

#include "engine/base/MathTypes.h"

class CAIInteractiveObject;

// The objects the hero can gather (pick-ups and seedbeds), in registration
// order, and the pick-up stack: the objects the player clicked for
// collection, oldest first, each marked by a "PickUp Marker" child of its
// entity while it is stacked. The components register themselves; the
// registry only keeps pointers. Main thread only.
class CPickUpObjectsManager
{
public:
    // Created on first use, kept to the end of the program.
    static CPickUpObjectsManager& Instance();

    // Appends without a check; always true.
    bool RegisterObject(CAIInteractiveObject* object);
    // Removes the first occurrence, takes it off the stack and cancels a
    // hero's walk to it; false with a warning when it is not registered.
    bool UnregisterObject(CAIInteractiveObject* object);

    bool IsInStack(const CAIInteractiveObject* object) const;
    // The nearest enabled, visible object of the "Mouse" hit group in the
    // square and the circle of `radius` around the point (both inclusive;
    // 0 accepts only the point itself); the earliest registered among
    // equals. `pickUpsOnly` leaves seedbeds out, `excludeStacked` the
    // stacked objects.
    CAIInteractiveObject* FindNearestPickUp(const CVector2& point, float radius, bool excludeStacked,
                                            bool pickUpsOnly) const;

    // False, logged, for an unregistered or already stacked object. The
    // marker is made when the entity has none; the result does not depend
    // on it.
    bool AddToStack(CAIInteractiveObject* object);
    // False when not stacked; otherwise the marker is killed.
    bool RemoveFromStack(CAIInteractiveObject* object);
    void ClearStack();
    // The object added first, or null.
    CAIInteractiveObject* GetStackTop() const { return m_stack.empty() ? nullptr : m_stack.front(); }
    size_t                GetStackSize() const { return m_stack.size(); }
    size_t                GetCount() const { return m_objects.size(); }

private:
    std::deque<CAIInteractiveObject*>  m_objects;
    std::vector<CAIInteractiveObject*> m_stack;
};
