/*
 * Holds every registered entity in a pending list and an active list, with a hitable subset of the
 * active one, and drives them through the tick and the frame. Entities wait in the pending list
 * until Update moves them in order to the active list. Update then advances the broker, picks with
 * the mouse, updates parentless roots, deletes killed entities, refreshes root bounds and pairs
 * hits. Render sorts the active list into draw order and draws it, and the device-object calls
 * cover both lists. Entities leave the lists from their own destructors, so the deletion loops
 * check whether a list shrank rather than erasing first.
 */
#include "engine/entity/enEntityManager.h"

#include <algorithm>
#include <cmath>

#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/gaHitManager.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CDeferralRenderer.h"

// Set by the constructor and cleared by the destructor only while it still names that instance.
enEntityManager* enEntityManager::s_pLive = nullptr;
enEntityManager::tPointerFollower enEntityManager::s_pointerFollower = nullptr;

namespace
{
// Removes only the first match; false when the entity is absent, which lets UnregisterEntity fall
// through from the active list to the pending one.
bool EraseFirst(std::vector<CEntity*>& list, const CEntity* entity)
{
    const auto found = std::find(list.begin(), list.end(), entity);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

bool Contains(const std::vector<CEntity*>& list, const CEntity* entity)
{
    return std::find(list.begin(), list.end(), entity) != list.end();
}
}

enEntityManager::enEntityManager()
{
    // Published before the index loads, so GetLiveInstance already answers while LoadAllEntities
    // runs.
    s_pLive = this;
    LoadAllEntities();
}

enEntityManager::~enEntityManager()
{
    // Active entities are deleted before pending ones, and hit records are cleared only once both
    // lists are empty.
    DeleteFirstUntilEmpty(m_active);
    DeleteFirstUntilEmpty(m_pending);
    if (enHitManager* hits = enHitManager::GetLiveInstance()) {
        hits->ClearHits();
    }
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

// ---- registration ----

void enEntityManager::RegisterNewEntity(CEntity* entity)
{
    // Only the pending list: the hitable list is filled when Update moves the entity into the
    // active list.
    m_pending.push_back(entity);
}

void enEntityManager::AddEntity(CEntity* entity, CEntity* parent)
{
    if (parent) {
        // Only the top entity is re-parented; its children already hang below it, so the recursion
        // passes null and just registers them in pre-order.
        parent->AddChild(entity);
    }
    m_pending.push_back(entity);
    for (CEntity* child = entity->GetFirstChild(); child; child = child->GetNext()) {
        AddEntity(child, nullptr);
    }
}

void enEntityManager::UnregisterEntity(CEntity* entity)
{
    // Searched whatever the mask is now: a mask cleared after the entity
    // joined must not leave it behind in the hitable list.
    EraseFirst(m_hitable, entity);
    // The pending list is searched only when the active list had no match.
    if (!EraseFirst(m_active, entity)) {
        EraseFirst(m_pending, entity);
    }
    // Hit records hold plain references: none may outlive its entity.
    if (enHitManager* hits = enHitManager::GetLiveInstance()) {
        hits->PurgeEntity(entity);
    }
}

void enEntityManager::RemoveEntity(CEntity* entity, bool detach)
{
    if (detach) {
        if (CEntity* parent = entity->GetParent()) {
            parent->RemoveChild(entity);
        }
    }
    UnregisterEntity(entity);
    // Device objects are released while the entity still exists for the caller; children follow
    // with detach false, so they stay attached under it.
    entity->InvalidateDeviceObjects(false);
    for (CEntity* child = entity->GetFirstChild(); child; child = child->GetNext()) {
        RemoveEntity(child, false);
    }
}

void enEntityManager::DeleteFirstUntilEmpty(std::vector<CEntity*>& list)
{
    // Always deletes the current front, since one deletion may remove entries anywhere in the list
    // when a subtree unregisters.
    while (!list.empty()) {
        CEntity* first = list.front();
        const size_t before = list.size();
        delete first;
        // A destructor always unregisters; guard against a list that did
        // not shrink all the same.
        if (list.size() == before && !list.empty() && list.front() == first) {
            list.erase(list.begin());
        }
    }
}

void enEntityManager::DeleteAllEntities()
{
    DeleteFirstUntilEmpty(m_active);
    DeleteFirstUntilEmpty(m_pending);
    gaHitManager::Instance().ClearHits();
}

// ---- lookups ----

CEntity* enEntityManager::GetEntityByID(int32_t id) const
{
    // Active before pending, first match wins: a duplicate ID in the pending list is found only
    // when no active entity holds it.
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            if (e->GetID() == id) {
                return e;
            }
        }
    }
    return nullptr;
}

CEntity* enEntityManager::GetEntityByName(const std::string& name) const
{
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            if (e->GetName() == name) {
                return e;
            }
        }
    }
    return nullptr;
}

bool enEntityManager::IsValidEntity(const CEntity* entity) const
{
    return Contains(m_active, entity) || Contains(m_pending, entity);
}

bool enEntityManager::IsValidHitableEntity(const CEntity* entity) const
{
    // A pending entity is not in the hitable list yet, so it counts when its mask is non-zero now.
    if (Contains(m_hitable, entity)) {
        return true;
    }
    for (const CEntity* e : m_pending) {
        if (e == entity) {
            return e->GetHitGroupMask() != 0;
        }
    }
    return false;
}

CEntity* enEntityManager::GetHitableEntityByID(int32_t id) const
{
    for (CEntity* e : m_hitable) {
        if (e->GetID() == id) {
            return e;
        }
    }
    for (CEntity* e : m_pending) {
        if (e->GetID() == id && e->GetHitGroupMask() != 0) {
            return e;
        }
    }
    return nullptr;
}

// ---- the tick ----

void enEntityManager::Update()
{
    CMessagesBroker::Instance().Update();

    if (!m_pending.empty()) {
        // SortEntities later compares this count with 20 to choose its sort mode, then resets it.
        m_iJoinCount = static_cast<int32_t>(m_pending.size());
        for (CEntity* e : m_pending) {
            // The mask is read only here, at joining: an entity whose mask becomes non-zero later
            // does not enter the hitable list through this step.
            if (e->GetHitGroupMask() != 0) {
                m_hitable.push_back(e);
            }
        }
        m_active.insert(m_active.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
    }

    // Picked before any component runs, with this frame's pointer against
    // the boxes as last drawn: a press that comes in the same frame as the
    // move lands on what the player aimed at, for the controls and the
    // world's clicks alike, and all of them judge it by the same hits.
    gaHitManager& hits = gaHitManager::Instance();
    if (s_pointerFollower) {
        s_pointerFollower();
    }
    hits.PickWithMouse();

    UpdateRoots();

    // Both lists are swept because killed entities may still be pending; the flag resets only
    // after both sweeps.
    if (m_bKilled) {
        DeleteKilled(m_active);
        DeleteKilled(m_pending);
        m_bKilled = false;
    }

    // Bounds follow the deletions, so no deleted root is visited, and come before UpdatePairs.
    UpdateWorldBounds();
    hits.UpdatePairs();
}

void enEntityManager::UpdateRoots()
{
    // Read once per tick: a pause set by a root during this walk takes effect on the next tick.
    const bool paused = enGameManager::Instance().bGamePaused;
    // Entities made during these calls go to the pending list and kills only
    // mark, so the active list keeps its length; indexing stays valid all
    // the same should it not.
    for (size_t i = 0; i < m_active.size(); ++i) {
        // Entities and their component lists live apart on the heap: ask
        // for them a few entities ahead, one dependent step at a time.
        const size_t count = m_active.size();
        // Each prefetch is skipped near the end of the list: with 10 entities at i = 5, only the
        // components of entity 9 are asked for.
        if (i + 16 < count) {
            m_active[i + 16]->PrefetchEntityLines();
        }
        if (i + 8 < count) {
            m_active[i + 8]->PrefetchComponentLists();
        }
        if (i + 4 < count) {
            m_active[i + 4]->PrefetchComponents();
        }
        CEntity* e = m_active[i];
        // Only parentless entities are called here; killed ones are skipped until DeleteKilled,
        // and pausable ones are skipped while the game is paused.
        if (e->GetParent() || e->IsKilled() || (paused && e->IsPausable())) {
            continue;
        }
        e->Update();
    }
}

void enEntityManager::UpdateWorldBounds()
{
    // Most entities stand still, and then only their first line is read to
    // find so. That test runs back to front, where the update walk just
    // left the lines in the cache; the roots that have work are then done
    // front to back, in the order of the list, as before. Nothing a root's
    // bounds do changes another root's test, so the two passes agree with
    // one.
    m_boundsWork.clear();
    // Walks indices from size - 1 down to 0; the unsigned i-- > 0 test stops after index 0 without
    // wrapping.
    for (size_t i = m_active.size(); i-- > 0;) {
        if (i >= 16) {
            __builtin_prefetch(m_active[i - 16]);
        }
        const CEntity* e = m_active[i];
        // A root is skipped only when its own box is current and it has no children, so every root
        // with children is queued.
        if (!e->GetParent() && !(e->WorldBBIsCurrent() && !e->GetFirstChild())) {
            m_boundsWork.push_back(static_cast<uint32_t>(i));
        }
    }
    // The queue holds indices in descending order, so reading it from its end restores list order:
    // queued 7, 3, 1 are updated as 1, 3, 7.
    for (size_t n = m_boundsWork.size(); n-- > 0;) {
        if (n >= 4) {
            // Reaches four queued roots ahead in update order, not four list slots.
            m_active[m_boundsWork[n - 4]]->PrefetchForBounds();
        }
        m_active[m_boundsWork[n]]->UpdateWorldBoundingBox(false);
    }
}

void enEntityManager::DeleteKilled(std::vector<CEntity*>& list)
{
    size_t i = 0;
    while (i < list.size()) {
        CEntity* e = list[i];
        if (!e->IsKilled()) {
            ++i;
            continue;
        }
        // Read before the delete, since e must not be touched once it is freed.
        const bool hadChildren = e->GetFirstChild() != nullptr;
        const size_t before = list.size();
        delete e;   // unregisters itself and its subtree
        if (list.size() == before && i < list.size() && list[i] == e) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Its subtree may have held entities anywhere in the list.
        if (hadChildren) {
            // A deleted subtree may have removed entries before i and shifted the list, so the
            // scan restarts from the front; without children only slot i went, and i already names
            // the next entity.
            i = 0;
        }
    }
}

// ---- the frame ----

void enEntityManager::SortEntities()
{
    CDebugLog::Instance().LogLevel(4, "Sort All Entities");
    const CVector3 view = CCameraManager::Instance().GetWorldCamera().GetDirection();
    // Every active entity gets a key slot, but only globally visible ones refresh their key from
    // the camera direction; hidden ones keep their last key.
    m_drawOrder.Collect(m_active.size());
    for (size_t i = 0; i < m_active.size(); ++i) {
        CEntity* e = m_active[i];
        if (e->IsVisibleGlobal()) {
            e->UpdateSortKey(view);
        }
        m_drawOrder.SetKey(i, e);
    }
    // Reorders m_active itself; the flag is true only after more than 20 joins since the last sort
    // (21 do, 20 do not).
    m_drawOrder.SortCollected(m_active, m_iJoinCount > 20);
    m_iJoinCount = 0;
}

void enEntityManager::Render(CRenderDevice* device)
{
    CDebugLog::Instance().LogLevel(4, "Render All Entities");
    SortEntities();
    // Draws in the order just sorted; pending entities are not drawn until they join.
    for (CEntity* e : m_active) {
        e->Render(device);
    }
    // Runs once per frame, after every entity's Render call.
    CDeferralRenderer::Instance().Flush();
}

tStatus enEntityManager::InitDeviceObjects(CRenderDevice* device)
{
    CDebugLog::Instance().LogLevel(3, "enEntityManager::InitDeviceObjects()");
    // Both lists, so entities that have not joined yet also get device objects; like the other
    // device calls, this returns STATUS_OK whatever the entities do.
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            e->InitDeviceObjects(device, false);
        }
    }
    CDebugLog::Instance().LogLevel(3, "OK");
    return STATUS_OK;
}

tStatus enEntityManager::RestoreDeviceObjects()
{
    CDebugLog::Instance().LogLevel(3, "enEntityManager::RestoreDeviceObjects()");
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            e->RestoreDeviceObjects(false);
        }
    }
    CDebugLog::Instance().LogLevel(3, "OK");
    return STATUS_OK;
}

tStatus enEntityManager::InvalidateDeviceObjects()
{
    CDebugLog::Instance().LogLevel(3, "enEntityManager::InvalidateDeviceObjects()");
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            e->InvalidateDeviceObjects(false);
        }
    }
    CDebugLog::Instance().LogLevel(3, "OK");
    return STATUS_OK;
}

tStatus enEntityManager::DeleteDeviceObjects()
{
    CDebugLog::Instance().LogLevel(3, "enEntityManager::DeleteDeviceObjects()");
    for (const std::vector<CEntity*>* list : {&m_active, &m_pending}) {
        for (CEntity* e : *list) {
            e->DeleteDeviceObjects(false);
        }
    }
    CDebugLog::Instance().LogLevel(3, "OK");
    return STATUS_OK;
}

void enEntityManager::DumpActiveEntities(const CEntity* parent, int depth) const
{
    CDebugLog& log = CDebugLog::Instance();
    // Returns before building any indent when level 2 is off, so the recursive walk costs nothing
    // then.
    if (!log.IsLevelEnabled(2)) {
        return;
    }
    // One tab per depth level; a negative depth gets no indent.
    const std::string indent(static_cast<size_t>(std::max(depth, 0)), '\t');
    const char* in = indent.c_str();
    if (!parent) {
        log.LogLevel(2, "Active Entities:");
    }
    for (const CEntity* e : m_active) {
        // Each call prints only the direct children of parent and recurses into them, so a null
        // parent starts at the roots. Every call rescans the whole list, so a dump costs time
        // quadratic in the list size.
        if (e->GetParent() != parent) {
            continue;
        }
        log.LogLevel(2, "%s%s (%s)", in, e->GetName().c_str(), e->IsVisibleGlobal() ? "visible" : "invisible");
        if (log.IsLevelEnabled(3)) {
            const CBox& b = e->GetWorldBB();
            // Sizes use the absolute difference, so the default empty box (minimum 0, maximum
            // -2^-23) prints a size of about 0.000000119 on each axis.
            log.LogLevel(3, "%s[fDist=%f, iRP=%i, 2d=%i, alpha=%i, p3Size=(%f,%f,%f)]", in,
                         static_cast<double>(e->GetDist()), e->GetRenderPriority(), e->Is2D() ? 1 : 0,
                         e->UsesAlpha() ? 1 : 0, static_cast<double>(std::fabs(b.vMax.x - b.vMin.x)),
                         static_cast<double>(std::fabs(b.vMax.y - b.vMin.y)),
                         static_cast<double>(std::fabs(b.vMax.z - b.vMin.z)));
            const CMatrix& g = e->GetGlobalMatrix();
            for (int row = 0; row < 4; ++row) {
                log.LogLevel(3, "%s\t%f\t%f\t%f\t%f", in, static_cast<double>(g.m[row][0]),
                             static_cast<double>(g.m[row][1]), static_cast<double>(g.m[row][2]),
                             static_cast<double>(g.m[row][3]));
            }
            const struct { const char* tag; const std::vector<C_AI*>* list; } lists[] = {
                {"PrefixAIList", &e->GetPrefixAIs()}, {"SuffixAIList", &e->GetSuffixAIs()}};
            for (const auto& l : lists) {
                if (l.list->empty()) {
                    log.LogLevel(3, "%s<%s/>", in, l.tag);
                    continue;
                }
                log.LogLevel(3, "%s<%s>", in, l.tag);
                for (const C_AI* component : *l.list) {
                    log.LogLevel(3, "%s\tclass %s", in, component->GetClassName().c_str());
                }
                log.LogLevel(3, "%s</%s>", in, l.tag);
            }
            if (const C_AI* physics = e->GetPhysicsAI()) {
                log.LogLevel(3, "%s<PhysicsAI: class %s/>", in, physics->GetClassName().c_str());
            } else {
                log.LogLevel(3, "%s<PhysicsAI is empty/>", in);
            }
            if (const C_AI* lifetime = e->GetLifeTimeAI()) {
                log.LogLevel(3, "%s<LifeTimeAI: class %s/>", in, lifetime->GetClassName().c_str());
            } else {
                log.LogLevel(3, "%s<LifeTimeAI is empty/>", in);
            }
            log.LogLevel(3, "%s", "");
        }
        DumpActiveEntities(e, depth + 1);
    }
    // The heading appears only at the top call and only when entities are pending.
    if (!parent && !m_pending.empty()) {
        log.LogLevel(2, "New Entities:");
    }
    // Every call scans the pending list too, so pending children of an active parent are listed
    // under that parent.
    for (const CEntity* e : m_pending) {
        if (e->GetParent() == parent) {
            log.LogLevel(2, "%s%s", in, e->GetName().c_str());
            DumpActiveEntities(e, depth + 1);
        }
    }
}
