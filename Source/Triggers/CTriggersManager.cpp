/*
 * Keeps the current triggers in one list and routes every operation through it. LoadTriggers
 * replaces a topic's triggers from an XML section, and Update steps each trigger in list order.
 * Save and Load write and rebuild the whole list as "Object" children. The script calls funnel
 * into SwitchByScript, which finds a trigger by identifier through FindFirst and logs a miss.
 */
#include "Source/Triggers/CTriggersManager.h"

#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// Linear scan in creation order; when identifiers repeat, only the earliest trigger is ever found,
// and nullptr comes back when none matches.
CTrigger* FindFirst(std::list<CTrigger>& triggers, const hashstring& id)
{
    for (CTrigger& trigger : triggers) {
        if (trigger.sID == id) {
            return &trigger;
        }
    }
    return nullptr;
}

}  // namespace

void CTriggersManager::Update()
{
    for (CTrigger& trigger : m_triggers) {
        trigger.Update();
    }
}

bool CTriggersManager::LoadTriggers(const enXml& section, bool clearGlobals)
{
    ClearTriggers(clearGlobals);
    for (const enXml* child = section.GetFirstChild(); child; child = child->GetNext()) {
        // Built on the stack and copied into the list; the result of InitFromXml is not checked,
        // so every child yields one entry.
        CTrigger trigger;
        trigger.InitFromXml(*child);
        m_triggers.push_back(trigger);
    }
    return true;
}

void CTriggersManager::ClearTriggers(bool clearGlobals)
{
    // With clearGlobals every trigger goes; otherwise only bGlobal ones stay, e.g. {A global, B
    // local} leaves just A.
    m_triggers.remove_if([clearGlobals](const CTrigger& trigger) { return clearGlobals || !trigger.bGlobal; });
}

bool CTriggersManager::SetTriggerActive(const hashstring& id, bool active)
{
    CTrigger* trigger = FindFirst(m_triggers, id);
    if (!trigger) {
        return false;
    }
    trigger->bActive = active;
    return true;
}

void CTriggersManager::ActivateAllTriggers()
{
    for (CTrigger& trigger : m_triggers) {
        trigger.bActive = true;
    }
}

bool CTriggersManager::Save(enXml& element) const
{
    static const hashstring kObject("Object");
    for (const CTrigger& trigger : m_triggers) {
        if (!trigger.Save(*element.AddChild(kObject))) {
            return false;
        }
    }
    return true;
}

bool CTriggersManager::Load(const enXml& element)
{
    m_triggers.clear();
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        // The entry is appended before it is loaded, so a child that fails stays in the list as
        // read so far.
        m_triggers.emplace_back();
        if (!m_triggers.back().Load(*child)) {
            return false;
        }
    }
    return true;
}

bool CTriggersManager::ActivateTrigger(const char* name)
{
    return SwitchByScript(name, true);
}

bool CTriggersManager::DeactivateTrigger(const char* name)
{
    return SwitchByScript(name, false);
}

bool CTriggersManager::SwitchByScript(const char* name, bool active)
{
    // A null name becomes the empty identifier, so both the lookup and the log line get valid
    // text.
    const char* const text = name ? name : "";
    if (SetTriggerActive(hashstring(text), active)) {
        return true;
    }
    if (active) {
        CDebugLog::Instance().LogLevel(1, "CTriggersManager::ActivateTrigger: Failed to activate trigger \"%s\".", text);
    } else {
        CDebugLog::Instance().LogLevel(1, "CTriggersManager::DeactivateTrigger: Failed to deactivate trigger \"%s\".",
                                       text);
    }
    return false;
}
