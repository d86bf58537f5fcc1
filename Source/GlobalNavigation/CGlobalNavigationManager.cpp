/*
 * Plans and runs hero trips that cross the level's locations through portals. Initialize reads the
 * global navigation document into groups, which are named sets of locations, and portals, each an
 * interactive object leading from one node to another with a tag where the hero arrives. A node is
 * a location index below kGroupNodeBase, or kGroupNodeBase plus a group index. NavigateTo maps the
 * hero and the target to nodes, searches for a portal chain, fixes the tag positions and walks to
 * the first portal. Update then advances the route as the hero reaches each tag, and ends with a
 * direct walk that carries the caller's callbacks.
 */
#include "Source/GlobalNavigation/CGlobalNavigationManager.h"

#include <algorithm>
#include <cstdio>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Upper bound on the search levels in FindPortalRoute; a route needing more portals than this is
// never found.
constexpr int32_t kSearchPasses = 1000;
constexpr const char* kDocument = "GameAssets\\GlobalNavigation.xml";

// Attribute keys are hashed once, on the first call to Keys, and shared by every Initialize.
struct tKeys
{
    hashstring Groups{"Groups"}, Portals{"Portals"}, ID{"ID"}, Locations{"Locations"};
    hashstring From{"From"}, To{"To"}, InteractiveObject{"InteractiveObject"}, TargetTag{"TargetTag"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The non-empty pieces between "," and ";".
std::vector<std::string> SplitIDs(const std::string& text)
{
    std::vector<std::string> ids;
    size_t start = 0;
    // `<=` lets the piece after the last separator be read. Empty pieces from doubled, leading or
    // trailing separators are dropped. Trace for "a,,b;": the ends are 1, 2, 4 and 5, which give
    // "a", nothing, "b" and nothing. An empty string gives no IDs.
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(",;", start), text.size());
        if (end > start) {
            ids.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return ids;
}
}   // namespace

// The document is loaded at construction, so the nodes and portals exist before the first trip.
CGlobalNavigationManager::CGlobalNavigationManager()
{
    Initialize();
}

CGlobalNavigationManager::~CGlobalNavigationManager() = default;

void CGlobalNavigationManager::Initialize()
{
    // Without the document, m_locationGroup is still sized to the catalogue and filled with -1.
    // Every location then stays its own node, and with no portals every trip falls back to a
    // direct walk.
    const std::string          path = MakeAbsolutePath(kDocument);
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(path);
    if (!document) {
        CDebugLog::Instance().LogLevel(0, "Failed to load %s", path.c_str());
        m_groups.clear();
        m_portals.clear();
        m_locationGroup.assign(CGameAssets::Instance().GetLocations().size(), -1);
        return;
    }
    Initialize(*document);
}

// Indices at or past kGroupNodeBase are never returned, because those numbers denote groups in the
// node space.
int32_t CGlobalNavigationManager::FindLocation(const hashstring& id) const
{
    const auto& locations = CGameAssets::Instance().GetLocations();
    for (size_t i = 0; i < locations.size() && i < size_t(kGroupNodeBase); ++i) {
        if (locations[i].sID == id) {
            return int32_t(i);
        }
    }
    return -1;
}

// The index returned is also the group's offset above kGroupNodeBase.
int32_t CGlobalNavigationManager::FindGroup(const hashstring& id) const
{
    const auto found = std::find(m_groups.begin(), m_groups.end(), id);
    return found == m_groups.end() ? -1 : int32_t(found - m_groups.begin());
}

// Any trip under way is dropped first, because m_route holds pointers into m_portals, which is
// cleared and refilled here.
void CGlobalNavigationManager::Initialize(const enXml& root)
{
    const tKeys& k = Keys();
    CDebugLog&   log = CDebugLog::Instance();
    ClearTrip();
    m_groups.clear();
    m_portals.clear();
    m_locationGroup.assign(CGameAssets::Instance().GetLocations().size(), -1);

    if (const enXml* groups = root.FindChild(k.Groups)) {
        for (const enXml* group = groups->GetFirstChild(); group; group = group->GetNext()) {
            std::string id, list;
            group->GetStringAttribute(k.ID, id);
            group->GetStringAttribute(k.Locations, list);
            const std::vector<std::string> locations = SplitIDs(list);
            if (id.empty() || locations.empty()) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Broken group met. Skipping.");
                continue;
            }
            const hashstring name(id);
            if (FindGroup(name) >= 0) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Duplicated group name met. Skipping. (%s)",
                             id.c_str());
                continue;
            }
            // Group and location IDs share one namespace in the portal From and To fields, where
            // node() tries groups first. A clash would make the location unreachable by its name.
            if (FindLocation(name) >= 0) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Group ID must not match any LocationID! "
                                "Skipping. (%s)", id.c_str());
                continue;
            }
            // The group is registered even when none of its locations turn out valid. Its index is
            // fixed before the location loop so that each location can record it.
            const int32_t index = int32_t(m_groups.size());
            m_groups.push_back(name);
            for (const std::string& location : locations) {
                const int32_t number = FindLocation(hashstring(location));
                if (number < 0) {
                    log.LogLevel(0, "CGlobalNavigationManager::Initialize: Wrong location ID met. Skipping. (%s)",
                                 location.c_str());
                    continue;
                }
                // A location listed by two groups is only warned about; the later group wins.
                if (m_locationGroup[size_t(number)] >= 0) {
                    log.LogLevel(0, "CGlobalNavigationManager::Initialize: Double group assign of location met. (%s)",
                                 location.c_str());
                }
                m_locationGroup[size_t(number)] = index;
            }
        }
    }

    if (const enXml* portals = root.FindChild(k.Portals)) {
        for (const enXml* portal = portals->GetFirstChild(); portal; portal = portal->GetNext()) {
            std::string from, to, object, tag;
            portal->GetStringAttribute(k.From, from);
            portal->GetStringAttribute(k.To, to);
            portal->GetStringAttribute(k.InteractiveObject, object);
            portal->GetStringAttribute(k.TargetTag, tag);
            if (from.empty() || to.empty() || object.empty() || tag.empty()) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Broken portal met. Skipping. (%s, %s, %s, %s)",
                             from.c_str(), to.c_str(), object.c_str(), tag.c_str());
                continue;
            }
            // Turns a From or To ID into a node: a group gives kGroupNodeBase plus its index, so
            // the third group becomes kGroupNodeBase + 2. Otherwise the result is the location
            // index, or -1 when the ID is unknown.
            const auto node = [&](const std::string& id) {
                const int32_t group = FindGroup(hashstring(id));
                return group >= 0 ? kGroupNodeBase + group : FindLocation(hashstring(id));
            };
            // pParent and the target coordinates are not set here; FindPortalRoute and NavigateTo
            // fill them for each trip.
            tNavigationPortal record;
            record.iFrom = node(from);
            if (record.iFrom < 0) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Unknown ID in the portal \"From\" field met. "
                                "Skipping. (%s)", from.c_str());
                continue;
            }
            record.iTo = node(to);
            if (record.iTo < 0) {
                log.LogLevel(0, "CGlobalNavigationManager::Initialize: Unknown ID in the portal \"To\" field met. "
                                "Skipping. (%s)", to.c_str());
                continue;
            }
            record.sInteractiveObject = hashstring(object);
            record.sTargetTag = hashstring(tag);
            m_portals.push_back(record);
        }
    }
}

// A grouped location becomes its group node, an ungrouped one stays its own index, and values
// outside the catalogue come back unchanged.
int32_t CGlobalNavigationManager::GetNodeOfLocation(int32_t location)
{
    if (location < 0 || size_t(location) >= m_locationGroup.size() || location >= kGroupNodeBase) {
        // The level names a location the catalogue does not list: it can
        // only be walked to directly.
        if (!m_bWarnedLocation) {
            CDebugLog::Instance().LogLevel(1, "CGlobalNavigationManager: Location %i is not in the locations "
                                              "catalogue; it belongs to no group.", location);
            // Neither ClearTrip nor Initialize clears this flag, so the warning appears once per
            // manager.
            m_bWarnedLocation = true;
        }
        return location;
    }
    const int32_t group = m_locationGroup[size_t(location)];
    return group >= 0 ? kGroupNodeBase + group : location;
}

// Breadth-first search run backwards from the destination. The frontier holds portals that end
// where the search has already reached. Each pass checks whether one of them starts at the source,
// then steps to the portals leading into their starts. Parents point toward the destination, so
// following pParent from the found portal gives the route in walking order. visited marks nodes
// rather than portals, so a node is expanded only once.
bool CGlobalNavigationManager::FindPortalRoute(int32_t source, int32_t destination)
{
    m_route.clear();
    std::vector<bool> visited(size_t(kGroupNodeBase) + m_groups.size(), false);
    const auto        inRange = [&](int32_t node) { return node >= 0 && size_t(node) < visited.size(); };
    if (!inRange(source) || !inRange(destination)) {
        return false;
    }
    // Parents left by an earlier search would otherwise splice stale links into this route.
    for (tNavigationPortal& portal : m_portals) {
        portal.pParent = nullptr;
    }
    visited[size_t(destination)] = true;
    std::vector<tNavigationPortal*> frontier;
    for (tNavigationPortal& portal : m_portals) {
        if (portal.iTo == destination) {
            frontier.push_back(&portal);
        }
    }
    const tNavigationPortal* found = nullptr;
    // Example: portals P1 (A to G) and P2 (G to D), with source A and destination D. In pass 0 the
    // frontier is {P2}; P2 does not start at A, so G is marked, and P1 joins with P2 as its parent
    // because it ends at G and A is unvisited. In pass 1, P1 starts at A and is found, so the
    // route is P1 then P2.
    for (int32_t pass = 0; pass < kSearchPasses && !found; ++pass) {
        for (const tNavigationPortal* portal : frontier) {
            if (portal->iFrom == source) {
                found = portal;
                break;
            }
            if (inRange(portal->iFrom)) {
                visited[size_t(portal->iFrom)] = true;
            }
        }
        if (found) {
            break;
        }
        // A portal reached from several frontier portals joins once, at its
        // first place, with the last of them as its parent: the frontier
        // cannot grow past the number of portals.
        std::vector<tNavigationPortal*> next;
        for (tNavigationPortal* portal : frontier) {
            for (tNavigationPortal& candidate : m_portals) {
                if (&candidate == portal || candidate.iTo != portal->iFrom || !inRange(candidate.iFrom) ||
                    visited[size_t(candidate.iFrom)]) {
                    continue;
                }
                candidate.pParent = portal;
                if (std::find(next.begin(), next.end(), &candidate) == next.end()) {
                    next.push_back(&candidate);
                }
            }
        }
        frontier.swap(next);
    }
    // The route is cut at the first portal whose object is not usable, or at once when no world is
    // attached. If the first portal is unusable, the route stays empty and the result is false.
    for (const tNavigationPortal* portal = found; portal; portal = portal->pParent) {
        if (!m_pWorld || m_pWorld->GetObjectState(portal->sInteractiveObject) != CNavigationWorld::OBJECT_USABLE) {
            break;
        }
        m_route.push_back(const_cast<tNavigationPortal*>(portal));
    }
    return !m_route.empty();
}

// m_p2FinalTarget is not reset, because it is only read while a route exists.
void CGlobalNavigationManager::ClearTrip()
{
    m_route.clear();
    m_bFinalEntity = false;
    m_iFinalEntityID = -1;
    m_onReached = m_onCancelled = nullptr;
    m_pContext = nullptr;
}

// Drops any trip; the result is always 0.
int CGlobalNavigationManager::ResetPath()
{
    ClearTrip();
    return 0;
}

// Only the caller that started the trip can cancel it. A null context never matches, and an empty
// route leaves nothing to cancel. onCancelled is not called.
bool CGlobalNavigationManager::ResetPathOfContext(const void* context)
{
    if (m_route.empty() || !context || m_pContext != context) {
        return false;
    }
    ClearTrip();
    return true;
}

// The entity's position is the translation row of its global matrix, converted to a level point.
bool CGlobalNavigationManager::NavigateEntity(CEntity* entity, PlayerActionCallback onReached, void* context,
                                              PlayerActionCallback onCancelled)
{
    if (!entity) {
        return false;
    }
    const CMatrix& global = entity->GetGlobalMatrix();
    const CVector2 point = ScreenToLevelPoint(CVector3(global.m[3][0], global.m[3][1], global.m[3][2]));
    return NavigateTo(point, entity, onReached, context, onCancelled);
}

// Walks to the entity when one is given, otherwise along a route to the point; the point walk
// receives no onCancelled.
bool CGlobalNavigationManager::DirectWalk(const CVector2& target, CEntity* entity, PlayerActionCallback onReached,
                                          void* context, PlayerActionCallback onCancelled)
{
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return false;
    }
    if (entity) {
        return player->WalkToEntity(entity, onReached, context, onCancelled);
    }
    return player->WalkToPointByRoute(target, onReached, context, true);
}

bool CGlobalNavigationManager::NavigateTo(const CVector2& target, CEntity* entity, PlayerActionCallback onReached,
                                          void* context, PlayerActionCallback onCancelled)
{
    const CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return false;
    }
    // An earlier trip is dropped before the new one is planned, and its onCancelled is not called.
    ClearTrip();
    CollisionCell cell, fromMap, toMap;
    // Both points must fall in a collision cell and a map cell. `cell` only serves the test, and
    // the second call overwrites it.
    if (!CLevel::WorldToCollisionCell(player->GetGroundPosition(), cell, true) ||
        !CLevel::WorldToCollisionCell(target, cell, true) || !CLevel::WorldToMapCell(player->GetGroundPosition(), fromMap) ||
        !CLevel::WorldToMapCell(target, toMap)) {
        return false;
    }
    const CLevel& level = CLevelManager::Instance().GetLevel();
    const int32_t source = GetNodeOfLocation(level.GetLocation(fromMap));
    const int32_t destination = GetNodeOfLocation(level.GetLocation(toMap));
    // The same node, meaning one location or two locations of one group, needs no portals, so the
    // hero walks straight to the target and no trip is set up.
    if (source == destination) {
        return DirectWalk(target, entity, onReached, context, onCancelled);
    }
    // When no usable route exists, the hero still tries a plain walk.
    if (!FindPortalRoute(source, destination)) {
        CDebugLog::Instance().LogLevel(
            1, "CGlobalNavigationManager: Failed to navigate from %i to %i -- no way. Using simple navigation.", source,
            destination);
        return DirectWalk(target, entity, onReached, context, onCancelled);
    }
    // The step text is built only for the log, and snprintf cuts each step to 511 characters.
    std::string steps;
    for (const tNavigationPortal* portal : m_route) {
        char step[512];
        std::snprintf(step, sizeof(step), "[%i->%i: IO=\"%s\", TargetTag=\"%s\"]", portal->iFrom, portal->iTo,
                      portal->sInteractiveObject.c_str(), portal->sTargetTag.c_str());
        steps += step;
    }
    CDebugLog::Instance().LogLevel(2, "CGlobalNavigationManager: Path from %i to %i: %s.", source, destination,
                                   steps.c_str());

    // The final target is stored so that Update can finish the trip after the last portal. The
    // entity is kept by its ID rather than a pointer, so its removal during the trip can be
    // detected.
    m_p2FinalTarget = target;
    m_bFinalEntity = entity != nullptr;
    m_iFinalEntityID = entity ? entity->GetID() : -1;
    m_onReached = onReached;
    m_onCancelled = onCancelled;
    m_pContext = context;
    // Each portal's arrival point is fixed now. A single unknown tag aborts the whole trip and
    // clears it.
    for (tNavigationPortal* portal : m_route) {
        CVector2 position;
        if (!m_pWorld || !m_pWorld->GetTagPosition(portal->sTargetTag, position)) {
            CDebugLog::Instance().LogLevel(0, "CGlobalNavigationManager: Failed to obtain tag position. (%s)",
                                           portal->sTargetTag.c_str());
            ClearTrip();
            return false;
        }
        portal->fTargetX = position.x;
        portal->fTargetY = position.y;
    }
    return WalkToFirstPortal();
}

// front() is taken unchecked, so the route must not be empty; both callers ensure this. Only a
// missing object fails here, while an unusable one is still walked to.
bool CGlobalNavigationManager::WalkToFirstPortal()
{
    const hashstring& object = m_route.front()->sInteractiveObject;
    if (!m_pWorld || m_pWorld->GetObjectState(object) == CNavigationWorld::OBJECT_MISSING) {
        CDebugLog::Instance().LogLevel(
            0, "CGlobalNavigationManager: Failed to obtain interactive object for navigation. (%s)", object.c_str());
        ClearTrip();
        return false;
    }
    if (!m_pWorld->WalkHeroToObject(object)) {
        CDebugLog::Instance().LogLevel(
            0, "CGlobalNavigationManager: Failed to walk towards interactive object for navigation -- no way. (%s)",
            object.c_str());
        ClearTrip();
        return false;
    }
    return true;
}

// Runs every tick and advances the trip once the hero's ground position is within one unit of the
// current portal's target tag. Example: offsets of 0.6 and 0.7 give 0.36 + 0.49 = 0.85, which is
// below 1, so the portal counts as passed.
void CGlobalNavigationManager::Update()
{
    const CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    // Movie mode pauses the trip's progress without cancelling it.
    if (m_route.empty() || !player || IsMovieModeOn()) {
        return;
    }
    const tNavigationPortal& portal = *m_route.front();
    const float dx = player->GetGroundPosition().x - portal.fTargetX;
    const float dy = player->GetGroundPosition().y - portal.fTargetY;
    if (!(dx * dx + dy * dy < 1.0f)) {
        return;
    }
    m_route.pop_front();
    if (!m_route.empty()) {
        // If this walk fails, the trip is cleared and the hero stops navigating without either
        // callback being called.
        WalkToFirstPortal();
        return;
    }
    // The trip ends as its final walk starts; that walk keeps the callbacks.
    const CVector2             target = m_p2FinalTarget;
    const bool                 toEntity = m_bFinalEntity;
    const int32_t              entityID = m_iFinalEntityID;
    const PlayerActionCallback onReached = m_onReached;
    const PlayerActionCallback onCancelled = m_onCancelled;
    void* const                context = m_pContext;
    ClearTrip();
    if (!toEntity) {
        DirectWalk(target, nullptr, onReached, context, onCancelled);
        return;
    }
    // An entity gone during the trip leaves nothing to walk to.
    if (CEntity* entity = gaEntityManager::Instance().GetEntityByID(entityID)) {
        // For an entity walk, DirectWalk uses the entity and ignores the stored point.
        DirectWalk(target, entity, onReached, context, onCancelled);
    }
}
