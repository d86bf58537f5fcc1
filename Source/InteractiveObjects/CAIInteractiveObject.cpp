#include "Source/InteractiveObjects/CAIInteractiveObject.h"

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
struct tKeys
{
    hashstring ID{"sID"}, State{"eObjState"}, Cursor{"sMouseCursor"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}
}   // namespace

CAIInteractiveObject::CAIInteractiveObject(const enXml& element)
{
    ReadKeys(element);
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

bool CAIInteractiveObject::SaveState(enXml& element) const
{
    element.SetStringSubParameter(Keys().ID, sID.str());
    element.SetIntSubParameter(Keys().State, eObjState);
    element.SetStringSubParameter(Keys().Cursor, m_sMouseCursor);
    return true;
}

bool CAIInteractiveObject::LoadState(const enXml& element)
{
    ReadKeys(element);
    return true;
}

void CAIInteractiveObject::ReadKeys(const enXml& element)
{
    element.GetHashStringSubParameter(Keys().ID, sID);
    element.GetIntSubParameter(Keys().State, eObjState);
    element.GetStringSubParameter(Keys().Cursor, m_sMouseCursor);
}

bool CAIInteractiveObject::WalkHeroToObject(bool global)
{
    if (global) {
        return CGlobalNavigationManager::Instance().NavigateEntity(GetOwner(), &OnTargetReached, this,
                                                                   &OnTargetFailed);
    }
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    return player && player->WalkToEntity(GetOwner(), &OnTargetReached, this, &OnTargetFailed);
}

void CAIInteractiveObject::OnTargetReached(void* context)
{
    if (!context) {
        return;
    }
    auto* const object = static_cast<CAIInteractiveObject*>(context);
    if (CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance()) {
        if (const CEntity* const owner = object->GetOwner()) {
            const CMatrix& matrix = owner->GetMatrix();
            player->TurnTowards(CVector2(matrix.m[3][0], matrix.m[3][1]));
        }
    }
    CDebugLog::Instance().LogLevel(2, "Target reached! Interaction with \"%s\"", object->sID.c_str());
    object->Interact();
}

void CAIInteractiveObject::OnTargetFailed(void* context)
{
    if (context) {
        static_cast<CAIInteractiveObject*>(context)->OnWalkFailed();
    }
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
