/*
 * Plays a CScenarioGraph at run time. Initialization builds one tNodeRecord per graph node at the
 * same index, wires incoming and outgoing link references, and makes record 0 working. Each Update
 * steps the working nodes through their Gray, Yellow and Red or Green action lists and finishes
 * nodes whose links are decided. Targets of taken links become pending, and a pending node starts
 * once every strong source has finished; unfinished weak sources are then force-stopped. Records
 * point into the graph's node vector, and the working and pending lists point into m_records, so
 * the graph must outlive the player unchanged. Save and Load persist per-node state plus the
 * working and pending ID lists.
 */
#include "Source/Scenario/CScenarioPlayer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "Source/TasksManager/CTasksManager.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{

bool Contains(const std::vector<CScenarioPlayer::tNodeRecord*>& list, const CScenarioPlayer::tNodeRecord* record)
{
    return std::find(list.begin(), list.end(), record) != list.end();
}

void Remove(std::vector<CScenarioPlayer::tNodeRecord*>& list, const CScenarioPlayer::tNodeRecord* record)
{
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

// Produces IDs joined by ";", for example "3;7;-2" for three records; an empty list gives "".
std::string JoinIDs(const std::vector<CScenarioPlayer::tNodeRecord*>& list)
{
    std::string text;
    for (const CScenarioPlayer::tNodeRecord* record : list) {
        if (!text.empty()) {
            text += ';';
        }
        text += std::to_string(record->node->iID);
    }
    return text;
}

// The numbers at the start of each ";" piece, up to the first piece that
// does not begin with one (leading blanks skipped).
std::vector<int32_t> SplitIDs(const std::string& text)
{
    // Example: "4; 9;x;5" gives {4, 9}. The blank before 9 is skipped, "x" has no digits and stops
    // the scan, so 5 is lost. "4;;5" gives {4} because the empty piece stops it, and a trailing
    // ";" ends the loop harmlessly.
    std::vector<int32_t> ids;
    size_t               start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string piece = text.substr(start, end - start);
        size_t            digit = 0;
        while (digit < piece.size() && std::isspace(static_cast<unsigned char>(piece[digit]))) {
            ++digit;
        }
        const char* const first = piece.c_str() + digit;
        char*             last  = nullptr;
        const long        value = std::strtol(first, &last, 10);
        // strtol stops at the first non-digit, so "12abc" still yields 12; only a piece with no
        // leading number, or one outside int32 range, ends the scan.
        if (last == first || value < INT32_MIN || value > INT32_MAX) {
            break;
        }
        ids.push_back(static_cast<int32_t>(value));
        start = end + 1;
    }
    return ids;
}

bool HasNPC(const CScenarioPlayer::tNodeRecord& record)
{
    return !record.node->sNPC.empty();
}

}  // namespace

CScenarioPlayer::tNodeRecord::tNodeRecord()                                   = default;
CScenarioPlayer::tNodeRecord::~tNodeRecord()                                  = default;
CScenarioPlayer::tNodeRecord::tNodeRecord(tNodeRecord&&) noexcept            = default;
CScenarioPlayer::tNodeRecord& CScenarioPlayer::tNodeRecord::operator=(tNodeRecord&&) noexcept = default;

CScenarioPlayer::CScenarioPlayer()  = default;
CScenarioPlayer::~CScenarioPlayer() = default;

// Pointer arithmetic against m_records, so record must be an element of m_records; the result
// indexes the visited vector in ForceStopUpstream.
size_t CScenarioPlayer::IndexOf(const tNodeRecord& record) const
{
    return static_cast<size_t>(&record - m_records.data());
}

bool CScenarioPlayer::Initialization(const CScenarioGraph& graph)
{
    m_records.clear();
    m_working.clear();
    m_pending.clear();
    const std::vector<CScenarioGraph::tNode>& nodes = graph.GetNodes();
    // Records are sized to the node list so link.from and link.to, which are node indices, index
    // m_records directly.
    m_records.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        m_records[i].node = &nodes[i];
    }
    for (const CScenarioGraph::tLink& link : graph.GetLinks()) {
        tNodeRecord& from = m_records[static_cast<size_t>(link.from)];
        tNodeRecord& to   = m_records[static_cast<size_t>(link.to)];
        // Each link is stored on both ends: outgoing drives which nodes become pending, and
        // incoming decides when a pending node may start and which sources get force-stopped.
        from.outgoing.push_back({&to, link.bWeak, link.sConditionScript, link.bInvertConditionResult});
        to.incoming.push_back({&from, link.bWeak, link.sConditionScript, link.bInvertConditionResult});
    }
    // The first node starts the run; for graphs built by the constructor or Clear(true) that is
    // START. Initialization always reports true.
    if (!m_records.empty()) {
        m_working.push_back(&m_records.front());
        m_records.front().eState = WORKING;
    }
    CDebugLog::Instance().LogLevel(1, "CScenarioPlayer::Initialization done.");
    return true;
}

void CScenarioPlayer::Clear()
{
    m_working.clear();
    m_pending.clear();
    m_records.clear();
}

CScenarioPlayer::tNodeRecord* CScenarioPlayer::FindRecordByID(int32_t nodeID)
{
    for (tNodeRecord& record : m_records) {
        if (record.node->iID == nodeID) {
            return &record;
        }
    }
    return nullptr;
}

const CScenarioPlayer::tNodeRecord* CScenarioPlayer::FindRecord(int32_t nodeID) const
{
    return const_cast<CScenarioPlayer*>(this)->FindRecordByID(nodeID);
}

void CScenarioPlayer::PublishExclamation(const tNodeRecord& record) const
{
    if (!HasNPC(record)) {
        return;
    }
    // Gray maps to an empty mark, and so does any value outside the four lists, which is how a
    // finished or stopped node clears its exclamation.
    static const char* const kMarks[CScenarioGraph::LIST_COUNT] = {"", "Yellow", "Red", "Green"};
    const int32_t            list = record.eCurActionsList;
    const char* const        mark = list >= 0 && list < CScenarioGraph::LIST_COUNT ? kMarks[list] : "";
    // The broker path is "View\Exclamations\" followed by the NPC name; nodes without an NPC
    // publish nothing.
    CBroker::Instance().SetStringSubParameter("View\\Exclamations\\" + record.node->sNPC, mark);
}

std::optional<bool> CScenarioPlayer::IsTaken(const tLinkRef& link) const
{
    // A link without a script is always taken; otherwise an empty optional from the evaluator is
    // what Update treats as undecided.
    if (link.sConditionScript.empty()) {
        return true;
    }
    return CTasksManager::TryEvaluateCondition(link.sConditionScript, link.bInvertConditionResult);
}

bool CScenarioPlayer::Update()
{
    CTasksManager& tasks = CTasksManager::Instance();
    CDebugLog&     log   = CDebugLog::Instance();
    tasks.UpdateTasks();
    // Tasks are updated even when no graph is running; false tells the caller the graph has ended
    // or never started.
    if (m_records.empty() || m_working.empty()) {
        return false;
    }
    // FINISH never finishes itself (UpdateNode keeps it running), so the run ends when it is the
    // only working node.
    if (m_working.size() == 1 && m_working.front()->node->iID == CScenarioGraph::FINISH_ID) {
        m_working.clear();
        return false;
    }

    std::vector<tNodeRecord*> finished;
    std::vector<tNodeRecord*> candidates;
    // A copy: the walk must not see the list change under it.
    const std::vector<tNodeRecord*> working = m_working;
    for (tNodeRecord* record : working) {
        // A held node neither finishes nor releases its successors, while the other working nodes
        // go on.
        if (record->bHeldByCondition) {
            continue;
        }
        bool blocking = false;
        // True means the node is still running. When it also reports blocking (an action player is
        // active), later working nodes are not updated this tick.
        if (UpdateNode(*record, blocking)) {
            if (blocking) {
                break;
            }
            continue;
        }
        // The links are decided before the node finishes: a missing or broken
        // condition script would otherwise leave the graph stuck, and a stuck
        // graph finishes its topic (which the save then keeps). The node
        // waits for a run whose script can be read instead.
        std::vector<tNodeRecord*> taken;
        const tLinkRef*           undecided = nullptr;
        // The first undecided link stops the scan; the node finishes only when every outgoing link
        // could be decided.
        for (const tLinkRef& link : record->outgoing) {
            const std::optional<bool> isTaken = IsTaken(link);
            if (!isTaken) {
                undecided = &link;
                break;
            }
            if (*isTaken) {
                taken.push_back(link.record);
            }
        }
        if (undecided) {
            record->bHeldByCondition = true;
            log.LogLevel(0,
                         "CScenarioPlayer: the condition script \"%s\" cannot be run; node %i waits and the topic "
                         "goes on without it.",
                         undecided->sConditionScript.c_str(), record->node->iID);
            continue;
        }
        log.LogLevel(1, "CScenarioPlayer: Node is finished (id=%i).", record->node->iID);
        // Resetting to GRAY before publishing clears the node's exclamation mark.
        record->eCurActionsList = CScenarioGraph::GRAY;
        PublishExclamation(*record);
        record->eState = FINISHED;
        finished.push_back(record);
        candidates.insert(candidates.end(), taken.begin(), taken.end());
    }
    // Removal happens after the walk because the loop iterates a copy of m_working.
    for (const tNodeRecord* record : finished) {
        Remove(m_working, record);
    }
    for (tNodeRecord* candidate : candidates) {
        // A node reached from several finishing sources in one tick, or already pending, is queued
        // once.
        if (!Contains(m_pending, candidate)) {
            m_pending.push_back(candidate);
            log.LogLevel(1, "CScenarioPlayer: Pending node (id=%i).", candidate->node->iID);
        }
    }

    std::vector<tNodeRecord*> ready;
    for (tNodeRecord* record : m_pending) {
        // Example: C has a strong link from finished A and a weak link from working B, so C is
        // ready; B is then force-stopped below before C starts.
        const bool sourcesDone =
            std::all_of(record->incoming.begin(), record->incoming.end(),
                        [](const tLinkRef& link) { return link.bWeak || link.record->eState == FINISHED; });
        if (sourcesDone) {
            ready.push_back(record);
        }
    }
    // One visited vector is shared by all ready nodes, so each upstream record is walked at most
    // once per Update.
    std::vector<bool> visited(m_records.size(), false);
    for (tNodeRecord* record : ready) {
        for (const tLinkRef& link : record->incoming) {
            if (link.record->eState != FINISHED) {
                ForceStopUpstream(*link.record, visited);
                if (link.record->eState != FINISHED) {
                    ForceStopNode(*link.record);
                }
            }
        }
        StartNode(*record);
        // The node leaves m_pending even when StartNode refused it as already finished.
        Remove(m_pending, record);
    }

    // With nothing pending and nothing working, the topic ends; false is returned without any
    // further tasks update.
    if (m_pending.empty()) {
        if (m_working.empty()) {
            log.LogLevel(1, "CScenarioPlayer: Graph is stuck! (there are no more working as well as pending nodes). "
                            "Finishing forcedly.");
            return false;
        }
        if (m_working.size() == 1 && m_working.front()->node->iID == CScenarioGraph::FINISH_ID) {
            log.LogLevel(1, "CScenarioPlayer: Graph is finished.");
            m_working.clear();
            return false;
        }
    }
    // Tasks are updated again so node starts and stops from this tick are seen before returning.
    tasks.UpdateTasks();
    return true;
}

// Returns true while the node is still active and false when it should finish; blocking is set
// only when an action player is still running. START finishes on its first update, and FINISH
// stays active.
bool CScenarioPlayer::UpdateNode(tNodeRecord& record, bool& blocking)
{
    const CScenarioGraph::tNode& node = *record.node;
    if (node.iID == CScenarioGraph::START_ID) {
        return false;
    }
    if (node.iID == CScenarioGraph::FINISH_ID) {
        return true;
    }
    CTasksManager& tasks = CTasksManager::Instance();
    CDebugLog&     log   = CDebugLog::Instance();

    // Gray actions play without the NPC; once done, the node moves to Yellow, publishes the
    // "Yellow" mark and forgets any earlier interaction.
    if (record.eCurActionsList == CScenarioGraph::GRAY) {
        if (PlayActionsList(record)) {
            blocking = true;
            return true;
        }
        record.eCurActionsList = CScenarioGraph::YELLOW;
        PublishExclamation(record);
        record.bInteractionToNPCDone = false;
        if (!node.GetList(CScenarioGraph::YELLOW).empty() && node.bSpawnWantsTalkHint) {
            Interface::AddWantsTalkNotifier(hashstring(node.sNPC));
        }
    }
    if (record.eCurActionsList == CScenarioGraph::YELLOW) {
        // A non-empty Yellow list waits for OnInteractionWithNPC. Without an NPC that could never
        // happen, so the node finishes instead.
        if (!node.GetList(CScenarioGraph::YELLOW).empty() && !record.bInteractionToNPCDone) {
            if (HasNPC(record)) {
                return true;
            }
            log.LogLevel(0,
                         "CScenarioPlayer: Non-empty YELLOW actions list met for Scenario Event with no NPC name "
                         "specified! Skipping Event. (ID=%i)",
                         node.iID);
            return false;
        }
        if (PlayActionsList(record)) {
            blocking = true;
            return true;
        }
        record.bInteractionToNPCDone = false;
        // After Yellow, a node whose NPC has no task finishes at once, and its Red and Green lists
        // are never played.
        if (!tasks.HasTaskForNPC(node.sNPC)) {
            if (!node.GetList(CScenarioGraph::RED).empty() || !node.GetList(CScenarioGraph::GREEN).empty()) {
                log.LogLevel(0,
                             "CScenarioPlayer: NPC does not have task but Red-Green actions are not empty! Skipping "
                             "Event. (ID=%i)",
                             node.iID);
            }
            return false;
        }
        record.eCurActionsList       = CScenarioGraph::RED;
        record.bInteractionToNPCDone = false;
    }
    // Red or Green.
    if (record.bInteractionToNPCDone) {
        if (PlayActionsList(record)) {
            blocking = true;
            return true;
        }
        record.bInteractionToNPCDone = false;
        if (record.eCurActionsList == CScenarioGraph::GREEN) {
            tasks.CloseTaskForNPC(node.sNPC);
            return false;
        }
    }
    // Chosen anew on every update: a completed task switches to Green, otherwise Red. The node
    // then waits for an interaction, unless Green is empty, in which case the task is closed and
    // the node finishes.
    record.eCurActionsList = tasks.IsTaskCompletedForNPC(node.sNPC) ? CScenarioGraph::GREEN : CScenarioGraph::RED;
    PublishExclamation(record);
    if (record.eCurActionsList == CScenarioGraph::RED || !node.GetList(CScenarioGraph::GREEN).empty()) {
        return true;
    }
    tasks.CloseTaskForNPC(node.sNPC);
    return false;
}

// Returns true while an action's player is still running. Finished actions advance within the same
// call, so a list of three instant actions runs completely in one call, then the index goes back
// to 0 and false is returned.
bool CScenarioPlayer::PlayActionsList(tNodeRecord& record)
{
    const CScenarioGraph::tActions& list = record.node->GetList(record.eCurActionsList);
    if (list.empty()) {
        return false;
    }
    for (;;) {
        // The index survives between calls; an out-of-range value, for example after a list
        // switch, restarts the list at its first action.
        if (record.iCurrentAction < 0 || static_cast<size_t>(record.iCurrentAction) >= list.size()) {
            record.iCurrentAction = 0;
        }
        if (!record.player) {
            record.player.reset(
                CSAPlayer::CreatePlayerFor(*list[static_cast<size_t>(record.iCurrentAction)], *record.node));
            // When no player can be created, the rest of the list is abandoned and the list counts
            // as done.
            if (!record.player) {
                record.iCurrentAction = 0;
                return false;
            }
        }
        if (record.player->Update()) {
            return true;
        }
        // Dropping the player per action also lets IsBusy see that nothing is playing.
        record.player.reset();
        ++record.iCurrentAction;
        if (static_cast<size_t>(record.iCurrentAction) >= list.size()) {
            record.iCurrentAction = 0;
            return false;
        }
    }
}

void CScenarioPlayer::StartNode(tNodeRecord& record)
{
    CDebugLog& log = CDebugLog::Instance();
    // Finished records cannot restart here; SwitchNodeStateToWaiting must change their state
    // first.
    if (record.eState == FINISHED) {
        log.LogLevel(0, "CScenarioPlayer: Erroreous graph! Trying to start already finished(or killed) node (id=%i).",
                     record.node->iID);
        return;
    }
    if (Contains(m_working, &record)) {
        return;
    }
    if (HasNPC(record)) {
        // A second node for the same NPC is only logged; it still starts.
        for (const tNodeRecord* other : m_working) {
            if (other->node->sNPC == record.node->sNPC) {
                log.LogLevel(0,
                             "CScenarioPlayer: Error! Starting node (%i) for NPC (%s) which is already have rinning "
                             "node (%i).",
                             record.node->iID, record.node->sNPC.c_str(), other->node->iID);
            }
        }
    }
    m_working.push_back(&record);
    record.eState = WORKING;
    log.LogLevel(1, "CScenarioPlayer: Node is started (id=%i).", record.node->iID);
}

// Stops sources depth-first, farthest first. The visited flags end the recursion on cycles, and
// the recursion can go as deep as the number of records.
void CScenarioPlayer::ForceStopUpstream(tNodeRecord& record, std::vector<bool>& visited)
{
    const size_t index = IndexOf(record);
    if (visited[index]) {
        return;
    }
    visited[index] = true;
    for (const tLinkRef& link : record.incoming) {
        if (link.record->eState != FINISHED) {
            ForceStopUpstream(*link.record, visited);
            // The walk above may have reached it through a cycle.
            if (link.record->eState != FINISHED) {
                ForceStopNode(*link.record);
            }
        }
    }
}

void CScenarioPlayer::ForceStopNode(tNodeRecord& record)
{
    CDebugLog&                   log  = CDebugLog::Instance();
    const CScenarioGraph::tNode& node = *record.node;
    const bool                   wasWorking = Contains(m_working, &record);
    Remove(m_working, &record);
    Remove(m_pending, &record);
    log.LogLevel(1, "CScenarioPlayer: Node is forcedly stopped (id=%i).", node.iID);
    // Only a working node with an NPC closes its task, clears its mark and removes its talk hint;
    // every path ends with the node FINISHED.
    if (wasWorking && HasNPC(record)) {
        CTasksManager& tasks = CTasksManager::Instance();
        bool           closed = false;
        if (tasks.HasTaskForNPC(node.sNPC)) {
            closed = tasks.CloseTaskForNPC(node.sNPC);
            if (!node.bTaskCanBeKilled) {
                log.LogLevel(0,
                             "CScenarioPlayer: Task for \"%s\" is forcedly closed due to Scenario Event (with id=%i) is "
                             "forcely stopped. (check weak links for correctness)",
                             node.sNPC.c_str(), node.iID);
            }
        }
        record.eCurActionsList = CScenarioGraph::GRAY;
        PublishExclamation(record);
        Interface::RemoveWantsTalkNotifier(hashstring(node.sNPC));
        if (closed) {
            record.eState = FINISHED;
            return;
        }
    }
    // Only a log entry; nothing is deleted here.
    if (!node.bTaskCanBeKilled && CScenarioGraph::HasTaskAction(node)) {
        log.LogLevel(0,
                     "CScenarioPlayer: Task for \"%s\" is forcedly deleted due to Scenario Event (with id=%i) is "
                     "forcely stopped. (check weak links for correctness)",
                     node.sNPC.c_str(), node.iID);
    }
    record.eState = FINISHED;
}

// Marks only the first working node for that NPC; pending and finished nodes for the same NPC
// ignore the interaction.
void CScenarioPlayer::OnInteractionWithNPC(const std::string& npc)
{
    for (tNodeRecord* record : m_working) {
        if (record->node->sNPC == npc) {
            record->bInteractionToNPCDone = true;
            Interface::RemoveWantsTalkNotifier(hashstring(npc));
            return;
        }
    }
}

bool CScenarioPlayer::IsQueued(int32_t nodeID, const char* operation) const
{
    const struct
    {
        const std::vector<tNodeRecord*>& list;
        const char*                      state;
    } lists[] = {{m_pending, "Pending"}, {m_working, "Working"}};
    for (const auto& entry : lists) {
        for (const tNodeRecord* record : entry.list) {
            if (record->node->iID == nodeID) {
                CDebugLog::Instance().LogLevel(0, "Trying to %s while it is currently %s! (iID=%i)", operation,
                                               entry.state, nodeID);
                return true;
            }
        }
    }
    return false;
}

bool CScenarioPlayer::SwitchNodeStateToWaiting(int32_t nodeID)
{
    if (IsQueued(nodeID, "Switch Node State To Waiting")) {
        return false;
    }
    tNodeRecord* record = FindRecordByID(nodeID);
    if (!record) {
        return false;
    }
    // Resets progress so the node can be queued again; eCurActionsList is left as it was.
    record->eState                = WAITING;
    record->iCurrentAction        = 0;
    record->bInteractionToNPCDone = false;
    record->player.reset();
    return true;
}

bool CScenarioPlayer::ForcedlyStartNode(int32_t nodeID)
{
    if (IsQueued(nodeID, "Forcedly Start Node")) {
        return false;
    }
    tNodeRecord* record = FindRecordByID(nodeID);
    if (!record) {
        return false;
    }
    // The node still starts only through Update, once its strong sources are finished, like any
    // other pending node.
    m_pending.push_back(record);
    CDebugLog::Instance().LogLevel(1, "CScenarioPlayer: Pending node (id=%i).", nodeID);
    return true;
}

bool CScenarioPlayer::IsBusy() const
{
    return std::any_of(m_working.begin(), m_working.end(), [](const tNodeRecord* record) {
        // A node is busy while an action player runs or while an interaction is waiting to be
        // consumed.
        return record->player != nullptr || record->bInteractionToNPCDone;
    });
}

bool CScenarioPlayer::Save(enXml& element) const
{
    enXml* nodes = element.AddChild("Nodes");
    // Only state, current list and the interaction flag are written per record; iCurrentAction,
    // the running player and bHeldByCondition are not.
    for (const tNodeRecord& record : m_records) {
        enXml* child = nodes->AddChild("Node");
        child->SetIntAttribute("iNodeID", record.node->iID);
        child->SetIntAttribute("eState", record.eState);
        child->SetIntAttribute("eCurActionsList", record.eCurActionsList);
        child->SetBoolAttribute("bInteractionToNPCDone", record.bInteractionToNPCDone);
    }
    element.SetStringSubParameter("aiWorkingNodes", JoinIDs(m_working));
    element.SetStringSubParameter("aiPendingNodes", JoinIDs(m_pending));
    return true;
}

bool CScenarioPlayer::Load(const CScenarioGraph& graph, const enXml& element)
{
    // Records are rebuilt from graph, which must match the saved one since IDs are looked up in
    // it; on any failure below the player is left partly loaded.
    Initialization(graph);
    m_working.clear();
    m_pending.clear();
    const enXml* nodes = element.FindChild("Nodes");
    if (!nodes) {
        return false;
    }
    for (const enXml* child = nodes->GetFirstChild(); child; child = child->GetNext()) {
        // -10 marks a missing iNodeID attribute, and such a child fails the load.
        int32_t id = -10;
        child->GetIntAttribute("iNodeID", id);
        tNodeRecord* record = id == -10 ? nullptr : FindRecordByID(id);
        if (!record) {
            return false;
        }
        child->GetIntAttribute("eState", record->eState);
        child->GetIntAttribute("eCurActionsList", record->eCurActionsList);
        child->GetBoolAttribute("bInteractionToNPCDone", record->bInteractionToNPCDone);
        // A damaged save may hold any number: an unknown list plays nothing.
        if (record->eCurActionsList < 0 || record->eCurActionsList >= CScenarioGraph::LIST_COUNT) {
            record->eCurActionsList = CScenarioGraph::GRAY;
        }
    }
    const struct
    {
        const char*                key;
        std::vector<tNodeRecord*>& list;
    } lists[] = {{"aiWorkingNodes", m_working}, {"aiPendingNodes", m_pending}};
    for (const auto& entry : lists) {
        std::string text;
        // A missing key leaves text empty, so that list stays empty.
        element.GetStringSubParameter(entry.key, text);
        for (const int32_t id : SplitIDs(text)) {
            tNodeRecord* record = FindRecordByID(id);
            if (!record) {
                return false;
            }
            entry.list.push_back(record);
        }
    }
    // Marks are published again so the view matches the restored working nodes.
    for (const tNodeRecord* record : m_working) {
        PublishExclamation(*record);
    }
    CDebugLog::Instance().LogLevel(1, "CScenarioGraph::Load: Loaded from %s successfully.",
                                   element.GetFileName().c_str());
    return true;
}
