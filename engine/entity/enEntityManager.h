#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/Status.h"
#include "engine/base/tmSingleton.h"
#include "engine/entity/DrawOrder.h"
#include "engine/xml/hashstring.h"

class CEntity;
class CRenderDevice;
class enXml;

// The registry of every live entity and their place in the tick and the
// frame. Lists hold references; the manager deletes the entities of its lists
// when they are killed, on DeleteAllEntities and in its destructor. An entity
// deleted by other code leaves the lists through its destructor.
//
// The game's instance is a gaEntityManager (gaEntityManager::Instance).
class enEntityManager : public tmSingletonGI<enEntityManager>
{
public:
    enEntityManager();
    ~enEntityManager() override;

    // The instance while it lives, else null; never creates one. Entities
    // leaving the lists use it, so destroying the manager (which deletes
    // them) never makes a fresh one.
    static enEntityManager* GetLiveInstance() { return s_pLive; }

    // ---- registration ----
    // Called only by the CEntity constructor: the entity is pending.
    void RegisterNewEntity(CEntity* entity);
    // Registers an entity and its subtree (pre-order), re-parenting it first
    // when a parent is given. Neither may be registered already.
    void AddEntity(CEntity* entity, CEntity* parent);
    // Leaves the lists (the hitable one whatever its mask is now) and purges
    // every hit record naming the entity.
    void UnregisterEntity(CEntity* entity);
    // Takes the entity and its subtree out of the lists without deleting
    // them; they belong to the caller. With detach, it leaves its parent.
    void RemoveEntity(CEntity* entity, bool detach);
    void DeleteAllEntities();
    void SetKilledFlag() { m_bKilled = true; }

    // ---- lookups: the active list, then the pending list ----
    CEntity* GetEntityByID(int32_t id) const;
    CEntity* FindEntityByID(int32_t id) const { return GetEntityByID(id); }
    CEntity* GetEntityByName(const std::string& name) const;
    bool     IsValidEntityID(int32_t id) const { return GetEntityByID(id) != nullptr; }
    bool     IsValidEntity(const CEntity* entity) const;
    bool     IsValidHitableEntity(const CEntity* entity) const;
    bool     IsValidHitableEntityID(int32_t id) const { return GetHitableEntityByID(id) != nullptr; }
    CEntity* GetHitableEntityByID(int32_t id) const;

    const std::vector<CEntity*>& GetActiveEntities() const { return m_active; }
    const std::vector<CEntity*>& GetPendingEntities() const { return m_pending; }
    const std::vector<CEntity*>& GetHitableEntities() const { return m_hitable; }

    // ---- tick and frame ----
    virtual void Update();
    // Asked at the start of every update, before the picking, to put this
    // frame's pointer in the broker's "Mouse" values; the cursor's component
    // registers it. Without one the picking reads what the broker holds.
    using tPointerFollower = void (*)();
    static void SetPointerFollower(tPointerFollower follow) { s_pointerFollower = follow; }
    // Step 4 of the update: every root that is neither killed nor paused.
    void         UpdateRoots();
    void         SortEntities();
    // Draws the active list in draw order on `device` (null: nothing reaches
    // a device, the models and labels still run their draw paths).
    void         Render(CRenderDevice* device);
    tStatus      InitDeviceObjects(CRenderDevice* device);
    tStatus      RestoreDeviceObjects();
    tStatus      InvalidateDeviceObjects();
    tStatus      DeleteDeviceObjects();
    void         DumpActiveEntities(const CEntity* parent, int depth) const;

    // ---- the entity index ("AllEntities.xml" in the program folder) ----
    struct tEntityIndexEntry
    {
        hashstring_entityname sName;
        std::string           sFileName;   // absolute: program folder + "Entities\" + FileName
    };
    // The record's path, or "" with a level-2 warning.
    std::string GetFileNameByEntityName(const hashstring_entityname& name);
    size_t      GetIndexSize() const { return m_index.size(); }

    // ---- creation: the new entity (pending), or null ----
    // An entity file; its class comes from the root's "sClassID" ("COstEntity"
    // when absent). Nesting (sub-entities, index names) deeper than
    // kMaxCreationDepth is refused with a log line, so a file that names
    // itself, or a cycle through the index, ends.
    virtual CEntity* CreateEntityFromFile(const std::string& path);
    virtual CEntity* CreateEntityByName(const hashstring_entityname& name);
    virtual CEntity* CreateEntityByName(const hashstring_entityname& name, CMatrix matrix, bool flat);
    // A constructed entity of the class named, not yet described.
    virtual CEntity* CreateEntityByClassID(const std::string& classID);
    static constexpr int kMaxCreationDepth = 32;

    // ---- saved games ----
    // Recreates one saved entity (with its sub-entities) and maps its saved
    // "iID" to the new entity's identifier.
    CEntity* LoadEntity(const enXml& element);
    CEntity* GetEntityBySavedID(int32_t savedID) const;
    void     ClearLoadedIDMap() { m_savedIDs.clear(); }

    // ---- diagnostics ----
    // Checks the index against the entity files on disk and creates (and
    // deletes) every entity file once. False when the index cannot be read,
    // names a file that is not there, or a file makes no entity.
    bool RunProjectIntegrityChecker();

protected:
    // Step 5 of CreateEntityFromFile: describe the entity or delete it.
    CEntity* DescribeOrDelete(CEntity* entity, const enXml& root);

private:
    void LoadAllEntities();
    const tEntityIndexEntry* FindIndexEntry(const hashstring_entityname& name);
    void DeleteKilled(std::vector<CEntity*>& list);
    // Step 6 of the update: the world bounds of every root and its subtree.
    void UpdateWorldBounds();
    void DeleteFirstUntilEmpty(std::vector<CEntity*>& list);

    static enEntityManager* s_pLive;
    static tPointerFollower s_pointerFollower;

    std::vector<CEntity*> m_active;    // join order, re-sorted every frame
    std::vector<CEntity*> m_pending;   // constructed or added since the last update
    std::vector<CEntity*> m_hitable;   // non-zero hit-group mask, join order
    bool                  m_bKilled = false;
    int32_t               m_iJoinCount = 0;
    std::map<int32_t, int32_t> m_savedIDs;   // saved iID -> live iID
    std::vector<tEntityIndexEntry>     m_index;       // reserved once, never moved
    std::list<const tEntityIndexEntry*> m_indexList;  // lookup order, most recent first
    int                   m_iCreationDepth = 0;
    CDrawOrder            m_drawOrder;
    std::vector<uint32_t> m_boundsWork;   // step 6's roots with work, last first; keeps its storage
};
