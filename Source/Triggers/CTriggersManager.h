#pragma once
#include <list>

#include "Source/Triggers/CTrigger.h"
#include "engine/base/tmSingleton.h"

struct lua_State;

// Owns the triggers of the current topic: built when a topic starts, stepped
// once per tick of play, cleared with the topic, saved and restored with a
// game, switched on and off by the scenario and by scripts. Game thread only.
class CTriggersManager : public tmSingleton<CTriggersManager>
{
public:
    CTriggersManager() = default;
    virtual ~CTriggersManager() = default;

    // One "Object" per trigger; false at the first that fails.
    virtual bool Save(enXml& element) const;
    // Every trigger goes (global ones too), then one per child; false at the
    // first that fails, the later children unread.
    virtual bool Load(const enXml& element);

    void Update();
    // Drops every trigger (or the non-global ones), then appends one per
    // child of the section. True.
    bool LoadTriggers(const enXml& section, bool clearGlobals);
    void ClearTriggers(bool clearGlobals);
    // The first trigger with that identifier; false when none has it.
    bool SetTriggerActive(const hashstring& id, bool active);
    void ActivateAllTriggers();

    // The script functions: false, logged, when no trigger has the name.
    bool ActivateTrigger(const char* name);
    bool DeactivateTrigger(const char* name);

    const std::list<CTrigger>& GetTriggers() const { return m_triggers; }

private:
    bool SwitchByScript(const char* name, bool active);

    std::list<CTrigger> m_triggers;   // creation order
};

// TriggersManagerInstance and the script class "CTriggersManager"; the
// application installs it as ScriptApiHooks().Triggers.
void RegisterTriggersScriptFunctions(lua_State* state);
