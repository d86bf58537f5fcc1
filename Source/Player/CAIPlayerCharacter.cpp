/*
 * Controls the hero: walking, running and energy, the view that follows the hero, ground clicks,
 * and the hand-over to fishing. The most recently made hero is the live instance that free
 * functions and other components query. Each tick runs in a fixed order: listener setup, counters,
 * forced animation, glow and ghost forest, actions, navigation and mouse, the pick-up stack, the
 * run decision, one movement step, then placement of the entity and the view. Walk requests set a
 * destination, a route of level points taken from its back, and optional reached and cancelled
 * callbacks that share one context pointer.
 */
#include "Source/Player/CAIPlayerCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Source/GlobalNavigation/CGlobalNavigationManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIFootStepsSurface.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace
{
// Set by each constructor and cleared only by the destructor of the instance it still points at,
// so destroying an older hero leaves a newer one live.
CAIPlayerCharacter* s_pLive = nullptr;

// Half the logical screen: the view is centred on the hero.
constexpr float kHalfScreenX = 512.0f;
constexpr float kHalfScreenY = 384.0f;
// Step limits for the path finder: ordinary clicks use the small one and thorough requests the
// large one.
constexpr int32_t kClickPlanLimit = 5000;
constexpr int32_t kThoroughPlanLimit = 1000000;
// While the button is held, a route is planned at most once per this many ticks.
constexpr int32_t kReplanTicks = 10;

// Animation names, built once on first use.
struct tNames
{
    hashstring Idle{"Idle"}, Walk{"Walk"}, Run{"Run"}, Sprint{"Sprint"}, Damage{"Damage"};
    hashstring WalkFootStep{"WalkFootStep"}, RunFootStep{"RunFootStep"};
};
const tNames& Names()
{
    static const tNames s_names;
    return s_names;
}

// Data keys read by the XML constructor.
struct tKeys
{
    hashstring fWalkSpeed{"fWalkSpeed"}, fRunSpeed{"fRunSpeed"}, fSprintSpeed{"fSprintSpeed"};
    hashstring fEnergyConsumptionWalk{"fEnergyConsumptionWalk"}, fEnergyConsumptionRun{"fEnergyConsumptionRun"};
    hashstring fEnergyConsumptionSprint{"fEnergyConsumptionSprint"};
    hashstring fEnergyConsumptionChop{"fEnergyConsumptionChop"}, fEnergyConsumptionDig{"fEnergyConsumptionDig"};
    hashstring fGlowAccumulationSpeed{"fGlowAccumulationSpeed"}, fGlowConsumptionSpeed{"fGlowConsumptionSpeed"};
    hashstring dwGlowSelfIllumColor{"dwGlowSelfIllumColor"}, bDefaultIsRunMode{"bDefaultIsRunMode"};
    hashstring fRunModeOffEnergyThreshold{"fRunModeOffEnergyThreshold"}, bAlwaysRunOnDanger{"bAlwaysRunOnDanger"};
    hashstring fSmartPickUpRadius{"fSmartPickUpRadius"}, fGhostForestUpdateLag{"fGhostForestUpdateLag"};
    hashstring fGhostForestEnergyConsumption{"fGhostForestEnergyConsumption"};
    hashstring fGhostForestRedScreenTimeRun{"fGhostForestRedScreenTimeRun"};
    hashstring fGhostForestRedScreenTimeWalk{"fGhostForestRedScreenTimeWalk"};
    hashstring ptOrigin{"ptOrigin"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// Seconds in data, ticks in the game: truncated toward zero.
int32_t SecondsToTicks(float seconds)
{
    const float ticks = seconds * kTicksPerSecond;
    // Out-of-range and NaN products fail both tests and give 0; -0.9 ticks truncates to 0 and 2.9
    // to 2.
    return ticks >= -2147483648.0f && ticks < 2147483648.0f ? int32_t(ticks) : 0;
}

float RoundHalfAway(float value)
{
    // Example: 2.5 gives 3, -2.5 gives -3, and 2.4 gives 2.
    return value >= 0.0f ? std::floor(value + 0.5f) : std::ceil(value - 0.5f);
}

CLevel& Level()
{
    return CLevelManager::Instance().GetLevel();
}

bool IsWalkableType(uint8_t cellByte)
{
    // Only the passability bits count; types 0, 2 and 4 are walkable, and any other type rules out
    // a straight walk to the cell.
    const uint8_t type = cellByte & kPassabilityBits;
    return type == 0 || type == 2 || type == 4;
}

bool IsShiftHeld()
{
    const CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
    // Either shift key counts; no keyboard means not held.
    return keyboard && (keyboard->IsKeyDown(KEY_LEFTSHIFT) || keyboard->IsKeyDown(KEY_RIGHTSHIFT));
}

CVector2 GetMousePosition()
{
    return PlayerMousePosition();
}

const CEntity* TopmostMouseHit()
{
    return PlayerTopmostMouseHit();
}

CVector2 ViewOrigin()
{
    return PlayerViewOrigin();
}
}   // namespace

CVector2 PlayerMousePosition()
{
    const CBroker& broker = CBroker::Instance();
    // Missing broker values read as 0.
    return CVector2(broker.GetFloatSubParameterRet("Mouse\\fXPosition", 0.0f),
                    broker.GetFloatSubParameterRet("Mouse\\fYPosition", 0.0f));
}

const CEntity* PlayerTopmostMouseHit()
{
    const enHitManager* hits = enHitManager::GetLiveInstance();
    return hits ? hits->GetTopmostMouseHit() : nullptr;
}

CVector2 PlayerViewOrigin()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

bool PlayerButtonPressed(int button)
{
    const CInputDeviceMouse* device = CInputDeviceMouse::Current();
    return device && device->IsButtonPressed(button);
}

void SetPlayerMouseCursor(const char* name, bool force)
{
    CBroker&    broker = CBroker::Instance();
    std::string current;
    // Without force, a cursor that is already set and non-empty is kept, so a cursor chosen
    // earlier wins over this one.
    if (force || !broker.GetStringSubParameter("Mouse\\sCursor", current) || current.empty()) {
        broker.SetStringSubParameter("Mouse\\sCursor", name);
    }
}

// ---- construction ----

CAIPlayerCharacter::CAIPlayerCharacter(CEntity* owner) : C_AI(owner)
{
    s_pLive = this;
}

// Delegates with a null owner, so a hero read from data also becomes the live instance at once.
CAIPlayerCharacter::CAIPlayerCharacter(const enXml& element) : CAIPlayerCharacter(static_cast<CEntity*>(nullptr))
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fWalkSpeed, m_fWalkSpeed);
    element.GetFloatSubParameter(k.fRunSpeed, m_fRunSpeed);
    element.GetFloatSubParameter(k.fSprintSpeed, m_fSprintSpeed);
    element.GetFloatSubParameter(k.fEnergyConsumptionWalk, m_fEnergyConsumptionWalk);
    element.GetFloatSubParameter(k.fEnergyConsumptionRun, m_fEnergyConsumptionRun);
    element.GetFloatSubParameter(k.fEnergyConsumptionSprint, m_fEnergyConsumptionSprint);
    element.GetFloatSubParameter(k.fEnergyConsumptionChop, m_fEnergyConsumptionChop);
    element.GetFloatSubParameter(k.fEnergyConsumptionDig, m_fEnergyConsumptionDig);
    // Rates given per second and times given in seconds become per tick and
    // ticks; a missing key keeps the default as it is.
    const auto perTick = [&](const hashstring& key, float& field) {
        float perSecond = 0.0f;
        if (element.GetFloatSubParameter(key, perSecond)) {
            field = perSecond * kTickInterval;
        }
    };
    const auto ticks = [&](const hashstring& key, int32_t& field) {
        float seconds = 0.0f;
        if (element.GetFloatSubParameter(key, seconds)) {
            field = SecondsToTicks(seconds);
        }
    };
    perTick(k.fGlowAccumulationSpeed, m_fGlowAccumulationSpeed);
    perTick(k.fGlowConsumptionSpeed, m_fGlowConsumptionSpeed);
    element.GetDwordSubParameter(k.dwGlowSelfIllumColor, m_dwGlowSelfIllumColor);
    element.GetBoolSubParameter(k.bDefaultIsRunMode, m_bDefaultIsRunMode);
    element.GetFloatSubParameter(k.fRunModeOffEnergyThreshold, m_fRunModeOffEnergyThreshold);
    element.GetBoolSubParameter(k.bAlwaysRunOnDanger, m_bAlwaysRunOnDanger);
    element.GetFloatSubParameter(k.fSmartPickUpRadius, m_fSmartPickUpRadius);
    ticks(k.fGhostForestUpdateLag, m_iGhostForestUpdateLag);
    perTick(k.fGhostForestEnergyConsumption, m_fGhostForestEnergyConsumption);
    ticks(k.fGhostForestRedScreenTimeRun, m_iGhostForestRedScreenTimeRun);
    ticks(k.fGhostForestRedScreenTimeWalk, m_iGhostForestRedScreenTimeWalk);
    std::string origin;
    float       x = 0.0f, y = 0.0f, z = 0.0f;
    // ptOrigin needs at least x and y separated by commas; a third number is read and dropped.
    // "100,200" puts both origin and destination at (100, 200), so the hero starts standing.
    if (element.GetStringSubParameter(k.ptOrigin, origin) && std::sscanf(origin.c_str(), "%f,%f,%f", &x, &y, &z) >= 2) {
        m_p2Origin = m_p2Destination = CVector2(x, y);
    }
    ReadFootStepsSounds(element);
    ReadLooseItems(element);
}

CAIPlayerCharacter::~CAIPlayerCharacter()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

CAIPlayerCharacter* CAIPlayerCharacter::GetLiveInstance()
{
    return s_pLive;
}

CAICharacterAnimationSystem* CAIPlayerCharacter::GetAnimationSystem()
{
    // Looked up on the owner's lifetime component when first needed and cached; while none is
    // found, the lookup repeats on each call but warns only once.
    if (!m_pAnimationSystem) {
        if (const CEntity* owner = GetOwner()) {
            m_pAnimationSystem = dynamic_cast<CAICharacterAnimationSystem*>(owner->GetLifeTimeAI());
            if (!m_pAnimationSystem && !m_bWarnedNoAnimationSystem) {
                m_bWarnedNoAnimationSystem = true;
                CDebugLog::Instance().LogLevel(1, "Warning: CAIPlayerCharacter: entity \"%s\" has no "
                                                  "CAICharacterAnimationSystem life-time component; the hero "
                                                  "neither animates nor acts.", owner->GetName().c_str());
            }
        }
    }
    return m_pAnimationSystem;
}

void CAIPlayerCharacter::SwitchAnimation(const hashstring& name)
{
    if (CAICharacterAnimationSystem* system = GetAnimationSystem()) {
        system->SwitchAnimation(name);
    }
}

void CAIPlayerCharacter::SetGroundPosition(const CVector2& position)
{
    m_p2Origin = m_p2Destination = position;
}

// ---- the tick ----

void CAIPlayerCharacter::Tick()
{
    const tNames& names = Names();
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    // Registers once, and only after the system has found its animations, so the listener reaches
    // the Walk, Run and Sprint entries; other animations are not listened to.
    if (system && !m_bListenerRegistered && system->IsResolved()) {
        system->AddEventListener(this, names.Walk);
        system->AddEventListener(this, names.Run);
        system->AddEventListener(this, names.Sprint);
        m_bListenerRegistered = true;
    }
    if (m_iDelayCounter > 0) {
        --m_iDelayCounter;
    }
    // Read before the decrement: a hold of 1 still blocks clicks this tick, and the next tick is
    // free.
    const bool clicksHeld = m_iGroundClicksHeld > 0;
    if (clicksHeld) {
        --m_iGroundClicksHeld;
    }
    // A forced animation takes the whole tick: no glow, actions, movement or placement.
    if (TickForcedAnimation()) {
        return;
    }
    const bool movie = IsMovieModeOn();
    UpdateGlow(movie);
    UpdateGhostForest(movie);
    // A finished damage animation returns to Idle.
    if (system && system->GetActiveAnimationName() == names.Damage && !system->IsAnimationPlaying()) {
        system->SwitchAnimation(names.Idle);
    }
    // An action that reports it is busy ends the tick before navigation and movement.
    if (TickActions()) {
        return;
    }
    CGlobalNavigationManager::Instance().Update();
    if (m_bMovingAllowed && !movie && !clicksHeld) {
        HandleGroundClick();
        UpdateFishingCursor();
    } else {
        // Without the ground click, the button must be pressed again before holding it walks.
        m_bMovingStarted = false;
    }
    TickPickUpStack();
    DecideRunning(movie);
    Move(movie);
    UpdateEntityPosition(false);
    if (system) {
        // Water is tested at the position reached by this tick's step.
        system->SetInWater(IsInWater());
    }
}

bool CAIPlayerCharacter::TickActions()
{
    // A fall or death drops the walk, firing the cancelled callback when both callbacks are set,
    // and frees the cells marked for a target.
    if (UpdateFallAndDeath()) {
        CancelWalk();
        Level().ClearTemporaryBlock();
        return true;
    }
    // Picking up holds the hero for the whole tick.
    if (m_bPickingUp) {
        UpdatePickUp();
        HandleSmartPickUp();
        return true;
    }
    // A dig that reports progress also tries a smart pick-up; if the dig is no longer on
    // afterwards, the tick goes on.
    if (m_bDigging && UpdateDigging()) {
        HandleSmartPickUp();
        if (m_bDigging) {
            return true;
        }
    }
    if (m_bLumbering && UpdateChopping()) {
        return true;
    }
    return m_bShooting && UpdateShooting();
}

void CAIPlayerCharacter::TickPickUpStack()
{
    // Stacked pick-ups wait until no pick-up, dig or walk with a reached callback is under way.
    // The top object is asked to walk the hero to it; an object that refuses leaves the stack, and
    // the next one is tried on a later tick.
    if (m_bPickingUp || m_onReached || m_bDigging) {
        return;
    }
    CPickUpObjectsManager& pickUps = CPickUpObjectsManager::Instance();
    if (CAIInteractiveObject* top = pickUps.GetStackTop()) {
        if (!top->WalkHeroToObject(false)) {
            pickUps.RemoveFromStack(top);
        }
    }
}

void CAIPlayerCharacter::DecideRunning(bool movie)
{
    // Precedence: run mode forces running, a movie walks, and otherwise shift inverts the default.
    if (m_bRunModeOn) {
        m_bRunning = true;
        return;
    }
    if (movie) {
        m_bRunning = false;
        return;
    }
    const bool shift = IsShiftHeld();
    if (!m_bDefaultIsRunMode) {
        m_bRunning = shift;
        return;
    }
    if (shift) {
        m_bRunning = false;
        return;
    }
    // Example: with threshold 20 and energy 15 the hero walks, unless bAlwaysRunOnDanger is set
    // and the danger level is high; energy 20 runs.
    m_bRunning = GetPlayerEnergy() >= m_fRunModeOffEnergyThreshold ||
                 (m_bAlwaysRunOnDanger && CAIInteractiveMusic::IsDangerLevelHigh());
}

void CAIPlayerCharacter::Move(bool movie)
{
    const float distance = Length(m_p2Destination - m_p2Origin);
    // With a stop distance set, the test measures to the route's front, which is its final point
    // because waypoints leave from the back; without a route it measures to the current
    // destination.
    if (m_fStopDistance > kFloatEpsilon) {
        const float toGoal = m_route.empty() ? distance : Length(m_route.front() - m_p2Origin);
        if (toGoal <= m_fStopDistance) {
            DropRoute();
            m_p2Destination = m_p2Origin;
            Arrive();
            return;
        }
    }
    if (distance > kFloatEpsilon) {
        const tNames& names = Names();
        m_bSprint = CBroker::Instance().GetBoolSubParameterRet("Game\\Player\\bSprintModeOn", false);
        // Speeds are per tick; the sprint flag is read from the broker on each moving tick.
        const float speed = m_bRunning ? (m_bSprint ? m_fSprintSpeed : m_fRunSpeed) : m_fWalkSpeed;
        CVector2    step = m_p2Destination - m_p2Origin;
        // Example: 10 away at speed 4 steps 4 units; 3 away steps the 3 and lands.
        if (distance > speed) {
            step = step * (speed / distance);
        }
        // The last step lands exactly on the destination.
        m_p2Origin = distance > speed ? m_p2Origin + step : m_p2Destination;
        SetDirectionByVector(step);
        SwitchAnimation(m_bRunning ? (m_bSprint ? names.Sprint : names.Run) : names.Walk);
        m_bMoving = true;
        // Movies move the hero without costing energy.
        if (!movie) {
            ConsumeWalkEnergy(Length(step), m_bRunning);
        }
        return;
    }
    // At a waypoint the next one is taken from the back; the hero does not move this tick.
    if (!m_route.empty()) {
        m_p2Destination = m_route.back();
        m_route.pop_back();
        return;
    }
    // Runs on every tick the hero stands with nothing left to walk.
    Arrive();
}

void CAIPlayerCharacter::Arrive()
{
    // Any activity flag sends the hero to Idle and clears the flags.
    if (m_bMoving || m_bPickingUp || m_bDigging || m_bLumbering || m_bShooting) {
        GoIdle(true);
    }
    if (m_onReached) {
        // Copied, and the cancelled callback dropped, before the call, so a walk cancelled from
        // inside the callback fires no cancel for the walk just finished.
        const PlayerActionCallback reached = m_onReached;
        void* const                context = m_pContext;
        m_onCancelled = nullptr;
        reached(context);
        m_fStopDistance = -1.0f;
    }
    // Whatever the callback asked for keeps its route but not its callbacks.
    m_onReached = m_onCancelled = nullptr;
    m_pContext = nullptr;
    m_fStopDistance = -1.0f;
    Level().ClearTemporaryBlock();
    // Set only by a ground click that picked a shore cell, so fishing starts on arrival there.
    if (m_bFishingPending) {
        StartFishing();
    }
}

void CAIPlayerCharacter::StartFishing()
{
    m_bFishingPending = false;
    SetDirectionByVector(m_p2FishingDirection);
    // Nobody fishes facing straight up: the rod would cover the hero.
    CAICharacterAnimationSystem* const system = GetAnimationSystem();
    if (system && system->GetDirection() == CD_Up) {
        m_eDirection = m_p2FishingDirection.x < 0.0f ? CD_UpLeft : CD_UpRight;
        system->SetDirection(m_eDirection);
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    // Needs at least one Bait or a FishingRod at level 3; without a live fishing component nothing
    // happens and walking stays allowed.
    if (inventory.GetInventoryItemAmount("Bait") >= 1 || inventory.GetToolLevel("FishingRod", true) == 3) {
        // The fishing game takes over the mouse and allows walking again at
        // the end of the cast; without it the hero stays free to walk.
        if (CAIPlayerFishing* fishing = CAIPlayerFishing::GetLiveInstance()) {
            m_bMovingAllowed = false;
            fishing->SetPhase(CAIPlayerFishing::PHASE_START);
        }
        return;
    }
    // Without bait the hero gets a message and the fishing balloon is enabled.
    ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString("pop_needbait"), 0xFFFFFFFFu);
    Interface::EnableBaloonToSpawn(BALOON_FISHING_NO_BAIT);
}

void CAIPlayerCharacter::ConsumeWalkEnergy(float distance, bool running)
{
    // Steps shorter than 0.0001 cost nothing and do not count toward the trophy.
    if (distance < 0.0001f) {
        return;
    }
    const float oldEnergy = GetPlayerEnergy();
    const float rate = running ? (m_bSprint ? m_fEnergyConsumptionSprint : m_fEnergyConsumptionRun)
                               : m_fEnergyConsumptionWalk;
    // Example: rate 2, step 5 and energy 30 give 30 - 2 * 5 * 0.001 = 29.99; energy never goes
    // below 0.
    const float newEnergy = std::max(oldEnergy - rate * distance * 0.001f, 0.0f);
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", newEnergy);
    // The hunger message shows once, on the step that crosses below the threshold, not on every
    // step below it.
    if (newEnergy < m_fRunModeOffEnergyThreshold && !(oldEnergy < m_fRunModeOffEnergyThreshold)) {
        ShowFlyingTextAbovePlayer(CLocalisation::Instance().TranslateString("pop_needtoeat"), 0xFFFFFFFFu);
    }
    CTrophysManager::Instance().CheckRunnerTrophy(distance);
}

// ---- placement ----

void CAIPlayerCharacter::UpdateEntityPosition(bool force)
{
    CBroker& broker = CBroker::Instance();
    if (broker.GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", true)) {
        // Example: a hero at (1000, 500) gives the view (488, 116) before the zone's camera limits
        // adjust it.
        CVector2 view(RoundHalfAway(m_p2Origin.x - kHalfScreenX), RoundHalfAway(m_p2Origin.y - kHalfScreenY));
        CZonesManager::Instance().ApplyCameraLimits(view);
        broker.SetVector3SubParameter("ViewPort\\p3Origin", CVector3(view.x, view.y, 0.0f));
        // The level's root and its culling follow the view in the same tick.
        CStaticGrid::Instance().SetViewportOrigin(GetViewportOrigin(true), force);
    }
    // A hero component made alone (a test's, or one read before it is
    // attached) has no picture to move yet.
    CEntity* const owner = GetOwner();
    if (!owner) {
        return;
    }
    const CVector3 view = GetViewportOrigin(true);
    CMatrix&       m = owner->Matrix();
    // The 0.5 here and the -0.5 in ScreenToLevelPoint cancel, so the entity's position maps back
    // to the hero's point.
    m.m[3][0] = m_p2Origin.x - view.x + 0.5f;
    m.m[3][1] = m_p2Origin.y - view.y + 0.5f;
    // Depth comes from the ground y alone.
    m.m[3][2] = DepthFromGroundY(m_p2Origin.y);
}

void CAIPlayerCharacter::SetPosition(const CVector2& point)
{
    m_p2Origin = m_p2Destination = point;
    // Passes force on to the static grid's origin update.
    UpdateEntityPosition(true);
}

void CAIPlayerCharacter::SetDirectionByVector(const CVector2& vector)
{
    // The zero vector gives Right; the animation system is told only when the facing changes.
    const int32_t direction = GetDirectionFromVector(vector);
    if (direction != m_eDirection) {
        if (CAICharacterAnimationSystem* system = GetAnimationSystem()) {
            system->SetDirection(direction);
        }
        m_eDirection = direction;
    }
}

void CAIPlayerCharacter::TurnTowards(const CVector2& point)
{
    SetDirectionByVector(point - m_p2Origin);
}

void CAIPlayerCharacter::SetDirectionByAngle(float degrees)
{
    const int32_t direction = GetDirectionFromAngle(degrees);
    if (direction != m_eDirection) {
        if (CAICharacterAnimationSystem* system = GetAnimationSystem()) {
            system->SetDirection(direction);
        }
        m_eDirection = direction;
    }
}

void CAIPlayerCharacter::GoIdle(bool force)
{
    // Without force, a hero with no activity flag is left as it is; a forced call always reasserts
    // the facing and Idle.
    if (!force && !m_bMoving && !m_bPickingUp && !m_bDigging && !m_bLumbering && !m_bShooting) {
        return;
    }
    m_bMoving = m_bPickingUp = m_bDigging = m_bLumbering = m_bShooting = false;
    m_bSprint = false;
    if (CAICharacterAnimationSystem* system = GetAnimationSystem()) {
        system->SetDirection(m_eDirection);
        system->SwitchAnimation(Names().Idle);
    }
}

bool CAIPlayerCharacter::IsInWater() const
{
    CollisionCell cell;
    // A point off the collision map is never water.
    if (!CLevel::WorldToCollisionCell(m_p2Origin, cell, true)) {
        return false;
    }
    const uint8_t type = Level().GetCollisionByte(cell) & kCollisionTypeMask;
    return type == uint8_t(CollisionCellType::ShallowWater) || type == uint8_t(CollisionCellType::SwampWater);
}

uint8_t CAIPlayerCharacter::GetCurrentLocation() const
{
    CollisionCell cell;
    // Off the map gives 0.
    return CLevel::WorldToMapCell(m_p2Origin, cell) ? Level().GetLocation(cell) : 0;
}

// ---- walking requests ----

void CAIPlayerCharacter::DropRoute()
{
    m_route.clear();
}

void CAIPlayerCharacter::TakePath(std::vector<CollisionCell>& path)
{
    DropRoute();
    // The finder's path runs from the target (front) to the start (back), and the start cell is
    // dropped. Example [T, A, S]: route [T, A], destination A, route left [T]. A path needs at
    // least two cells, which every caller checks.
    path.pop_back();   // the start cell
    for (const CollisionCell& cell : path) {
        m_route.push_back(CLevel::CollisionCellToWorld(cell));
    }
    m_p2Destination = m_route.back();
    m_route.pop_back();
}

void CAIPlayerCharacter::SetPendingWalk(PlayerActionCallback onReached, void* context,
                                        PlayerActionCallback onCancelled)
{
    m_onReached = onReached;
    m_onCancelled = onCancelled;
    m_pContext = context;
    // Resets the stop distance, so WalkToEntityWithin sets its own after this call.
    m_fStopDistance = -1.0f;
    CookingOff();
}

void CAIPlayerCharacter::CancelPendingWalk(bool resetGlobalRoute)
{
    // A cancel fires only when both callbacks are set; the state is cleared before the call so the
    // callback may start a new walk.
    if (m_onReached && m_onCancelled) {
        const PlayerActionCallback cancelled = m_onCancelled;
        void* const                context = m_pContext;
        m_onReached = m_onCancelled = nullptr;
        m_pContext = nullptr;
        m_fStopDistance = -1.0f;
        cancelled(context);
    }
    if (resetGlobalRoute) {
        CGlobalNavigationManager::Instance().ResetPath();
    }
}

void CAIPlayerCharacter::ForgetPendingWalk()
{
    // Drops the callbacks without calling either.
    m_onReached = m_onCancelled = nullptr;
    m_pContext = nullptr;
    m_fStopDistance = -1.0f;
    Level().ClearTemporaryBlock();
}

void CAIPlayerCharacter::StopWalking()
{
    // Unlike CancelWalk, fires no cancelled callback, and also drops a pending fishing start.
    DropRoute();
    m_p2Destination = m_p2Origin;
    m_bFishingPending = false;
    ForgetPendingWalk();
    CGlobalNavigationManager::Instance().ResetPath();
}

void CAIPlayerCharacter::CancelWalk()
{
    CancelPendingWalk(true);
    DropRoute();
    m_p2Destination = m_p2Origin;
    ForgetPendingWalk();
    CookingOff();
    CGlobalNavigationManager::Instance().ResetPath();
}

bool CAIPlayerCharacter::WalkToClickedPoint(const CollisionCell& start, const CollisionCell& target, bool thorough)
{
    CLevel&       level = Level();
    CPathFinder&  finder = level.GetPathFinder();
    // A walkable target in a walkable straight line is walked to directly, without a search.
    const bool    straight = IsWalkableType(level.GetCollisionByte(target)) && finder.IsLineWalkable(start, target);
    std::vector<CollisionCell> path;
    // A failed search changes nothing: the old walk and its callbacks stay.
    if (!straight &&
        (!finder.FindPathTowards(start, target, path, thorough ? kThoroughPlanLimit : kClickPlanLimit) ||
         path.size() < 2)) {
        return false;
    }
    CancelPendingWalk(false);
    // Only a thorough request keeps the global route.
    if (!thorough) {
        CGlobalNavigationManager::Instance().ResetPath();
    }
    if (straight) {
        DropRoute();
        m_p2Destination = CLevel::CollisionCellToWorld(target);
    } else {
        TakePath(path);
    }
    // The callbacks are cleared here; callers that need them set them afterwards, as
    // WalkToPointByRoute does.
    ForgetPendingWalk();
    CookingOff();
    return true;
}

bool CAIPlayerCharacter::WalkToPoint(const CVector2& point, PlayerActionCallback onReached, void* context)
{
    CancelPendingWalk(false);
    DropRoute();
    // A straight walk with no path search; always accepted.
    m_p2Destination = point;
    SetPendingWalk(onReached, context, nullptr);
    return true;
}

bool CAIPlayerCharacter::WalkToPointByRoute(const CVector2& point, PlayerActionCallback onReached, void* context,
                                            bool thorough)
{
    CollisionCell start, target;
    // Both points must lie on the collision map.
    if (!CLevel::WorldToCollisionCell(m_p2Origin, start, true) || !CLevel::WorldToCollisionCell(point, target, true)) {
        return false;
    }
    CancelPendingWalk(false);
    if (!WalkToClickedPoint(start, target, thorough)) {
        return false;
    }
    SetPendingWalk(onReached, context, nullptr);
    return true;
}

bool CAIPlayerCharacter::WalkToEntity(CEntity* entity, PlayerActionCallback onReached, void* context,
                                      PlayerActionCallback onCancelled)
{
    // A request for the dig or chop target already in progress is refused so the action goes on; a
    // different target stops it first.
    if (m_bDigging) {
        if (m_pDigTarget == entity) {
            return false;
        }
        StopDigging();
    }
    if (m_bLumbering) {
        if (m_pChopTarget == entity) {
            return false;
        }
        StopChopping();
    }
    if (!entity || m_bShooting || m_bPickingUp || !m_bMovingAllowed) {
        return false;
    }
    CancelPendingWalk(false);
    entity->UpdateGlobalMatrix(false);
    const CMatrix& global = entity->GetGlobalMatrix();
    const CVector2 point = ScreenToLevelPoint(CVector3(global.m[3][0], global.m[3][1], global.m[3][2]));
    CLevel&        level = Level();
    // Marks the target's cells on the level as blocked, by its 2D collision model or as one cell,
    // before the search; arrival or a forgotten walk clears the mark.
    if (const CModel* collision = Get2DCollisionModel(entity)) {
        level.MarkEntityBlock(*collision, point);
    } else {
        level.MarkBlockedCell(point);
    }
    CollisionCell start, target;
    if (!CLevel::WorldToCollisionCell(m_p2Origin, start, true) || !CLevel::WorldToCollisionCell(point, target, true)) {
        return false;
    }
    std::vector<CollisionCell> path;
    if (!level.GetPathFinder().FindPathToObject(start, target, path) || path.empty()) {
        return false;
    }
    // A one-cell path is walked to directly.
    if (path.size() == 1) {
        DropRoute();
        m_p2Destination = CLevel::CollisionCellToWorld(path.front());
    } else {
        TakePath(path);
    }
    SetPendingWalk(onReached, context, onCancelled);
    return true;
}

bool CAIPlayerCharacter::WalkToEntityWithin(CEntity* entity, float distance, PlayerActionCallback onReached,
                                            void* context, PlayerActionCallback onCancelled)
{
    if (!WalkToEntity(entity, onReached, context, onCancelled)) {
        return false;
    }
    // Set after WalkToEntity because SetPendingWalk resets it.
    m_fStopDistance = distance;
    return true;
}

// ---- the mouse ----

void CAIPlayerCharacter::HandleGroundClick()
{
    const CVector2 mouse = GetMousePosition();
    // A mouse outside the virtual screen is ignored, NaN included.
    if (!(mouse.x >= 0.0f && mouse.x < kVirtualScreenWidth && mouse.y >= 0.0f &&
          mouse.y < kVirtualScreenHeight)) {
        return;
    }
    const CInputDeviceMouse* device = CInputDeviceMouse::Current();
    const bool     pressed = device && device->IsButtonPressed(0);
    const bool     held = device && device->IsButtonDown(0);
    const CVector2 point = ViewOrigin() + mouse;
    // An entity under the mouse, or a smart pick-up that reports success, takes the click.
    if (TopmostMouseHit() || HandleSmartPickUp()) {
        return;
    }
    if (!held) {
        m_bMovingStarted = false;
        return;
    }
    if (pressed) {
        m_bMovingStarted = true;
    }
    if (!m_bMovingStarted) {
        return;
    }
    CPickUpObjectsManager::Instance().ClearStack();
    // Example: run speed 4 gives 41.2 units. While the button is held that near without a new
    // press, the counter keeps restarting, so no route is planned to such a point.
    if (Length(point - m_p2Origin) < 10.3f * m_fRunSpeed && !pressed) {
        m_iDelayCounter = kReplanTicks;
    }
    if (m_iDelayCounter > 0) {
        return;
    }
    // Planning restarts the counter, so a held button plans once every kReplanTicks ticks.
    m_iDelayCounter = kReplanTicks;

    CollisionCell start, target;
    if (!CLevel::WorldToCollisionCell(m_p2Origin, start, true) || !CLevel::WorldToCollisionCell(point, target, true)) {
        return;
    }
    CLevel&       level = Level();
    const uint8_t fishing = uint8_t(CollisionCellType::FishingWater);
    // A new press on fishing water, from a cell that is not fishing water and with a fishing rod
    // available, looks for a shore cell to walk to instead of the water.
    if (level.GetCollisionByte(target) == fishing && pressed && level.GetCollisionByte(start) != fishing &&
        CInventoryManager::Instance().IsToolAvailable("FishingRod")) {
        m_p2FishingDirection = point - m_p2Origin;
        const CPathFinder& finder = level.GetPathFinder();
        CollisionCell      cur = target;
        // Each pass moves at least one cell toward the hero; the guard only
        // bounds a line the finder would not end.
        for (int pass = 0; pass < 2 * kCollisionGridSize; ++pass) {
            CollisionCell shore = start;
            const bool    walkable = finder.TraceLine(cur, shore, 1 << fishing, CPathFinder::kDefaultMask);
            // A reachable walkable shore cell ends the search; fishing starts on arrival only when
            // that cell is shallow water.
            if (walkable && IsWalkableType(level.GetCollisionByte(shore)) && WalkToClickedPoint(start, shore, false)) {
                m_bFishingPending = level.GetCollisionByte(shore) == uint8_t(CollisionCellType::ShallowWater);
                return;
            }
            // The search gives up when the trace ends on the hero's cell or the second trace makes
            // no progress.
            if (shore == start) {
                return;
            }
            const int32_t type = level.GetCollisionByte(shore) & kPassabilityBits;
            CollisionCell change = start;
            finder.TraceLine(shore, change, 1 << type, 0x1F & ~(1 << type));
            if (change == shore) {
                return;
            }
            cur = change;
        }
        return;
    }
    // Any other click walks toward the point and drops a pending fishing start.
    WalkToClickedPoint(start, target, false);
    m_bFishingPending = false;
}

void CAIPlayerCharacter::UpdateFishingCursor()
{
    if (TopmostMouseHit() || !CInventoryManager::Instance().IsToolAvailable("FishingRod")) {
        return;
    }
    CollisionCell cell;
    if (CLevel::WorldToCollisionCell(ViewOrigin() + GetMousePosition(), cell, true) &&
        (Level().GetCollisionByte(cell) & kCollisionTypeMask) == uint8_t(CollisionCellType::FishingWater)) {
        SetPlayerMouseCursor("Floater", false);
    }
}

// ---- free functions ----

CEntity* ShowFlyingTextAbovePlayer(const std::string& text, uint32_t color)
{
    const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return nullptr;
    }
    const CVector2& origin = player->GetGroundPosition();
    // Placed 100 units above the hero's ground point; a failed creation returns null.
    CEntity* const  entity = gaEntityManager::Instance().CreateEntityByName(
        hashstring_entityname("Flying Text Message"), MatrixTranslation(origin.x, origin.y - 100.0f, 0.34f), false);
    if (!entity) {
        return nullptr;
    }
    entity->SetText(text);
    entity->SetTextColor(color);
    // The hero's point is a level point: the layer carries the view's shift.
    CStaticGrid::Instance().AddToDynamicLayer(entity);
    return entity;
}

float GetPlayerEnergy()
{
    // 50 when the broker has no energy value.
    return CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", 50.0f);
}

CVector2 GetScreenCentreLevelPoint()
{
    return ViewOrigin() + CVector2(kHalfScreenX, kHalfScreenY);
}

CVector2 ScreenToLevelPoint(const CVector3& screen)
{
    const CVector3 view = GetViewportOrigin(true);
    // Inverse of the placement in UpdateEntityPosition.
    return CVector2(screen.x + view.x - 0.5f, screen.y + view.y - 0.5f);
}

void RegisterPlayerCharacterClass(CAIBoot& boot)
{
    boot.RegisterAIClass("CAIPlayerCharacter", CAIBoot::MakeCreators<CAIPlayerCharacter>());
    // Registering the hero also registers the animation classes it uses.
    RegisterCharacterAnimationSystemClass(boot);
    RegisterCharacterAnimationClass(boot);
}
