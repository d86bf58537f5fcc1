#pragma once
// Puts the scenario topic into a saved state whose player is busy: Tobin's
// node has been talked to and waits for its answer. ClearTopic ends it.
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/game/enGameManager.h"
#include "tests/Source/Scenario/ScenarioXml.h"

inline bool MakeScenarioBusy()
{
    ScenarioXml::tGraph graph;
    graph.Node(-2);
    ScenarioXml::tGraph::ObtainItem(graph.Node(1, "Tobin"), "Apple", 3);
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
    enXml* tobin = nodes->AddChild("Node");
    tobin->SetIntAttribute("iNodeID", 1);
    tobin->SetIntAttribute("eState", 1);
    tobin->SetIntAttribute("eCurActionsList", 1);
    tobin->SetBoolAttribute("bInteractionToNPCDone", true);
    player->SetStringSubParameter("aiWorkingNodes", "1");
    CScenarioTopic& scenario = CScenarioTopic::Instance();
    return scenario.Load(topic) && scenario.IsPlayerBusy();
}
