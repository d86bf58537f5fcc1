#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class enXml;

// Stand-in for the scenario topic, reduced to what the game flow asks of it
// while no story runs: the topic's map, its hero start, tags, zones, light
// sources and triggers (from "Scenario\Topic%i.xml" and the globals file it
// names), starting it, the topic number, clearing it (with its zones, lights
// and triggers), its saved state (the number, the zones, the lights and the
// triggers) and moving the hero to a tag. The story work replaces this file.
class CScenarioTopic
{
public:
    // A named place or the start of a character ("Hero").
    struct tObject
    {
        std::string sName;
        CVector3    p3Origin;
        float       fDirectionAngle = 0.0f;   // degrees; a tag's facing for who is put there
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
    // The hero has reached an inhabitant or object of that name; with no
    // story to advance it is only logged.
    void OnInteractionWithNPC(const hashstring& name);
    bool IsStarted() const { return m_bStarted; }

    // Forgets the topic and its zones, characters and tags; the global ones
    // go too with `clearGlobals`. The remaining zones are switched on again.
    void ClearTopic(bool clearGlobals);

    // "iTopic" and the children "Zones" and "LightSources" with the saved
    // forms of the zones and the light sources. False when either fails.
    bool SaveState(enXml& element) const;
    // Reads back what SaveState wrote; false when the zones or the lights
    // fail to load.
    bool LoadState(const enXml& element);

    // The first tag or character of that name, or null.
    const tObject* FindTag(const std::string& name) const;
    const tObject* FindCharacter(const std::string& name) const;
    const enXml&   GetZonesSection() const { return *m_zones; }

    // 0 for a character, 2 for a tag, -1 (logged with `log`) for neither;
    // the stand-in knows no scenario objects (1).
    int32_t GetObjectTypeByID(const std::string& id, bool log) const;
    // "Hero" while the hero lives: his position, z 0. A tag: its p3Origin.
    // A character has no entity in the stand-in: false, logged. Anything
    // else false, logged only with `log`.
    bool GetObjectPosition(const std::string& id, CVector3& out, bool log) const;
    // Puts "Hero" (SetPosition, turned to the tag's angle) or a tag at the
    // tag's place. False, logged, when the tag or the object is unknown.
    bool MoveObject(const std::string& id, const std::string& tagID);

private:
    int32_t              m_iTopic = 0;
    bool                 m_bStarted = false;
    bool                 m_bGlobalsLoaded = true;
    std::string          m_sGlobalsFile;   // resolved and normalised; empty after a full clear
    std::vector<tObject> m_characters;
    std::vector<tObject> m_tags;
    std::unique_ptr<enXml> m_zones;        // globals' children first, then the topic's
    std::unique_ptr<enXml> m_lights;       // "LightSources", merged the same way
    std::unique_ptr<enXml> m_triggers;     // "Triggers", merged the same way

    void ReadSections(const enXml& document, bool globalByDefault);
};
