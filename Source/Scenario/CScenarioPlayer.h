#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/Scenario/CScenarioGraph.h"

class CSAPlayer;
class enXml;

// Runs one topic's graph: one record per node, the working nodes (advanced
// through their action lists every tick) and the pending ones (started once
// every non-weak source has finished). Publishes each inhabitant's
// exclamation mark ("View\Exclamations\<NPC>") and gives tasks through the
// node actions. Only reads the graph, which outlives the records.
class CScenarioPlayer
{
public:
    enum eNodeState : int32_t
    {
        WAITING = 0,
        WORKING,
        FINISHED
    };

    struct tNodeRecord;
    struct tLinkRef
    {
        tNodeRecord* record = nullptr;   // the other end
        bool         bWeak = false;
        std::string  sConditionScript;
        bool         bInvertConditionResult = false;
    };

    struct tNodeRecord
    {
        const CScenarioGraph::tNode* node = nullptr;
        std::vector<tLinkRef>        incoming;
        std::vector<tLinkRef>        outgoing;
        int32_t                      eState = WAITING;
        int32_t                      eCurActionsList = CScenarioGraph::GRAY;
        int32_t                      iCurrentAction = 0;
        std::unique_ptr<CSAPlayer>   player;
        bool                         bInteractionToNPCDone = false;
        // Done, but a condition script of its links could not be run: it
        // stays working (and is saved so) rather than finish its topic.
        bool                         bHeldByCondition = false;

        tNodeRecord();
        ~tNodeRecord();
        tNodeRecord(tNodeRecord&&) noexcept;
        tNodeRecord& operator=(tNodeRecord&&) noexcept;
    };

    CScenarioPlayer();
    virtual ~CScenarioPlayer();
    CScenarioPlayer(const CScenarioPlayer&)            = delete;
    CScenarioPlayer& operator=(const CScenarioPlayer&) = delete;

    // Records for the graph's nodes and links; the first node works. True.
    bool Initialization(const CScenarioGraph& graph);
    // One tick of play: true while the graph runs, false when it is finished
    // or stuck.
    bool Update();
    // The hero talked to that inhabitant: its first working node reacts on
    // the next update.
    void OnInteractionWithNPC(const std::string& npc);
    bool SwitchNodeStateToWaiting(int32_t nodeID);
    bool ForcedlyStartNode(int32_t nodeID);
    // An action plays or a talk waits to be answered: no saving now.
    bool IsBusy() const;
    void Clear();

    // "Nodes" with each record's state, aiWorkingNodes and aiPendingNodes.
    virtual bool Save(enXml& element) const;
    // Rebuilds the records on `graph` and restores the saved states; false
    // on a missing "Nodes" or a node ID the graph does not have.
    virtual bool Load(const CScenarioGraph& graph, const enXml& element);

    // Read access for tests and tools.
    const std::vector<tNodeRecord>&  GetRecords() const { return m_records; }
    const std::vector<tNodeRecord*>& GetWorkingNodes() const { return m_working; }
    const std::vector<tNodeRecord*>& GetPendingNodes() const { return m_pending; }
    const tNodeRecord*               FindRecord(int32_t nodeID) const;

private:
    std::vector<tNodeRecord>  m_records;
    std::vector<tNodeRecord*> m_working;
    std::vector<tNodeRecord*> m_pending;

    tNodeRecord* FindRecordByID(int32_t nodeID);
    bool         UpdateNode(tNodeRecord& record, bool& blocking);
    bool         PlayActionsList(tNodeRecord& record);
    void         StartNode(tNodeRecord& record);
    void         ForceStopUpstream(tNodeRecord& record, std::vector<bool>& visited);
    void         ForceStopNode(tNodeRecord& record);
    void         PublishExclamation(const tNodeRecord& record) const;
    // Whether the link is taken; none when its condition script cannot be run.
    std::optional<bool> IsTaken(const tLinkRef& link) const;
    size_t       IndexOf(const tNodeRecord& record) const;
    // Logs and answers true when the node is pending or working.
    bool         IsQueued(int32_t nodeID, const char* operation) const;
};
