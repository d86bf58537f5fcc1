#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Magic/CMagic.h"

struct lua_State;
struct tMessage;

// The hero's five magics: reads their messages from the message board, keeps
// the flags "View\Magic\bMagic<n>Active" in step with the active type
// ("Game\Magic\iActiveMagic", 0 for none), ticks the active magic and offers
// the script API. Only one magic runs at a time. All state is in the broker,
// so saving the Game branch saves it.
class CMagicManager
{
public:
    // The program's manager, made on first use and kept to the end.
    static CMagicManager& Instance();

    // Tests make their own to stand for a later run of the program.
    CMagicManager();
    CMagicManager(const CMagicManager&)            = delete;
    CMagicManager& operator=(const CMagicManager&) = delete;

    // Once per tick of play, after the collection and trophies.
    void Update();

    // Ends the active magic and starts `type` (1 to 5); with `usePotion` one
    // potion of the type is taken once it started. A type outside 1 to 5, or
    // a potion that is not held, is refused (logged) and nothing changes; a
    // magic that cannot end keeps running and nothing starts.
    void StartMagic(int32_t type, bool usePotion);
    // The step before the start (the teleport's map). With `usePotion` it
    // only checks that a potion not reserved is held; the start takes it.
    void PreActivateMagic(int32_t type, bool usePotion);
    int32_t GetActiveMagicType() const;
    // Ends the active magic; false when it cannot be ended now.
    bool ForcedlyStopAllMagic();

    // Type 1 to 5, else null after logging "Unknown magic type met: %i.".
    CMagicBase* GetMagic(int32_t type) const;

    // "Magic Potion <type>".
    static std::string PotionID(int32_t type);

    // "MagicManagerInstance" and the class "CMagicManager".
    static void RegisterScriptAPI(lua_State* state);

private:
    // False when the tick's remaining messages are to wait.
    bool ProcessMessage(const tMessage& message);
    // The potions of `type` are all promised to a task: "error" and the
    // large message box.
    static bool RefuseReservedPotion(int32_t type);
    // Takes one potion with its pop-up; the windows show the new count.
    static void TakePotion(int32_t type);

    std::vector<std::unique_ptr<CMagicBase>> m_magics;   // type t at t - 1
};

// The program's manager, for scripts and the magics themselves.
CMagicManager* MagicManagerInstance();
