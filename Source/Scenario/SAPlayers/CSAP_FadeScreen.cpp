/*
 * Implements three screen-wide scenario players. The fade player spawns its fade entity by name on
 * the first Update after construction, FadeOut or FadeIn, and keeps running until the message
 * broker holds MSG_FADING_FINISHED for that entity. The ID of the latest fade-out entity lives in
 * one function-local static shared by all fade players, so a later fade-in or KillFadeEntity can
 * remove that black screen. The movie mode player switches the broker flag and ends in one tick.
 * The camera scroll plans a per-tick step on its first Update, then moves the viewport origin by
 * that step until it reaches the target.
 */
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"

#include <cmath>

#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioAction.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"

namespace
{

// One slot for all fade players, made on first use; -1 means no fade-out entity is recorded.
int32_t& FadeOutEntityID()
{
    static int32_t s_iID = -1;
    return s_iID;
}

// Half the logical screen: the view origin is the screen's top left corner.
const CVector3& HalfScreen()
{
    // Integer division happens before the cast, so an odd screen size loses its half pixel here.
    static const CVector3 s_half(static_cast<float>(kVirtualScreenWidth / 2),
                                 static_cast<float>(kVirtualScreenHeight / 2), 0.0f);
    return s_half;
}

float Length(const CVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float SnapComponent(float value)
{
    // Adds a half with the value's sign, then truncates: 2.5 gives trunc(3.0) = 3, -2.5 gives -3,
    // 2.4 gives trunc(2.9) = 2, and 0 stays 0.
    return std::trunc(value + (value < 0.0f ? -0.5f : value > 0.0f ? 0.5f : 0.0f));
}

}  // namespace

// ---- fade ----

CSAP_FadeScreen::CSAP_FadeScreen(const CScenarioActionFadeScreen* action)
    : tmSingletonPseudo<CSAP_FadeScreen>(this), bFadeOut(action && action->bFadeOut), m_action(action)
{
}

// Arms a fresh spawn for the next Update. Clearing m_bJustSpawned drops a pending one-tick-late
// kill from the previous spawn. FadeIn does the same.
void CSAP_FadeScreen::FadeOut()
{
    bFadeOut       = true;
    m_bNeedSpawn   = true;
    m_bJustSpawned = false;
}

void CSAP_FadeScreen::FadeIn()
{
    bFadeOut       = false;
    m_bNeedSpawn   = true;
    m_bJustSpawned = false;
}

bool CSAP_FadeScreen::Update()
{
    // The black screen goes one tick after the fade-in's shade came, so no
    // frame shows the scene bare in between.
    if (m_bJustSpawned) {
        m_bJustSpawned = false;
        if (!bFadeOut) {
            KillFadeEntity();
        }
    }
    // Spawning comes after the check above, so a fade-in's kill runs on the tick after its spawn,
    // never on the same tick.
    if (m_bNeedSpawn) {
        CEntity* const entity = gaEntityManager::Instance().CreateEntityByName(
            hashstring_entityname(bFadeOut ? "FadeOut Screen" : "FadeIn Screen"));
        // On a failed spawn the player ends at once; m_bNeedSpawn stays set and m_iFadeEntity
        // keeps its previous value.
        if (!entity) {
            return false;
        }
        m_iFadeEntity = entity->GetID();
        if (bFadeOut) {
            // Only a fade-out records its entity, replacing any earlier recorded ID; that earlier
            // entity is not killed here.
            FadeOutEntityID() = m_iFadeEntity;
        }
        m_bNeedSpawn   = false;
        m_bJustSpawned = true;
    }
    // Running while no finishing message is found for the entity from the latest spawn.
    return !CMessagesBroker::Instance().HasMessageFor(MSG_FADING_FINISHED, m_iFadeEntity, true);
}

void CSAP_FadeScreen::KillFadeEntity()
{
    int32_t& id = FadeOutEntityID();
    if (id == -1) {
        return;
    }
    // The slot is cleared below even when the entity is already gone, so a stale ID is not looked
    // up again.
    if (CEntity* entity = gaEntityManager::Instance().GetEntityByID(id)) {
        entity->Kill();
    }
    id = -1;
}

int32_t CSAP_FadeScreen::GetFadeOutEntityID()
{
    return FadeOutEntityID();
}

// ---- movie mode ----

CSAP_MovieMode::CSAP_MovieMode(const CScenarioActionMovieMode& action)
    : tmSingletonPseudo<CSAP_MovieMode>(this), m_action(action)
{
}

bool CSAP_MovieMode::Update()
{
    // Each switch first closes all interface windows. It then compares the old flag to the new one
    // only to log a repeated switch. The write happens either way, and the false return ends the
    // player in its first tick.
    Interface::CloseAllWindows();
    CBroker&   broker = CBroker::Instance();
    const bool on     = m_action.bOn;
    // A missing parameter reads as false, so a first switch-off with no stored flag is logged as a
    // double deactivation.
    if (broker.GetBoolSubParameterRet("Game\\bMovieModeOn", false) == on) {
        CDebugLog::Instance().LogLevel(0, "Warning! Double %s of movie mode met!", on ? "activation" : "deactivation");
    }
    broker.SetBoolSubParameter("Game\\bMovieModeOn", on);
    Interface::HideShownBaloons(false);
    if (on && CAIPlayerCharacter::GetLiveInstance()) {
        ForcedlyStopPlayer();
    }
    CMusicManager::Instance().PlaySoundByName(on ? "story_mode_appear" : "story_mode_disappear");
    return false;
}

// ---- camera scroll ----

CSAP_ScrollCameraTo::CSAP_ScrollCameraTo(const CScenarioActionScrollCameraTo& action)
    : tmSingletonPseudo<CSAP_ScrollCameraTo>(this), m_action(action)
{
}

CVector3 CSAP_ScrollCameraTo::SnapOrigin(const CVector3& origin)
{
    return CVector3(SnapComponent(origin.x), SnapComponent(origin.y), origin.z);
}

void CSAP_ScrollCameraTo::SetOrigin(const CVector3& origin)
{
    // The broker and the static grid get the same snapped value, so they agree to the pixel.
    const CVector3 snapped = SnapOrigin(origin);
    CBroker::Instance().SetVector3SubParameter("ViewPort\\p3Origin", snapped);
    CStaticGrid::Instance().SetViewportOrigin(snapped, false);
}

bool CSAP_ScrollCameraTo::TargetIsHero() const
{
    return m_action.sTargetID == "Hero";
}

bool CSAP_ScrollCameraTo::Update()
{
    CBroker& broker = CBroker::Instance();
    if (m_bFirstUpdate) {
        CVector3 position;
        // An unknown target ends the scroll at once, with the viewport re-attached to the player.
        if (!ScenarioTopicInstance().GetObjectPosition(hashstring(m_action.sTargetID), position, true)) {
            broker.SetBoolSubParameter("ViewPort\\bAttachToPlayer", true);
            CStaticGrid::Instance().UpdateViewport(true);
            return false;
        }
        // The origin is the top left corner, so subtracting half the screen puts the object at the
        // centre: an object at (X, Y) gives the origin (X - w/2, Y - h/2).
        m_p3Target   = position - HalfScreen();
        m_p3Target.z = 0.0f;
        // The sign of fSpeed is ignored; a speed below kFloatEpsilon jumps straight to the target
        // and ends.
        const float speed = std::fabs(m_action.fSpeed);
        if (speed < kFloatEpsilon) {
            SetOrigin(m_p3Target);
            broker.SetBoolSubParameter("ViewPort\\bAttachToPlayer", TargetIsHero());
            CStaticGrid::Instance().UpdateViewport(true);
            return false;
        }
        if (!broker.GetVector3SubParameter("ViewPort\\p3Origin", m_p3Current)) {
            CDebugLog::Instance().LogLevel(0,
                                           "CSAP_ScrollCameraTo: Failed to obtain viewport origin from the broker.");
            return false;
        }
        // The step points at the target, scaled to a length of speed * kTickInterval: a gap of
        // (30, 40) has length 50, so the step is (30, 40) * (speed * kTickInterval / 50). A zero
        // gap leaves the step zero, and the lines below then put the origin on the target and end.
        m_p3Step = m_p3Target - m_p3Current;
        const float length = Length(m_p3Step);
        if (length * length != 0.0f) {
            m_p3Step = m_p3Step * (speed * kTickInterval / length);
        }
        m_p3Step.z = 0.0f;
        broker.SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);
        m_bFirstUpdate = false;
    }
    // m_p3Current holds the unsnapped position, so rounding never builds up across ticks; only the
    // written origin is snapped.
    const float distance = Length(m_p3Target - m_p3Current);
    m_p3Current          = m_p3Current + m_p3Step;
    // The scroll goes on only while a full step is shorter than the remaining gap and brings the
    // origin closer. With 10 left and a step of 4, it moves and 6 remain. With 3 left, the step of
    // 4 is not shorter, so the origin goes to the target and the scroll ends.
    if (Length(m_p3Step) < distance && Length(m_p3Target - m_p3Current) < distance) {
        SetOrigin(m_p3Current);
        return true;
    }
    SetOrigin(m_p3Target);
    broker.SetBoolSubParameter("ViewPort\\bAttachToPlayer", TargetIsHero());
    return false;
}
