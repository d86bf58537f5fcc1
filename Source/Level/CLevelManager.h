#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"

class CEntity;

// The owner of the one level and of the loader that brings a level in over
// several game ticks. A load is cut into steps, one per tick, each
// reporting a percentage: the terrain mesh (0), the flat-object mesh (1),
// the level files (2), the meshes and surfaces (3), the static entities in
// time slices (4), done (5). Caches are used when fresh and rebuilt
// otherwise. LoadLevel runs every step at once.
//
// Created on first use; the application destroys it with its device
// objects. Main thread only.
class CLevelManager
{
public:
    static CLevelManager& Instance();
    static bool           HasInstance();
    static void           DestroyInstance();

    virtual ~CLevelManager();
    CLevelManager(const CLevelManager&) = delete;
    CLevelManager& operator=(const CLevelManager&) = delete;

    CLevel&       GetLevel() { return *m_pLevel; }
    const CLevel& GetLevel() const { return *m_pLevel; }

    // ---- loading ----
    // Starts a stepped load of the level XML (relative to the program folder
    // or absolute); the old level is cleared first. Always true.
    bool ContinuousLevelLoading(const std::string& levelXmlPath);
    // One step. True: call again. False: finished (state 5, progress 100)
    // or failed (state -1; the progress is then left as it was).
    bool ContinuousLevelLoadingStep(int& progress, bool rebuild);
    // Hands the created entities to the static grid; once, after the step
    // returned false in state 5. Always true.
    bool FinishContinuousLevelLoading();
    // The whole load at once; false when the level files fail. In state 5
    // it only finishes the earlier load.
    bool LoadLevel(const std::string& levelXmlPath, bool rebuild);
    // Drops the level, its meshes and its static entities.
    void UnloadLevel();

    // ---- read and written by the game logic ----
    int32_t GetLoaderState() const { return m_iLoaderState; }
    void    SetLoaderState(int32_t state) { m_iLoaderState = state; }
    bool    IsLevelActive() const { return m_bLevelActive != 0; }
    void    SetLevelActive(bool active) { m_bLevelActive = active ? 1 : 0; }

    const std::string& GetLevelXmlPath() const { return m_sLevelXmlPath; }
    uint32_t           GetLoadedCount() const { return m_iLoadedCount; }
    bool               IsTerrainFromCache() const { return m_bTerrainFromCache != 0; }
    bool               IsFlatFromCache() const { return m_bFlatFromCache != 0; }
    bool               IsRebuilding() const { return m_bRebuild != 0; }

    // Records turned into entities per batch; a step runs further batches
    // only while less than one tick has passed.
    static constexpr uint32_t kBatchSize = 50;

private:
    CLevelManager();

    bool StepTerrain(int& progress, bool rebuild, int32_t levelTime);
    bool StepFlat(int& progress, bool rebuild, int32_t levelTime);
    bool StepLevelFiles(int& progress, bool rebuild, int32_t levelTime);
    bool StepMeshes(int& progress);
    bool StepEntities(int& progress);
    void CreateEntity(const LevelObjectRecord& record);
    // Entities made by a load that never finished: nothing else owns them.
    void DeletePendingEntities();
    void ClearMeshes();

    std::unique_ptr<CLevel> m_pLevel;   // a few megabytes: on the heap
    uint8_t                 m_bLevelActive = 0;
    std::string             m_sLevelXmlPath;
    int32_t                 m_iLoaderState = -1;
    uint32_t                m_iNextRecord = 0;
    uint32_t                m_iLoadedCount = 0;
    uint32_t                m_iSuppressedCount = 0;   // never raised
    std::string             m_sTerrainCachePath;
    std::string             m_sFlatCachePath;
    std::string             m_sSurfaceCachePath;
    uint8_t                 m_bTerrainFromCache = 0;
    uint8_t                 m_bFlatFromCache = 0;
    uint8_t                 m_bSurfaceCacheFresh = 0;
    uint8_t                 m_bRebuild = 0;
    std::vector<CEntity*>   m_staticEntities;
    std::vector<CEntity*>   m_dynamicObjects;
};
