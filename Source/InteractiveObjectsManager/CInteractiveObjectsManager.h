#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class CAIInteractiveObject;

// Every live interactive-object component, in registration order, so the
// world can find clickable objects without walking the entity tree: by
// identifier, nearest to a point, or within a radius. The components
// register themselves while they live; the registry only keeps pointers.
// Main thread only.
class CInteractiveObjectsManager
{
public:
    // Created on first use, kept to the end of the program.
    static CInteractiveObjectsManager& Instance();

    // False with a warning when already (or not) registered.
    bool RegisterObject(CAIInteractiveObject* object);
    bool UnregisterObject(CAIInteractiveObject* object);

    // The first object whose sID is `id`; the empty id finds only objects
    // without one.
    CAIInteractiveObject* FindObjectByID(const hashstring& id) const;
    // Among objects whose sID is `id` (the empty id matches every object)
    // within `radius` of the point (no limit for a radius of about 0): the
    // nearest, the earliest registered among equals; null when none.
    CAIInteractiveObject* FindNearestObject(const CVector2& point, float radius, const hashstring& id) const;
    // Every such object, in registration order.
    std::vector<CAIInteractiveObject*> FindObjectsInRadius(const CVector2& point, float radius,
                                                           const hashstring& id) const;

    size_t GetCount() const { return m_count; }

private:
    std::list<CAIInteractiveObject*> m_objects;
    uint32_t                         m_count = 0;
};

// The planar position of an interactive object: the translation of its
// owner's local matrix; (0, 0) without an owner.
CVector2 GetInteractiveObjectPosition(const CAIInteractiveObject& object);
