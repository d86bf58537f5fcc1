/*
 * Runs the showcase's world scene once per tick. Tick finds the scene root by name and calls Enter
 * or Leave when it appears, changes or goes. Enter resets every field and the broker keys and
 * starts the level load; StepLoading then advances it one step per tick until the level is active.
 * Once loaded, Scroll moves the broker's view origin and HandleClick records picks of static-layer
 * objects. QueueOverlay draws the progress bar, the picked box and a stats line on every active
 * tick, then restores the overlay's colour and transform. State lives in one function-local
 * singleton.
 */
#include "tests/e2e/showcase/CDemoWorld.h"

#include <algorithm>
#include <cstdio>

#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/font/FontFlags.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/tInputState.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/input/KeyCodes.h"

namespace
{
const char* const kRootName = "WorldLevel";
const char* const kLevelPath = "Levels\\Map.xml";
// Holds the load progress from 0 to 100: Enter zeroes it, each loader step writes its value and a
// finished load sets 100.
const char* const kProgressKey = "View\\Loading\\fProgress";
const char* const kViewKey = "ViewPort\\p3Origin";
const char* const kFont = "Sans";

// The view's top left at the start: the hut in the middle of the screen.
const CVector3 kStartView(-212.0f, -334.0f, 0.0f);
}  // namespace

CDemoWorld& CDemoWorld::Instance()
{
    static CDemoWorld s_world;
    return s_world;
}

void CDemoWorld::Tick(const tInputState& input)
{
    // Entity IDs are never reused: a root of another ID is another scene,
    // even when this glue never saw the old one go (the program ended with
    // it up and started again).
    const CEntity* const root = gaEntityManager::Instance().GetEntityByName(kRootName);
    // A root with a new ID re-enters even while active. For example, if root 12 was active and a
    // restarted program now shows root 40, Enter(40) resets everything.
    if (root && (!m_bActive || root->GetID() != m_iRootID)) {
        Enter(root->GetID());
    } else if (!root && m_bActive) {
        Leave();
    }
    if (!m_bActive) {
        return;
    }
    // Ticks are counted only while active and appear on the stats line.
    ++m_iTicks;
    if (m_bLoading) {
        // Enter sets m_bLoading, so the first loader step runs in the same Tick that found the
        // root.
        StepLoading();
    } else if (m_bLoaded) {
        Scroll();
        HandleClick(input);
    }
    QueueOverlay();
    // Escape is checked in every active state, including mid-load.
    if (input.EscapeKey.pressed) {
        CDebugLog::Instance().LogLevel(1, "World: back to the frontend.");
        CMessagesBroker::Instance().PostMessageText("ResetScene", -1);
        CMessagesBroker::Instance().PostMessageText("LoadScene(Frontend.xml)", -1);
    }
}

void CDemoWorld::Enter(int32_t rootID)
{
    m_bActive = true;
    m_iRootID = rootID;
    m_bLoading = true;
    m_bLoaded = false;
    m_iProgress = 0;
    m_iPickedID = -1;
    m_iPicks = 0;
    m_iTicks = 0;
    CBroker& broker = CBroker::Instance();
    broker.SetFloatSubParameter(kProgressKey, 0.0f);
    broker.SetStringSubParameter("Demo\\World\\sPicked", "");
    broker.SetIntSubParameter("Demo\\World\\iPicks", 0);
    // A re-entered scene starts from the start view, not from where the last one was scrolled.
    broker.SetVector3SubParameter(kViewKey, kStartView);
    CLevelManager::Instance().ContinuousLevelLoading(kLevelPath);
    CDebugLog::Instance().LogLevel(2, "World: the scene is up.");
}

void CDemoWorld::Leave()
{
    m_bActive = false;
    m_bLoading = false;
    m_bLoaded = false;
    m_iPickedID = -1;
    // The scene's root went first and took the grid's cells with it.
    CLevelManager& levels = CLevelManager::Instance();
    levels.SetLevelActive(false);
    levels.UnloadLevel();
    CDebugLog::Instance().LogLevel(2, "World: the scene is gone.");
}

void CDemoWorld::StepLoading()
{
    CLevelManager& levels = CLevelManager::Instance();
    // The loader writes into a copy, so m_iProgress changes only on a step that reports more work.
    int            progress = m_iProgress;
    // False ends loading, whether the load finished or failed.
    if (levels.ContinuousLevelLoadingStep(progress, false)) {
        m_iProgress = progress;
        CBroker::Instance().SetFloatSubParameter(kProgressKey, static_cast<float>(progress));
        return;
    }
    m_bLoading = false;
    // Any loader state other than 5 ends loading with m_bLoaded still false, so Scroll and
    // HandleClick never run until the scene is entered again.
    if (levels.GetLoaderState() != 5) {
        CDebugLog::Instance().LogLevel(0, "World: the level %s failed to load.", kLevelPath);
        return;
    }
    m_iProgress = 100;
    CBroker::Instance().SetFloatSubParameter(kProgressKey, 100.0f);
    // The load is finished before the level is made active.
    levels.FinishContinuousLevelLoading();
    levels.SetLevelActive(true);
    m_bLoaded = true;
    CDebugLog::Instance().LogLevel(1, "World: the level is loaded.");
}

void CDemoWorld::Scroll() const
{
    const CInputDeviceKeyboard* const keyboard = CInputDeviceKeyboard::Current();
    if (!keyboard) {
        return;
    }
    // Opposite keys cancel. With only the right arrow held, dx = 16 - 0 = 16; with both arrows
    // held, dx = 0 and the early return follows.
    const float dx = (keyboard->IsKeyDown(KEY_RIGHT) ? kScrollStep : 0.0f) - (keyboard->IsKeyDown(KEY_LEFT) ? kScrollStep : 0.0f);
    const float dy = (keyboard->IsKeyDown(KEY_DOWN) ? kScrollStep : 0.0f) - (keyboard->IsKeyDown(KEY_UP) ? kScrollStep : 0.0f);
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    CBroker& broker = CBroker::Instance();
    // If the key cannot be read, the start view is used as the base.
    CVector3 view = kStartView;
    broker.GetVector3SubParameter(kViewKey, view);
    broker.SetVector3SubParameter(kViewKey, CVector3(view.x + dx, view.y + dy, view.z));
    // The grid is told to follow the new view origin as soon as it is written.
    CStaticGrid::Instance().UpdateViewport(false);
}

void CDemoWorld::HandleClick(const tInputState& input)
{
    if (!input.MouseButton0.pressed) {
        return;
    }
    const CEntity* const hit = gaHitManager::Instance().GetTopmostMouseHit();
    const CEntity* const layer = hit ? hit->GetParent() : nullptr;
    // A hit counts only when its parent is the grid's static layer; a click on nothing or on
    // another entity leaves the pick unchanged.
    if (!layer || layer != CStaticGrid::Instance().GetStaticLayer()) {
        return;   // only the level's static objects are picked
    }
    m_iPickedID = hit->GetID();
    ++m_iPicks;
    CBroker::Instance().SetStringSubParameter("Demo\\World\\sPicked", hit->GetName());
    CBroker::Instance().SetIntSubParameter("Demo\\World\\iPicks", m_iPicks);
    CDebugLog::Instance().LogLevel(1, "World: picked \"%s\".", hit->GetName().c_str());
}

void CDemoWorld::QueueOverlay() const
{
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    const uint32_t    colour = overlay.m_color;
    const CMatrix     transform = overlay.m_transform;
    // The identity transform makes every rectangle and text below use screen coordinates; the
    // saved colour and transform are put back at the end.
    overlay.m_transform = IdentityMatrix;

    if (m_bLoading) {
        // The progress bar in the middle of the screen.
        constexpr float kLeft = 312.0f, kTop = 372.0f, kWidth = 400.0f, kHeight = 24.0f;
        overlay.m_color = 0xFF202020u;
        // The dark rectangle reaches 3 pixels past the bar on each side, as a border.
        overlay.AddFilledRect(kLeft - 3.0f, kTop - 3.0f, kLeft + kWidth + 3.0f, kTop + kHeight + 3.0f);
        overlay.m_color = 0xFF60C040u;
        // The fill grows with progress. At 50 the right edge is 312 + 400 * 50 / 100 = 512.
        overlay.AddFilledRect(kLeft, kTop, kLeft + kWidth * static_cast<float>(m_iProgress) / 100.0f, kTop + kHeight);
        overlay.m_color = 0xFFE0F0FFu;
        overlay.AddText(512.0f, kTop - 32.0f, 1.0f, 1.0f, "Loading...", kFont, D3DFONT_CENTERED_X);
    }

    // The box is drawn only while the picked ID still resolves to an entity.
    if (const CEntity* const picked = gaEntityManager::Instance().GetEntityByID(m_iPickedID)) {
        // The picked object's box on the screen (the level's root already
        // moved it by the view), with its name over it.
        const CBox& box = picked->GetWorldBB();
        // min and max let either corner of the box come first.
        const float left = std::min(box.vMin.x, box.vMax.x), right = std::max(box.vMin.x, box.vMax.x);
        const float top = std::min(box.vMin.y, box.vMax.y), bottom = std::max(box.vMin.y, box.vMax.y);
        overlay.m_color = 0xFFFFE040u;
        for (int ring = 0; ring < 2; ++ring) {
            // The rings sit at offsets 0.5 and 1.5, which gives a two-pixel outline.
            const float out = static_cast<float>(ring) + 0.5f;
            overlay.AddRect(left - out, top - out, right + out, bottom + out);
        }
        overlay.AddText((left + right) * 0.5f, top - 24.0f, 1.0f, 1.0f, picked->GetName(), kFont, D3DFONT_CENTERED_X);
    }

    CVector3 view;
    CBroker::Instance().GetVector3SubParameter(kViewKey, view);
    char stats[160];
    // snprintf cuts the line to fit the 160 bytes, so long numbers can shorten it but never
    // overrun the buffer.
    std::snprintf(stats, sizeof(stats), "tick %d   loaded %d%%   entities %zu   view %.0f, %.0f   picks %d", m_iTicks,
                  m_iProgress, gaEntityManager::Instance().GetActiveEntities().size(), view.x, view.y, m_iPicks);
    // At the font's own size: scaled down with point sampling, one-pixel
    // strokes (a minus sign, the dot of an i) fall between the rows kept.
    overlay.m_color = 0xC0000000u;
    overlay.AddFilledRect(8.0f, 738.0f, 520.0f, 764.0f);
    overlay.m_color = 0xFFE0F0FFu;
    overlay.AddText(16.0f, 741.0f, 1.0f, 1.0f, stats, kFont, D3DFONT_ALIGN_TOP);

    overlay.m_color = colour;
    overlay.m_transform = transform;
}
