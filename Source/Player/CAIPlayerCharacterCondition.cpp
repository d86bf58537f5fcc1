// The hero's condition: energy lost to damage, sitting down, falling, dying
// and the respawn, the items lost on death, forced animations, the stops
// that scenario players and scripts ask for, and the saved state.
#include <cmath>
#include <cstdio>
#include <exception>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CancelPlayerWalkToObject.h"
#include "Source/Player/PlayerText.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/CSoundEvent.h"
#include "engine/xml/enXml.h"

namespace
{
// The reminder that the hero cannot move shows every 5 s of sitting.
constexpr int32_t kSittingReminderTicks = 300;
// The direction the hero faces after respawning.
constexpr int32_t kUpRight = 7;

struct tConditionNames
{
    hashstring Idle{"Idle"}, Damage{"Damage"}, Sit{"Sit"}, SitFall{"SitFall"}, StandUp{"StandUp"};
};
const tConditionNames& Names()
{
    static const tConditionNames s_names;
    return s_names;
}

// The keys used for the saved state and for the XML that ReadLooseItems reads.
struct tStateKeys
{
    hashstring p2Origin{"p2Origin"}, p2Destination{"p2Destination"}, ap2Route{"ap2Route"};
    hashstring iDelayCounter{"iDelayCounter"}, bMoving{"bMoving"}, bRunModeOn{"bRunModeOn"};
    hashstring bPickingUp{"bPickingUp"}, bDigging{"bDigging"}, bLumbering{"bLumbering"}, bShooting{"bShooting"};
    hashstring eLastDirection{"eLastDirection"}, bMovingStarted{"bMovingStarted"}, bMovingAllowed{"bMovingAllowed"};
    hashstring bSitting{"bSitting"}, bSittingDown{"bSittingDown"}, bStandFalling{"bStandFalling"};
    hashstring bSitFalling{"bSitFalling"}, bDead{"bDead"}, sAfterDeathMessage{"sAfterDeathMessage"};
    hashstring sActiveAnimation{"sActiveAnimation"}, fActiveAnimationPosition{"fActiveAnimationPosition"};
    hashstring FootStepsSounds{"FootStepsSounds"}, OnSurfaces{"OnSurfaces"};
    hashstring sLooseItemsOnDeath{"sLooseItemsOnDeath"}, fLooseItemsAmount{"fLooseItemsAmount"};
};
const tStateKeys& Keys()
{
    static const tStateKeys s_keys;
    return s_keys;
}

// Ticks spent sitting without energy, for the reminder.
int32_t s_iSittingTicks = 0;

int32_t RoundHalfAway(float value)
{
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
    return int32_t(value >= 0.0f ? std::floor(value + 0.5f) : std::ceil(value - 0.5f));
}

void PlaySound(const char* name)
{
    CMusicManager::Instance().PlaySoundByName(name);
}

std::string PointText(const CVector2& point)
{
    char text[64];
    // The "x,y" form matches the "%f,%f" that LoadState scans, so (12.5, 3) is written as
    // "12.5,3".
    std::snprintf(text, sizeof(text), "%g,%g", double(point.x), double(point.y));
    return text;
}

CLevel& Level()
{
    return CLevelManager::Instance().GetLevel();
}

void SetPickUpBit(const CollisionCell& cell, bool set)
{
    // The map is row-major: cell (3,2) is byte 2*kCollisionGridSize+3. Only PickUpBit changes, and
    // the other bits keep their values.
    uint8_t& byte = Level().GetCollisionMapForPickUps()[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)];
    byte = set ? uint8_t(byte | PickUpBit) : uint8_t(byte & ~PickUpBit);
}

void CancelFishing()
{
    // Only runs when a fishing instance is live.
    if (CAIPlayerFishing* fishing = CAIPlayerFishing::GetLiveInstance()) {
        fishing->CancelFishing();
    }
}
}  // namespace

// ---- damage ----

bool CAIPlayerCharacter::TakeDamage(float amount, bool show, bool flash)
{
    // Positive damage while falling or dead is ignored and still reports death. A negative amount
    // heals and passes through, which is how the respawn adds energy.
    if ((m_bStandFalling || m_bDead) && amount > 0.0f) {
        return true;
    }
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!system) {
        return false;
    }
    const tConditionNames& names = Names();
    const float            oldEnergy = GetPlayerEnergy();
    float                  newEnergy = oldEnergy - amount;
    // Energy 5 with amount 7 gives -2, which is clamped to 0 and starts the stand-fall. Every
    // action and walk is cancelled, and Sit is applied at once.
    if (newEnergy < kFloatEpsilon) {
        m_bSitting = false;
        m_bStandFalling = true;
        newEnergy = 0.0f;
        m_sAfterDeathMessage = PlayerText("pop_dead");
        if (LoseItemsOnDeath()) {
            m_sAfterDeathMessage += "\n" + PlayerText("pop_lostit");
        }
        CancelFishing();
        CancelWalk();
        ClearActionState();
        system->SwitchAnimation(names.Sit);
        system->ApplyAnimationFrame();
        // Dropping any old fade makes UpdateDeath start a new one for this death.
        m_pDeathFade.reset();
    } else if (show && (system->GetActiveAnimationName() == names.Idle ||
                        system->GetActiveAnimationName() == names.Damage)) {
        // The damage animation replays only from Idle or Damage, so the animations of other
        // actions are not cut off.
        system->SwitchAnimation(names.Damage);
        system->RestartAnimation();
    }
    if (show && amount > 0.00001f) {
        PlaySound("hero_hurt");
    }
    // Energy lives in the broker, where GetPlayerEnergy reads it.
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", newEnergy);
    if (show) {
        // A translation is data: it fills only a checked "%d" or "%i", never
        // reaches printf.
        const std::string text = CLocalisation::Instance().FormatTranslation(
            "pop_gotdam", {CLocalisation::NumberArgument(RoundHalfAway(oldEnergy - newEnergy))});
        ShowFlyingTextAbovePlayer(text, 0xFFFF0000u);
    }
    if (flash) {
        gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("FullScreenSaturateRed"));
    }
    // Returns true when energy is at or below epsilon after this change.
    return newEnergy <= kFloatEpsilon;
}

void CAIPlayerCharacter::ClearActionState()
{
    // Each cancel does nothing when its own action is not running.
    CancelShooting();
    CancelPickUp();
    StopDigging();
    StopChopping();
}

// ---- falling, death and respawn ----

bool CAIPlayerCharacter::UpdateFallAndDeath()
{
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // No posture changes during movie mode, while loading, or without an animation system.
    if (IsMovieModeOn() || CAIGameLogic::IsLoading() || !system) {
        return false;
    }
    const tConditionNames& names = Names();
    const float            energy = GetPlayerEnergy();
    const auto anyPosture = [this] { return m_bSitting || m_bSittingDown || m_bStandFalling || m_bSitFalling || m_bDead; };
    // Only zero energy starts a posture: with food in the inventory the hero sits down, and
    // without food he falls toward death and may lose items.
    if (!anyPosture()) {
        if (energy > kFloatEpsilon) {
            return false;
        }
        CancelWalk();
        if (CInventoryManager::Instance().HaveSomethingToEat()) {
            ShowFlyingTextAbovePlayer(PlayerText("pop_noenertomove"), 0xFFFFFFFFu);
            m_bSittingDown = true;
            system->SwitchAnimation(names.Sit);
            s_iSittingTicks = 0;
        } else {
            m_bStandFalling = true;
            system->SwitchAnimation(names.Sit);
            m_sAfterDeathMessage = PlayerText("pop_foodininv");
            if (LoseItemsOnDeath()) {
                m_sAfterDeathMessage += "\n" + PlayerText("pop_lostit");
            }
        }
    }
    const hashstring& active = system->GetActiveAnimationName();
    const bool        playing = system->IsAnimationPlaying();
    // Exactly one posture branch runs per tick. For a sitting hero, a stand-fall wins, regained
    // energy goes idle, having food shows a reminder on ticks 300, 600 and so on, and otherwise he
    // falls from sitting.
    if (m_bSitting) {
        if (m_bStandFalling) {
            m_bSitting = false;
        } else if (energy > kFloatEpsilon) {
            m_bSitting = false;
            GoIdle(false);
        } else if (CInventoryManager::Instance().HaveSomethingToEat()) {
            if (++s_iSittingTicks % kSittingReminderTicks == 0) {
                ShowFlyingTextAbovePlayer(PlayerText("pop_noenertomove"), 0xFFFFFFFFu);
            }
        } else {
            m_bSitting = false;
            m_bSitFalling = true;
            system->SwitchAnimation(names.SitFall);
            if (LoseItemsOnDeath()) {
                m_sAfterDeathMessage = PlayerText("pop_lostit");
            }
        }
    } else if (m_bSittingDown) {
        if (!playing) {
            m_bSitting = true;
            m_bSittingDown = false;
        }
    } else if (m_bSitFalling) {
        if (!playing) {
            m_bSitFalling = false;
            m_bDead = true;
        }
    } else if (m_bStandFalling) {
        if (!playing) {
            if (active == names.Sit) {
                system->SwitchAnimation(names.SitFall);
            } else if (active == names.SitFall) {
                m_bStandFalling = false;
                m_bDead = true;
            }
        } else if (active != names.Sit && active != names.SitFall) {
            system->SwitchAnimation(names.SitFall);
        }
    } else if (m_bDead) {
        UpdateDeath();
    }
    // Returns true while any posture remains after this tick's changes, so callers treat the hero
    // as busy.
    return anyPosture();
}

void CAIPlayerCharacter::UpdateDeath()
{
    // The first call of a death fades out and closes all windows. Update returning true keeps both
    // phases waiting.
    if (!m_pDeathFade) {
        m_pDeathFade = std::make_unique<CSAP_FadeScreen>();
        m_pDeathFade->FadeOut();
        Interface::CloseAllWindows();
    }
    if (m_pDeathFade->Update()) {
        return;
    }
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // When the fade-out ends, the hero moves to the respawn point, heals by 50 (energy 0 gives 50)
    // with a flash, and starts the fade-in with StandUp forced. When the fade-in ends, the next
    // branch restores control and shows the message.
    if (m_pDeathFade->bFadeOut) {
        CScenarioTopic::Instance().MoveObject("Hero", "Hero_Respawn");
        TakeDamage(-50.0f, false, true);
        ResetGhostForest(true);
        CPickUpObjectsManager::Instance().ClearStack();
        m_pDeathFade->FadeIn();
        system->SwitchAnimation(Names().Idle);
        m_eDirection = kUpRight;
        system->SetDirection(m_eDirection);
        system->SetInWater(IsInWater());
        SetForcedAnimation(Names().StandUp);
        ClearDroppedItems();
        return;
    }
    m_pDeathFade.reset();
    m_bDead = false;
    GoIdle(false);
    ShowFlyingTextAbovePlayer(m_sAfterDeathMessage, 0xFFFFFFFFu);
    Interface::EnableBaloonToSpawn(BALOON_HERO_DEATH);
}

// ---- items lost on death ----

bool CAIPlayerCharacter::LoseItemsOnDeath()
{
    // The negated comparison also rejects a NaN amount.
    if (m_looseItems.empty() || !(m_fLooseItemsAmount >= kFloatEpsilon)) {
        return false;
    }
    // Drops from an earlier death are removed first, so only this death's items lie on the ground.
    ClearDroppedItems();
    CollisionCell centre;
    if (!CLevel::WorldToCollisionCell(m_p2Origin, centre, true)) {
        return false;
    }
    CLevel&                    level = Level();
    std::vector<CollisionCell> candidates;
    // The window spans 10 by 10 cells, from -5 to +4 around the hero's cell, clipped to the grid.
    for (int32_t y = centre.y - 5; y <= centre.y + 4; ++y) {
        for (int32_t x = centre.x - 5; x <= centre.x + 4; ++x) {
            if (x < 0 || y < 0 || x >= kCollisionGridSize || y >= kCollisionGridSize) {
                continue;
            }
            const uint8_t byte = level.GetCollisionByte(CollisionCell{x, y});
            if (byte == 0 || byte == 2 || byte == 4) {
                candidates.push_back(CollisionCell{x, y});
            }
        }
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    for (const std::string& id : m_looseItems) {
        const int32_t have = inventory.GetInventoryItemAmount(id);
        // With 7 held and an amount of 50, 3.5 rounds to 4 lost.
        int32_t       lose = RoundHalfAway(float(have) * m_fLooseItemsAmount * 0.01f);
        if (lose == 0) {
            continue;
        }
        const int32_t reserved = inventory.NumItemsReserved(id);
        // Reserved items are kept: with 10 held, 5 to lose and 8 reserved, only 2 are lost. With
        // 10 reserved, nothing is lost.
        if (reserved > 0 && have - lose < reserved) {
            lose = have - reserved;
            if (lose <= 0) {
                continue;
            }
        }
        // Items are removed even when no free cell or no entity is left for them, so those are
        // lost without being dropped.
        inventory.RemoveItemFromInventory(id, lose, false);
        if (candidates.empty()) {
            continue;
        }
        CEntity* const entity = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(id));
        if (!entity) {
            continue;
        }
        // With 10 candidates and a draw of 16384, k is 5. The cell is then erased, so two drops
        // never share a cell.
        const size_t        k = size_t(CRandom::Next()) * candidates.size() / 32768u;
        const CollisionCell cell = candidates[k];
        candidates.erase(candidates.begin() + std::ptrdiff_t(k));
        SetPickUpBit(cell, true);
        m_droppedItemCells.push_back(cell);
        const CVector2 point = CLevel::CollisionCellToWorld(cell);
        CMatrix&       m = entity->Matrix();
        m.m[3][0] = point.x;
        m.m[3][1] = point.y;
        m.m[3][2] = DepthFromGroundY(point.y);
        m_droppedItemIDs.push_back(entity->GetID());
        CStaticGrid::Instance().AddToDynamicLayer(entity);
    }
    // Only this call's drops count, since the earlier ones were cleared above.
    return !m_droppedItemIDs.empty();
}

void CAIPlayerCharacter::ClearDroppedItems()
{
    for (const int32_t id : m_droppedItemIDs) {
        // Entities that are already gone are skipped. The cells' pick-up bits are cleared either
        // way.
        if (CEntity* entity = gaEntityManager::Instance().GetEntityByID(id)) {
            entity->Kill();
        }
    }
    m_droppedItemIDs.clear();
    for (const CollisionCell& cell : m_droppedItemCells) {
        SetPickUpBit(cell, false);
    }
    m_droppedItemCells.clear();
}

void CAIPlayerCharacter::ReadLooseItems(const enXml& element)
{
    const tStateKeys&  k = Keys();
    const enXml* const footsteps = element.FindChild(k.FootStepsSounds);
    // Without FootStepsSounds holding OnSurfaces, the earlier list and amount stay unchanged.
    if (!footsteps || !footsteps->FindChild(k.OnSurfaces)) {
        return;
    }
    std::string list;
    element.GetStringSubParameter(k.sLooseItemsOnDeath, list);
    element.GetFloatSubParameter(k.fLooseItemsAmount, m_fLooseItemsAmount);
    m_looseItems.clear();
    if (list.empty()) {
        return;
    }
    // Every separator ends a piece: empty pieces stay.
    std::string piece;
    // "a;b,,c" gives "a", "b", "", "c", and a trailing separator adds a final empty piece.
    for (const char c : list) {
        if (c == ';' || c == ',') {
            m_looseItems.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    m_looseItems.push_back(piece);
}

// ---- forced animations and stops ----

void CAIPlayerCharacter::SetForcedAnimation(const hashstring& name)
{
    // An empty name ends any forced animation and goes idle.
    if (name.str().empty()) {
        m_bForcedAnimation = false;
        m_sForcedAnimation = hashstring();
        GoIdle(true);
        return;
    }
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // The forced state changes only when the switch succeeds, so a failed switch keeps the
    // previous forced animation.
    if (system && system->SwitchAnimation(name)) {
        m_bForcedAnimation = true;
        m_sForcedAnimation = name;
    }
}

bool CAIPlayerCharacter::TickForcedAnimation()
{
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (!m_bForcedAnimation || !system) {
        return false;
    }
    // When another animation has taken over, the forced state ends without going idle.
    if (system->GetActiveAnimationName() != m_sForcedAnimation) {
        m_bForcedAnimation = false;
        return false;
    }
    if (!system->IsAnimationPlaying()) {
        m_bForcedAnimation = false;
        GoIdle(true);
        return false;
    }
    // While the forced animation plays, falling and death still advance, and the position and
    // water state are kept current.
    UpdateFallAndDeath();
    UpdateEntityPosition(false);
    system->SetInWater(IsInWater());
    return true;
}

void ForcedlyStopPlayer()
{
    // Does nothing when no player is live.
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (player) {
        player->ForcedlyStop();
    }
}

void CAIPlayerCharacter::ForcedlyStop()
{
    CancelWalk();
    CancelPickUp();
    CancelShooting();
    CPickUpObjectsManager::Instance().ClearStack();
}

void CAIPlayerCharacter::CancelWalkToObject(const void* object)
{
    // Objects are matched only by pointer against the stored contexts and targets.
    if (m_onReached && m_pContext == object) {
        CancelWalk();
    }
    if (m_bPickingUp && m_onPickedUp && m_pPickUpContext == object) {
        CancelPickUp();
    }
    // Work on an object that goes away could never finish.
    if (m_bDigging && (m_pDigContext == object || m_pDigTarget == object)) {
        StopDigging();
    }
    if (m_bLumbering && (m_pChopContext == object || m_pChopTarget == object)) {
        StopChopping();
    }
}

void CAIPlayerCharacter::RegisterScriptFunctions(lua_State* state)
{
    // A registration failure is logged at level 0 and not passed on.
    try {
        luabind::module(state)[luabind::def("ForcedlyStopPlayer", &ForcedlyStopPlayer)];
    } catch (const std::exception& e) {
        CDebugLog::Instance().LogLevel(0, "Error! Failed to register the player's script functions: %s", e.what());
    }
}

// ---- saved state ----

bool CAIPlayerCharacter::SaveState(enXml& element) const
{
    const tStateKeys& k = Keys();
    element.SetStringSubParameter(k.p2Origin, PointText(m_p2Origin));
    element.SetStringSubParameter(k.p2Destination, PointText(m_p2Destination));
    std::string route;
    for (const CVector2& point : m_route) {
        // Route points are joined with ";", so two points give "1,2;3,4".
        route += (route.empty() ? "" : ";") + PointText(point);
    }
    element.SetStringSubParameter(k.ap2Route, route);
    element.SetIntSubParameter(k.iDelayCounter, m_iDelayCounter);
    // Action and movement flags are always saved as false, so a loaded game never resumes a walk
    // or an action.
    for (const hashstring* key : {&k.bMoving, &k.bRunModeOn, &k.bPickingUp, &k.bDigging, &k.bLumbering, &k.bShooting}) {
        element.SetBoolSubParameter(*key, false);
    }
    element.SetIntSubParameter(k.eLastDirection, m_eDirection);
    element.SetBoolSubParameter(k.bMovingStarted, false);
    element.SetBoolSubParameter(k.bMovingAllowed, true);
    element.SetBoolSubParameter(k.bSitting, m_bSitting);
    element.SetBoolSubParameter(k.bSittingDown, m_bSittingDown);
    element.SetBoolSubParameter(k.bStandFalling, m_bStandFalling);
    element.SetBoolSubParameter(k.bSitFalling, m_bSitFalling);
    element.SetBoolSubParameter(k.bDead, m_bDead);
    element.SetStringSubParameter(k.sAfterDeathMessage, m_sAfterDeathMessage);
    // The const_cast only reaches a getter; the system is then only read.
    CAICharacterAnimationSystem* const system = const_cast<CAIPlayerCharacter*>(this)->GetAnimationSystem();
    if (system) {
        element.SetStringSubParameter(k.sActiveAnimation, system->GetActiveAnimationName().str());
        element.SetFloatSubParameter(k.fActiveAnimationPosition, system->GetAnimationPosition());
    }
    return true;
}

bool CAIPlayerCharacter::LoadState(const enXml& element)
{
    const tStateKeys& k = Keys();
    std::string       text;
    float             x = 0.0f, y = 0.0f;
    // A damaged value keeps the position the hero has.
    if (element.GetStringSubParameter(k.p2Origin, text) && std::sscanf(text.c_str(), "%f,%f", &x, &y) == 2 &&
        std::isfinite(x) && std::isfinite(y)) {
        m_p2Origin = CVector2(x, y);
    }
    // The destination is set to the origin and the route is dropped, so the loaded hero stands
    // still.
    m_p2Destination = m_p2Origin;
    DropRoute();
    m_iDelayCounter = 0;
    m_bMoving = m_bRunning = false;
    // Actions are cancelled while their old flags are still set, so each cancel actually runs
    // before the flags are zeroed.
    ClearActionState();
    m_bPickingUp = m_bDigging = m_bLumbering = m_bShooting = m_bThrowMode = false;
    m_iDigStrokes = 0;
    m_pDigTarget = m_pDigContext = m_pChopContext = m_pPickUpContext = nullptr;
    m_onDug = m_onChopped = m_onPickedUp = nullptr;
    m_pChopTarget = m_pShootTarget = nullptr;
    m_onReached = m_onCancelled = nullptr;
    m_pContext = nullptr;
    m_fStopDistance = -1.0f;
    m_eDirection = CD_Down;
    m_bMovingStarted = true;
    m_bFishingPending = false;

    m_bSitting = element.GetBoolSubParameterRet(k.bSitting, false);
    m_bSittingDown = element.GetBoolSubParameterRet(k.bSittingDown, false);
    m_bStandFalling = element.GetBoolSubParameterRet(k.bStandFalling, false);
    m_bSitFalling = element.GetBoolSubParameterRet(k.bSitFalling, false);
    m_bDead = element.GetBoolSubParameterRet(k.bDead, false);
    m_sAfterDeathMessage.clear();
    element.GetStringSubParameter(k.sAfterDeathMessage, m_sAfterDeathMessage);
    std::string animation;
    element.GetStringSubParameter(k.sActiveAnimation, animation);
    float position = 0.0f;
    element.GetFloatSubParameter(k.fActiveAnimationPosition, position);
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // The saved animation and its position are restored only when a posture is active.
    if ((m_bSitting || m_bSittingDown || m_bStandFalling || m_bSitFalling || m_bDead) && system) {
        system->SwitchAnimation(hashstring(animation));
        system->SetAnimationPosition(position);
    }
    // A fade running before the load is destroyed along with its entity. If the hero is loaded
    // dead, the next UpdateDeath starts a new fade.
    if (m_pDeathFade) {
        m_pDeathFade.reset();
        CSAP_FadeScreen::KillFadeEntity();
    }
    ReleaseDigSound();
    ClearDroppedItems();
    UpdateEntityPosition(true);
    return true;
}
