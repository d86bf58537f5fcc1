#include <cstddef>
#include <cstdint>
#include <memory>

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/xml/enXml.h"
#include "fuzz/FuzzDocument.h"

// Saved triggers and zones from damaged documents (a saved game's
// "ScenarioTopic" children "Triggers" and "Zones"): reading, measuring the
// hero's distance, one step of each and saving again must stay inside
// memory they own, whatever the links, cells and entity lists say.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size);
    if (!root) {
        return 0;
    }
    CAIPlayerCharacter hero;
    hero.SetGroundPosition(CVector2(size > 0 ? float(data[0]) : 0.0f, size > 1 ? float(data[1]) : 0.0f));
    CTriggersManager& triggers = CTriggersManager::Instance();
    CZonesManager&    zones = CZonesManager::Instance();
    if (const enXml* saved = root->FindChild(hashstring("Triggers"))) {
        triggers.Load(*saved);
    }
    if (const enXml* saved = root->FindChild(hashstring("Zones"))) {
        zones.Load(*saved);
    }
    for (const CTrigger& trigger : triggers.GetTriggers()) {
        trigger.GetDistanceToPlayer();
    }
    enXml again("ScenarioTopic");
    triggers.Save(*again.AddChild(hashstring("Triggers")));
    zones.Save(*again.AddChild(hashstring("Zones")));
    triggers.ClearTriggers(true);
    zones.ClearZones(true);
    return 0;
}
