#pragma once

struct lua_State;

// Registers one subsystem's script API in a Lua state. An empty hook does
// nothing, so a state can be built before the subsystem exists.
using tScriptApiRegistration = void (*)(lua_State* state);

// One hook per subsystem that adds script functions. The subsystems are built
// later; the application fills the hooks at start-up, before the first state.
struct tScriptApiHooks
{
    // Every state (CScriptable), after the run and log functions.
    tScriptApiRegistration Broker = nullptr;           // GetBroker, class CBroker

    // Game script states (CGameScript), in this order.
    tScriptApiRegistration Localisation = nullptr;     // LOCALIZE
    tScriptApiRegistration EntityController = nullptr; // CreateEntityByName, class CEntityController
    tScriptApiRegistration MessageBoxes = nullptr;     // SpawnMessageBoxHuge/Large/Small
    tScriptApiRegistration Scenario = nullptr;         // ScenarioTopicInstance, class CScenarioTopic
    tScriptApiRegistration Player = nullptr;           // ForcedlyStopPlayer
    tScriptApiRegistration Inventory = nullptr;        // InventoryManagerInstance, class CInventoryManager
    tScriptApiRegistration Trophies = nullptr;         // TrophysManagerInstance, class CTrophysManager
    tScriptApiRegistration Triggers = nullptr;         // TriggersManagerInstance, class CTriggersManager
    tScriptApiRegistration Magic = nullptr;            // MagicManagerInstance, class CMagicManager
    tScriptApiRegistration Shops = nullptr;            // EnableAllShopItems, EnableShopItems, DisableShopItems
    tScriptApiRegistration BalloonHelp = nullptr;      // EnableToSpawnBaloonHelp

    // State-machine states, after EntityController, in this order.
    tScriptApiRegistration Music = nullptr;            // GetMusicManager, classes CMusicManager, CSoundChannel, CSoundSample
    tScriptApiRegistration Frontend = nullptr;         // GetFrontendManager, class CFrontendManager
};

// The process-wide hook table.
tScriptApiHooks& ScriptApiHooks();

// Every state: the broker.
void RegisterCommonScriptApis(lua_State* state);
// A game script state: localisation, entity controller, message boxes,
// scenario, player, inventory, trophies, triggers, magic, shops, balloon help.
void RegisterGameScriptApis(lua_State* state);
// A state machine's state: entity controller, music, frontend. The state
// machine registers its own state class after these.
void RegisterStateMachineScriptApis(lua_State* state);

// Pops the value on top of the stack (a subsystem's instance, pushed once at
// registration) into a global function `name` that returns it, so every call
// gives scripts the same object.
void SetInstanceGlobal(lua_State* state, const char* name);
