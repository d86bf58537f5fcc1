#include "Source/Main/GameSubsystems.h"

#include "Source/Collection/CCollectionManager.h"
#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/GlobalNavigation/CGameNavigationWorld.h"
#include "Source/Informers/Informers.h"
#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CLevelRenderer.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/CTerrainMesh.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/font/CFontManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/render/CDeferralRenderer.h"
#include "engine/render/CDynamicLightsManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/model/CXModelManager.h"
#include "engine/texture/CTextureCache.h"

namespace GameSubsystems
{

namespace {

// Set once the program saves on its way out: a box spawned then would
// never be drawn, so the end of the run tells instead.
bool s_bClosing = false;

}  // namespace

bool OpenGroupFile(const std::string& path)
{
    return CGroupFile::Instance().Open(path);
}

void CreateTextureCache()
{
    // The running program asks for one level where a request leaves the
    // count open; tools keep the full chains.
    CTextureCache::Instance().SetFullMipChains(false);
}

void CreateGameManagerAndLoadProfiles()
{
    s_bClosing = false;
    tGameManagerLinks& links = GameManagerLinks();
    links.UnloadLevel            = [] { CLevelManager::Instance().UnloadLevel(); };
    links.GetGameLogic           = [] { return static_cast<C_AI*>(CAIGameLogic::GetLiveInstance()); };
    links.IsGameLogicLoading     = &CAIGameLogic::IsLoading;
    links.MoveInvisibleToDynamic = [] { CStaticGrid::Instance().MoveInvisibleToDynamic(); };
    links.GetDynamicLayer        = [] { return CStaticGrid::Instance().GetDynamicLayer(); };
    links.DeleteDynamicEntities  = [] { CStaticGrid::Instance().DeleteDynamicEntities(); };
    links.UpdateViewport         = [] { CStaticGrid::Instance().UpdateViewport(false); };
    links.CommitPendingToolsAndAbilities = [] { CInventoryManager::Instance().CommitPendingToolsAndAbilities(); };
    links.CommitPendingCollectionItems   = [] { CCollectionManager::Instance().CommitPendingItems(); };
    links.CommitNewTrophyLevels          = [] { CTrophysManager::Instance().CommitNewLevels(); };
    links.TellCannotSave = [](const std::string& folder) {
        if (s_bClosing) {
            return false;
        }
        const std::string text = CLocalisation::Instance().FormatTranslation(
            "msg_cannot_save", {CLocalisation::TextArgument(folder)});
        return SpawnMessageBox(text, "", "", 1);
    };

    tInformerCatalogue& catalogue = InformerCatalogue();
    catalogue.FindRecipe = [](const std::string& id, std::string& productItem, bool& magic) {
        // A cooking recipe may carry its dish's own name ("Fish Soup",
        // "Baked Apple"): a dish cooked or given is announced as the dish,
        // never as a recipe learned. Items are looked up first, as a story
        // gift does.
        CGameAssets&                assets = CGameAssets::Instance();
        const CGameAssets::tRecipe* recipe =
            assets.FindItem(hashstring(id)) ? nullptr : assets.FindRecipe(hashstring(id));
        if (!recipe) {
            return false;
        }
        productItem = recipe->sItemID.str();
        magic       = recipe->bMagic;
        return true;
    };
    catalogue.IsCollectionItem = [](const std::string& id) {
        const CGameAssets::tItem* item = CGameAssets::Instance().FindItem(hashstring(id));
        return item && item->bCollectionItem;
    };
    gaGameManager::Instance().LoadProfiles();
    // After the group file opens: the navigation reads its document as it is
    // made.
    CGlobalNavigationManager::Instance().SetWorld(&CGameNavigationWorld::Instance());
}

void SaveProfiles()
{
    gaGameManager& manager = gaGameManager::Instance();
    // The window is going: only the platform's box can still tell the
    // player what the closing save could not keep.
    if (!manager.SaveProfiles() && manager.HasUnsavedProgress()) {
        CDebugLog::Instance().LogBox("The game could not be saved in \"%s\": what was played since the last save "
                                     "is lost.",
                                     gaGameManager::GetProfilesFolderDiskPath().c_str());
    }
}

bool HasUnsavedProgress()
{
    return gaGameManager::Instance().HasUnsavedProgress();
}

void SaveGameInPlay()
{
    const CFrontendManager* frontend = CFrontendManager::GetLiveInstance();
    if (!CAIGameLogic::GetLiveInstance() || CAIGameLogic::IsLoading() || (frontend && frontend->IsRunning())) {
        return;
    }
    CDebugLog::Instance().LogLevel(1, "Saving the game in play before the program closes.");
    s_bClosing = true;
    gaGameManager::Instance().SaveCurrentGame(true);
}

void SetStartingTopic(int topic)
{
    gaGameManager::Instance().iCurrentTopic = topic;
}
void CreateFrontendManager()
{
    CFrontendManager::Instance().SetSwitchLength(10);
}

void InitDeviceObjects(CRenderDevice& device)
{
    CRenderTargetsManager::Instance().InitDeviceObjects(&device);
    gaEntityManager::Instance().InitDeviceObjects(&device);
    CStaticGrid::Instance().InitDeviceObjects(&device);
    CAIAnimalPhysics::InitPoolsDeviceObjects(&device);
}

void RestoreCamera(CRenderDevice& device, const tSurfaceDesc& backBuffer, uint32_t displayWidth,
                   uint32_t displayHeight, bool windowed, bool aspectCorrection)
{
    tCameraScreen screen;
    screen.backBufferWidth   = backBuffer.width;
    screen.backBufferHeight  = backBuffer.height;
    screen.displayWidth      = displayWidth;
    screen.displayHeight     = displayHeight;
    screen.bWindowed         = windowed;
    screen.bAspectCorrection = aspectCorrection;
    CCameraManager::SetScreen(screen);
    CCameraManager::Instance().RestoreDeviceObjects();
    CCameraManager::Instance().SetViewTransform(device, false);
}

void RestoreDeviceObjects(CRenderDevice& /*device*/)
{
    CRenderTargetsManager::Instance().RestoreDeviceObjects();
    CXModelManager::Instance().RestoreDeviceObjects();
    gaEntityManager::Instance().RestoreDeviceObjects();
    CStaticGrid::Instance().RestoreDeviceObjects();
    CAIAnimalPhysics::RestorePoolsDeviceObjects();
    CFontManager::Instance().RestoreDeviceObjects();
}

void InvalidateDeviceObjects()
{
    // Made only by drawing: a renderer made now would hold device objects
    // through the reset.
    if (CLevelRenderer* const renderer = CLevelRenderer::GetLiveInstance()) {
        renderer->InvalidateDeviceObjects();
    }
    CRenderTargetsManager::Instance().InvalidateDeviceObjects();
    gaEntityManager::Instance().InvalidateDeviceObjects();
    CStaticGrid::Instance().InvalidateDeviceObjects();
    CAIAnimalPhysics::InvalidatePoolsDeviceObjects();
    CFontManager::Instance().InvalidateDeviceObjects();
    if (CXModelManager::HasInstance()) {
        CXModelManager::Instance().InvalidateDeviceObjects();
    }
    CDeferralRenderer::Instance().InvalidateDeviceObjects();
}

void DeleteDeviceObjects()
{
    CRenderTargetsManager::Instance().DeleteDeviceObjects();
    gaEntityManager& entities = gaEntityManager::Instance();
    entities.DumpActiveEntities(nullptr, 0);
    entities.DeleteDeviceObjects();
    CStaticGrid::Instance().DeleteDeviceObjects();
    // The free animals are in no scene: they go before the entity manager
    // lets its entities go.
    CAIAnimalPhysics::DeletePoolsDeviceObjects();
    CAIAnimalPhysics::ClearPools();
    // The scene root goes with the entities, and the grid deletes the
    // entities of its hidden cells as it lets the root go.
    entities.DeleteAllEntities();
    CLevelManager::DestroyInstance();
    // The ground goes with its level. Its images are device textures the
    // texture cache does not hold: a later device (or run) reads them again
    // rather than drawing with the old device's.
    CTerrainMesh::Instance().Clear();
    CFlatObjectsMesh::Instance().Clear();
    CTerrainMesh::ResetTextureTable();
    CFontManager::Instance().DeleteDeviceObjects();
    CXModelManager::DestroyInstance();
    CTextureCache::Instance().ReleaseAll();
}

void FirstSceneStarted(const std::string& sceneName)
{
    // A game whose map fails goes back to where the program started.
    CAIGameLogic::SetStartUpScene(sceneName);
}

void ApplyCameraView(CRenderDevice& device)
{
    CCameraManager::Instance().SetViewTransform(device, false);
}

void CameraTick()
{
    CCameraManager::Instance().Tick();
}
void GameManagerProcessCommands()
{
    gaGameManager::Instance().ProcessCommands();
}
void FrontendUpdate()
{
    CFrontendManager::Instance().Update();
}
void WindowRegistryTick()
{
    CWindowsManager::Instance().Tick();
}

void EntityManagerUpdate()
{
    // Advances the message board first.
    gaEntityManager::Instance().Update();
}

void SceneLoaderProcessMessages()
{
    enSceneLoader::Instance().ProcessMessages();
}

void DynamicLightsTick()
{
    CDynamicLightsManager::Instance().Tick();
}

void ApplyScreenCamera(CRenderDevice& device)
{
    CCameraManager::Instance().ApplyScreenCamera(device, true);
}

void RenderLevel(CRenderDevice& device)
{
    // Cleared first so what lies off the level's ground is defined and the
    // entities' depth starts fresh (the first-frame clear alone leaves the
    // swapped buffers undefined).
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
    CLevelRenderer::Instance().Render(device);
}

void RenderEntities(CRenderDevice& device)
{
    gaEntityManager::Instance().Render(&device);
}
void RenderStaticGridDebugBoxes(CRenderDevice& /*device*/)
{
    CStaticGrid::Instance().RenderDebugBoxes();
}
void QueueOverlayRectangle(float left, float top, float right, float bottom, uint32_t color)
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    const uint32_t    before  = overlay.m_color;
    overlay.m_color           = color;
    overlay.AddFilledRect(left, top, right, bottom);
    overlay.m_color = before;
}

void RenderOverlay(CRenderDevice& device)
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    overlay.Render(device);
    overlay.Clear();
}

void UnloadAllTextures()
{
    CTextureCache::Instance().UnloadAll();
}

bool LoadLevel(const std::string& path, bool rebuildCache)
{
    return CLevelManager::Instance().LoadLevel(path, rebuildCache);
}

bool RunProjectIntegrityChecker()
{
    return gaEntityManager::Instance().RunProjectIntegrityChecker();
}

}  // namespace GameSubsystems
