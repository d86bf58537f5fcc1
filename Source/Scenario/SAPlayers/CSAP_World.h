#pragma once
#include <cstdint>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "engine/base/MathTypes.h"
#include "engine/sound/CSoundEvent.h"

// The players that change the world during a scene. Objects, characters and
// tags are named by the topic's identifiers; "Hero" names the hero.

// Walks the hero to an object (ending turned towards it) or a tag (ending
// exactly on it), running when the action says so. The player is the walk's
// context; it never keeps the hero: each use takes the live one, and the
// destructor first withdraws the walk, so the hero never calls back into a
// deleted player.
class CSAP_WalkHeroTo : public CSAPlayer
{
public:
    explicit CSAP_WalkHeroTo(const CScenarioActionWalkHeroTo& action);
    ~CSAP_WalkHeroTo() override;
    bool Update() override;

    // The hero's arrival; `context` is the player (null: nothing).
    static void OnTargetReached(void* context);

private:
    const CScenarioActionWalkHeroTo& m_action;
    bool     m_bHeroTaken   = false;   // a hero lived at construction
    bool     m_bTargetIsTag = false;
    CVector2 m_p2Target;               // the target entity's position
    bool     m_bWalking = false;
    bool     m_bArrived = false;
};

// Slides a scenario object to a tag at fMoveSpeed world units per second,
// or puts it there at once (no speed); turns it first when asked.
class CSAP_MoveObjectTo : public CSAPlayer
{
public:
    explicit CSAP_MoveObjectTo(const CScenarioActionMoveObjectTo& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionMoveObjectTo& m_action;
    CVector3 m_p3Current;
    CVector3 m_p3Target;
    CVector3 m_p3Step;
    bool     m_bFirstUpdate = true;
};

// Shows or hides each listed object in order and ends.
class CSAP_ShowHideObject : public CSAPlayer
{
public:
    explicit CSAP_ShowHideObject(const CScenarioActionShowHideObject& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionShowHideObject& m_action;
};

// Gives the hero a forced animation, or an inhabitant an action animation,
// and ends.
class CSAP_SetAnimation : public CSAPlayer
{
public:
    explicit CSAP_SetAnimation(const CScenarioActionSetAnimation& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionSetAnimation& m_action;
};

// Switches the zones named in sZonesIDs (cut at ";", nothing trimmed) and
// ends.
class CSAP_ZonesActivator : public CSAPlayer
{
public:
    explicit CSAP_ZonesActivator(const CScenarioActionZonesActivator& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionZonesActivator& m_action;
};

// Plays a sound event; with bWaitForFinish it lasts while the event plays.
class CSAP_PlaySound : public CSAPlayer
{
public:
    explicit CSAP_PlaySound(const CScenarioActionPlaySound& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionPlaySound& m_action;
    tSoundPlaybackPtr               m_playback;
    bool                            m_bStarted = false;
};
