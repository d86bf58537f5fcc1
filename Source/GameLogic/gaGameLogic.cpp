#include "Source/GameLogic/gaGameLogic.h"

#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/sound/CMusicManager.h"

namespace gaGameLogic
{
void TickOfPlay()
{
    CSoundSourcesManager::Instance().Update();
}

void OnLevelLoaded()
{
    CMusicManager::Instance().PrecacheAllSoundEvents("steps");
}

bool CanAutosave()
{
    return !CAIInteractiveMusic::IsDangerLevelHigh();
}
}
