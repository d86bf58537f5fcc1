/*
 * Passes each topic request on to the singleton managers of zones, sound sources, triggers and
 * light sources, always in that order. Start hands each manager its own XML element, and Clear
 * empties the managers and then activates what is left. Save and Load join the four calls with &&,
 * so the first manager that fails ends the chain and the result is false. SetObjectActive asks the
 * managers in turn, and the first one that knows the identifier stops the search.
 */
#include "Source/Scenario/TopicSections.h"

#include "Source/LightSources/CLightSourcesManager.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Zones/CZonesManager.h"

namespace TopicSections
{

void Start(const enXml& zones, const enXml& sounds, const enXml& triggers, const enXml& lights, bool globalsLoaded)
{
    CZonesManager::Instance().InitAllZones(zones, false, globalsLoaded);
    CSoundSourcesManager::Instance().LoadFromXml(sounds, globalsLoaded);
    CTriggersManager::Instance().LoadTriggers(triggers, globalsLoaded);
    // The light manager takes its element by pointer, while the other three take a reference.
    CLightSourcesManager::Instance().CreateFromTopicXml(&lights, globalsLoaded);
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
    CTriggersManager& triggerManager = CTriggersManager::Instance();
    triggerManager.ClearTriggers(clearGlobals);
    triggerManager.ActivateAllTriggers();
    // Only the topic's lights: the hero's and the entities' own stay.
    CLightSourcesManager& lightManager = CLightSourcesManager::Instance();
    lightManager.Clear(clearGlobals, true);
    lightManager.ActivateAll(true);
}

bool Save(enXml& zones, enXml& sounds, enXml& triggers, enXml& lights)
{
    // Because of short-circuiting, if the zones fail to save then the sounds, triggers and lights
    // are not written at all.
    return CZonesManager::Instance().Save(zones) && CSoundSourcesManager::Instance().SaveState(sounds) &&
           CTriggersManager::Instance().Save(triggers) && CLightSourcesManager::Instance().Save(lights);
}

bool Load(const enXml& zones, const enXml& sounds, const enXml& triggers, const enXml& lights)
{
    // Load stops at the first section that fails in the same way, so later sections keep whatever
    // state they had before.
    return CZonesManager::Instance().Load(zones) && CSoundSourcesManager::Instance().LoadState(sounds) &&
           CTriggersManager::Instance().Load(triggers) && CLightSourcesManager::Instance().Load(lights);
}

bool SetObjectActive(const std::string& id, bool active)
{
    // The identifier is hashed once and shared by the trigger and light lookups; the sound manager
    // takes the plain string.
    const hashstring hashed(id);
    // A sound source that accepts the identifier ends the search, so a trigger or light with the
    // same identifier is left as it was.
    return CSoundSourcesManager::Instance().SetSourceActive(id, active) ||
           CTriggersManager::Instance().SetTriggerActive(hashed, active) ||
           CLightSourcesManager::Instance().SetLightActive(hashed, active);
}

}  // namespace TopicSections
