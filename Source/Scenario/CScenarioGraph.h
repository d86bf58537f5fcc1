#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Scenario/CScenarioAction.h"

class enXml;

// A topic's story: nodes (each optionally owned by an inhabitant, with four
// ordered action lists) joined by links that may carry a condition script
// and may be weak. Static data: the scenario player keeps the run-time state.
// START (-2) and FINISH (-3) are there after construction and after a clear;
// a loaded graph has them only when its element lists them.
class CScenarioGraph
{
public:
    static constexpr int32_t START_ID  = -2;
    static constexpr int32_t FINISH_ID = -3;

    enum eActionsList : int32_t
    {
        GRAY = 0,
        YELLOW,
        RED,
        GREEN,
        LIST_COUNT
    };

    using tActions = std::vector<std::unique_ptr<CScenarioAction>>;

    struct tNode
    {
        int32_t     iID = -1;
        std::string sTitle = "Untitled";
        std::string sDescription;
        std::string sNPC;
        tActions    lists[LIST_COUNT];   // Gray, Yellow, Red, Green
        bool        bSpawnWantsTalkHint = false;
        bool        bTaskCanBeKilled    = false;
        std::string sOverrideTaskText;
        std::string sTaskFullInfo;
        int32_t     iX = 0;
        int32_t     iY = 0;
        uint32_t    dwBkgColor = 0x00FFFFFF;

        // Back to the defaults, deleting the actions; the colour stays.
        void Reset();
        const tActions& GetList(int32_t list) const { return lists[list]; }
    };

    struct tLink
    {
        int32_t     from = 0;   // node indices
        int32_t     to   = 0;
        bool        bWeak = false;
        std::string sConditionScript;
        bool        bInvertConditionResult = false;
    };

    CScenarioGraph();
    virtual ~CScenarioGraph() = default;
    CScenarioGraph(const CScenarioGraph&)            = delete;
    CScenarioGraph& operator=(const CScenarioGraph&) = delete;

    // Called with 1.0 after every load and every clear that recreates START
    // and FINISH; the game's graph has nothing to redraw.
    virtual void OnGraphChanged(float /*amount*/) {}

    // Replaces the graph from a "ScenarioTopicGraph" element. A wrong tag
    // leaves the graph as it was; a bad link leaves START and FINISH only.
    bool LoadFromXml(const enXml& element);
    // Writes the whole graph into `element` (tag "ScenarioTopicGraph"). True.
    bool Save(enXml& element) const;
    // Removes every node and link; with `addStartAndFinish` the two fixed
    // nodes come back.
    void Clear(bool addStartAndFinish);

    const std::vector<tNode>& GetNodes() const { return m_nodes; }
    const std::vector<tLink>& GetLinks() const { return m_links; }
    int32_t GetNodesIDCounter() const { return m_iNodesIDCounter; }
    // The first node with that ID, or null.
    const tNode* FindNode(int32_t id) const;

    // Whether the node's Gray or Yellow list gives a task.
    static bool HasTaskAction(const tNode& node);

private:
    std::vector<tNode> m_nodes;
    std::vector<tLink> m_links;
    int32_t            m_iNodesIDCounter = 1;

    void AddStartAndFinish();
    int32_t FindNodeIndex(int32_t id) const;
    void ReadNode(const enXml& element, tNode& node) const;
};
