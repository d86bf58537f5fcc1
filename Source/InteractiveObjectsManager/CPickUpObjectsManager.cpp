#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"

CPickUpObjectsManager& CPickUpObjectsManager::Instance()
{
    static CPickUpObjectsManager s_manager;
    return s_manager;
}
