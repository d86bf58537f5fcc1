/*
 * Builds scenario topic graphs as element trees (numbered nodes, named action lists, links) and
 * renders any element tree as indented text so that saved forms can be compared as strings. tGraph
 * owns its root through a unique_ptr and keeps raw pointers to its Nodes and Links children, which
 * AddChild returns; those pointers stay valid only while the tree they point into lives.
 * AddWaitingGraph releases the root into a caller's topic element, handing over ownership.
 */
#pragma once
// Building graph elements by hand, and a canonical text of an element tree
// for comparing saved forms.
#include <memory>
#include <string>

#include "engine/xml/enXml.h"

namespace ScenarioXml
{

// Tag, attributes in order, children in order; one line per element.
inline void Dump(const enXml& element, std::string& out, int depth = 0)
{
    // Two spaces per depth level, so a grandchild line starts with four spaces.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += element.GetTag().str();
    for (const enXmlAttribute& attribute : element.GetAttributes()) {
        out += ' ' + attribute.key.str() + "=\"" + attribute.sValue + '"';
    }
    out += '\n';
    // Recursion walks the children in sibling order, so the order of children shows up in the
    // text.
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        Dump(*child, out, depth + 1);
    }
}

// An attribute's or a sub-parameter's text, "?" when missing.
inline std::string Attribute(const enXml& element, const char* key)
{
    std::string text = "?";
    element.GetStringAttribute(hashstring(key), text);
    return text;
}
inline std::string SubParameter(const enXml& element, const char* key)
{
    std::string text = "?";
    element.GetStringSubParameter(hashstring(key), text);
    return text;
}

inline std::string Dump(const enXml& element)
{
    std::string out;
    Dump(element, out);
    return out;
}

struct tGraph
{
    // Members initialise in declaration order, so root exists before nodes and links are added to
    // it; moving root below them would dereference an empty pointer.
    std::unique_ptr<enXml> root  = std::make_unique<enXml>(hashstring("ScenarioTopicGraph"));
    enXml*                 nodes = root->AddChild("Nodes");
    enXml*                 links = root->AddChild("Links");

    enXml* Node(int id, const std::string& npc = std::string())
    {
        enXml* node = nodes->AddChild("Node");
        node->SetIntAttribute("iID", id);
        // An empty npc leaves out sNPC, as for the start and end nodes -2 and -3.
        if (!npc.empty()) {
            node->SetStringAttribute("sNPC", npc);
        }
        return node;
    }
    static enXml* Action(enXml* node, const char* list, const std::string& type)
    {
        // An existing list is reused, so repeated actions in one list stay in order under a single
        // element.
        enXml* listElement = node->FindChild(list);
        if (!listElement) {
            listElement = node->AddChild(list);
        }
        enXml* action = listElement->AddChild("Action");
        action->SetStringAttribute("sName", type);
        return action;
    }
    static enXml* Delay(enXml* node, const char* list, float seconds)
    {
        enXml* action = Action(node, list, "Delay");
        action->SetFloatAttribute("fDelay", seconds);
        return action;
    }
    static enXml* ObtainItem(enXml* node, const char* item, int amount)
    {
        // Items are always placed in the YellowActions list, whatever other lists the node has.
        enXml* action = Action(node, "YellowActions", "Obtain Item");
        enXml* child  = action->AddChild("Item");
        child->SetStringAttribute("sName", item);
        child->SetIntAttribute("iAmount", amount);
        return action;
    }
    void Link(int from, int to, bool weak = false, const std::string& condition = std::string(),
              bool invert = false)
    {
        enXml* link = links->AddChild("Link");
        link->SetIntSubParameter("iFrom", from);
        link->SetIntSubParameter("iTo", to);
        link->SetBoolSubParameter("bWeak", weak);
        // bInvertConditionResult is written only together with a condition script.
        if (!condition.empty()) {
            link->SetStringSubParameter("sConditionScript", condition);
            link->SetBoolSubParameter("bInvertConditionResult", invert);
        }
    }
};

// A topic's story that keeps running: Tobin waits to be talked to.
inline void AddWaitingGraph(enXml& topicRoot)
{
    tGraph graph;
    graph.Node(-2);
    tGraph::ObtainItem(graph.Node(1, "Tobin"), "Apple", 3);
    graph.Node(-3);
    graph.Link(-2, 1);
    graph.Link(1, -3);
    // After release, the topic tree owns the graph and the graph's root no longer holds it.
    topicRoot.AddChild(graph.root.release());
}

}  // namespace ScenarioXml
