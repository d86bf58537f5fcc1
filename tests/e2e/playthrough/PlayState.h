#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

class CGameHarness;

// What a player sees of a game at a stop, for the continue: the hero's
// place, the bag, the story slots, the tools, the money, the tasks by
// inhabitant, the zones and the topic. A stage captures it just before it
// stops the program; the next stage, a new process, compares the game it
// continues against it.
struct tPlayState
{
    int32_t                        topic = 0;
    CVector2                       hero;
    std::map<std::string, int32_t> bag;        // item -> amount, slots summed
    std::vector<std::string>       story;      // the story slots' items, in order
    std::map<std::string, int32_t> tools;      // owned tool -> level
    int32_t                        money = 0;
    std::map<std::string, bool>    tasks;      // inhabitant -> task completed
    std::map<std::string, bool>    zones;      // zone -> active

    static tPlayState Capture();
    std::string       ToText() const;
    static bool       FromText(const std::string& text, tPlayState& state);
    // One line per difference; the hero within `heroSlack` units counts as
    // the same place (he may settle a step after the save).
    std::vector<std::string> Differences(const tPlayState& other, float heroSlack = 8.0f) const;
};

class CPlayer;

// Queues the step that captures the state into `atStop` (kept by the
// caller until the run ends) the moment the player reaches it.
void CaptureAtStop(CPlayer& player, tPlayState& atStop);

// The topic the newest player's saved profile holds ("Profiles/Profiles.lbm"
// of the per-user folder); 0 when there is none.
int32_t SavedTopic(const CGameHarness& game);

// The stages hand the per-user folder on through the build's artifacts
// folder: stage `n` leaves "playthrough/after-<n>/" (the folder and
// "state.txt"), stage n + 1 starts from it.
bool LeaveHandoff(const CGameHarness& game, int stage, const tPlayState& state);
// The same under a folder name of its own ("playthrough/<name>/"): a game
// left mid-stage for people and later sessions to start from, which no
// stage takes.
bool LeaveHandoff(const CGameHarness& game, const std::string& name, const tPlayState& state);
bool TakeHandoff(CGameHarness& game, int stage, tPlayState& state);
