/*
 * Answers the navigation manager's questions about the running game. Portal objects are looked up
 * in the interactive objects manager and tags in the scenario topic. Each call resolves its ID
 * afresh, so nothing is kept between calls.
 */
#include "Source/GlobalNavigation/CGameNavigationWorld.h"

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/entity/CEntity.h"

namespace
{
constexpr int32_t kDisabledState = 2;
}   // namespace

CGameNavigationWorld& CGameNavigationWorld::Instance()
{
    static CGameNavigationWorld s_world;
    return s_world;
}

CNavigationWorld::eObjectState CGameNavigationWorld::GetObjectState(const hashstring& objectID) const
{
    const CAIInteractiveObject* const object = CInteractiveObjectsManager::Instance().FindObjectByID(objectID);
    if (!object) {
        return OBJECT_MISSING;
    }
    const CEntity* const owner = object->GetOwner();
    // Only the owner's own visibility is tested. A missing owner makes the object unusable rather
    // than missing, so a route is cut at that portal instead of the trip failing.
    return object->eObjState == kDisabledState || !owner || !owner->IsVisible() ? OBJECT_UNUSABLE : OBJECT_USABLE;
}

bool CGameNavigationWorld::WalkHeroToObject(const hashstring& objectID)
{
    CAIInteractiveObject* const object = CInteractiveObjectsManager::Instance().FindObjectByID(objectID);
    return object && object->WalkHeroToObject(false);
}

bool CGameNavigationWorld::GetTagPosition(const hashstring& tag, CVector2& out) const
{
    CVector3 position;
    // Only x and y of the topic position reach the caller, and `out` is left untouched when the
    // lookup fails.
    if (!CScenarioTopic::Instance().GetObjectPosition(tag.str(), position, false)) {
        return false;
    }
    out = CVector2(position.x, position.y);
    return true;
}
