#include "Source/Scenario/TopicSections.h"

#include "Source/SoundSources/CSoundSourcesManager.h"
#include "Source/Zones/CZonesManager.h"

namespace TopicSections
{

void Start(const enXml& zones, const enXml& sounds, const enXml& /*triggers*/, const enXml& /*lights*/,
           bool globalsLoaded)
{
    CZonesManager::Instance().InitAllZones(zones, false, globalsLoaded);
    CSoundSourcesManager::Instance().LoadFromXml(sounds, globalsLoaded);
}

void Clear(bool clearGlobals)
{
    CZonesManager& zoneManager = CZonesManager::Instance();
    zoneManager.ClearZones(clearGlobals);
    zoneManager.ActivateAllZones();
    // The firefly pool is emptied here once the animals exist.
    CSoundSourcesManager& soundManager = CSoundSourcesManager::Instance();
    soundManager.RemoveSources(clearGlobals);
    soundManager.ActivateAll();
}

bool Save(enXml& zones, enXml& sounds, enXml& /*triggers*/, enXml& /*lights*/)
{
    return CZonesManager::Instance().Save(zones) && CSoundSourcesManager::Instance().SaveState(sounds);
}

bool Load(const enXml& zones, const enXml& sounds, const enXml& /*triggers*/, const enXml& /*lights*/)
{
    return CZonesManager::Instance().Load(zones) && CSoundSourcesManager::Instance().LoadState(sounds);
}

}  // namespace TopicSections
