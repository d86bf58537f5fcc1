#pragma once
// Puts the scenario topic into a saved state whose player is busy: Tobin's
// node has been talked to, and its Gray list holds a delay of a thousand
// seconds, so the player stays busy however long it is ticked. ClearTopic
// ends it.
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/game/enGameManager.h"
#include "tests/Source/Scenario/ScenarioXml.h"

inline bool MakeScenarioBusy()
{
    ScenarioXml::tGraph graph;
    graph.Node(-2);
    enXml* tobin = graph.Node(1, "Tobin");
    ScenarioXml::tGraph::Delay(tobin, "GrayActions", 1000.0f);
    ScenarioXml::tGraph::ObtainItem(tobin, "Apple", 3);
    graph.Link(-2, 1);
    enXml topic("ScenarioTopic");
    topic.SetIntAttribute("iTopicNumber", enGameManager::Instance().iCurrentTopic);
    topic.SetBoolAttribute("bStarted", true);
    topic.AddChild(graph.root->Clone().release());
    for (const char* section : {"Characters", "ScenarioObjects", "Tags", "Zones", "Sounds", "Triggers", "LightSources"}) {
        topic.AddChild(section);
    }
    enXml* player = topic.AddChild("ScenarioPlayer");
    enXml* nodes  = player->AddChild("Nodes");
    enXml* start  = nodes->AddChild("Node");
    start->SetIntAttribute("iNodeID", -2);
    start->SetIntAttribute("eState", 2);
    enXml* record = nodes->AddChild("Node");
    record->SetIntAttribute("iNodeID", 1);
    record->SetIntAttribute("eState", 1);
    record->SetIntAttribute("eCurActionsList", 0);
    record->SetBoolAttribute("bInteractionToNPCDone", true);
    player->SetStringSubParameter("aiWorkingNodes", "1");
    CScenarioTopic& scenario = CScenarioTopic::Instance();
    return scenario.Load(topic) && scenario.IsPlayerBusy();
}
