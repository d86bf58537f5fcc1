/*
 * Runs CLevelManager's stepped level load as a small state machine. ContinuousLevelLoading clears
 * the old level and derives the terrain, flat and surface cache paths beside the XML. Each
 * ContinuousLevelLoadingStep call then runs one state and advances m_iLoaderState: terrain mesh
 * cache, flat mesh cache, level files, mesh rebuild or surface load, and entity creation in
 * time-limited batches. Cache use cascades: the flat cache is tried only after the terrain cache
 * loaded, and if any of the three is unusable the level XML cache is bypassed and all three caches
 * are rebuilt. Until FinishContinuousLevelLoading hands them to the entity manager and static
 * grid, created entities are owned by the manager's two lists.
 */
#include "Source/Level/CLevelManager.h"

#include <cmath>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CPathFinder.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/CTerrainMesh.h"
#include "Source/Level/GroundDepth.h"
#include "engine/app/GameFrame.h"
#include "engine/base/AppTimer.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"

namespace
{

// Percent reported after each state, indexed by the state that ran + 1.
constexpr float kProgress[] = {0.0f, 5.0f, 10.0f, 20.0f, 25.0f, 100.0f};

// A function-local unique_ptr lets DestroyInstance free the manager and a later Instance call
// create a new one.
std::unique_ptr<CLevelManager>& Storage()
{
    static std::unique_ptr<CLevelManager> s_instance;
    return s_instance;
}

// Scale, then the rotations about x, y and z, then the translation; the
// depth follows y so that objects lower on the screen are nearer.
CMatrix PlacementMatrix(const LevelObjectRecord& record)
{
    // The rows are the scaled, rotated basis vectors, with the translation in the last row. The
    // origin's z is never used. For example, no rotation, scale (2,2,2) and origin (10,20) give a
    // diagonal of 2 and a last row of 10, 20, DepthFromGroundY(20), 1.
    const float s1 = std::sin(record.p3Rotation.x), c1 = std::cos(record.p3Rotation.x);
    const float s2 = std::sin(record.p3Rotation.y), c2 = std::cos(record.p3Rotation.y);
    const float s3 = std::sin(record.p3Rotation.z), c3 = std::cos(record.p3Rotation.z);
    const CVector3& s = record.p3Scale;
    const float     x = record.p3Origin.x, y = record.p3Origin.y;
    return CMatrix(c3 * c2 * s.x, s3 * c2 * s.x, -s2 * s.x, 0.0f,                                   //
                   (s1 * s2 * c3 - c1 * s3) * s.y, (s1 * s2 * s3 + c1 * c3) * s.y, s1 * c2 * s.y, 0.0f,  //
                   (c1 * s2 * c3 + s1 * s3) * s.z, (c1 * s2 * s3 - s1 * c3) * s.z, c1 * c2 * s.z, 0.0f,  //
                   x, y, DepthFromGroundY(y), 1.0f);
}

bool CacheNotOlder(const std::string& cachePath, int32_t levelTime)
{
    // A cache whose time equals the level's counts as fresh.
    return GetLevelFileTime(cachePath) >= levelTime;
}


}  // namespace

CLevelManager& CLevelManager::Instance()
{
    std::unique_ptr<CLevelManager>& instance = Storage();
    if (!instance) {
        instance.reset(new CLevelManager());
    }
    return *instance;
}

bool CLevelManager::HasInstance()
{
    return Storage() != nullptr;
}

void CLevelManager::DestroyInstance()
{
    Storage().reset();
}

CLevelManager::CLevelManager() : m_pLevel(std::make_unique<CLevel>()) {}

CLevelManager::~CLevelManager()
{
    // Entities from an unfinished load are freed here, since nothing else holds them.
    DeletePendingEntities();
}

void CLevelManager::DeletePendingEntities()
{
    // Each list is moved into a local before deleting, so the member is already empty while entity
    // destructors run.
    for (std::vector<CEntity*>* list : {&m_staticEntities, &m_dynamicObjects}) {
        std::vector<CEntity*> entities;
        entities.swap(*list);
        for (CEntity* entity : entities) {
            delete entity;
        }
    }
}

void CLevelManager::ClearMeshes()
{
    CTerrainMesh::Instance().Clear();
    CFlatObjectsMesh::Instance().Clear();
}

// ---- loading ----

bool CLevelManager::ContinuousLevelLoading(const std::string& levelXmlPath)
{
    // The old level, static entities and meshes are cleared before the paths change.
    m_pLevel->Clear();
    CStaticGrid::Instance().DeleteStaticEntities();
    ClearMeshes();

    // While this is 0, CLevelRenderer::Render only clears the screen. Setting it back is left to
    // the caller through SetLevelActive.
    m_bLevelActive       = 0;
    m_sLevelXmlPath      = MakeAbsolutePath(levelXmlPath);
    m_sTerrainCachePath  = GetLevelSiblingPath(m_sLevelXmlPath, "terrain");
    m_sFlatCachePath     = GetLevelSiblingPath(m_sLevelXmlPath, "flat");
    m_sSurfaceCachePath  = GetLevelSiblingPath(m_sLevelXmlPath, "surface");
    m_iLoaderState       = 0;
    m_iNextRecord        = 0;
    m_iLoadedCount       = 0;
    m_iSuppressedCount   = 0;
    m_bTerrainFromCache  = 0;
    m_bFlatFromCache     = 0;
    m_bSurfaceCacheFresh = 0;
    m_bRebuild           = 0;
    // A load restarted before its finish: its entities belong to no one.
    DeletePendingEntities();

    CDebugLog::Instance().LogLevel(2, "------------- CLevelManager::ContinuousLevelLoading started -----------------");
    return true;
}

bool CLevelManager::ContinuousLevelLoadingStep(int& progress, bool rebuild)
{
    // The level file time is read on every step, though only states 0 to 2 use it.
    const int32_t levelTime = GetLevelFileTime(m_sLevelXmlPath);
    switch (m_iLoaderState) {
        case 0: return StepTerrain(progress, rebuild, levelTime);
        case 1: return StepFlat(progress, rebuild, levelTime);
        case 2: return StepLevelFiles(progress, rebuild, levelTime);
        case 3: return StepMeshes(progress);
        case 4: return StepEntities(progress);
        // State 5 keeps reporting 100 and returning false until a finish or a restart. The default
        // case covers -1, after a failure or a finish.
        case 5: progress = int(kProgress[5]); return false;
        default: return false;
    }
}

bool CLevelManager::StepTerrain(int& progress, bool rebuild, int32_t levelTime)
{
    // If the terrain cache does not load, nothing else happens here: the build is done in
    // StepMeshes, since StepLevelFiles then sets m_bRebuild.
    m_bTerrainFromCache = 0;
    if (!rebuild && CacheNotOlder(m_sTerrainCachePath, levelTime) &&
        CTerrainMesh::Instance().LoadCache(*m_pLevel, m_sTerrainCachePath)) {
        m_bTerrainFromCache = 1;
        CDebugLog::Instance().LogLevel(2, "------------- Terrain is loaded from cache successfully -----------------");
    }
    m_iLoaderState = 1;
    progress       = int(kProgress[1]);
    return true;
}

bool CLevelManager::StepFlat(int& progress, bool rebuild, int32_t levelTime)
{
    m_bFlatFromCache = 0;
    // The flat cache is only tried on top of a cached terrain.
    if (!rebuild && m_bTerrainFromCache && CacheNotOlder(m_sFlatCachePath, levelTime) &&
        CFlatObjectsMesh::Instance().LoadCache(m_sFlatCachePath)) {
        m_bFlatFromCache = 1;
        CDebugLog::Instance().LogLevel(2, "------------- Flat is loaded from cache successfully -----------------");
    }
    m_iLoaderState = 2;
    progress       = int(kProgress[2]);
    return true;
}

bool CLevelManager::StepLevelFiles(int& progress, bool rebuild, int32_t levelTime)
{
    CDebugLog&        log = CDebugLog::Instance();
    const std::string surfaceAbsolute = MakeAbsolutePath(m_sSurfaceCachePath);
    // The surface cache is only checked for existence and freshness here. It is loaded in
    // StepMeshes.
    const bool surfaceExists = FileExists(surfaceAbsolute) || CGroupFile::Instance().FindFile(surfaceAbsolute);
    m_bSurfaceCacheFresh     = surfaceExists && CacheNotOlder(m_sSurfaceCachePath, levelTime);
    // Any unusable cache forces a full rebuild of all three.
    m_bRebuild = rebuild || !m_bTerrainFromCache || !m_bFlatFromCache || !m_bSurfaceCacheFresh;
    if (m_bRebuild) {
        log.LogLevel(2, "Ignoring cache");
    }
    log.LogLevel(1, "Load level: %s", m_sLevelXmlPath.c_str());
    // A rebuild also bypasses the level XML cache and rewrites it.
    const bool loaded = m_pLevel->LoadMap(m_sLevelXmlPath, m_bRebuild != 0);
    log.LogLevel(1, "Load level: %s", loaded ? "Success" : "Failed!");
    if (!loaded) {
        // On failure the state becomes -1 and progress is left at its last value.
        m_iLoaderState = -1;
        return false;
    }
    m_iLoaderState = 3;
    progress       = int(kProgress[3]);
    return true;
}

bool CLevelManager::StepMeshes(int& progress)
{
    CDebugLog& log = CDebugLog::Instance();
    // The meshes are built from the freshly loaded level and saved. A failed save only skips its
    // log line.
    if (m_bRebuild) {
        CTerrainMesh& terrain = CTerrainMesh::Instance();
        terrain.Build(*m_pLevel);
        if (terrain.SaveCache(m_sTerrainCachePath)) {
            log.LogLevel(2, "------------- Terrain is saved to cache successfully -----------------");
        }
        CFlatObjectsMesh& flat = CFlatObjectsMesh::Instance();
        flat.GenerateVisMeshes(*m_pLevel);
        if (flat.SaveCache(m_sFlatCachePath)) {
            log.LogLevel(2, "------------- FlatObj Mesh is saved to cache successfully -----------------");
        }
        if (m_pLevel->SaveSurfaces(m_sSurfaceCachePath)) {
            log.LogLevel(2, "------------- Surfaces Map is saved to cache successfully -----------------");
        }
    } else if (m_pLevel->LoadSurfaces(m_sSurfaceCachePath)) {
        log.LogLevel(2, "------------- Surfaces Map is loaded from cache successfully -----------------");
    }
    m_iLoaderState = 4;
    progress       = int(kProgress[4]);
    log.LogLevel(2, "------------- Static Entities Creation started -----------------");
    return true;
}

bool CLevelManager::StepEntities(int& progress)
{
    const std::vector<LevelObjectRecord>& records = m_pLevel->GetObjectRecords();
    const uint32_t                        count   = uint32_t(records.size());
    const double                          t0      = AppTimer(TIMER_GETAPPTIME);
    // At least one batch of kBatchSize runs per call, and more only while less than one tick's
    // time has passed. For example, 120 records may take one call or up to three.
    while (m_iNextRecord < count) {
        const uint32_t end = std::min(count, m_iNextRecord + kBatchSize);
        for (; m_iNextRecord < end; ++m_iNextRecord) {
            CreateEntity(records[m_iNextRecord]);
        }
        if (AppTimer(TIMER_GETAPPTIME) - t0 >= 1.0 / kTicksPerSecond) {
            break;
        }
    }
    // A level without records is done at once.
    const float span = kProgress[5] - kProgress[4];
    // Progress runs from 25 to 100 in proportion to the records done. For example, 50 of 200 gives
    // 25 + 3750 / 200 = 25 + 18 = 43.
    progress = count == 0 ? int(kProgress[5]) : int(kProgress[4]) + int((uint64_t(m_iNextRecord) * uint64_t(span)) / count);
    if (m_iNextRecord < count) {
        return true;
    }
    m_iLoaderState = 5;
    CDebugLog::Instance().LogLevel(
        2, "------------- Static Entities Creation finished (Loaded: %i, Suppressed: %i) -----------------",
        int(m_iLoadedCount), int(m_iSuppressedCount));
    return false;
}

void CLevelManager::CreateEntity(const LevelObjectRecord& record)
{
    if ((record.eKind & (LEVELOBJECT_DETAIL | LEVELOBJECT_OBJECT)) == 0) {
        return;   // flat objects live in the flat-object mesh
    }
    gaEntityManager& entities = gaEntityManager::Instance();
    // The entity is created by the record's ID as an entity name. A failure is logged, skipped and
    // not counted.
    CEntity*         entity   = entities.CreateEntityByName(hashstring_entityname(std::string(record.sID.c_str())));
    if (!entity) {
        CDebugLog::Instance().LogLevel(1, "Cannot create object entity %s", record.sID.c_str());
        return;
    }
    // Neither updated nor drawn until the finish hands it over.
    entities.RemoveEntity(entity, true);
    entity->SetMatrix(PlacementMatrix(record));
    // The global matrix is computed right away, so it is ready before the entity is added
    // anywhere.
    entity->CalcGlobalMatrix();
    if (IsDynamicObject(entity)) {
        m_dynamicObjects.push_back(entity);
    } else {
        m_staticEntities.push_back(entity);
        // Static entities with a 2D collision model stamp it into the level's collision map at the
        // record's x and y.
        if (const CModel* collision = Get2DCollisionModel(entity)) {
            m_pLevel->StampStaticCollision(*collision, CVector2(record.p3Origin.x, record.p3Origin.y));
        }
    }
    // Only entities that were actually created are counted.
    ++m_iLoadedCount;
}

bool CLevelManager::FinishContinuousLevelLoading()
{
    gaEntityManager& entities = gaEntityManager::Instance();
    CStaticGrid&     grid     = CStaticGrid::Instance();
    // Moving the lists out first leaves DeletePendingEntities nothing to free once the entities
    // belong to the entity manager.
    std::vector<CEntity*> statics, dynamics;
    statics.swap(m_staticEntities);
    dynamics.swap(m_dynamicObjects);
    for (CEntity* entity : statics) {
        entities.AddEntity(entity, nullptr);
        grid.AddStaticEntity(entity);
    }
    for (CEntity* entity : dynamics) {
        entities.AddEntity(entity, nullptr);
        grid.AddToDynamicLayer(entity);
    }
    // The viewport is updated after all entities are placed in the grid.
    grid.UpdateViewport(false);
    // The animals search with the default mask: its regions are built now,
    // behind the loading bar, rather than in the tick of play where the
    // first animal sets off (a whole map's worth of work in one frame).
    m_pLevel->GetPathFinder().PrepareRegions(CPathFinder::kDefaultMask);
    CDebugLog::Instance().LogLevel(2, "------------- CLevelManager::ContinuousLevelLoading finished -----------------");
    // The state returns to -1, so ContinuousLevelLoadingStep does nothing until the next
    // ContinuousLevelLoading.
    m_iLoaderState = -1;
    return true;
}

bool CLevelManager::LoadLevel(const std::string& levelXmlPath, bool rebuild)
{
    // In state 5 the path and rebuild arguments are ignored, and the earlier stepped load is
    // finished.
    if (m_iLoaderState == 5) {
        return FinishContinuousLevelLoading();
    }
    CDebugLog::Instance().LogLevel(2, "------------- CLevelManager::LoadLevel started %s -----------------",
                                   rebuild ? "(rebuilding cache)" : "");
    ContinuousLevelLoading(levelXmlPath);
    int progress = 0;
    // The loop runs every state. It ends after the last entity batch sets state 5, or after a
    // failure sets -1.
    while (ContinuousLevelLoadingStep(progress, rebuild)) {
    }
    if (m_iLoaderState == -1) {
        return false;
    }
    FinishContinuousLevelLoading();
    CDebugLog::Instance().LogLevel(2, "------------- CLevelManager::LoadLevel finished -----------------");
    return true;
}

void CLevelManager::UnloadLevel()
{
    // Unloading clears the same things as a restart, plus any pending entities and the level path.
    m_pLevel->Clear();
    CStaticGrid::Instance().DeleteStaticEntities();
    ClearMeshes();
    DeletePendingEntities();
    m_sLevelXmlPath.clear();
    m_bLevelActive = 0;
}
