/*
 * Runs the hero's fishing as a phase machine stepped each tick: a cast throws the float outwards,
 * a fish or a shark comes, the player clicks to reel against a tension gauge, and the round ends
 * in a catch or a loss before movement, camera and movie mode are given back. Tick first finds the
 * float, fish, watertail and line children and their animation systems, then steps the phase,
 * draws the line, sets the cursor, reads input, checks that the float is still on fishing water
 * and moves the camera, in that order. Distances run along the hero's facing, scaled by
 * kFishDirectionOffsets, with the catch mark at 100; per-second speeds become per-tick steps on
 * load. s_pLive points at the most recently constructed instance.
 */
#include "Source/Player/CAIPlayerFishing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Informers/Informers.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIEarthQuake.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Player/PlayerText.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/components/ComponentValues.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/input/CInputDevice.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Per facing direction, Up to UpRight: where a distance of 1 puts the float.
const CVector2 kFishDirectionOffsets[8] = {
    {0.0f, -1.0f}, {-0.7f, -0.35f}, {-1.0f, 0.0f}, {-0.7f, 0.35f},
    {0.0f, 0.5f},  {0.7f, 0.35f},   {1.0f, 0.0f},  {0.7f, -0.35f},
};

// Subtracted from a world point to give the viewport origin that centres that point on the screen.
const CVector2 kHalfScreen(float(kVirtualScreenWidth / 2), float(kVirtualScreenHeight / 2));
constexpr int  kEscapeKey = 1;

// Adds ±0.5 by sign before TruncateToInt, so with truncation toward zero 2.5 gives 3, -2.5 gives
// -3 and 2.4 gives 2; the camera origin stays on whole units.
float WholeHalfAway(float value)
{
    return float(TruncateToInt(double(value) + (value < 0.0f ? -0.5 : 0.5)));
}

// Reads the translation row of the local matrix; a null entity gives the zero vector.
CVector2 LocalXY(const CEntity* entity)
{
    return entity ? CVector2(entity->GetMatrix().m[3][0], entity->GetMatrix().m[3][1]) : CVector2();
}

// Only x and y are written, keeping the entity's depth; a null entity is ignored.
void SetLocalXY(CEntity* entity, const CVector2& point)
{
    if (entity) {
        entity->Matrix().m[3][0] = point.x;
        entity->Matrix().m[3][1] = point.y;
    }
}

void PlaySound(const char* name)
{
    CMusicManager::Instance().PlaySoundByName(name);
}

// `offset` moves at most `speed` towards `target`.
CVector2 MoveTowards(const CVector2& offset, const CVector2& target, float speed)
{
    const CVector2 way = target - offset;
    const float    distance = Length(way);
    // Within one step it snaps onto the target, so it never overshoots and a zero distance is
    // never divided by.
    if (distance <= speed) {
        return target;
    }
    return offset + way * (speed / distance);
}

// Writes the broker origin first, then hands GetViewportOrigin(true) to the static grid.
void SetView(const CVector3& origin)
{
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", origin);
    CStaticGrid::Instance().SetViewportOrigin(GetViewportOrigin(true), false);
}

}  // namespace

// Set by both constructors; the destructor clears it only if it still points at the dying
// instance, so a newer one stays registered.
CAIPlayerFishing* CAIPlayerFishing::s_pLive = nullptr;

void RegisterPlayerFishingClasses(CAIBoot& boot)
{
    // Both AI classes are registered under their class names at boot.
    boot.RegisterAIClass("CAIPlayerFishing", CAIBoot::MakeCreators<CAIPlayerFishing>());
    boot.RegisterAIClass("CAIEarthQuake", CAIBoot::MakeCreators<CAIEarthQuake>());
}

// The entity form keeps every tuning value at its member default.
CAIPlayerFishing::CAIPlayerFishing(CEntity& owner) : C_AI(&owner)
{
    s_pLive = this;
}

CAIPlayerFishing::CAIPlayerFishing(const enXml& element)
{
    s_pLive = this;
    element.GetFloatSubParameter("fLineInitialLength", m_fLineInitialLength);
    element.GetFloatSubParameter("fLineRodStepLengthLevel1", m_fLineRodStepLength[0]);
    element.GetFloatSubParameter("fLineRodStepLengthLevel2", m_fLineRodStepLength[1]);
    element.GetFloatSubParameter("fLineRodStepLengthLevel3", m_fLineRodStepLength[2]);
    // Configured lengths count from the 100 mark where a catch happens, so 100 is added here, as
    // StepThrow does with the initial length.
    if (element.GetFloatSubParameter("fFishLostDistance", m_fFishLostDistance)) {
        m_fFishLostDistance += 100.0f;
    }
    // Divides per-second values into per-tick steps, e.g. 300 per second at 60 ticks per second
    // gives 5; an absent key keeps its default undivided.
    const auto perTick = [&element](const char* key, float& value) {
        if (element.GetFloatSubParameter(key, value)) {
            value /= kTicksPerSecond;
        }
    };
    perTick("fThrowSpeed", m_fThrowSpeed);
    perTick("fFishSlipSpeed", m_fFishSlipSpeed);
    perTick("fSharkSlipSpeed", m_fSharkSlipSpeed);
    perTick("fTensionRestoreSpeedLevel1", m_fTensionRestoreSpeed[0]);
    perTick("fTensionRestoreSpeedLevel2", m_fTensionRestoreSpeed[1]);
    perTick("fTensionRestoreSpeedLevel3", m_fTensionRestoreSpeed[2]);
    // Raises are applied once per click, not per tick, so they are not divided.
    element.GetFloatSubParameter("fTensionRaisePerPullLevel1", m_fTensionRaisePerPull[0]);
    element.GetFloatSubParameter("fTensionRaisePerPullLevel2", m_fTensionRaisePerPull[1]);
    element.GetFloatSubParameter("fTensionRaisePerPullLevel3", m_fTensionRaisePerPull[2]);
    if (const enXml* tensions = element.FindChild("Tensions")) {
        size_t index = 0;
        // Children fill the colour slots in order; extra children are ignored and missing ones
        // leave the defaults.
        for (const enXml* tension = tensions->GetFirstChild(); tension && index < m_adwTensionColors.size();
             tension = tension->GetNext(), ++index) {
            tension->GetDwordAttribute("Color", m_adwTensionColors[index]);
        }
    } else {
        CDebugLog::Instance().LogLevel(1, "CAIPlayerFishing:: Cannot find tensions in %s",
                                       element.GetFileName().c_str());
    }
    perTick("fScrollCameraSpeed", m_fScrollCameraSpeed);
    // The shake distance is a length, not a speed, so it is not divided.
    element.GetFloatSubParameter("fShakeCameraDistance", m_fShakeCameraDistance);
    perTick("fShakeCameraSpeed", m_fShakeCameraSpeed);
    element.GetFloatSubParameter("fProbabilityToGetCrab", m_fProbabilityToGetCrab);
    element.GetFloatSubParameter("fProbabilityToGetSeagrass", m_fProbabilityToGetSeagrass);
    element.GetFloatSubParameter("fProbabilityToGetShark", m_fProbabilityToGetShark);
}

CAIPlayerFishing::~CAIPlayerFishing()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

// ---- helpers ----

int32_t CAIPlayerFishing::RodLevel()
{
    const int32_t level = CInventoryManager::Instance().GetToolLevel("FishingRod", true);
    // Clamped to 1..3 so that RodLevel() - 1 is always 0..2, an index into the per-level arrays,
    // even for a tool level of 0.
    return std::min(std::max(level, 1), 3);
}

int32_t CAIPlayerFishing::HeroDirection() const
{
    const int32_t direction = m_pPlayerSystem ? m_pPlayerSystem->GetDirection() : CD_Down;
    // No player system or a direction outside 0..7 gives CD_Down, keeping the offset table index
    // in range.
    return direction >= 0 && direction < 8 ? direction : CD_Down;
}

void CAIPlayerFishing::Show(CEntity* entity, bool visible)
{
    // A null entity is ignored, which lets StopFishing run before the lookup has found everything.
    if (entity) {
        entity->SetVisible(visible);
        entity->UpdateGlobalVisibility();
    }
}

void CAIPlayerFishing::PlaceFloat()
{
    // E.g. facing index 1 at distance 200 puts the float at (-140, -70).
    const CVector2& pair = kFishDirectionOffsets[HeroDirection()];
    SetLocalXY(m_pFloat, pair * m_fDistance);
}

void CAIPlayerFishing::PlaceAtFloat(CEntity* entity)
{
    SetLocalXY(entity, LocalXY(m_pFloat));
}

void CAIPlayerFishing::TakeDistanceFromFloat()
{
    // Reverses PlaceFloat: float (-140, -70) over an offset of length about 0.78 gives a distance
    // of about 200, so m_fDistance matches where reeling left the float.
    m_fDistance = Length(LocalXY(m_pFloat)) / Length(kFishDirectionOffsets[HeroDirection()]);
}

void CAIPlayerFishing::StopShake()
{
    m_bShaking = false;
    // Zeroing both vectors brings the camera back without any shake offset.
    m_p2ShakeTarget = m_p2ShakeOffset = CVector2();
}

void CAIPlayerFishing::ShowInformer(const std::string& text)
{
    CAIGameLogic* const logic = CAIGameLogic::GetLiveInstance();
    if (!logic) {
        return;
    }
    // Each newline in the text queues one extra blank informer after it; without a live game logic
    // nothing is shown.
    logic->QueueInformer("", text);
    for (const char c : text) {
        if (c == '\n') {
            logic->QueueInformer("", " ");
        }
    }
}

void CAIPlayerFishing::LoseBait(bool message)
{
    // The level 3 rod keeps its bait; message also sets whether the inventory reports the removal
    // and whether the fail sound plays.
    if (RodLevel() != 3) {
        CInventoryManager::Instance().RemoveItemFromInventory("Bait", 1, message);
    }
    if (message) {
        PlaySound("hero_fishing_fail");
    }
}

void CAIPlayerFishing::GiveFish()
{
    // With a full inventory the fish is lost, with a message, the error sound and the trash
    // balloon; the bait was already taken by Catch.
    if (!CInventoryManager::Instance().AddItemToInventory("Fish", 1, true, true)) {
        ShowInformer(PlayerText("pop_invnospace"));
        PlaySound("error");
        Interface::EnableBaloonToSpawn(BALOON_TRASH);
        return;
    }
    Interface::HighlightTasksForItem(hashstring("Fish"));
    PlaySound("hero_fishing_catch");
    CTrophysManager::Instance().CheckFisherTrophy();
    const CMatrix& global = m_pFish->GetGlobalMatrix();
    // The flyer starts at the fish entity's world position, so m_pFish must already be found.
    SpawnItemFlyer("Fish", CVector2(global.m[3][0], global.m[3][1]));
}

// ---- the tick ----

bool CAIPlayerFishing::LookUpEntities()
{
    // Once all eight pointers are set the lookup is skipped; the line is optional, as PlaceLine
    // falls back to the overlay.
    if (m_pFloat && m_pFish && m_pWatertail && m_pPlayerEntity && m_pPlayerSystem && m_pFloatSystem &&
        m_pFishSystem && m_pWatertailSystem) {
        return true;
    }
    CDebugLog&     log = CDebugLog::Instance();
    CEntity* const owner = GetOwner();
    const char*    ownerName = owner ? owner->GetName().c_str() : "";
    m_pFloat = owner ? owner->GetChildByName("Float") : nullptr;
    if (!m_pFloat) {
        log.LogLevel(1, "Cannot find subentity 'Float' for entity %s", ownerName);
        return false;
    }
    m_pFish = owner->GetChildByName("Fish");
    if (!m_pFish) {
        log.LogLevel(1, "Cannot find subentity 'Fish' for entity %s", ownerName);
        return false;
    }
    m_pWatertail = owner->GetChildByName("Watertail");
    if (!m_pWatertail) {
        log.LogLevel(1, "Cannot find subentity 'Watertail' for entity %s", ownerName);
        return false;
    }
    m_pLine = owner->GetChildByName("Line");
    // The hero entity is the fishing entity's parent.
    m_pPlayerEntity = owner->GetParent();
    if (!m_pPlayerEntity) {
        log.LogLevel(1, "Cannot get player node");
        return false;
    }
    const struct
    {
        CEntity*                      entity;
        CAICharacterAnimationSystem** system;
        const char*                   what;
    } systems[] = {
        {m_pPlayerEntity, &m_pPlayerSystem, "player"},
        {m_pFloat, &m_pFloatSystem, "float"},
        {m_pFish, &m_pFishSystem, "fish"},
        {m_pWatertail, &m_pWatertailSystem, "watertail"},
    };
    // The first entity without a CAICharacterAnimationSystem is logged and stops the lookup,
    // leaving later systems unset until the next try.
    for (const auto& s : systems) {
        *s.system = dynamic_cast<CAICharacterAnimationSystem*>(s.entity->GetLifeTimeAI());
        if (!*s.system) {
            log.LogLevel(1, "Cannot get CAICharacterAnimationSystem from %s", s.what);
            return false;
        }
    }
    return true;
}

void CAIPlayerFishing::Tick()
{
    if (m_ePhase == PHASE_OFF) {
        return;
    }
    if (!LookUpEntities()) {
        // A hero without his fishing parts would stand still for ever: the
        // cast ends with what is there.
        StopFishing();
        return;
    }
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    // Without a live hero nothing happens this tick and the phase is kept.
    if (!player) {
        return;
    }
    // The phase steps before input, so a phase set by a click runs on the next tick, and the water
    // check after input can still turn the round into a loss.
    StepPhase(*player);
    DrawLine();
    UpdateCursor();
    HandleInput();
    CheckFloatOnWater(*player);
    UpdateCamera();
    // The music hears the fishing event on every tick the round is active.
    CAIInteractiveMusic::NotifyEvent("Fish");
}

void CAIPlayerFishing::StepPhase(CAIPlayerCharacter& player)
{
    // START, CATCH, LOST and END act once and move on; the other phases wait on animations,
    // distances or the timer.
    switch (m_ePhase) {
    case PHASE_START: StartCast(player); break;
    case PHASE_THROW: StepThrow(); break;
    case PHASE_WAIT_FOR_FISH: StepWaitForFish(); break;
    case PHASE_BITE: StepBite(); break;
    case PHASE_FISH_PULLS: StepFishPulls(); break;
    case PHASE_REEL: StepReel(); break;
    case PHASE_CATCH: Catch(); break;
    case PHASE_LOST: Lose(); break;
    case PHASE_RESULT: StepResult(); break;
    case PHASE_END: StopFishing(); break;
    default: break;
    }
}

void CAIPlayerFishing::StartCast(CAIPlayerCharacter& player)
{
    // Locks the hero and enters movie mode until Catch, StepResult or StopFishing hands control
    // back.
    player.SetMovingAllowed(false);
    EnterMovieMode();
    m_pPlayerSystem->SwitchAnimation("RodIdle");
    // The float starts at the hero's origin with distance 0 and is the only part shown.
    SetLocalXY(m_pFloat, CVector2());
    m_fTension = 0.0f;
    Show(m_pFloat, true);
    Show(m_pFish, false);
    Show(m_pWatertail, false);
    m_pFloatSystem->SwitchAnimation("FloatFly");
    m_bLineHanging = m_bFishOnLine = false;
    m_ePhase = PHASE_THROW;
    PlaySound("hero_fishing_reel");
    m_fDistance = 0.0f;
    StopShake();
}

void CAIPlayerFishing::StepThrow()
{
    // E.g. an initial length of 300 and a throw speed of 10 land the float at 400 after 40 ticks.
    const float end = m_fLineInitialLength + 100.0f;
    m_fDistance += m_fThrowSpeed;
    PlaceFloat();
    if (m_fDistance >= end) {
        m_fDistance = end;
        PlaceFloat();
        m_pFloatSystem->SwitchAnimation("FloatIdle");
        Show(m_pFish, true);
        m_pFishSystem->SwitchAnimation("FishSwim");
        m_pFishSystem->RestartAnimation();
        m_pFishSystem->SetDirection(HeroDirection());
        PlaceAtFloat(m_pFish);
        m_iTimer = kTicksPerSecond;
        m_ePhase = PHASE_WAIT_FOR_FISH;
        PlaySound("hero_fishing_bait_splash");
    }
    // From the second step the camera leaves the hero and UpdateCamera follows the float.
    if (m_fDistance >= 2.0f * m_fThrowSpeed) {
        m_bCameraOnFloat = true;
        CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);
        m_p2ShakeTarget = m_p2ShakeOffset = CVector2();
    }
}

void CAIPlayerFishing::StepWaitForFish()
{
    // Waits for the fish's swim animation to finish before the bite or shark is drawn.
    if (m_pFishSystem->IsAnimationPlaying()) {
        return;
    }
    m_bShark = false;
    if (m_fProbabilityToGetShark > 0.0f) {
        // Integer scaling of the draw; e.g. Next() of 16384 gives q 50, a shark only if the
        // probability is above 50.
        const int q = CRandom::Next() * 101 / 32768;
        m_bShark = float(q) < m_fProbabilityToGetShark;
    }
    // A shark skips the bite, hides the fish and pulls without camera shake.
    if (m_bShark) {
        m_pFloatSystem->SwitchAnimation("Shark");
        m_pFloatSystem->SetDirection(HeroDirection());
        Show(m_pFish, false);
        m_iTimer = 0;
        m_ePhase = PHASE_FISH_PULLS;
    } else {
        m_pFloatSystem->SetDirection(CD_Down);
        m_pFloatSystem->SwitchAnimation("Biting");
        m_pFishSystem->SwitchAnimation("FishBite");
        m_ePhase = PHASE_BITE;
    }
}

void CAIPlayerFishing::StepBite()
{
    if (m_pFloatSystem->IsAnimationPlaying()) {
        // While the float bites, the fish copies its frame so both move together.
        m_pFishSystem->SetAnimationFrame(m_pFloatSystem->GetAnimationFrame());
        return;
    }
    m_pFloatSystem->SwitchAnimation("Ripple");
    m_pPlayerSystem->SwitchAnimation("RodIdle");
    m_iTimer = 0;
    m_ePhase = PHASE_FISH_PULLS;
    SetCameraShake(true);
}

void CAIPlayerFishing::StepFishPulls()
{
    ++m_iTimer;
    // A shark only drags the float away until it is lost; tension is untouched and HandleInput
    // ignores clicks while it pulls.
    if (m_bShark) {
        m_fDistance += m_fSharkSlipSpeed;
        PlaceFloat();
        Interface::HideShownBaloons(false);
        if (m_fDistance > m_fFishLostDistance) {
            m_ePhase = PHASE_LOST;
            ShowInformer(PlayerText("ic_fish_hmm"));
        }
        return;
    }
    // Tension falls by the rod's restore speed each tick and never below 0, while the fish drags
    // the float further out.
    m_fTension = std::max(m_fTension - m_fTensionRestoreSpeed[size_t(RodLevel() - 1)], 0.0f);
    m_fDistance += m_fFishSlipSpeed;
    PlaceFloat();
    if (m_fDistance > m_fFishLostDistance) {
        m_ePhase = PHASE_LOST;
        Interface::HideShownBaloons(false);
        Interface::EnableBaloonToSpawn(BALOON_FISHING_DONT_SLEEP);
        ShowInformer(PlayerText("balhelp_fish_7"));
        return;
    }
    // The ripple animation is restarted so it loops while the fish pulls.
    if (!m_pFloatSystem->IsAnimationPlaying()) {
        m_pFloatSystem->RestartAnimation();
    }
    m_pFishSystem->SetAnimationFrame(m_pFloatSystem->GetAnimationFrame());
    PlaceAtFloat(m_pFish);
}

void CAIPlayerFishing::StepReel()
{
    if (m_pPlayerSystem->IsAnimationPlaying()) {
        const float position = m_pPlayerSystem->GetAnimationPosition();
        if (position >= m_fReelPosition - kFloatEpsilon) {
            // Distance shrinks by how far the Rod animation advanced, e.g. from 0.2 to 0.5 with a
            // step length of 100 brings the float 30 closer.
            m_fDistance -= (position - m_fReelPosition) * m_fLineRodStepLength[size_t(RodLevel() - 1)];
            PlaceFloat();
            m_fReelPosition = position;
            PlaceAtFloat(m_pWatertail);
        } else {
            // The reel position is not updated here, so the distance resumes only once the
            // animation passes its last forward point.
            Show(m_pWatertail, false);   // the reel animation went back
        }
        // Reaching the 100 mark lands the catch.
        if (m_fDistance <= 100.0f) {
            TakeDistanceFromFloat();
            Show(m_pWatertail, false);
            m_ePhase = PHASE_CATCH;
        }
    } else {
        Show(m_pWatertail, false);
        // When the Rod animation ends the distance is taken from the float itself; beyond 100 the
        // fish pulls again and another click is needed.
        TakeDistanceFromFloat();
        if (m_fDistance <= 100.0f) {
            m_ePhase = PHASE_CATCH;
        } else {
            m_pFloatSystem->SwitchAnimation("Ripple");
            m_pPlayerSystem->SwitchAnimation("RodIdle");
            m_iTimer = 0;
            m_ePhase = PHASE_FISH_PULLS;
            if (!m_bShaking) {
                SetCameraShake(true);
            }
        }
    }
    m_pFishSystem->SetAnimationFrame(m_pFloatSystem->GetAnimationFrame());
    PlaceAtFloat(m_pFish);
}

void CAIPlayerFishing::Catch()
{
    m_pPlayerSystem->RestartAnimation();
    Show(m_pFloat, false);
    Show(m_pWatertail, false);
    bool crab = false;
    bool seagrass = false;
    if (m_fProbabilityToGetCrab > 0.0f) {
        // Two independent draws; a crab wins over seagrass, and a fish comes only if neither is
        // drawn.
        crab = float(CRandom::Next() * 101 / 32768) < m_fProbabilityToGetCrab;
    }
    if (m_fProbabilityToGetSeagrass > 0.0f) {
        seagrass = float(CRandom::Next() * 101 / 32768) < m_fProbabilityToGetSeagrass;
    }
    Show(m_pFish, true);
    // The caught item hangs 100 below the rod tip; DrawLine ends the line at the same point.
    SetLocalXY(m_pFish, m_pPlayerSystem->GetCurrentAnchor() + CVector2(0.0f, 100.0f));
    m_pFishSystem->SwitchAnimation(crab ? "CrabOnHook" : (seagrass ? "SeagrassOnHook" : "FishOnHook"));
    m_pFishSystem->SetDirection(CD_Down);
    m_pPlayerSystem->SwitchAnimation("RodIdle");
    // The result holds for 180 ticks, and HandleInput lets a click cancel it once the timer drops
    // below 150.
    m_iTimer = 180;
    m_bFishOnLine = true;
    m_ePhase = PHASE_RESULT;
    LeaveMovieMode();
    StopShake();
    // The best rod keeps its bait.
    if (RodLevel() != 3) {
        // Removed without a message, unlike LoseBait.
        CInventoryManager::Instance().RemoveItemFromInventory("Bait", 1, false);
    }
    if (!crab && !seagrass) {
        GiveFish();
    } else {
        ShowFlyingTextAbovePlayer(PlayerText("ic_fish_hmm"), 0xFFFFFFFFu);
    }
}

void CAIPlayerFishing::Lose()
{
    Show(m_pFish, false);
    // A shark's float stays visible so StepResult can carry it off until its animation ends.
    if (!m_bShark) {
        Show(m_pFloat, false);
    }
    Show(m_pWatertail, false);
    // A tension of 100 gives colour index 0, and the line hangs swinging from angle 0.
    m_fTension = 100.0f;
    m_fSwingAngle = 0.0f;
    m_iTimer = 180;
    m_bLineHanging = true;
    m_ePhase = PHASE_RESULT;
    StopShake();
    LoseBait(true);
}

void CAIPlayerFishing::StepResult()
{
    if (IsMovieModeOn()) {
        LeaveMovieMode();
    }
    // The timer is counted down to 0 and ends the round one tick later, so 180 gives 181 ticks.
    if (m_iTimer == 0) {
        m_ePhase = PHASE_END;
    } else {
        --m_iTimer;
    }
    ScrollCameraBack();
    if (m_bShark) {
        m_fDistance += m_fSharkSlipSpeed;
        PlaceFloat();
        if (!m_pFloatSystem->IsAnimationPlaying()) {
            Show(m_pFloat, false);
        }
    }
}

// Works with any lookup result, as Show ignores null parts and the hero's system is checked, which
// lets Tick end a cast whose parts are missing.
void CAIPlayerFishing::StopFishing()
{
    Show(m_pLine, false);
    Show(m_pFloat, false);
    Show(m_pFish, false);
    Show(m_pWatertail, false);
    m_ePhase = PHASE_OFF;
    if (m_pPlayerSystem) {
        m_pPlayerSystem->SwitchAnimation("Idle");
    }
    if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
        player->SetMovingAllowed(true);
    }
    CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", true);
    m_bCameraOnFloat = false;
    StopShake();
    LeaveMovieMode();
}

void CAIPlayerFishing::CancelFishing()
{
    // CATCH and LOST settle on their own next step; only phases from PHASE_FISH_PULLS through 7
    // cost the bait.
    if (m_ePhase == PHASE_OFF || m_ePhase == PHASE_CATCH || m_ePhase == PHASE_LOST) {
        return;
    }
    if (m_ePhase >= PHASE_FISH_PULLS && m_ePhase <= 7) {
        LoseBait(true);
    }
    StopFishing();
}

void CAIPlayerFishing::HandleInput()
{
    // Input is ignored at the end phase and while the mouse is over the topmost interface.
    if (m_ePhase == PHASE_END || PlayerTopmostMouseHit()) {
        return;
    }
    const CInputDeviceKeyboard* keyboard = CInputDeviceKeyboard::Current();
    const bool left = PlayerButtonPressed(0);
    // Right button or Escape cancels at any phase; in the result phase a left click cancels after
    // the first 30 ticks.
    const bool cancel = PlayerButtonPressed(1) || (keyboard && keyboard->IsKeyPressed(kEscapeKey)) ||
                        (m_ePhase == PHASE_RESULT && left && m_iTimer < 150);
    if (cancel) {
        if (m_ePhase != PHASE_OFF && m_ePhase != PHASE_CATCH && m_ePhase != PHASE_LOST) {
            if (m_ePhase >= PHASE_FISH_PULLS && m_ePhase <= 7) {
                LoseBait(true);
            }
            StopFishing();
        }
        return;
    }
    if (!left) {
        return;
    }
    // Each click while a fish pulls raises tension by the rod's amount; above 99 the fish is lost,
    // otherwise the Rod animation starts reeling.
    if (m_ePhase == PHASE_FISH_PULLS && !m_bShark) {
        m_fTension += m_fTensionRaisePerPull[size_t(RodLevel() - 1)];
        if (m_fTension > 99.0f) {
            m_ePhase = PHASE_LOST;
            Interface::HideShownBaloons(false);
            Interface::EnableBaloonToSpawn(BALOON_FISHING_TOO_FAST);
            ShowInformer(PlayerText("balhelp_fish_6"));
            return;
        }
        // The watertail plays facing back towards the hero.
        m_pWatertailSystem->SetDirection(GetOppositeDirection(HeroDirection()));
        m_pPlayerSystem->SwitchAnimation("Rod");
        PlaySound("hero_fishing_reel_out");
        m_ePhase = PHASE_REEL;
        m_fReelPosition = 0.0f;
        Show(m_pWatertail, true);
        m_pWatertailSystem->SwitchAnimation("Watertail");
    } else if ((m_ePhase == PHASE_THROW && m_fDistance > 100.0f) || m_ePhase == PHASE_WAIT_FOR_FISH ||
               m_ePhase == PHASE_BITE) {
        StopFishing();
        Interface::HideShownBaloons(false);
        Interface::EnableBaloonToSpawn(BALOON_FISHING_TOO_EARLY);
        ShowInformer(PlayerText("balhelp_fish_4"));
    }
}

void CAIPlayerFishing::CheckFloatOnWater(const CAIPlayerCharacter& player)
{
    // Only phases from PHASE_WAIT_FOR_FISH through 7 are checked.
    if (m_ePhase < PHASE_WAIT_FOR_FISH || m_ePhase > 7) {
        return;
    }
    CollisionCell cell;
    const CVector2 point = player.GetGroundPosition() + LocalXY(m_pFloat);
    if (CLevel::WorldToCollisionCell(point, cell, true) &&
        CLevelManager::Instance().GetLevel().GetCollisionByte(cell) == uint8_t(CollisionCellType::FishingWater)) {
        return;
    }
    m_ePhase = PHASE_LOST;
    // Clearing the shark flag makes Lose hide the float at once.
    m_bShark = false;
    Interface::HideShownBaloons(false);
    Interface::EnableBaloonToSpawn(BALOON_FISHING_STONE);
    ShowInformer(PlayerText("balhelp_fish_5"));
}

// ---- line, cursor and camera ----

int CAIPlayerFishing::TensionColorIndex(float tension)
{
    // The factor is the float nearest 0.04, a little below it, so a tension
    // of 12.5 gives 3.4999... and entry 3.
    const double k = double(100.0f - tension) * double(0.04f);
    // Rounds half away from zero; tension 100 gives 0, 50 gives 2, 0 gives 4, and values outside
    // 0..100 are clamped to 0..4.
    const double whole = k < 0.0 ? std::ceil(k - 0.5) : std::floor(k + 0.5);
    return int(std::min(std::max(whole, 0.0), 4.0));
}

void CAIPlayerFishing::DrawLine()
{
    // The line is hidden while off, at the end, during the first throw steps, or without the hero.
    if (m_ePhase == PHASE_OFF || m_ePhase == PHASE_END || (m_ePhase == PHASE_THROW && m_fDistance < 2.0f) ||
        !m_pPlayerEntity || !m_pPlayerSystem) {
        Show(m_pLine, false);
        return;
    }
    const CVector2 hero = LocalXY(m_pPlayerEntity);
    const CVector2 tip = hero + m_pPlayerSystem->GetCurrentAnchor();
    CVector2       end;
    if (m_bLineHanging) {
        // The angle grows 0.07 a tick and s stays within ±0.1745, so a 100-long line swings
        // sideways below the rod tip.
        m_fSwingAngle += 0.07f;
        const float s = std::sin(m_fSwingAngle) * 0.17453292519943298f;
        end = tip + CVector2(-100.0f * std::sin(s), 100.0f * std::cos(s));
    } else if (m_bFishOnLine) {
        // A caught item hangs 100 below the tip, matching Catch, offset by the fish animation's
        // anchor.
        end = tip + CVector2(0.0f, 100.0f) + (m_pFishSystem ? m_pFishSystem->GetCurrentAnchor() : CVector2());
    } else {
        end = hero + LocalXY(m_pFloat) + (m_pFloatSystem ? m_pFloatSystem->GetCurrentAnchor() : CVector2());
    }
    // Both points are passed relative to the hero, the frame of the Line child.
    PlaceLine(tip - hero, end - hero, m_adwTensionColors[size_t(TensionColorIndex(m_fTension))]);
}

void CAIPlayerFishing::PlaceLine(const CVector2& from, const CVector2& to, uint32_t color)
{
    // Without a Line entity the overlay draws it, with its colour swapped in for this one line and
    // then restored.
    if (!m_pLine) {
        COverlayRenderer& overlay = COverlayRenderer::Instance();
        const uint32_t    previous = overlay.m_color;
        const CVector2    hero = LocalXY(m_pPlayerEntity);
        overlay.m_color = color;
        overlay.AddLine(hero + from, hero + to);
        overlay.m_color = previous;
        return;
    }
    // The unit quad's x runs along the line, its y across it, a pixel and
    // a half wide.
    constexpr float kWidth = 1.5f;
    const CVector2  along = to - from;
    const float     length = Length(along);
    // E.g. from (0,0) to (30,40): length 50, across (-1.2, 0.9) and centre (15, 20); a zero-length
    // line gets (0, 1.5).
    const CVector2  across = length > 0.0f ? CVector2(-along.y, along.x) * (kWidth / length) : CVector2(0.0f, kWidth);
    CMatrix&        m = m_pLine->Matrix();
    // Depth is kept while the rest of the matrix is rebuilt from identity.
    const float     z = m.m[3][2];
    m = IdentityMatrix;
    m.m[0][0] = along.x;
    m.m[0][1] = along.y;
    m.m[1][0] = across.x;
    m.m[1][1] = across.y;
    m.m[3][0] = (from.x + to.x) * 0.5f;
    m.m[3][1] = (from.y + to.y) * 0.5f;
    m.m[3][2] = z;
    m_pLine->SetColor(color, false);
    Show(m_pLine, true);
}

void CAIPlayerFishing::UpdateCursor()
{
    if (PlayerTopmostMouseHit()) {
        return;
    }
    CollisionCell cell;
    if (CLevel::WorldToCollisionCell(PlayerViewOrigin() + PlayerMousePosition(), cell, true)) {
        // The cursor shows the floater up to the bite and the fishing cursor from the pull on,
        // only over a cell inside the grid.
        SetPlayerMouseCursor(m_ePhase <= PHASE_BITE ? "Floater" : "Fishing", false);
    }
}

void CAIPlayerFishing::SetCameraShake(bool on)
{
    // Offsets reset only when the state changes, so repeated calls keep a running shake.
    if (on != m_bShaking) {
        m_bShaking = on;
        m_p2ShakeTarget = m_p2ShakeOffset = CVector2();
    }
}

void CAIPlayerFishing::UpdateCamera()
{
    if (!m_bCameraOnFloat) {
        return;
    }
    if (m_bShaking) {
        // A new random target is drawn whenever the old one is reached, and the offset moves
        // towards it at shake speed.
        if (CAIEarthQuake::ShakeTargetReached(m_p2ShakeOffset, m_p2ShakeTarget)) {
            m_p2ShakeTarget = CAIEarthQuake::DrawShakeTarget(m_fShakeCameraDistance);
        }
        m_p2ShakeOffset = MoveTowards(m_p2ShakeOffset, m_p2ShakeTarget, m_fShakeCameraSpeed);
    }
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    // In the result phase the shake still runs but ScrollCameraBack moves the view.
    if (m_ePhase == PHASE_RESULT || !player) {
        return;
    }
    // Centres the float plus shake on screen, rounded to whole units.
    const CVector2 centre = player->GetGroundPosition() + LocalXY(m_pFloat) + m_p2ShakeOffset - kHalfScreen;
    SetView(CVector3(WholeHalfAway(centre.x), WholeHalfAway(centre.y), 0.0f));
    player->UpdateEntityPosition(false);
}

void CAIPlayerFishing::ScrollCameraBack()
{
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (!m_bCameraOnFloat || !player) {
        return;
    }
    CBroker&  broker = CBroker::Instance();
    CVector3  origin;
    broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
    const CVector2 current(origin.x, origin.y);
    const CVector2 target = player->GetGroundPosition() - kHalfScreen;
    const CVector2 moved = MoveTowards(current, target, m_fScrollCameraSpeed);
    // Within one step the camera is handed back to the hero and stops following the float; this
    // last SetView already lands on the target.
    if (Length(target - current) <= m_fScrollCameraSpeed) {
        broker.SetBoolSubParameter("ViewPort\\bAttachToPlayer", true);
        m_p2ShakeTarget = m_p2ShakeOffset = CVector2();
        m_bCameraOnFloat = false;
    }
    SetView(CVector3(moved.x, moved.y, origin.z));
    player->UpdateEntityPosition(false);
}
