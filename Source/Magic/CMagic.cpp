/*
 * Runs the hero's magics. Timed magics store their progress in the broker, take a fixed step from
 * it each tick outside movie mode, mirror the remainder on a HUD sprite sheet, and stop all magic
 * when it runs out. Magic 2 also switches the sprint flag on and off. The teleport is a small
 * state machine. PreActivating opens the map in teleport mode, and Activating reads the chosen
 * target and only starts the leaving state. Later Update ticks fade out, move the hero, fade in
 * and finally stop all magic.
 */
#include "Source/Magic/CMagic.h"

#include <algorithm>
#include <utility>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "engine/base/MathTypes.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"

namespace {

// Passed as the last argument of SpawnMessageBox.
constexpr int32_t kLargeMessageBox = 1;

void PlaySound(const char* eventName)
{
    CMusicManager::Instance().PlaySoundByName(eventName);
}

// The start's rings around the hero: the waves keep the depth of their file,
// the yellow wash lies just under him.
void SpawnStartEffects(const CAIPlayerCharacter& hero)
{
    // Without an owner entity the start has no effects.
    const CEntity* heroEntity = hero.GetOwner();
    if (!heroEntity) {
        return;
    }
    // The position is taken from the translation row of the global matrix.
    const float     x        = heroEntity->GetGlobalMatrix().m[3][0];
    const float     y        = heroEntity->GetGlobalMatrix().m[3][1];
    gaEntityManager& entities = gaEntityManager::Instance();
    if (CEntity* waves = entities.CreateEntityByName(hashstring_entityname("RingWavesEffect"))) {
        waves->Matrix().m[3][0] = x;
        waves->Matrix().m[3][1] = y;
    }
    CMatrix matrix = IdentityMatrix;
    matrix.m[3][0] = x;
    matrix.m[3][1] = y;
    matrix.m[3][2] = 0.2999f;
    // The wash gets its full matrix at creation, while the waves are placed after it and keep
    // their own depth.
    entities.CreateEntityByName(hashstring_entityname("RingSaturateYellow"), matrix, false);
}

}  // namespace

// ---- timed magics ----

CTimedMagic::CTimedMagic(int32_t number, std::string startSound)
    : m_iNumber(number),
      m_sStartSound(std::move(startSound)),
      m_sProgressPath(FormatString("Game\\Magic\\Magic%i\\fProgress", number)),
      m_sProgress2Path(FormatString("Game\\Magic\\Magic%i\\fProgress2", number)),
      m_sHudControl(FormatString("HUD\\Magic%i\\Progress", number))
{
}

bool CTimedMagic::Activating()
{
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "Magic%i::Activating", m_iNumber);
    OnActivating();
    // Without a live hero the effects are skipped, but the magic still starts.
    if (const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        SpawnStartEffects(*hero);
    }
    CBroker& broker = CBroker::Instance();
    // Full progress and its complement at zero; Update keeps the two summing to 100.
    broker.SetFloatSubParameter(m_sProgressPath, 100.0f);
    broker.SetFloatSubParameter(m_sProgress2Path, 0.0f);
    PlaySound(m_sStartSound.c_str());
    log.LogLevel(2, "Magic%i::Activated", m_iNumber);
    return true;
}

bool CTimedMagic::Deactivating()
{
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "Magic%i::Deactivating", m_iNumber);
    OnDeactivating();
    log.LogLevel(2, "Magic%i::Deactivated", m_iNumber);
    return true;
}

bool CTimedMagic::Update()
{
    // The story's scenes do not eat the player's minute.
    if (IsMovieModeOn()) {
        return true;
    }
    CBroker&    broker   = CBroker::Instance();
    // A missing key reads as 0, so the step makes it negative and the magic ends on this tick.
    const float progress = broker.GetFloatSubParameterRet(m_sProgressPath, 0.0f) - kStep;
    // The stored progress is not written on the ending tick; ForcedlyStopAllMagic then ends the
    // magic.
    if (progress < kFloatEpsilon) {
        PlaySound("magic_is_over");
        CMagicManager::Instance().ForcedlyStopAllMagic();
        return true;
    }
    broker.SetFloatSubParameter(m_sProgressPath, progress);
    broker.SetFloatSubParameter(m_sProgress2Path, 100.0f - progress);
    ShowProgress(progress);
    return true;
}

int32_t CTimedMagic::ProgressFrame(float progress, int32_t numSteps)
{
    // With 10 frames: progress 100 gives frame 0, 50 gives 5, 0.01 gives 9.999 truncated to 9, and
    // 0 gives 10, which is clamped to 9.
    const int32_t frame = static_cast<int32_t>((1.0f - progress * 0.01f) * static_cast<float>(numSteps));
    // The upper bound never drops below 0, which std::clamp needs; a sheet of 0 frames yields
    // frame 0.
    return std::clamp(frame, 0, std::max(numSteps - 1, 0));
}

void CTimedMagic::ShowProgress(float progress) const
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(m_sHudControl), false);
    const CEntity*            owner   = control ? control->GetOwner() : nullptr;
    // The frame is set only when the control's owner runs a texture-coordinate animator.
    auto* sheet = owner ? dynamic_cast<CAIAnimateTextureCoordinates*>(owner->GetLifeTimeAI()) : nullptr;
    if (sheet && sheet->GetNumSteps() > 0) {
        sheet->SetFrame(ProgressFrame(progress, sheet->GetNumSteps()), true);
    }
}

void CMagic2::OnActivating()
{
    CBroker::Instance().SetBoolSubParameter("Game\\Player\\bSprintModeOn", true);
}

void CMagic2::OnDeactivating()
{
    CBroker::Instance().SetBoolSubParameter("Game\\Player\\bSprintModeOn", false);
}

// ---- the teleport ----

CMagic5::CMagic5() = default;
// Defined here, where CSAP_FadeScreen is complete, because the unique_ptr member needs its full
// type to be destroyed.
CMagic5::~CMagic5() = default;

bool CMagic5::PreActivating()
{
    CDebugLog& log    = CDebugLog::Instance();
    CBroker&   broker = CBroker::Instance();
    log.LogLevel(2, "Magic5::PreActivating");
    // A disabled teleport shows a localised message and does not open the map.
    if (broker.GetBoolSubParameterRet("Game\\Magic\\Magic5\\bDisabled", false)) {
        log.LogLevel(2, "Magic5::PreActivating -- Magic5 is disabled.");
        Interface::SpawnMessageBox(CLocalisation::Instance().TranslateString("abil_magic_5_disabled"), "", "", kLargeMessageBox);
        return false;
    }
    // The map window clears the mode itself once a target is chosen.
    broker.SetBoolSubParameter("Game\\FullMap\\bTeleportsModeActive", true);
    if (!Interface::OpenWindow(hashstring("Windows\\Map"), std::string())) {
        log.LogLevel(1, "Magic5::PreActivating failed -- can't show map window.");
        return false;
    }
    log.LogLevel(2, "Magic5::PreActivated");
    return true;
}

bool CMagic5::Activating()
{
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "Magic5::Activating");
    if (m_iState != STATE_IDLE) {
        log.LogLevel(1, "Magic5::Activating failed -- Already working...");
        return false;
    }
    // The target is cleared first, so a missing broker key leaves it empty rather than keeping the
    // previous teleport's target.
    CBroker::Instance().GetStringSubParameter("Game\\FullMap\\sTeleportTargetID", m_sTargetID = std::string());
    if (m_sTargetID.empty()) {
        log.LogLevel(1, "Magic5::Activating failed -- target ID is empty in the broker.");
        return false;
    }
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero || hero->IsFallingOrDead()) {
        log.LogLevel(1, "Magic5::Activating failed -- player is dead.");
        return false;
    }
    // Activating only arms the state machine; the fade, the move and the end all happen in later
    // Update ticks.
    m_iState        = STATE_LEAVING;
    m_iTicksInState = 0;
    log.LogLevel(2, "Magic5::Activated");
    return true;
}

bool CMagic5::Deactivating()
{
    // Ending is refused until the state machine has returned to idle, so a teleport under way
    // cannot be cut short.
    return m_iState == STATE_IDLE;
}

bool CMagic5::Update()
{
    switch (m_iState) {
    case STATE_LEAVING:
        UpdateLeaving();
        break;
    case STATE_ARRIVING:
        UpdateArriving();
        break;
    default:
        // Active but not under way: a game saved mid-teleport was restored
        // (the teleport itself is not saved, and the restore ends its movie
        // mode). Nothing is left to play; the magic ends.
        if (CMagicManager::Instance().GetActiveMagicType() == 5) {
            CMagicManager::Instance().ForcedlyStopAllMagic();
        }
        break;
    }
    return true;
}

void CMagic5::StartFade(bool fadeOut)
{
    // The fade object is made once per teleport and reused for the fade-in; UpdateArriving
    // releases it.
    if (!m_pFade) {
        m_pFade = std::make_unique<CSAP_FadeScreen>();
    }
    if (fadeOut) {
        m_pFade->FadeOut();
    } else {
        m_pFade->FadeIn();
    }
}

void CMagic5::UpdateLeaving()
{
    // The post-increment makes only the first tick in the state do the setup; later ticks just
    // poll the fade.
    if (m_iTicksInState++ == 0) {
        ForcedlyStopPlayer();
        EnterMovieMode();
        if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
            hero->SetForcedAnimation(hashstring("Hide"));
        }
        StartFade(true);
    }
    // While the fade's Update returns true, the move waits for it.
    if (m_pFade->Update()) {
        return;
    }
    // A missing tag is logged by the topic; the hero then comes back where
    // he left.
    CScenarioTopic::Instance().MoveObject(hashstring("Hero"), hashstring(m_sTargetID));
    // Resetting the tick count lets UpdateArriving's first-tick setup run on the next tick.
    m_iState        = STATE_ARRIVING;
    m_iTicksInState = 0;
}

void CMagic5::UpdateArriving()
{
    if (m_iTicksInState++ == 0) {
        if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
            hero->SetForcedAnimation(hashstring("UnHide"));
        }
        StartFade(false);
    }
    if (m_pFade->Update()) {
        return;
    }
    // The state returns to idle before ForcedlyStopAllMagic so that Deactivating, which requires
    // idle, accepts the stop.
    m_iState        = STATE_IDLE;
    m_iTicksInState = 0;
    m_pFade.reset();
    LeaveMovieMode();
    if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
        // An empty name clears the forced animation set at the start.
        hero->SetForcedAnimation(hashstring());
    }
    CMagicManager::Instance().ForcedlyStopAllMagic();
}
