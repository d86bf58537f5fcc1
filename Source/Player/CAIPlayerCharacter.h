#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/CharacterAnimation/CAICharacterAnimation.h"
#include "Source/Level/LevelTypes.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

class CAIBoot;
class CAICharacterAnimationSystem;
class CSAP_FadeScreen;
class CSoundEventPlayback;
struct lua_State;

// A walk's completion: a plain function given the walk's context.
using PlayerActionCallback = void (*)(void* context);

// The hero: his position on the level, walking along routes planned over the
// collision cells, walking, running or sprinting with the energy that costs,
// the view that follows him, ground clicks turned into routes, and walk
// requests with completion callbacks for world objects, the global
// navigation, zones and scenario players. One live instance at a time
// (GetLiveInstance); other code does nothing when there is none.
//
// Level coordinates: floats, y growing toward the bottom of the screen. The
// hero entity's translation is in screen units (level point minus view), so
// it hangs under no level layer.
//
// The actions (pick-up, digging, chopping, shooting, throwing, smart
// pick-ups) live in CAIPlayerCharacterActions.cpp; damage, falls, death,
// respawn, forced animations and the saved state in
// CAIPlayerCharacterCondition.cpp.
class CAIPlayerCharacter : public C_AI, public CAICharacterAnimation::CEventListener
{
public:
    explicit CAIPlayerCharacter(CEntity* owner = nullptr);
    explicit CAIPlayerCharacter(const enXml& element);
    explicit CAIPlayerCharacter(CEntity& owner) : CAIPlayerCharacter(&owner) {}
    ~CAIPlayerCharacter() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // The single live hero, or null.
    static CAIPlayerCharacter* GetLiveInstance();

    // ---- walking requests: true when the walk starts ----
    bool WalkToEntity(CEntity* entity, PlayerActionCallback onReached, void* context,
                      PlayerActionCallback onCancelled);
    // Arrives once within `distance` of the final goal.
    bool WalkToEntityWithin(CEntity* entity, float distance, PlayerActionCallback onReached, void* context,
                            PlayerActionCallback onCancelled);
    // Straight there, no planning; no cancelled callback.
    bool WalkToPoint(const CVector2& point, PlayerActionCallback onReached, void* context);
    // Plans a route to the point's cell; `thorough` searches far longer and
    // keeps a running trip of the global navigation.
    bool WalkToPointByRoute(const CVector2& point, PlayerActionCallback onReached, void* context, bool thorough);
    // The planner behind the others: the cell's centre straight when the line
    // is walkable, else a path toward the target (ending at the reachable
    // cell nearest it). False, nothing changed, when no path exists.
    bool WalkToClickedPoint(const CollisionCell& start, const CollisionCell& target, bool thorough);
    // Everything dropped without callbacks.
    void StopWalking();
    // The pending walk is cancelled (its cancelled callback runs).
    void CancelWalk();
    void CancelPendingWalk(bool resetGlobalRoute);
    void ForgetPendingWalk();

    // ---- position and facing ----
    void SetPosition(const CVector2& point);
    // The view follows the hero (whole units, camera limits), then the hero
    // entity is placed on the screen.
    void UpdateEntityPosition(bool force);
    void SetDirectionByVector(const CVector2& vector);
    void TurnTowards(const CVector2& point);
    void SetDirectionByAngle(float degrees);
    void GoIdle(bool force);
    bool IsInWater() const;
    // The location number of the map cell under the hero; 0 off the grid.
    uint8_t GetCurrentLocation() const;

    void ConsumeWalkEnergy(float distance, bool running);

    // ---- mouse ----
    void HandleGroundClick();
    void UpdateFishingCursor();
    // Something the pointer carries (the trap being set) takes the clicks on
    // the ground this tick and the next, whichever of the two ticks first:
    // the hero neither walks to them nor picks up by them.
    void HoldGroundClicks() { m_iGroundClicksHeld = 2; }

    // The footstep handler of "WalkFootStep" and "RunFootStep": plays the
    // walk or run step of the ground underfoot (a footstep surface, shallow
    // or swamp water, the first terrain layer, else the unknown ground).
    // False for any other event.
    bool OnAnimationEvent(const hashstring& eventID, int32_t step, const hashstring& ownerName) override;

    // Kills the pick-ups dropped at the last death (before a save).
    void ClearPlayerDroppedItems() { ClearDroppedItems(); }

    // ---- actions (CAIPlayerCharacterActions.cpp) ----
    // Each running action owns one flag; the tick runs its update while the
    // flag is set, so the hero does not walk meanwhile. The finish callbacks
    // run only when the work is complete, never on an interruption.
    //
    // Two-part pick-up; the callback runs between the parts. False without
    // an animation system (the flag stays set; the next update clears it).
    bool StartPickUp(PlayerActionCallback callback, void* context);
    void UpdatePickUp();
    void CancelPickUp();
    // `target` is compared only. False without an animation system or below
    // the run threshold of energy ("pop_noenertodig" above the hero).
    bool StartDigging(void* target, int32_t strokes, PlayerActionCallback callback, void* context);
    // True while the digging goes on this tick.
    bool UpdateDigging();
    void StopDigging();
    // Strokes take `damagePerStroke` from the target's hit points; the
    // callback runs when they reach 0. Refused as digging is
    // ("pop_noenertochop").
    bool StartChopping(CEntity* target, int32_t damagePerStroke, PlayerActionCallback callback, void* context);
    bool UpdateChopping();
    void StopChopping();
    // One arrow, or one flying trap, at the target; callers turn the hero
    // first (TurnTowards). False without an animation system.
    bool StartBowAttack(CEntity* target);
    bool StartThrow(CEntity* target);
    bool UpdateShooting();
    bool UpdateThrow();
    void CancelShooting();
    // Pick-ups near the cursor: a left click stacks the nearest, a right
    // click cancels everything. True when the click was used.
    bool HandleSmartPickUp();

    bool IsPickingUp() const { return m_bPickingUp; }
    bool IsDigging() const { return m_bDigging; }
    bool IsLumbering() const { return m_bLumbering; }
    bool IsShooting() const { return m_bShooting; }
    int32_t GetDigStrokesLeft() const { return m_iDigStrokes; }

    // ---- condition (CAIPlayerCharacterCondition.cpp) ----
    // Takes `amount` of energy (a negative amount heals); `show` plays the
    // hurt animation, the sound and the red text, `flash` the red screen.
    // True when the energy is used up afterwards, or the hero was already
    // falling from standing or dead. False, nothing changed, without an
    // animation system.
    bool TakeDamage(float amount, bool show, bool flash);
    // One step of sitting down, falling, dying and the respawn; true while a
    // posture flag is set after it.
    bool UpdateFallAndDeath();
    bool IsFallingOrDead() const { return m_bStandFalling || m_bSitFalling || m_bDead; }
    bool IsSitting() const { return m_bSitting; }
    bool IsSittingDown() const { return m_bSittingDown; }
    bool IsStandFalling() const { return m_bStandFalling; }
    bool IsSitFalling() const { return m_bSitFalling; }
    bool IsDead() const { return m_bDead; }
    bool HasDeathFade() const { return m_pDeathFade != nullptr; }
    const std::string& GetAfterDeathMessage() const { return m_sAfterDeathMessage; }
    // Drops a share of the items of `sLooseItemsOnDeath` around the hero;
    // true when at least one pick-up was dropped.
    bool LoseItemsOnDeath();
    void ClearDroppedItems();
    const std::vector<int32_t>& GetDroppedItems() const { return m_droppedItemIDs; }
    // The hero plays the animation to its end; the empty name ends a forced
    // animation at once.
    void SetForcedAnimation(const hashstring& name);
    bool HasForcedAnimation() const { return m_bForcedAnimation; }

    // ForcedlyStopPlayer on this hero.
    void ForcedlyStop();
    // CancelPlayerWalkToObject on this hero: the walk, pick-up, digging and
    // chopping whose context (or target) is the object end.
    void CancelWalkToObject(const void* object);

    // "ForcedlyStopPlayer" for the game script states; the application
    // installs it as ScriptApiHooks().Player.
    static void RegisterScriptFunctions(lua_State* state);

    // ---- glow, ghost forest and footsteps (CAIPlayerCharacterGlow.cpp) ----
    // Once per tick each: the glow ability's charge, tint and carried light;
    // the ghost forest's drain, look and red flashes.
    void UpdateGlow(bool movie);
    void UpdateGhostForest(bool movie);
    // The ghost-forest look off at once (the respawn); `flash` shows the blue flash.
    void ResetGhostForest(bool flash);
    bool IsGhostForestLookOn() const { return m_bGhostForestLook; }

    // Null when the entity has none in its lifetime slot.
    CAICharacterAnimationSystem* GetAnimationSystem();

    // ---- state read by others ----
    const CVector2& GetGroundPosition() const { return m_p2Origin; }
    const CVector2& GetOrigin() const { return m_p2Origin; }
    // Origin and destination, without moving the view (restoring, tests).
    void SetGroundPosition(const CVector2& position);
    const CVector2& GetDestination() const { return m_p2Destination; }
    // Goal first; the next waypoint is the last.
    const std::vector<CVector2>& GetRoute() const { return m_route; }
    int32_t GetDirection() const { return m_eDirection; }
    bool    IsMoving() const { return m_bMoving; }
    bool    IsRunning() const { return m_bRunning; }
    // A scene's walk may make the hero run whatever the keys and movie mode
    // say; the walk player clears it when it ends.
    bool    IsRunModeOn() const { return m_bRunModeOn; }
    void    SetRunModeOn(bool on) { m_bRunModeOn = on; }
    bool    IsFishingPending() const { return m_bFishingPending; }
    bool    IsMovingAllowed() const { return m_bMovingAllowed; }
    void    SetMovingAllowed(bool allowed) { m_bMovingAllowed = allowed; }
    bool    HasPendingWalk() const { return m_onReached != nullptr; }
    const void* GetWalkContext() const { return m_pContext; }
    float   GetStopDistance() const { return m_fStopDistance; }

    // The XML parameters of walking.
    float GetWalkSpeed() const { return m_fWalkSpeed; }
    float GetRunSpeed() const { return m_fRunSpeed; }
    float GetSprintSpeed() const { return m_fSprintSpeed; }
    float GetRunModeOffEnergyThreshold() const { return m_fRunModeOffEnergyThreshold; }

private:
    void DecideRunning(bool movie);
    void Move(bool movie);
    void Arrive();
    void DropRoute();
    // The route becomes the path's cells (start last, dropped), goal first;
    // the destination its last point.
    void TakePath(std::vector<CollisionCell>& path);
    void StartFishing();
    // The walk's callbacks, no stop distance; the cooking ends.
    void SetPendingWalk(PlayerActionCallback onReached, void* context, PlayerActionCallback onCancelled);
    void SwitchAnimation(const hashstring& name);
    // "FootStepsSounds" of the component's element.
    void ReadFootStepsSounds(const enXml& element);

    // A walking and a running step's sound events; empty: none.
    struct tStepSounds
    {
        std::string sWalk;
        std::string sRun;
    };
    // The campfire and magic-fire cooking end whenever the hero sets off.
    static void CookingOff();
    // The tick's steps for the actions and the posture; true ends the tick.
    bool TickForcedAnimation();
    bool TickActions();
    void TickPickUpStack();
    // The start shared by the bow shot and the trap throw.
    bool StartShot(CEntity* target, bool throwMode);
    // The start shared by digging and chopping: the animation system, or
    // null without one or when too tired (the text shown above the hero).
    CAICharacterAnimationSystem* BeginWork(const char* tooTiredKey);
    // Every action ended, its callbacks forgotten (falls, loads).
    void ClearActionState();
    void ReleaseDigSound();
    // The step that ends with the hero dead: fade, respawn, fade-in.
    void UpdateDeath();
    void ReadLooseItems(const enXml& element);

    std::vector<CVector2> m_route;
    CVector2 m_p2Origin;
    CVector2 m_p2Destination;

    float    m_fWalkSpeed = 1.0f;
    float    m_fRunSpeed = 2.0f;
    float    m_fSprintSpeed = 4.0f;
    float    m_fEnergyConsumptionWalk = 0.0f;
    float    m_fEnergyConsumptionRun = 0.0f;
    float    m_fEnergyConsumptionSprint = 0.0f;
    float    m_fEnergyConsumptionChop = 0.0f;
    float    m_fEnergyConsumptionDig = 0.0f;
    float    m_fGlowAccumulationSpeed = 1.0f;
    float    m_fGlowConsumptionSpeed = 1.0f;
    uint32_t m_dwGlowSelfIllumColor = 0xFFFFFFFFu;
    bool     m_bDefaultIsRunMode = false;
    float    m_fRunModeOffEnergyThreshold = 20.0f;
    bool     m_bAlwaysRunOnDanger = false;
    float    m_fSmartPickUpRadius = 50.0f;
    int32_t  m_iGhostForestUpdateLag = 100;
    float    m_fGhostForestEnergyConsumption = 0.0f;
    int32_t  m_iGhostForestRedScreenTimeRun = 100;
    int32_t  m_iGhostForestRedScreenTimeWalk = 100;

    int32_t  m_iDelayCounter = 0;   // ticks until a held button may re-plan
    int32_t  m_iGroundClicksHeld = 0;   // ticks the ground clicks stay taken
    bool     m_bMoving = false;
    bool     m_bPickingUp = false;
    bool     m_bDigging = false;
    bool     m_bLumbering = false;
    bool     m_bShooting = false;
    int32_t  m_eDirection = CD_Down;
    CAICharacterAnimationSystem* m_pAnimationSystem = nullptr;   // the owner's; not owned
    bool                         m_bWarnedNoAnimationSystem = false;   // its absence is said once
    bool     m_bMovingStarted = false;
    bool     m_bMovingAllowed = true;
    bool     m_bRunning = false;
    bool     m_bRunModeOn = false;
    bool     m_bSprint = false;
    bool     m_bFishingPending = false;
    CVector2 m_p2FishingDirection;

    PlayerActionCallback m_onReached = nullptr;
    PlayerActionCallback m_onCancelled = nullptr;
    void*                m_pContext = nullptr;
    float                m_fStopDistance = -1.0f;   // -1: none

    bool m_bListenerRegistered = false;

    bool                     m_bGhostForestLook = false;
    tStepSounds              m_unknownSurfaceSteps;
    tStepSounds              m_shallowWaterSteps;
    tStepSounds              m_swampWaterSteps;
    std::vector<tStepSounds> m_surfaceSteps;   // by ground-surface number
    // Actions.
    PlayerActionCallback m_onPickedUp = nullptr;
    void*                m_pPickUpContext = nullptr;
    int32_t              m_iDigStrokes = 0;
    void*                m_pDigTarget = nullptr;   // compared only
    PlayerActionCallback m_onDug = nullptr;
    void*                m_pDigContext = nullptr;
    std::shared_ptr<CSoundEventPlayback> m_digSound;
    int32_t              m_iChopDamage = 10;
    CEntity*             m_pChopTarget = nullptr;  // not owned
    PlayerActionCallback m_onChopped = nullptr;
    void*                m_pChopContext = nullptr;
    bool                 m_bThrowMode = false;
    CEntity*             m_pShootTarget = nullptr; // not owned; cleared at the launch
    CVector2             m_p2ShootTarget;

    // Condition.
    bool                             m_bSitting = false;
    bool                             m_bSittingDown = false;
    bool                             m_bStandFalling = false;
    bool                             m_bSitFalling = false;
    bool                             m_bDead = false;
    std::unique_ptr<CSAP_FadeScreen> m_pDeathFade;   // from the death's fade-out to the end of the fade-in
    std::string                      m_sAfterDeathMessage;
    bool                             m_bForcedAnimation = false;
    hashstring                       m_sForcedAnimation;
    std::vector<std::string>         m_looseItems;   // item IDs of "sLooseItemsOnDeath"
    float                            m_fLooseItemsAmount = 15.0f;   // percent
    std::vector<int32_t>             m_droppedItemIDs;
    std::vector<CollisionCell>       m_droppedItemCells;
};

// Write "Game\Recipes\bEnableCampFireCooking" or "bEnableMagicFireCooking"
// and refresh every open window.
void EnableCampFireCooking(bool enable);
void EnableMagicFireCooking(bool enable);
// 100 while the protection magic runs ("View\Magic\bMagic3Active"), else 0.
float GetPlayerMagicProtection();
// Stops the hero's walk, pick-up and shooting and empties the pick-up stack
// (scenario players, magic, scripts). Nothing without a hero.
void ForcedlyStopPlayer();

// "Flying Text Message" 100 units above the hero in the text's colour (ARGB).
// Null without a hero or when the entity cannot be made.
CEntity* ShowFlyingTextAbovePlayer(const std::string& text, uint32_t color);

// The broker's "Game\fEnergy", 50 when absent.
float GetPlayerEnergy();

// The level point at the centre of the screen.
CVector2 GetScreenCentreLevelPoint();

// A screen point (an entity's global translation) as a level point: the
// scene is drawn translated by half a unit less than the view origin.
CVector2 ScreenToLevelPoint(const CVector3& screen);

// Registers "CAIPlayerCharacter" and "CAICharacterAnimationSystem" with the
// component factory.
void RegisterPlayerCharacterClass(CAIBoot& boot);
