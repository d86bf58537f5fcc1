#include "Source/Player/CancelPlayerWalkToObject.h"

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"

void CancelPlayerWalkToObject(const void* object)
{
    // A trip whose final walk ends at `object` could never finish: it ends
    // now, callbacks and all.
    CGlobalNavigationManager::Instance().ResetPathOfContext(object);
}
