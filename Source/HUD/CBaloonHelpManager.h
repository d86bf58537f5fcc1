#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/InterfaceEvents/InterfaceEvents.h"

class CEntity;
class enXml;
struct CVector3;
struct lua_State;

// The tutorial's help balloons: for each of 52 hint entities whether it was
// shown to the end (done), is on screen (shown), is allowed by the story
// (enabled to spawn) and may appear in movie mode. It spawns and removes the
// balloon entities and saves the done and enabled flags with the profile.
// When to show which hint is its callers' business; they name a balloon by
// its eBaloon (Source/InterfaceEvents), which is its index, and pass only
// valid ones: MarkDone and EnableToSpawn assert it, and log in a release.
class CBaloonHelpManager
{
public:
    static constexpr int kBaloonCount = BALOON_COUNT;

    static CBaloonHelpManager& Instance();

    // A shown balloon whose entity is gone becomes done (and not enabled).
    // Every query below runs it first.
    void UpdateShownStates();

    // The balloon under `parent` (null: a root entity). Null when it is
    // shown or done already, or its entity cannot be made. On an object of
    // the level it is drawn in front of the whole world.
    CEntity* SpawnBaloonOnEntity(int index, CEntity* parent);
    // The balloon held at a place of the level, under the level's dynamic
    // layer (null position: where its file puts it).
    CEntity* SpawnBaloon(int index, const CVector3* position);

    bool IsDone(int index);
    bool IsShown(int index);
    // Not done, enabled, and not held back by movie mode.
    bool CanSpawn(int index);
    bool IsAnyShown();
    // The lowest shown index, or -1.
    int  GetShownIndex();
    // Every shown balloon is removed and done: taken out at once with
    // `deleteNow`, killed otherwise.
    void HideShownBaloons(bool deleteNow);
    // Done, without touching the entity.
    void MarkDone(int index);
    // Enabled, unless done.
    void EnableToSpawn(int index);
    // What the script function does: the first balloon whose entity name is
    // exactly `name` is enabled (done or not). False when none is.
    bool EnableToSpawnByName(const std::string& name);

    // "bHelp%iDone" and "bHelp%iEnableToSpawn" of every balloon.
    bool SaveState(enXml& element);
    // A reset, then the flags present in `element`.
    bool LoadState(const enXml& element);
    // Remaining balloon entities are taken out at once; every record back to
    // the table.
    void Reset();

    static const char* GetEntityName(int index);
    static bool        IsAllowedInMovieMode(int index);

private:
    CBaloonHelpManager();

    struct tRecord
    {
        bool     bDone = false;
        bool     bShown = false;
        bool     bEnableToSpawn = false;
        CEntity* pEntity = nullptr;
        int32_t  iEntityID = -1;
    };
    static bool Valid(int index) { return index >= 0 && index < kBaloonCount; }
    // Valid, or a programming fault: asserted, and logged where asserts are off.
    static bool CheckIndex(const char* method, int index);
    void        RestoreTable();
    CEntity*    Spawn(int index);

    std::array<tRecord, kBaloonCount> m_records;
};

// The script function EnableToSpawnBaloonHelp(name) -> bool.
void RegisterBaloonHelpScriptFunctions(lua_State* state);
