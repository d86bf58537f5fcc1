#pragma once
#include <list>
#include <string>

#include "Source/SoundSources/CSoundSource.h"
#include "engine/base/tmSingleton.h"

class enXml;

// The world sound sources of the current scenario topic, in insertion order.
// Sources marked global outlive a change of topic. Game thread only.
class CSoundSourcesManager : public tmSingleton<CSoundSourcesManager>
{
public:
    virtual ~CSoundSourcesManager() = default;

    // Removes the sources (the global ones too only when asked), then reads
    // every child of `element` as one source. Always true.
    bool LoadFromXml(const enXml& element, bool removeGlobals);
    void RemoveSources(bool removeGlobals);
    // The first source of that name; false when there is none.
    bool SetSourceActive(const std::string& name, bool active);
    void ActivateAll();
    // Once per tick of play.
    void Update();

    // One child "Object" per source; false at the first that fails.
    virtual bool SaveState(enXml& element) const;
    // Replaces every source, global ones included; false at the first child
    // that fails (the rest are not read).
    virtual bool LoadState(const enXml& element);

    // 0..100; the interactive music lowers it while it suppresses ambience.
    float GetVolume() const { return m_fVolume; }
    void  SetVolume(float volume) { m_fVolume = volume; }

    const std::list<CSoundSource>& GetSources() const { return m_sources; }

private:
    friend class tmSingleton<CSoundSourcesManager>;
    CSoundSourcesManager() = default;

    // A list: sources own their streams and never move.
    std::list<CSoundSource> m_sources;
    float                   m_fVolume = 100.0f;
};
