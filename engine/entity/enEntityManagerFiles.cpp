// The entity manager's creation from entity files, the entity index and
// saved states.
#include "engine/entity/enEntityManager.h"

#include <set>

#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Fallback passed to GetStringAttributeRet, so a missing Name or sClassID reads as empty text. In
// LoadEntity an empty class identifier reaches CreateEntityByClassID, where gaEntityManager makes
// a COstEntity and the base class logs and returns null.
const std::string kNoText;
// Class used when an entity file's root has no sClassID attribute. gaEntityManager maps this name
// to COstEntity; the base CreateEntityByClassID knows only "CEntity" and would log and return null
// for it.
const std::string kDefaultClassID = "COstEntity";
struct tKeys
{
    // Hashed once, on the first call to Keys, so the loops below compare ready-made hashstrings
    // instead of building one for each element.
    hashstring AllEntities{"AllEntities"}, Entity{"Entity"}, Name{"Name"}, FileName{"FileName"};
    hashstring sClassID{"sClassID"}, iID{"iID"};
};

const tKeys& Keys()
{
    // A function-local static is built on first use and then shared by every caller.
    static const tKeys keys;
    return keys;
}

// Counts one level of nested creation for the life of the object.
class CDepthScope
{
public:
    // Keeps a reference to the manager's counter, so the counter must outlive the scope. The
    // destructor undoes the increment on every return path, including the early null returns that
    // follow the scope.
    explicit CDepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~CDepthScope() { --m_depth; }
    // A copy would decrement the counter a second time for a single increment.
    CDepthScope(const CDepthScope&) = delete;
    CDepthScope& operator=(const CDepthScope&) = delete;

private:
    int& m_depth;
};
}

// ---- the entity index ----

void enEntityManager::LoadAllEntities()
{
    const tKeys& k = Keys();
    CDebugLog& log = CDebugLog::Instance();
    enXml root;
    // A missing or unreadable index returns without a log and leaves no entries, so every later
    // lookup by name fails.
    if (!root.Load(GetModuleDirectory() + "AllEntities.xml")) {
        return;
    }
    if (root.GetTag() != k.AllEntities) {
        log.LogLevel(1, "Warning: AllEntities.xml was not loaded -- root must be named\"AllEntities\".");
        return;
    }
    // Records are referenced from the lookup list: the vector never grows
    // past what is reserved here.
    m_index.reserve(static_cast<size_t>(root.GetChildCount()));
    // Each FileName is taken relative to the Entities folder of the module directory.
    const std::string folder = GetModuleDirectory() + "Entities\\";
    // A bad child is logged and skipped on its own, so one faulty entry does not stop the rest
    // from loading.
    for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != k.Entity) {
            log.LogLevel(1, "Warning: AllEntities.xml\\AllEntities contains wrong tag: \"%s\".", child->GetTag().c_str());
            continue;
        }
        const enXmlAttribute* name = child->FindAttribute(k.Name);
        if (!name) {
            log.LogLevel(1, "Warning: AllEntities.xml\\AllEntities\\Entity has no \"Name\" attribute.");
            continue;
        }
        const enXmlAttribute* fileName = child->FindAttribute(k.FileName);
        if (!fileName) {
            log.LogLevel(1, "Warning: AllEntities.xml\\AllEntities\\Entity has no \"FileName\" attribute.");
            continue;
        }
        const hashstring_entityname entityName(name->sValue);
        // The duplicate test goes through FindIndexEntry, which also moves the found entry to the
        // front of the lookup list. The first entry with a given Name wins.
        if (FindIndexEntry(entityName)) {
            log.LogLevel(2, "Warning: AllEntities.xml\\AllEntities\\Entity has duplicated \"Name\" attribute: %s -- "
                            "skipping (using first one).", name->sValue.c_str());
            continue;
        }
        // The address of the new record is stored right after push_back. It stays valid only
        // because the reserve above covers every child, and at most one record is added per child.
        m_index.push_back({entityName, folder + fileName->sValue});
        m_indexList.push_back(&m_index.back());
    }
}

// Linear search with move-to-front. A found entry is spliced to the head, so a name asked for
// again is matched on the first comparison. For example, the list A,B,C becomes C,A,B after a
// lookup of C. Splice only relinks nodes, so the records in m_index do not move. A miss returns
// null and leaves the order unchanged.
const enEntityManager::tEntityIndexEntry* enEntityManager::FindIndexEntry(const hashstring_entityname& name)
{
    for (auto it = m_indexList.begin(); it != m_indexList.end(); ++it) {
        if ((*it)->sName == name) {
            // Names asked for often (spawned again and again) come first.
            m_indexList.splice(m_indexList.begin(), m_indexList, it);
            return m_indexList.front();
        }
    }
    return nullptr;
}

std::string enEntityManager::GetFileNameByEntityName(const hashstring_entityname& name)
{
    // An empty string marks a name that is not in the index.
    if (const tEntityIndexEntry* entry = FindIndexEntry(name)) {
        return entry->sFileName;
    }
    CDebugLog::Instance().LogLevel(2, "Entity Manager Warning: Failed to Get FileName By EntityName: %s.", name.c_str());
    return std::string();
}

// ---- creation ----

CEntity* enEntityManager::DescribeOrDelete(CEntity* entity, const enXml& root)
{
    // On failure the entity is deleted here, so a caller never receives an object whose
    // description failed. The pointer passed in must not be used after a null return.
    if (!entity->CreateFromXML(root)) {
        delete entity;
        return nullptr;
    }
    return entity;
}

CEntity* enEntityManager::CreateEntityFromFile(const std::string& path)
{
    // Each nested CreateEntityFromFile or LoadEntity raises m_iCreationDepth through CDepthScope.
    // A chain that leads back to the same file therefore stops with null at kMaxCreationDepth
    // instead of recursing without end. The check comes before the scope, so a rejected call does
    // not count toward the depth.
    if (m_iCreationDepth >= kMaxCreationDepth) {
        CDebugLog::Instance().LogLevel(0, "Error: entity file %s is nested more than %i deep (a sub-entity or the "
                                          "entity index leads back to it) -- skipping.", path.c_str(),
                                       kMaxCreationDepth);
        return nullptr;
    }
    const CDepthScope scope(m_iCreationDepth);
    // The document comes from the shared XML cache. A missing document or a root that is not an
    // Entity tag returns null without a log.
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(path);
    if (!document || document->GetTag() != Keys().Entity) {
        return nullptr;
    }
    // A missing sClassID falls back to kDefaultClassID. CreateEntityByClassID is virtual, so the
    // game manager's override picks the class.
    const std::string& classID = document->GetStringAttributeRet(Keys().sClassID, kDefaultClassID);
    CEntity* entity = CreateEntityByClassID(classID);
    return entity ? DescribeOrDelete(entity, *document) : nullptr;
}

CEntity* enEntityManager::CreateEntityByName(const hashstring_entityname& name)
{
    const tEntityIndexEntry* entry = FindIndexEntry(name);
    if (!entry) {
        CDebugLog::Instance().LogLevel(1, "Entity Manager Warning: Can't create entity by name: %s", name.c_str());
        return nullptr;
    }
    // Copied: the index must not be read through a reference while nested
    // creation runs (it does not change, but the lookup list reorders).
    const std::string path = entry->sFileName;
    return CreateEntityFromFile(path);
}

// m is taken by value, so flattening changes only this copy. With flat set, the matrix goes
// through FlattenToTurnAboutZ before ApplyPlacement uses it.
CEntity* enEntityManager::CreateEntityByName(const hashstring_entityname& name, CMatrix m, bool flat)
{
    CEntity* entity = CreateEntityByName(name);
    if (!entity) {
        return nullptr;
    }
    if (flat) {
        FlattenToTurnAboutZ(m);
    }
    entity->ApplyPlacement(m);
    return entity;
}

CEntity* enEntityManager::CreateEntityByClassID(const std::string& classID)
{
    // The engine knows only "CEntity", compared exactly and case-sensitively. Overrides try their
    // own classes first and fall back to this.
    if (classID == "CEntity") {
        return new CEntity();
    }
    CDebugLog::Instance().LogLevel(0, "Failed to create entity by ClassID: \"%s\" -- unregistered ClassID.",
                                   classID.c_str());
    return nullptr;
}

// ---- saved games ----

CEntity* enEntityManager::LoadEntity(const enXml& element)
{
    const tKeys& k = Keys();
    CDebugLog& log = CDebugLog::Instance();
    // Same depth guard as CreateEntityFromFile. The saved Name is read only to make the log line
    // useful.
    if (m_iCreationDepth >= kMaxCreationDepth) {
        log.LogLevel(0, "Error: saved entity \"%s\" is nested more than %i deep -- skipping.",
                     element.GetStringAttributeRet(k.Name, kNoText).c_str(), kMaxCreationDepth);
        return nullptr;
    }
    const CDepthScope scope(m_iCreationDepth);
    CEntity* entity = CreateEntityByClassID(element.GetStringAttributeRet(k.sClassID, kNoText));
    if (!entity) {
        return nullptr;
    }
    if (!entity->LoadState(element, true)) {
        delete entity;
        return nullptr;
    }
    // -1 marks a missing iID, so a saved iID of -1 counts as missing. Such an entity is still
    // returned but cannot be found through GetEntityBySavedID.
    int32_t savedID = -1;
    element.GetIntAttribute(k.iID, savedID);
    if (savedID == -1) {
        log.LogLevel(0, "enEntityManager::LoadEntity: Met entity without iID specified! (%s)", entity->GetName().c_str());
        return entity;
    }
    // With a duplicate iID the later entity replaces the earlier one in the map.
    if (m_savedIDs.count(savedID) != 0) {
        log.LogLevel(0, "enEntityManager::LoadEntity: Met entity with non-unique iID specified! Overwriting previous "
                        "one. (iID=%i)", savedID);
    }
    // Maps the identifier stored in the save to the live identifier the manager gave the new
    // entity. For example, saved iID 7 loaded as ID 42 stores 7 -> 42.
    m_savedIDs[savedID] = entity->GetID();
    return entity;
}

CEntity* enEntityManager::GetEntityBySavedID(int32_t savedID) const
{
    const auto found = m_savedIDs.find(savedID);
    // Looks the entity up again by its live ID, so the result reflects the entities present now
    // rather than a pointer kept from load time.
    return found == m_savedIDs.end() ? nullptr : GetEntityByID(found->second);
}

// ---- diagnostics ----

bool enEntityManager::RunProjectIntegrityChecker()
{
    const tKeys& k = Keys();
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(1, "enEntityManager::RunProjectIntegrityChecker: ===== Checking AllEntities.xml - start =====");
    const CXmlCache::tDocument index = CXmlCache::Instance().GetDocument(GetModuleDirectory() + "AllEntities.xml");
    if (!index || index->GetTag() != k.AllEntities) {
        return false;
    }
    // Stays true only if every index entry names an existing file and every stored entity file
    // creates successfully. The checks go on after a failure so that every problem is logged.
    bool sound = true;
    const std::string folder = GetModuleDirectory() + "Entities";
    for (const enXml* child = index->GetFirstChild(); child; child = child->GetNext()) {
        const enXmlAttribute* name = child->FindAttribute(k.Name);
        const enXmlAttribute* fileName = child->FindAttribute(k.FileName);
        // Malformed entries are skipped without a log here.
        if (child->GetTag() != k.Entity || !name || !fileName) {
            continue;
        }
        // Documents are stored in their binary form: "X.xml" is the file "X.lbm".
        const std::string path = folder + "\\" + fileName->sValue;
        std::string stored = path;
        // Replaces the last three characters whatever they are. For example, "Tree.xml" becomes
        // "Tree.lbm".
        if (stored.size() >= 3) {
            stored.replace(stored.size() - 3, 3, "lbm");
        }
        if (!FileExists(stored) && !CGroupFile::Instance().FileExists(stored)) {
            log.LogLevel(1, "Error: AllEntities.xml\\AllEntities\\Entity(%s) refers to not-existent file \"%s\"",
                         name->sValue.c_str(), path.c_str());
            sound = false;
        }
    }
    log.LogLevel(1, "enEntityManager::RunProjectIntegrityChecker: ===== Checking AllEntities.xml - finished =====");
    log.LogLevel(1, "enEntityManager::RunProjectIntegrityChecker: ===== Creating all entities - start =====");
    // Loose files and the group file's members; a name in both is created
    // once (the cache reads the loose one).
    std::vector<std::string> files;
    ScanDirectory(files, folder, "*.lbm", true, true);
    CGroupFile::Instance().FindFiles(files, folder, "*.lbm", true);
    std::set<std::string> done;
    for (std::string& file : files) {
        // Paths are normalized before the duplicate test, so one file found both loose and in the
        // group file counts once.
        NormalizePath(file);
        if (!done.insert(file).second) {
            continue;
        }
        // The cache is asked for the document by its .xml name, as the comment above the index
        // check describes.
        file.replace(file.size() - 3, 3, "xml");
        // Each entity is created only to prove that it can be, then deleted straight away. A null
        // result makes the whole check false.
        CEntity* const entity = CreateEntityFromFile(file);
        sound = sound && entity != nullptr;
        delete entity;
    }
    log.LogLevel(1, "enEntityManager::RunProjectIntegrityChecker: ===== Creating all entities - finished =====");
    return sound;
}
