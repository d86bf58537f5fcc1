#pragma once
#include <cstdint>

#include "Source/Scenario/SAPlayers/CSAPlayer.h"

// Waits its duration in ticks: 60 x fDelay, truncated (0.999 s: 59 ticks).
// A delay of n ticks ends on its n-th update; 0 or less on the first.
class CSAP_Delay : public CSAPlayer
{
public:
    explicit CSAP_Delay(const CScenarioActionDelay& action);
    bool Update() override;

private:
    const CScenarioActionDelay& m_action;
    int32_t                     m_iTickCounter = 0;
    int32_t                     m_iTickCount   = 0;
};

// Runs the script in a fresh game script state and ends.
class CSAP_RunScript : public CSAPlayer
{
public:
    explicit CSAP_RunScript(const CScenarioActionRunScript& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionRunScript& m_action;
};

// Gives the hero the action's items, tools, abilities and recipes, or takes
// items and abilities from him, and ends. The first catalogue that knows an
// identifier decides what it is.
class CSAP_GiveGetItem : public CSAPlayer
{
public:
    explicit CSAP_GiveGetItem(const CScenarioActionGiveGetItem& action) : m_action(action) {}
    bool Update() override;

private:
    const CScenarioActionGiveGetItem& m_action;
};
