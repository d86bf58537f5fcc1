#pragma once
#include <cstdint>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"
#include "engine/base/MathTypes.h"

class CScenarioActionFadeScreen;
class CScenarioActionMovieMode;
class CScenarioActionScrollCameraTo;

// The players that act on the whole screen: the fade to black and back, the
// switch of movie mode and the camera scroll.

// Fades the screen out or in through the entity "FadeOut Screen" or "FadeIn
// Screen", which posts FadingFinished to its own identifier when done. The
// black screen a fade-out leaves stays until a later fade-in or
// KillFadeEntity removes it. The game flow, the hero's death and the world
// objects use it without an action (it then starts as a fade-in).
class CSAP_FadeScreen : public CSAPlayer, public tmSingletonPseudo<CSAP_FadeScreen>
{
public:
    explicit CSAP_FadeScreen(const CScenarioActionFadeScreen* action = nullptr);

    // Start over as a fade-out or a fade-in.
    void FadeOut();
    void FadeIn();
    // True until the fade entity's FadingFinished arrives; false at once
    // when the entity cannot be made.
    bool Update() override;

    // Removes the black screen of the last fade-out, if any.
    static void KillFadeEntity();
    // The black screen of the last fade-out; -1 when none.
    static int32_t GetFadeOutEntityID();

    int32_t GetFadeEntityID() const { return m_iFadeEntity; }

    bool bFadeOut = false;

private:
    const CScenarioActionFadeScreen* m_action;
    bool    m_bNeedSpawn   = true;
    bool    m_bJustSpawned = false;
    int32_t m_iFadeEntity  = -1;
};

// Switches "Game\bMovieModeOn" to the action's value and ends in its first
// update; a switch to the value it has already is logged and carried out.
class CSAP_MovieMode : public CSAPlayer, public tmSingletonPseudo<CSAP_MovieMode>
{
public:
    explicit CSAP_MovieMode(const CScenarioActionMovieMode& action);
    bool Update() override;

private:
    const CScenarioActionMovieMode& m_action;
};

// Scrolls "ViewPort\p3Origin" so that the target object comes to the centre
// of the screen, fSpeed world units per second (a jump below the float
// epsilon). Written origins are snapped to whole pixels; the scroll ends
// exactly on the target. The map window plays it with its own action.
class CSAP_ScrollCameraTo : public CSAPlayer, public tmSingletonPseudo<CSAP_ScrollCameraTo>
{
public:
    explicit CSAP_ScrollCameraTo(const CScenarioActionScrollCameraTo& action);
    bool Update() override;

    // x and y to the nearest whole number, halves away from zero; z as it is.
    static CVector3 SnapOrigin(const CVector3& origin);

private:
    // Writes the origin to the broker and the static grid.
    static void SetOrigin(const CVector3& origin);
    bool        TargetIsHero() const;

    const CScenarioActionScrollCameraTo& m_action;
    CVector3 m_p3Current;
    CVector3 m_p3Target;
    CVector3 m_p3Step;
    bool     m_bFirstUpdate = true;
};
