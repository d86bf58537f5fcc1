#include "Source/Player/CAIPlayerCharacter.h"

#include <cstring>
#include <string>

#include "engine/components/CAIFootStepsSurface.h"
#include "engine/sound/CMusicManager.h"

namespace
{
CAIPlayerCharacter* s_pLive = nullptr;
}

CAIPlayerCharacter::CAIPlayerCharacter(CEntity* owner) : C_AI(owner)
{
    s_pLive = this;
}

CAIPlayerCharacter::~CAIPlayerCharacter()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

CAIPlayerCharacter* CAIPlayerCharacter::GetLiveInstance()
{
    return s_pLive;
}

bool CAIPlayerCharacter::OnAnimationEvent(const char* eventName) const
{
    const bool walk = std::strcmp(eventName, "WalkFootStep") == 0;
    const bool run  = std::strcmp(eventName, "RunFootStep") == 0;
    if (!walk && !run) {
        return false;
    }
    std::string walkEvent, runEvent;
    if (!CAIFootStepsSurface::FindSurfaceAt(m_p2Ground, walkEvent, runEvent)) {
        return false;
    }
    CMusicManager::Instance().PlaySoundByName(walk ? walkEvent : runEvent);
    return true;
}
