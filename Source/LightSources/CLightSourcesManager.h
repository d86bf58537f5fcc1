#pragma once
#include <cstdint>
#include <list>

#include "Source/LightSources/CLightSource.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class enXml;

// Owner of every light source: the scenario lights of the topic (and of its
// globals file, marked global) and the entity lights of light components.
// Lights are kept by value in creation order; the darkness cover walks the
// list. Game thread only.
class CLightSourcesManager : public tmSingleton<CLightSourcesManager>
{
public:
    virtual ~CLightSourcesManager();

    // False once the instance has gone at exit: components that outlive it
    // (entities deleted after the statics) must not make it again.
    static bool IsAlive();

    // The counter and one "Object" per scenario light; false at the first
    // light that fails (the rest are not written).
    virtual bool Save(enXml& element) const;
    // Replaces the scenario lights by the saved ones (entity lights stay);
    // the counter never goes down. A light that fails to load is logged and
    // the rest are still read; false when any failed. Duplicate identifiers
    // are logged and kept.
    virtual bool Load(const enXml& element);

    // Once per tick of play.
    void Update();
    // Removes the scenario lights (the global ones only with
    // `clearGlobals`), then appends one light per child of the section.
    // A light whose reading fails stays. Always true.
    bool CreateFromTopicXml(const enXml* section, bool clearGlobals);
    // Removes the lights that are scenario lights (or every kind without
    // `scenarioOnly`) and not global (or global too with `clearGlobals`).
    void Clear(bool clearGlobals, bool scenarioOnly);
    // The first light of that identifier; false when there is none.
    bool SetLightActive(const hashstring& id, bool active);
    void ActivateAll(bool scenarioOnly);

    // Appends an entity light under the next free "_EntityLightSource_#<n>".
    void CreateEntityLightSource(hashstring& id, const LightSourceOptions& options);
    // True when removed, or when quiet; otherwise a missing light is logged.
    bool DeleteLightSourceByID(const hashstring& id, bool quiet);
    // The first light of that identifier, or null (logged unless quiet).
    CLightSource* GetLightSource(const hashstring& id, bool quiet);

    std::list<CLightSource>&       GetLights() { return m_lights; }
    const std::list<CLightSource>& GetLights() const { return m_lights; }
    int32_t GetEntityLightSourcesCounter() const { return m_iEntityLightSourcesCounter; }

private:
    friend class tmSingleton<CLightSourcesManager>;
    CLightSourcesManager();

    // A list: lights never move, so the components' pointers stay good.
    std::list<CLightSource> m_lights;
    int32_t                 m_iEntityLightSourcesCounter = 0;
};
