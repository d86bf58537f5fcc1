#pragma once
#include <functional>
#include <string>

// New tools, abilities, collection items and trophies are queued in the
// broker (entries joined by ";", oldest first) and presented one at a time:
// an entity named by the identifier followed by " SpawnSE" flies while a
// pop-up window describes the bonus; the bonus counts once the entity has
// cleared its spawning flag. The four presentations share these steps.

// Appends `entry` to the queue at `path`, after a ";" when it is not empty.
void AppendToBrokerQueue(const char* path, const std::string& entry);

// May a bonus presentation start now? Not while any bonus is spawning or
// moving to its slot, nor while one of the bonus windows, the trophy room,
// the collection or help is the active dialog.
bool CanStartBonusPresentation();

// Whether a bonus waits in a queue, flies, or is described by a pop-up that
// is open: the next chapter's card waits for all of it, so that nothing
// covers the card and no pop-up is left behind it.
bool IsBonusPresentationBusy();
// Whether one of the four bonus pop-ups is open (fading in, shown or fading
// out): it waits for the player's answer, so window buttons leave it be.
bool IsBonusPopUpOpen();
// One tick of every bonus presentation (collection items, tools, abilities,
// trophies), in the order the game's play tick runs them.
void UpdateBonusPresentations();

// One kind of bonus presentation, described by its broker paths and what it
// does at each step.
struct tBonusPresenter
{
    const char* sQueuePath    = "";
    const char* sSpawningFlag = "";   // set and cleared by the presentation entity
    const char* sNoWindowLine = "";   // level 0, once while the window is missing

    std::function<bool()> HasPending;
    // The running flight has ended: make it count and forget it.
    std::function<void()> EndPending;
    // Whether the pop-up's component lives; when not and the kind names its
    // entity, that entity is made by name first.
    std::function<bool()> HasWindow;
    const char*           sWindowEntity = nullptr;
    // The identifier a queue entry presents; false for a malformed entry,
    // which drops the whole queue. Unset: the entry is the identifier.
    std::function<bool(const std::string& entry, std::string& id)> ParseEntry;
    // Counts the entry at once, without a flight.
    std::function<void(const std::string& entry)> GrantNow;
    // The flight of the entry started: remember it and fill the window.
    std::function<void(const std::string& entry)> StartFlight;

    // Set while the missing window has been logged.
    bool* pWindowMissingLogged = nullptr;
};

// One tick of a presentation: ends a finished flight, then starts the next
// queued one when nothing holds it back (another bonus, a paused game, an
// open game window or one about to open). Without a pop-up window the taken
// entry counts at once and the rest waits, so no bonus is ever lost.
void PresentNextBonus(const tBonusPresenter& presenter);

// The new-tool presentation; works on the inventory's pending tool.
class CToolsManager
{
public:
    static CToolsManager& Instance();
    void UpdateNewTools();

private:
    bool m_bWindowMissingLogged = false;
};

// The new-ability presentation; works on the inventory's pending ability.
class CAbilitiesManager
{
public:
    static CAbilitiesManager& Instance();
    void UpdateNewAbilities();

private:
    bool m_bWindowMissingLogged = false;
};
