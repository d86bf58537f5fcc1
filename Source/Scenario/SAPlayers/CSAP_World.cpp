/*
 * Implements the world players. The walk player's constructor records whether a hero lived and
 * sets run mode. Its Update starts one walk with the player itself as the callback context,
 * OnTargetReached marks the arrival, and the following Update ends the player. Its destructor
 * withdraws the walk before anything else. The slide player plans on its first Update and then
 * steps the object each tick. The show, animation and zone players act and end in one tick. The
 * sound player lasts only while it waits on a playing event.
 */
#include "Source/Scenario/SAPlayers/CSAP_World.h"

#include <cmath>
#include <vector>

#include "Source/Inhabitants/CAINPCAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CancelPlayerWalkToObject.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"

namespace
{

float Length(const CVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

// ---- walk ----

CSAP_WalkHeroTo::CSAP_WalkHeroTo(const CScenarioActionWalkHeroTo& action) : m_action(action)
{
    // Run mode is set only when a hero exists. m_bHeroTaken then gates Update and the destructor,
    // so a player made without a hero never drives one that appears later.
    if (CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance()) {
        m_bHeroTaken = true;
        hero->SetRunModeOn(action.bRun);
    }
}

CSAP_WalkHeroTo::~CSAP_WalkHeroTo()
{
    // Before anything else: the hero must not call back into this player.
    CancelPlayerWalkToObject(this);
    if (m_bHeroTaken) {
        if (CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance()) {
            // Run mode is switched off, not restored to whatever it was before.
            hero->SetRunModeOn(false);
        }
    }
}

bool CSAP_WalkHeroTo::Update()
{
    CDebugLog&                log  = CDebugLog::Instance();
    CAIPlayerCharacter* const hero = m_bHeroTaken ? CAIPlayerCharacter::GetLiveInstance() : nullptr;
    if (!hero) {
        log.LogLevel(1, "CSAP_WalkHeroTo: Player Instance does not exist.");
        return false;
    }
    // While walking, the hero's pending walk keeps the player running; a walk that vanished
    // without the callback ends it with a log line.
    if (m_bWalking) {
        if (hero->HasPendingWalk()) {
            return true;
        }
        log.LogLevel(1, "CSAP_WalkHeroTo: Target has been reset somehow (probably movie mode is off).");
        return false;
    }
    // Set by OnTargetReached; the first Update after arrival ends the player.
    if (m_bArrived) {
        return false;
    }
    CScenarioTopic&  topic = ScenarioTopicInstance();
    const hashstring target(m_action.sTargetID);
    // Types 0 and 1 are walked to as entities and 2 as a tag by route; any other value is logged
    // as a missing object.
    switch (topic.GetObjectTypeByID(target, false)) {
    case 0:
    case 1: {
        m_bTargetIsTag        = false;
        CEntity* const entity = topic.GetObjectEntity(target, false);
        if (!entity) {
            log.LogLevel(1, "CSAP_WalkHeroTo: Failed to obtain target entity for \"%s\" -- entity is not created.",
                         target.c_str());
            return false;
        }
        if (!hero->WalkToEntity(entity, &CSAP_WalkHeroTo::OnTargetReached, this, nullptr)) {
            log.LogLevel(1, "CSAP_WalkHeroTo: Failed to reach target object \"%s\" -- can't find path.",
                         target.c_str());
            return false;
        }
        const CMatrix& matrix = entity->GetMatrix();
        // The entity's translation row, read when the walk starts, is where the hero turns on
        // arrival; later moves of the entity are not followed.
        m_p2Target            = CVector2(matrix.m[3][0], matrix.m[3][1]);
        m_bWalking            = true;
        return true;
    }
    case 2: {
        m_bTargetIsTag = true;
        CVector3 position;
        if (!topic.GetObjectPosition(target, position, true)) {
            // A tag without a position ends the player without a log line here.
            return false;
        }
        if (!hero->WalkToPointByRoute(CVector2(position.x, position.y), &CSAP_WalkHeroTo::OnTargetReached, this,
                                      true)) {
            log.LogLevel(1, "CSAP_WalkHeroTo: Failed to reach target tag \"%s\" -- can't find path.",
                         target.c_str());
            return false;
        }
        m_bWalking = true;
        return true;
    }
    default:
        log.LogLevel(1, "CSAP_WalkHeroTo: Failed to obtain target object \"%s\" -- it does not exist.",
                     target.c_str());
        return false;
    }
}

void CSAP_WalkHeroTo::OnTargetReached(void* context)
{
    if (!context) {
        return;
    }
    // Both flags flip before acting, so the next Update ends. A tag arrival moves "Hero" exactly
    // onto the tag; an entity arrival turns the live hero towards the stored position.
    CSAP_WalkHeroTo& player = *static_cast<CSAP_WalkHeroTo*>(context);
    player.m_bArrived       = true;
    player.m_bWalking       = false;
    if (player.m_bTargetIsTag) {
        ScenarioTopicInstance().MoveObject(hashstring("Hero"), hashstring(player.m_action.sTargetID));
    } else if (CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance()) {
        hero->TurnTowards(player.m_p2Target);
    }
}

// ---- slide ----

bool CSAP_MoveObjectTo::Update()
{
    CScenarioTopic&  topic = ScenarioTopicInstance();
    const hashstring object(m_action.sObjectID);
    if (m_bFirstUpdate) {
        // A slide needs a tag and a speed of at least kFloatEpsilon in size; the sign of the speed
        // is ignored.
        const bool wanted = std::fabs(m_action.fMoveSpeed) >= kFloatEpsilon && !m_action.sTargetTagID.empty();
        bool       sliding = false;
        if (wanted) {
            const bool target  = topic.GetObjectPosition(hashstring(m_action.sTargetTagID), m_p3Target, true);
            const bool current = topic.GetObjectPosition(object, m_p3Current, true);
            // If either position is missing, the slide is dropped and the object is put on the tag
            // at once instead.
            if (target && current) {
                sliding       = true;
                m_p3Target.z  = 0.0f;
                m_p3Current.z = 0.0f;
                m_p3Step      = m_p3Target - m_p3Current;
                const float length = Length(m_p3Step);
                if (length * length != 0.0f) {
                    m_p3Step = m_p3Step * (std::fabs(m_action.fMoveSpeed) * kTickInterval / length);
                }
                m_p3Step.z = 0.0f;
            }
        }
        if (!sliding && !m_action.sTargetTagID.empty()) {
            topic.MoveObject(object, hashstring(m_action.sTargetTagID));
        }
        // The turn runs when a turn target is named, and also whenever there is no tag, with
        // sTurnTargetID as it is.
        if (!m_action.sTurnTargetID.empty() || m_action.sTargetTagID.empty()) {
            topic.TurnObjectTowards(object, hashstring(m_action.sTurnTargetID));
        }
        m_bFirstUpdate = false;
        // Every case without a slide ends in this first update.
        if (!sliding) {
            return false;
        }
    }
    const float distance = Length(m_p3Target - m_p3Current);
    m_p3Current          = m_p3Current + m_p3Step;
    // Same stopping rule as the camera scroll, but the gap must be strictly longer than the step:
    // with 4 left and a step of 4, the object is put on the tag and the player ends. Positions
    // here are not snapped.
    if (distance > Length(m_p3Step) && Length(m_p3Target - m_p3Current) < distance) {
        topic.MoveObject(object, CVector2(m_p3Current.x, m_p3Current.y));
        return true;
    }
    topic.MoveObject(object, CVector2(m_p3Target.x, m_p3Target.y));
    return false;
}

// ---- show, animate, zones, sound ----

bool CSAP_ShowHideObject::Update()
{
    CScenarioTopic& topic = ScenarioTopicInstance();
    // Objects are shown or hidden in list order, all with the same flag.
    for (const hashstring& id : m_action.objects) {
        topic.ShowObject(id, m_action.bShow);
    }
    return false;
}

bool CSAP_SetAnimation::Update()
{
    CDebugLog& log = CDebugLog::Instance();
    // Only "Hero" takes the forced animation on the live hero. Other names go through the topic's
    // entity, whose lifetime AI must be a CAINPCAnimationSystem.
    if (m_action.sNPC == "Hero") {
        if (CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance()) {
            hero->SetForcedAnimation(hashstring(m_action.sAnimation));
        } else {
            log.LogLevel(1, "CSAP_SetAnimation: Failed for Hero -- CAIPlayerCharacter instance does not exist.");
        }
        return false;
    }
    CEntity* const entity = ScenarioTopicInstance().GetObjectEntity(hashstring(m_action.sNPC), true);
    if (!entity) {
        // A missing entity ends the player without a log line here.
        return false;
    }
    auto* const system = dynamic_cast<CAINPCAnimationSystem*>(entity->GetLifeTimeAI());
    if (!system) {
        log.LogLevel(1, "CSAP_SetAnimation: Failed for NPC \"%s\" -- wrong AILifeTime.", m_action.sNPC.c_str());
        return false;
    }
    system->SetActionAnimation(hashstring(m_action.sAnimation));
    return false;
}

bool CSAP_ZonesActivator::Update()
{
    std::vector<hashstring> ids;
    const std::string&      text  = m_action.sZonesIDs;
    size_t                  start = 0;
    // Splits on ';' and keeps empty pieces: "a;b" gives a and b, "a;;b" gives a, an empty id and
    // b, "a;" ends with an empty id, and an empty string gives one empty id.
    while (true) {
        const size_t end = text.find(';', start);
        ids.emplace_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    CZonesManager::Instance().SetZonesActive(ids, m_action.bActivate);
    return false;
}

bool CSAP_PlaySound::Update()
{
    // Reached only when the first call returned true, that is, when waiting was asked; the player
    // then lasts while the playback is active.
    if (m_bStarted) {
        return m_playback && m_playback->IsActive();
    }
    // An empty event name ends the player without playing or marking it started.
    if (m_action.sSoundEventName.empty()) {
        return false;
    }
    m_bStarted = true;
    m_playback = CMusicManager::Instance().PlaySoundByName(m_action.sSoundEventName);
    // Ends at once when not waiting, or when the event did not start or is already over.
    return m_playback && m_playback->IsActive() && m_action.bWaitForFinish;
}
