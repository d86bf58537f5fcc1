#include "Source/Scenario/CScenarioTopic.h"

#include "Source/Zones/CZonesManager.h"
#include "engine/xml/enXml.h"

CScenarioTopic& CScenarioTopic::Instance()
{
    static CScenarioTopic s_topic;
    return s_topic;
}

void CScenarioTopic::ClearTopic(bool clearGlobals)
{
    m_iTopic = 0;
    CZonesManager& zones = CZonesManager::Instance();
    zones.ClearZones(clearGlobals);
    zones.ActivateAllZones();
}

bool CScenarioTopic::SaveState(enXml& element) const
{
    element.SetIntSubParameter("iTopic", m_iTopic);
    return CZonesManager::Instance().Save(*element.AddChild("Zones"));
}

bool CScenarioTopic::LoadState(const enXml& element)
{
    element.GetIntSubParameter("iTopic", m_iTopic);
    const enXml* zones = element.FindChild("Zones");
    return !zones || CZonesManager::Instance().Load(*zones);
}
