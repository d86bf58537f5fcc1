#pragma once
#include <cstdint>
#include <string>

class CRenderDevice;
struct tSurfaceDesc;

// The application's calls into the game's subsystems, each at its place in
// the start-up, tick and render orders, so the application's orders read in
// one file and the subsystems stay out of its headers.
namespace GameSubsystems
{
// ---- start-up and shutdown ----
// The group file at `path`; false with a log line when it cannot be used.
bool OpenGroupFile(const std::string& path);
// The texture cache, asked for a single mip level where a request leaves the
// count open.
void CreateTextureCache();
void CreateGameManagerAndLoadProfiles();
// Writes the profiles at the program's end; when that fails, the player is
// told that the progress since the last good write is lost.
void SaveProfiles();
// The last write of the profiles file failed (the program's end reports it).
bool HasUnsavedProgress();
// The game in play (not the menus, not a game still loading) saved as the
// exit dialog saves it, so closing the window keeps the player's progress.
// Call while the entities live, before the device objects go.
void SaveGameInPlay();
// "/topic": the game manager's starting topic.
void SetStartingTopic(int topic);
// The frontend manager, its dialog switch taking 10 ticks.
void CreateFrontendManager();

// ---- device events, in the application's orders ----
// Entity manager, static grid, pooled animals.
void InitDeviceObjects(CRenderDevice& device);
// The first scene has loaded: a game whose map fails goes back to it.
void FirstSceneStarted(const std::string& sceneName);
// The screen the cameras map onto (back buffer, display, windowed, aspect
// correction), the world camera's aspect, then its view transform.
void RestoreCamera(CRenderDevice& device, const tSurfaceDesc& backBuffer, uint32_t displayWidth,
                   uint32_t displayHeight, bool windowed, bool aspectCorrection);
// Render targets, entity manager, static grid, pooled animals, X models, fonts.
void RestoreDeviceObjects(CRenderDevice& device);
// The same, then the deferral renderer and the level renderer.
void InvalidateDeviceObjects();
// Logs the entity lists; deletes device objects, every entity, the level,
// X-model and font managers, and empties the texture cache.
void DeleteDeviceObjects();

// ---- frame move ----
void ApplyCameraView(CRenderDevice& device);

// ---- game tick, in this order ----
void CameraTick();
void GameManagerProcessCommands();
void FrontendUpdate();
void WindowRegistryTick();
// Advances the message board first, then updates the entities.
void EntityManagerUpdate();
void SceneLoaderProcessMessages();
// (the music manager ticks here, called by the application itself)
void DynamicLightsTick();

// ---- render, in this order ----
void ApplyScreenCamera(CRenderDevice& device);
void RenderLevel(CRenderDevice& device);
void RenderEntities(CRenderDevice& device);
void RenderStaticGridDebugBoxes(CRenderDevice& device);
// The overlay renderer: filled rectangles in logical screen units (queued in
// the given colour), then its lines and texts drawn.
void QueueOverlayRectangle(float left, float top, float right, float bottom, uint32_t color);
void RenderOverlay(CRenderDevice& device);

// ---- commands and batch jobs ----
void UnloadAllTextures();
// Loads one level synchronously; with `rebuildCache` its caches are rebuilt.
bool LoadLevel(const std::string& path, bool rebuildCache);
// Tests the entity index against the entity files and loads every entity
// file once (the entity manager does it). False when a reference is broken
// or a file makes no entity.
bool RunProjectIntegrityChecker();
}
