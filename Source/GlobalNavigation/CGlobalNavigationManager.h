#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CEntity;
class enXml;

// A crossing between two navigation nodes through an interactive object
// that carries the hero to a scenario tag.
struct tNavigationPortal
{
    int32_t    iFrom = -1;
    int32_t    iTo = -1;
    hashstring sInteractiveObject;
    hashstring sTargetTag;
    const tNavigationPortal* pParent = nullptr;   // the route search's link
    float      fTargetX = 0.0f;   // the tag's position, filled when a trip starts
    float      fTargetY = 0.0f;
};

// What a trip needs of the world: the interactive objects that carry the
// hero, found by their IDs, and the positions of the scenario's tags. The
// world-object registry and the scenario topic answer through it; without one
// every portal object counts as missing and every tag as unknown.
class CNavigationWorld
{
public:
    enum eObjectState { OBJECT_MISSING, OBJECT_UNUSABLE, OBJECT_USABLE };

    virtual ~CNavigationWorld() = default;
    // Unusable: disabled, or its entity is hidden.
    virtual eObjectState GetObjectState(const hashstring& objectID) const = 0;
    // The object walks the hero to itself (not through the navigation);
    // on arrival it carries him to its destination. False when he cannot go.
    virtual bool WalkHeroToObject(const hashstring& objectID) = 0;
    virtual bool GetTagPosition(const hashstring& tag, CVector2& out) const = 0;
};

// Trips between locations that walkable ground does not join. Nodes are
// location numbers (the catalogue's order, as the level's locations grid
// stores them) and groups of locations (1024 + the group's index). A trip
// walks the hero to each portal's interactive object in turn, waits until he
// stands at the portal's target tag and then walks him to the destination;
// without a known chain of portals he walks there directly. Reads
// "GameAssets\GlobalNavigation.xml" once, when first used. Game thread only.
class CGlobalNavigationManager : public tmSingleton<CGlobalNavigationManager>
{
public:
    static constexpr int32_t kGroupNodeBase = 1024;

    CGlobalNavigationManager();
    ~CGlobalNavigationManager();

    // Reads the document (loose, then the group file); broken groups and
    // portals are logged and skipped. A missing document leaves no groups
    // and no portals.
    void Initialize();
    // The same from a document's root (tests, tools).
    void Initialize(const enXml& root);

    // To the entity's position (its global translation as a level point).
    bool NavigateEntity(CEntity* entity, PlayerActionCallback onReached, void* context,
                        PlayerActionCallback onCancelled);
    // Starts a trip to `target` (and `entity` when given): true when the hero
    // sets off, through portals or directly.
    bool NavigateTo(const CVector2& target, CEntity* entity, PlayerActionCallback onReached, void* context,
                    PlayerActionCallback onCancelled);
    // Fills the route from `source` to `destination` (nodes); false when no
    // chain of usable portals leads there.
    bool FindPortalRoute(int32_t source, int32_t destination);
    // One step of a running trip, each hero tick.
    void Update();
    // Ends any trip; 0.
    int ResetPath();
    // Ends the trip whose final walk reports to `context` (an object going
    // away); true when there was one.
    bool ResetPathOfContext(const void* context);

    // Not owned; null: no portal is usable.
    void SetWorld(CNavigationWorld* world) { m_pWorld = world; }

    // The node of a location number: the location, or its group's node. A
    // number past the catalogue (or past 1024) has no group (logged once).
    int32_t GetNodeOfLocation(int32_t location);

    const std::vector<hashstring>&        GetGroups() const { return m_groups; }
    const std::vector<int32_t>&           GetLocationGroups() const { return m_locationGroup; }
    const std::vector<tNavigationPortal>& GetPortals() const { return m_portals; }
    const std::deque<tNavigationPortal*>& GetRoute() const { return m_route; }
    bool                                  IsTripRunning() const { return !m_route.empty(); }

private:
    void ClearTrip();
    // Walks the hero to the first portal's object; false (logged, trip
    // cleared) when it cannot.
    bool WalkToFirstPortal();
    bool DirectWalk(const CVector2& target, CEntity* entity, PlayerActionCallback onReached, void* context,
                    PlayerActionCallback onCancelled);
    int32_t FindLocation(const hashstring& id) const;
    int32_t FindGroup(const hashstring& id) const;

    std::vector<hashstring>         m_groups;
    std::vector<int32_t>            m_locationGroup;   // per catalogue location; -1: none
    std::vector<tNavigationPortal>  m_portals;
    std::deque<tNavigationPortal*>  m_route;           // still to pass, in travel order
    CNavigationWorld*               m_pWorld = nullptr;
    // The final entity by ID: it may go away during the trip.
    int32_t                         m_iFinalEntityID = -1;
    bool                            m_bFinalEntity = false;
    PlayerActionCallback            m_onReached = nullptr;
    PlayerActionCallback            m_onCancelled = nullptr;
    void*                           m_pContext = nullptr;
    CVector2                        m_p2FinalTarget;
    bool                            m_bWarnedLocation = false;
};
