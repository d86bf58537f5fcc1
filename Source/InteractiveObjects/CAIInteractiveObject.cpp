#include "Source/InteractiveObjects/CAIInteractiveObject.h"

#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "engine/entity/CAIBoot.h"
#include "engine/xml/enXml.h"

CAIInteractiveObject::CAIInteractiveObject(const enXml& element)
{
    static const hashstring kID("sID"), kState("eObjState"), kCursor("sMouseCursor");
    element.GetHashStringSubParameter(kID, sID);
    element.GetIntSubParameter(kState, eObjState);
    element.GetStringSubParameter(kCursor, m_sMouseCursor);
    CInteractiveObjectsManager::Instance().RegisterObject(this);
}

CAIInteractiveObject::CAIInteractiveObject(CEntity& owner) : C_AI(&owner)
{
    CInteractiveObjectsManager::Instance().RegisterObject(this);
}

CAIInteractiveObject::~CAIInteractiveObject()
{
    CInteractiveObjectsManager::Instance().UnregisterObject(this);
}

bool CAIInteractiveObject::WalkHeroToObject(bool /*global*/)
{
    return false;
}

CAIPickUpObject::CAIPickUpObject(const enXml& element) : CAIInteractiveObject(element)
{
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

CAIPickUpObject::CAIPickUpObject(CEntity& owner) : CAIInteractiveObject(owner)
{
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

CAIPickUpObject::~CAIPickUpObject()
{
    CPickUpObjectsManager::Instance().UnregisterObject(this);
}

void RegisterInteractiveObjectClasses(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIInteractiveObject", CAIBoot::MakeCreators<CAIInteractiveObject>());
    boot.RegisterAIClass("CAIPickUpObject", CAIBoot::MakeCreators<CAIPickUpObject>());
}
