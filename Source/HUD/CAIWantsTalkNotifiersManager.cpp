#include "Source/HUD/CAIWantsTalkNotifiersManager.h"

CAIWantsTalkNotifiersManager* CAIWantsTalkNotifiersManager::s_pInstance = nullptr;

CAIWantsTalkNotifiersManager::CAIWantsTalkNotifiersManager(const enXml& /*element*/)
{
    s_pInstance = this;
}

CAIWantsTalkNotifiersManager::CAIWantsTalkNotifiersManager(CEntity& owner) : C_AI(&owner)
{
    s_pInstance = this;
}

CAIWantsTalkNotifiersManager::~CAIWantsTalkNotifiersManager()
{
    if (s_pInstance == this) {
        s_pInstance = nullptr;
    }
}

bool CAIWantsTalkNotifiersManager::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIWantsTalkNotifiersManager::LoadState(const enXml& /*element*/)
{
    return true;
}
