/*
 * Keeps every light in one list and changes it only by removal, appending or splicing, so a light
 * never moves and pointers to it stay valid. Scenario lights are replaced wholesale by topic
 * loads, saved games and clears. Entity lights are created one at a time under counter-numbered
 * names and leave the list only by their own identifier or an unrestricted clear. Every lookup is
 * a linear scan that stops at the first match.
 */
#include "Source/LightSources/CLightSourcesManager.h"

#include <string>

#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace
{
// Set by the constructor and cleared by the destructor; IsAlive only reports it.
bool s_bAlive = false;

// A function-local static is built on first use, so it does not depend on the order of static
// initialisation.
const hashstring& CounterKey()
{
    static const hashstring s_key("iEntityLightSourcesCounter");
    return s_key;
}
}   // namespace

CLightSourcesManager::CLightSourcesManager()
{
    s_bAlive = true;
}

CLightSourcesManager::~CLightSourcesManager()
{
    s_bAlive = false;
}

bool CLightSourcesManager::IsAlive()
{
    return s_bAlive;
}

bool CLightSourcesManager::Save(enXml& element) const
{
    element.SetIntAttribute(CounterKey(), m_iEntityLightSourcesCounter);
    for (const CLightSource& light : m_lights) {
        // Entity lights are never written; only the counter that names them is.
        if (light.IsScenario() && !light.Save(*element.AddChild("Object"))) {
            return false;
        }
    }
    return true;
}

bool CLightSourcesManager::Load(const enXml& element)
{
    // Entity lights stay in place; the scenario lights read below are appended after them.
    m_lights.remove_if([](const CLightSource& light) { return light.IsScenario(); });
    int32_t counter = 0;
    // The larger value wins: with a current counter of 7 and a saved 5, the counter stays 7, so
    // later entity lights keep getting names that were never used.
    if (element.GetIntAttribute(CounterKey(), counter) && counter > m_iEntityLightSourcesCounter) {
        m_iEntityLightSourcesCounter = counter;
    }
    // Read on past a light that fails: stopping would lose every later light
    // from this game and from every save after it.
    bool                    ok = true;
    // Reading into a separate list keeps the duplicate scan to this save's lights only.
    std::list<CLightSource> loaded;
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        loaded.emplace_back();
        CLightSource& light = loaded.back();
        // A light that failed is still kept, with whatever it managed to read.
        if (!light.Load(*child)) {
            CDebugLog::Instance().LogLevel(0, "CLightSourcesManager: Error while loading light sources -- light source (%s) is damaged.",
                                           light.GetID().c_str());
            ok = false;
        }
        // Walks the lights read before this one and stops at it; only the first earlier match is
        // logged.
        for (auto earlier = loaded.begin(); &*earlier != &light; ++earlier) {
            if (earlier->GetID() == light.GetID()) {
                CDebugLog::Instance().LogLevel(0, "CLightSourcesManager: Error while loading light sources -- duplicate ID met (%s).",
                                               light.GetID().c_str());
                break;
            }
        }
    }
    m_lights.splice(m_lights.end(), loaded);
    return ok;
}

void CLightSourcesManager::Update()
{
    for (CLightSource& light : m_lights) {
        light.Update();
    }
}

bool CLightSourcesManager::CreateFromTopicXml(const enXml* section, bool clearGlobals)
{
    // With `clearGlobals` false, a global scenario light stays and the section's lights are added
    // beside it.
    m_lights.remove_if([clearGlobals](const CLightSource& light) {
        return light.IsScenario() && (clearGlobals || !light.IsGlobal());
    });
    if (section) {
        for (const enXml* child = section->GetFirstChild(); child; child = child->GetNext()) {
            m_lights.emplace_back();
            // The result is ignored, so a child with no "Options" still adds a light that lights
            // nothing.
            m_lights.back().InitFromXml(*child);
        }
    }
    return true;
}

void CLightSourcesManager::Clear(bool clearGlobals, bool scenarioOnly)
{
    m_lights.remove_if([clearGlobals, scenarioOnly](const CLightSource& light) {
        // Entity lights survive any call with `scenarioOnly`; without it, a non-global entity
        // light is removed too.
        return (light.IsScenario() || !scenarioOnly) && (clearGlobals || !light.IsGlobal());
    });
}

bool CLightSourcesManager::SetLightActive(const hashstring& id, bool active)
{
    for (CLightSource& light : m_lights) {
        if (light.GetID() == id) {
            light.SetActive(active);
            return true;
        }
    }
    return false;
}

void CLightSourcesManager::ActivateAll(bool scenarioOnly)
{
    for (CLightSource& light : m_lights) {
        if (!scenarioOnly || light.IsScenario()) {
            light.SetActive(true);
        }
    }
}

void CLightSourcesManager::CreateEntityLightSource(hashstring& id, const LightSourceOptions& options)
{
    hashstring candidate;
    // A name taken by a light loaded from a save is skipped, and the counter still advances past
    // it.
    do {
        const int32_t n = m_iEntityLightSourcesCounter;
        // Wraps rather than overflows when a save brought the counter to the top.
        m_iEntityLightSourcesCounter = int32_t(uint32_t(n) + 1u);
        candidate = hashstring("_EntityLightSource_#" + std::to_string(n));
    } while (GetLightSource(candidate, true));
    m_lights.emplace_back(candidate, options);
    id = candidate;
}

bool CLightSourcesManager::DeleteLightSourceByID(const hashstring& id, bool quiet)
{
    // Only the first light with that identifier is removed.
    for (auto it = m_lights.begin(); it != m_lights.end(); ++it) {
        if (it->GetID() == id) {
            m_lights.erase(it);
            return true;
        }
    }
    if (quiet) {
        return true;
    }
    CDebugLog::Instance().LogLevel(0, "CLightSourcesManager: Failed to delete light source by ID (%s) -- not found.", id.c_str());
    return false;
}

CLightSource* CLightSourcesManager::GetLightSource(const hashstring& id, bool quiet)
{
    for (CLightSource& light : m_lights) {
        if (light.GetID() == id) {
            return &light;
        }
    }
    if (!quiet) {
        CDebugLog::Instance().LogLevel(0, "CLightSourcesManager: Failed to get light source by ID (%s) -- not found.", id.c_str());
    }
    return nullptr;
}
