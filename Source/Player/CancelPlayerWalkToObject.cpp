#include "Source/Player/CancelPlayerWalkToObject.h"

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/Player/CAIPlayerCharacter.h"

void CancelPlayerWalkToObject(const void* object)
{
    // A trip whose final walk ends at `object` could never finish: it ends
    // now, callbacks and all.
    CGlobalNavigationManager::Instance().ResetPathOfContext(object);
    if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
        player->CancelWalkToObject(object);
    }
}
