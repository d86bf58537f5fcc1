#pragma once
#include "Source/Scenario/SAPlayers/CSAPlayer.h"

// Stand-in for the players of the dialog, the screen (fade, movie mode,
// camera scroll) and the world (walks, moves, show and hide, animation,
// zones, sound): each ends on its first update with one log line. The story
// presentation work replaces it with one player per type.
class CSAP_StandIn : public CSAPlayer
{
public:
    explicit CSAP_StandIn(const CScenarioAction& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioAction& m_action;
};
