#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

class enXml;

// Stand-in for the scenario topic, reduced to what the game flow asks of it
// while no story runs: the topic's map, its hero start, tags and zones (from
// "Scenario\Topic%i.xml" and the globals file it names), starting it, the
// topic number, clearing it (with its zones and triggers), its saved state
// (the number, the zones and the triggers) and moving the hero to a tag. The
// story work replaces this file.
class CScenarioTopic
{
public:
    // A named place or the start of a character ("Hero").
    struct tObject
    {
        std::string sName;
        CVector3    p3Origin;
        bool        bGlobal = false;
    };

    CScenarioTopic();
    ~CScenarioTopic();

    static CScenarioTopic& Instance();

    int32_t GetTopic() const { return m_iTopic; }
    void    SetTopic(int32_t topic) { m_iTopic = topic; }

    // "sMapFile" of the globals file that the topic's file names by its
    // "sGlobalsFile"; empty when the topic file, its globals name or the
    // globals file is missing. Nothing is logged.
    static std::string GetTopicMapFile(int32_t topic);

    // Reads the topic's file and, when its globals file changed or `force`
    // is set, the globals file (its objects then become global). False, in a
    // message box, when the topic file cannot be read; a missing globals file
    // is reported the same way and the topic loads without it.
    bool LoadTopic(int32_t topic, bool force);
    // The hero goes to the start named "Hero", the topic's zones are built,
    // the game runs (its pause flag cleared).
    void StartTopic();
    // Once per tick of play; the stand-in has no story to advance.
    void Update() {}
    bool IsStarted() const { return m_bStarted; }

    // Forgets the topic and its zones, characters and tags; the global ones
    // go too with `clearGlobals`. The remaining zones are switched on again.
    void ClearTopic(bool clearGlobals);

    // "iTopic" and a child "Zones" with the zones' saved form. False when the
    // zones cannot be saved.
    bool SaveState(enXml& element) const;
    // Reads back what SaveState wrote; false when the zones fail to load.
    bool LoadState(const enXml& element);

    // Places the hero ("Hero", the only object the stand-in moves) at the
    // tag's position; false, logged, when the hero or the tag is missing.
    bool MoveObject(const std::string& objectName, const std::string& tagName);

    // The first tag or character of that name, or null.
    const tObject* FindTag(const std::string& name) const;
    const tObject* FindCharacter(const std::string& name) const;
    const enXml&   GetZonesSection() const { return *m_zones; }

private:
    int32_t              m_iTopic = 0;
    bool                 m_bStarted = false;
    bool                 m_bGlobalsLoaded = true;
    std::string          m_sGlobalsFile;   // resolved and normalised; empty after a full clear
    std::vector<tObject> m_characters;
    std::vector<tObject> m_tags;
    std::unique_ptr<enXml> m_zones;        // globals' children first, then the topic's
    std::unique_ptr<enXml> m_triggers;     // the same order

    void ReadSections(const enXml& document, bool globalByDefault);
};
