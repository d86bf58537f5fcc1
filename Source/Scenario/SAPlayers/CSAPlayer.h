#pragma once
#include <cstdint>
#include <string>

#include "Source/Scenario/CScenarioGraph.h"

// Plays one action of one graph node: made when the scenario player reaches
// the action, updated once per tick of play until it reports the end, then
// deleted. It does not own its action (the graph does). Deleting a player
// that has not ended is allowed.
class CSAPlayer
{
public:
    CSAPlayer()          = default;
    virtual ~CSAPlayer() = default;
    CSAPlayer(const CSAPlayer&)            = delete;
    CSAPlayer& operator=(const CSAPlayer&) = delete;

    // One tick: true while the action still runs.
    virtual bool Update() = 0;

    // The player of the action's type, with the node's NPC and ID; null,
    // logged, when none can be made.
    static CSAPlayer* CreatePlayerFor(const CScenarioAction& action, const CScenarioGraph::tNode& node);

    const std::string& GetNPC() const { return sNPC; }
    int32_t            GetNodeID() const { return iNodeID; }

protected:
    std::string sNPC;
    int32_t     iNodeID = 0;
};

// The most recently constructed player of class T is the live one until it
// is destroyed; an older one's destructor leaves the newer in place.
template <class T>
class tmSingletonPseudo
{
public:
    static T* GetLiveInstance() { return s_pLive; }

protected:
    // `self` is the derived object under construction (no cast of a
    // half-built object here).
    explicit tmSingletonPseudo(T* self) : m_pSelf(self) { s_pLive = self; }
    ~tmSingletonPseudo()
    {
        if (s_pLive == m_pSelf) {
            s_pLive = nullptr;
        }
    }
    tmSingletonPseudo(const tmSingletonPseudo&)            = delete;
    tmSingletonPseudo& operator=(const tmSingletonPseudo&) = delete;

private:
    T*               m_pSelf;
    static inline T* s_pLive = nullptr;
};
