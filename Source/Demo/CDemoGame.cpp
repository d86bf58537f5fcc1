/*
 * Drives the demo's game view each tick. While game logic plays with a live hero, it pins the hero
 * entity to the hero's ground position, centres the view on the first playing tick, and after that
 * scrolls it with the arrow keys. SetView is the one place the view changes, so the camera limits,
 * the broker value and the grid viewport stay in step.
 */
#include "Source/Demo/CDemoGame.h"

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/platform/input/KeyCodes.h"

namespace {

constexpr float kScreenWidth  = 1024.0f;
constexpr float kScreenHeight = 768.0f;

// False while there is no input manager or keyboard, so scrolling just stops.
bool IsKeyDown(int key)
{
    if (!CInputDeviceManager::HasInstance()) {
        return false;
    }
    const CInputDeviceKeyboard* keyboard = CInputDeviceManager::Instance().GetKeyboard();
    return keyboard && keyboard->IsKeyDownRaw(key);
}

}  // namespace

CDemoGame& CDemoGame::Instance()
{
    static CDemoGame s_game;
    return s_game;
}

void CDemoGame::SetView(const CVector2& origin)
{
    m_p2View = origin;
    CZonesManager::Instance().ApplyCameraLimits(m_p2View);
    // The broker carries the view to the zones and the grid alike.
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", CVector3(m_p2View.x, m_p2View.y, 0.0f));
    CStaticGrid::Instance().UpdateViewport(false);
}

void CDemoGame::Tick()
{
    const CAIGameLogic*       logic = CAIGameLogic::GetLiveInstance();
    const CAIPlayerCharacter* hero  = CAIPlayerCharacter::GetLiveInstance();
    // Leaving play clears the flag, so the next return to play centres the view again.
    const bool playing = logic && hero && hero->GetOwner() && logic->GetState() == CAIGameLogic::STATE_PLAY;
    if (!playing) {
        m_bPlaying = false;
        return;
    }
    CEntity&       heroEntity = *hero->GetOwner();
    const CVector2 ground     = hero->GetGroundPosition();
    // Only the translation's x and y are overwritten; the rest of the hero entity's matrix is
    // kept.
    heroEntity.Matrix().m[3][0] = ground.x;
    heroEntity.Matrix().m[3][1] = ground.y;
    heroEntity.UpdateGlobalMatrix(true);
    if (!m_bPlaying) {
        m_bPlaying = true;
        // E.g. ground (2000, 1500) gives the view (1488, 1116), half a 1024 by 768 screen up and
        // left; this tick does no scrolling.
        SetView(CVector2(ground.x - kScreenWidth / 2.0f, ground.y - kScreenHeight / 2.0f));
        return;
    }
    CVector2 view = m_p2View;
    // Opposite keys cancel: right and left held together add 16 - 16 = 0.
    view.x += (IsKeyDown(KEY_RIGHT) ? kScrollPerTick : 0.0f) - (IsKeyDown(KEY_LEFT) ? kScrollPerTick : 0.0f);
    view.y += (IsKeyDown(KEY_DOWN) ? kScrollPerTick : 0.0f) - (IsKeyDown(KEY_UP) ? kScrollPerTick : 0.0f);
    // SetView runs only on a change, so still ticks write nothing to the broker or the grid.
    if (view.x != m_p2View.x || view.y != m_p2View.y) {
        SetView(view);
    }
}
