#include "Source/Player/CancelPlayerWalkToObject.h"

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/Player/CAIPlayerCharacter.h"

void CancelPlayerWalkToObject(const void* object)
{
    // A trip whose final walk ends at `object` could never finish: it ends
    // now, callbacks and all.
    CGlobalNavigationManager::Instance().ResetPathOfContext(object);
    // A walk to the object itself would call back into freed memory on
    // arrival: the hero stops, without callbacks.
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (object && player && player->GetWalkContext() == object) {
        player->StopWalking();
    }
}
