/*
 * Reads and writes a scenario graph as XML. LoadFromXml checks the tag, empties the graph and
 * reads the node ID counter. It then builds each node from its defaults through ReadNode, which
 * reads the attributes, the localised task texts and the four action lists by name. Last, it turns
 * each link's node IDs into vector indices with FindNodeIndex, so nodes must be read before links.
 * Save writes the same layout back, turning link indices into node IDs again.
 */
#include "Source/Scenario/CScenarioGraph.h"

#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{

// Indexed by eActionsList value, so GRAY maps to "GrayActions" and GREEN to "GreenActions"; both
// reading and writing find a list through this table.
const char* const kListNames[CScenarioGraph::LIST_COUNT] = {"GrayActions", "YellowActions", "RedActions",
                                                             "GreenActions"};
// The writer's order of the lists.
const int32_t kSaveOrder[CScenarioGraph::LIST_COUNT] = {CScenarioGraph::GRAY, CScenarioGraph::RED,
                                                        CScenarioGraph::YELLOW, CScenarioGraph::GREEN};

// The plain key, then the key with the language identifier appended, which
// wins when present.
void ReadLocalisedText(const enXml& element, const std::string& key, std::string& text)
{
    // The language-specific read comes second so that, when both keys exist, its value is the one
    // left in text.
    element.GetStringSubParameter(hashstring(key), text);
    element.GetStringSubParameter(hashstring(key + CurrentLanguageID.str()), text);
}

void ReadActions(const enXml& listElement, int32_t nodeID, CScenarioGraph::tActions& actions)
{
    // Each child is one action whose type is chosen by its "sName" attribute through
    // CScenarioAction::CreateByName.
    for (const enXml* child = listElement.GetFirstChild(); child; child = child->GetNext()) {
        std::string name;
        child->GetStringAttribute("sName", name);
        std::unique_ptr<CScenarioAction> action(CScenarioAction::CreateByName(name));
        // When no action is created for the name, the child is dropped without a log entry, so
        // later actions move up one place in the list.
        if (!action) {
            continue;
        }
        // A failed Load is only logged; the action is still appended, so the list keeps every
        // action that could be created.
        if (!action->Load(*child)) {
            CDebugLog::Instance().LogLevel(0, "LoadActionsList: Error loading action named \"%s\". (NodeID=%i)",
                                           name.c_str(), nodeID);
        }
        actions.push_back(std::move(action));
    }
}

}  // namespace

void CScenarioGraph::tNode::Reset()
{
    iID    = -1;
    sTitle = "Untitled";
    sDescription.clear();
    sNPC.clear();
    for (tActions& list : lists) {
        list.clear();
    }
    bSpawnWantsTalkHint = false;
    bTaskCanBeKilled    = false;
    sOverrideTaskText.clear();
    sTaskFullInfo.clear();
    iX = 0;
    iY = 0;
}

CScenarioGraph::CScenarioGraph()
{
    // A new graph always holds START at index 0 and FINISH at index 1;
    // CScenarioPlayer::Initialization starts from the node at index 0.
    AddStartAndFinish();
}

void CScenarioGraph::AddStartAndFinish()
{
    m_nodes.emplace_back();
    m_nodes.back().iID    = START_ID;
    m_nodes.back().sTitle = "START";
    m_nodes.back().iX     = 300;
    m_nodes.back().iY     = 50;
    m_nodes.emplace_back();
    m_nodes.back().iID    = FINISH_ID;
    m_nodes.back().sTitle = "FINISH";
    m_nodes.back().iX     = 300;
    m_nodes.back().iY     = 300;
}

// Without addStartAndFinish the graph is left with no nodes and OnGraphChanged is not called;
// m_iNodesIDCounter is kept either way.
void CScenarioGraph::Clear(bool addStartAndFinish)
{
    m_nodes.clear();
    m_links.clear();
    if (addStartAndFinish) {
        AddStartAndFinish();
        OnGraphChanged(1.0f);
    }
}

// Linear search where the first node with the ID wins, so with duplicate IDs later nodes are never
// found; returns -1 when absent.
int32_t CScenarioGraph::FindNodeIndex(int32_t id) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].iID == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

const CScenarioGraph::tNode* CScenarioGraph::FindNode(int32_t id) const
{
    const int32_t index = FindNodeIndex(id);
    // The pointer refers into m_nodes and is no longer valid once a load or clear rebuilds the
    // vector.
    return index < 0 ? nullptr : &m_nodes[static_cast<size_t>(index)];
}

bool CScenarioGraph::HasTaskAction(const tNode& node)
{
    // Only the Gray and Yellow lists are searched; task actions in Red or Green do not count.
    for (const int32_t list : {GRAY, YELLOW}) {
        for (const std::unique_ptr<CScenarioAction>& action : node.lists[list]) {
            if (action->IsTask()) {
                return true;
            }
        }
    }
    return false;
}

void CScenarioGraph::ReadNode(const enXml& element, tNode& node) const
{
    element.GetIntAttribute("iID", node.iID);
    element.GetStringAttribute("sTitle", node.sTitle);
    element.GetStringAttribute("sNPC", node.sNPC);
    // The NPC name becomes part of broker paths ("Game\Tasks\<NPC>").
    if (node.sNPC.find_first_of("\\/") != std::string::npos) {
        CDebugLog::Instance().LogLevel(0, "CScenarioGraph::LoadFromXml: NPC name \"%s\" of node %i is not a name; "
                                          "the node has no NPC.",
                                       node.sNPC.c_str(), node.iID);
        node.sNPC.clear();
    }
    element.GetIntAttribute("iX", node.iX);
    element.GetIntAttribute("iY", node.iY);
    element.GetStringAttribute("sDescription", node.sDescription);
    element.GetBoolAttribute("bSpawnWantsTalkHint", node.bSpawnWantsTalkHint);
    element.GetBoolAttribute("bTaskCanBeKilled", node.bTaskCanBeKilled);
    element.GetDwordAttribute("dwBkgColor", node.dwBkgColor);
    // The TaskTexts child is optional; without it both texts keep their reset (empty) values.
    if (const enXml* texts = element.FindChild("TaskTexts")) {
        ReadLocalisedText(*texts, "sOverrideTaskText", node.sOverrideTaskText);
        ReadLocalisedText(*texts, "sTaskFullInfo", node.sTaskFullInfo);
    }
    // Lists are looked up by name, so their order in the file does not matter and a missing list
    // stays empty.
    for (int32_t list = 0; list < LIST_COUNT; ++list) {
        if (const enXml* listElement = element.FindChild(kListNames[list])) {
            ReadActions(*listElement, node.iID, node.lists[list]);
        }
    }
}

bool CScenarioGraph::LoadFromXml(const enXml& element)
{
    CDebugLog& log = CDebugLog::Instance();
    // The wrong-tag return comes before any clearing, so the current graph survives.
    if (element.GetTag() != hashstring("ScenarioTopicGraph")) {
        log.LogLevelBox(1, "CScenarioGraph::LoadFromXml: Wrong xml name.\nMust be \"ScenarioTopicGraph\". Found: \"%s\"",
                        element.GetTag().c_str());
        return false;
    }
    m_nodes.clear();
    m_links.clear();
    // The counter is taken as stored and is not checked against the IDs of the nodes read below.
    element.GetIntAttribute("iNodesIDCounter", m_iNodesIDCounter);
    if (const enXml* nodes = element.FindChild("Nodes")) {
        for (const enXml* child = nodes->GetFirstChild(); child; child = child->GetNext()) {
            m_nodes.emplace_back();
            // Reset gives each node its defaults, so any attribute missing from the element keeps
            // them.
            m_nodes.back().Reset();
            ReadNode(*child, m_nodes.back());
        }
    }
    if (const enXml* links = element.FindChild("Links")) {
        for (const enXml* child = links->GetFirstChild(); child; child = child->GetNext()) {
            int32_t from = 0;
            int32_t to   = 0;
            tLink   link;
            // The && chain stops at the first missing value; iFrom, iTo and bWeak are all
            // required, while the script and the invert flag below are optional.
            const bool complete = child->GetIntSubParameter("iFrom", from) && child->GetIntSubParameter("iTo", to) &&
                                  child->GetBoolSubParameter("bWeak", link.bWeak);
            if (!complete) {
                log.LogLevelBox(1, "CScenarioGraph::LoadFromXml: Wrong file format (links).");
                // Clear(true) throws away every node read so far, leaving only START and FINISH,
                // and notifies OnGraphChanged.
                Clear(true);
                return false;
            }
            child->GetStringSubParameter("sConditionScript", link.sConditionScript);
            child->GetBoolSubParameter("bInvertConditionResult", link.bInvertConditionResult);
            // Links store indices into m_nodes, not IDs; with duplicate IDs a link binds to the
            // first matching node.
            link.from = FindNodeIndex(from);
            link.to   = FindNodeIndex(to);
            if (link.from < 0 || link.to < 0) {
                log.LogLevelBox(1, "CScenarioGraph::LoadFromXml: Wrong file format (links). Link points to wrong node ID.");
                Clear(true);
                return false;
            }
            m_links.push_back(link);
        }
    }
    // Notified only on success; the failure paths notify through Clear(true).
    OnGraphChanged(1.0f);
    log.LogLevel(1, "CScenarioGraph::Load: Loaded from %s successfully.", element.GetFileName().c_str());
    return true;
}

bool CScenarioGraph::Save(enXml& element) const
{
    element.SetTag("ScenarioTopicGraph");
    element.SetIntAttribute("iNodesIDCounter", m_iNodesIDCounter);
    enXml* nodes = element.AddChild("Nodes");
    for (const tNode& node : m_nodes) {
        enXml* child = nodes->AddChild("Node");
        child->SetIntAttribute("iID", node.iID);
        child->SetStringAttribute("sTitle", node.sTitle);
        child->SetStringAttribute("sNPC", node.sNPC);
        child->SetIntAttribute("iX", node.iX);
        child->SetIntAttribute("iY", node.iY);
        child->SetStringAttribute("sDescription", node.sDescription);
        child->SetBoolAttribute("bSpawnWantsTalkHint", node.bSpawnWantsTalkHint);
        child->SetBoolAttribute("bTaskCanBeKilled", node.bTaskCanBeKilled);
        child->SetDwordAttribute("dwBkgColor", node.dwBkgColor);
        // TaskTexts is always written, even when empty; only the plain keys are written, never the
        // language-specific ones.
        enXml* texts = child->AddChild("TaskTexts");
        // Empty texts are left out; on load an absent key leaves the text empty, so the round trip
        // keeps it.
        if (!node.sOverrideTaskText.empty()) {
            texts->SetStringSubParameter("sOverrideTaskText", node.sOverrideTaskText);
        }
        if (!node.sTaskFullInfo.empty()) {
            texts->SetStringSubParameter("sTaskFullInfo", node.sTaskFullInfo);
        }
        // All four lists are written, empty ones included, in kSaveOrder; ReadNode finds them by
        // name, so this order has no effect on loading.
        for (const int32_t list : kSaveOrder) {
            enXml* listElement = child->AddChild(kListNames[list]);
            for (const std::unique_ptr<CScenarioAction>& action : node.lists[list]) {
                enXml* actionElement = listElement->AddChild("Action");
                actionElement->SetStringAttribute("sName", action->GetTypeName());
                action->Save(*actionElement);
            }
        }
    }
    enXml* links = element.AddChild("Links");
    for (const tLink& link : m_links) {
        enXml* child = links->AddChild("Link");
        // Indices are mapped back to node IDs, which LoadFromXml maps to indices again; this
        // relies on every link index being valid for m_nodes.
        child->SetIntSubParameter("iFrom", m_nodes[static_cast<size_t>(link.from)].iID);
        child->SetIntSubParameter("iTo", m_nodes[static_cast<size_t>(link.to)].iID);
        child->SetBoolSubParameter("bWeak", link.bWeak);
        // The invert flag is written only together with a script, and ReadNode leaves it false
        // when absent.
        if (!link.sConditionScript.empty()) {
            child->SetStringSubParameter("sConditionScript", link.sConditionScript);
            child->SetBoolSubParameter("bInvertConditionResult", link.bInvertConditionResult);
        }
    }
    return true;
}
