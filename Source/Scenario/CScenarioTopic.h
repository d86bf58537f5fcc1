#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/Scenario/CScenarioGraph.h"
#include "Source/Scenario/CScenarioPlayer.h"
#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CEntity;
class enXml;
struct lua_State;

// The current chapter of the story: the topic file "Scenario\Topic%i.xml" and
// the globals file it names, with their characters, scenario objects, tags
// and the sections handed to the zones, sound sources, triggers and light
// sources; its graph and the player that runs it; starting it once its map is
// loaded, ending it when the graph is done (the next topic, or after the
// seventh the finish scene), and its saved state. Objects of the globals
// file survive the change to the next topic on the same map.
class CScenarioTopic : public tmSingleton<CScenarioTopic>
{
public:
    // A character or scenario object. The entity is kept by its identifier
    // and found through the entity manager at each use: a story object can
    // be picked up and killed by others.
    struct tObject
    {
        hashstring sName;
        CVector3   p3Origin;
        bool       bGlobal = false;
        int32_t    iEntityID = -1;   // none

        // The live entity, or null when it has none or it is gone.
        CEntity* GetEntity() const;
    };

    struct tTag
    {
        hashstring sName;
        hashstring sType;
        CVector3   p3Origin;
        float      fDirectionAngle = 0.0f;
        bool       bGlobal = false;
    };

    CScenarioTopic();
    virtual ~CScenarioTopic();
    CScenarioTopic(const CScenarioTopic&)            = delete;
    CScenarioTopic& operator=(const CScenarioTopic&) = delete;

    // The map of the topic's globals file ("sMapFile"); empty when the topic
    // file, its "sGlobalsFile" or the globals file is missing. Silent.
    static std::string GetTopicMapFile(int32_t topic);

    bool LoadTopic(int32_t topic, bool forceGlobalsReload);
    // Creates the topic's objects, starts the graph, hands the sections to
    // their managers; after LoadTopic once the map is loaded.
    void StartTopic();
    // Once per tick of play.
    void Update();
    void ClearTopic(bool clearGlobals);

    // The hero has reached an inhabitant or object of that name.
    void OnInteractionWithNPC(const hashstring& npc) { m_player.OnInteractionWithNPC(npc.str()); }
    bool SwitchNodeStateToWaiting(int32_t nodeID) { return m_player.SwitchNodeStateToWaiting(nodeID); }
    bool ForcedlyStartNode(int32_t nodeID) { return m_player.ForcedlyStartNode(nodeID); }

    // The profile's child "ScenarioTopic".
    virtual bool Save(enXml& element) const;
    virtual bool Load(const enXml& element);

    int32_t GetTopic() const { return m_iTopicNumber; }
    void    SetTopic(int32_t topic) { m_iTopicNumber = topic; }
    bool    IsStarted() const { return m_bStarted; }
    bool    IsPlayerBusy() const { return m_player.IsBusy(); }

    const CScenarioGraph&        GetGraph() const { return m_graph; }
    CScenarioPlayer&             GetPlayer() { return m_player; }
    const std::string&           GetGlobalsFile() const { return m_sGlobalsFile; }
    const std::vector<tObject>&  GetCharacters() const { return m_characters; }
    const std::vector<tObject>&  GetScenarioObjects() const { return m_objects; }
    const std::vector<tTag>&     GetTags() const { return m_tags; }

    // The first of that name, or null.
    const tTag*    FindTag(const std::string& name) const;
    const tObject* FindCharacter(const std::string& name) const;
    const tObject* FindScenarioObject(const std::string& name) const;

    // The object queries of the map window, the players, the world objects
    // and the navigation. IDs are looked up among characters, then scenario
    // objects, then tags; "Hero" stands for the hero where said.

    // 0 for a character, 1 for a scenario object, 2 for a tag, -1 (logged
    // with `log`) for none.
    int32_t  GetObjectTypeByID(const hashstring& id, bool log) const;
    // A character's or scenario object's live entity, or null.
    CEntity* GetObjectEntity(const hashstring& id, bool log) const;
    // "Hero" while the hero lives: his position, z 0. A character or scenario
    // object: its entity's translation (false, logged, without entity). A
    // tag: its p3Origin. Anything else false, logged only with `log`.
    bool GetObjectPosition(const hashstring& id, CVector3& out, bool log) const;
    // Puts "Hero", a character, a scenario object or a tag at a place, turned
    // to `angle` (degrees) when given. False, logged, when the object or its
    // entity (or the hero) is missing.
    bool MoveObject(const hashstring& id, const CVector2& place, std::optional<float> angle = std::nullopt);
    // The same to a tag's place and angle; false, logged, when no tag has
    // that ID.
    bool MoveObject(const hashstring& id, const hashstring& tagID);
    // "Hero" always; a character's or scenario object's own visibility flag
    // (false, logged, without entity); anything else false, logged only
    // with `log`.
    bool IsObjectVisible(const hashstring& id, bool log) const;
    // Shows or hides a character's or scenario object's entity, else
    // switches the sound source, trigger or light source of that ID. False,
    // logged, when nothing answers to it.
    bool ShowObject(const hashstring& id, bool show);
    // Turns "Hero" or a character towards the target's position (the empty
    // target: the hero to angle 0, a character Down). Scenario objects and
    // tags cannot turn: false, logged.
    bool TurnObjectTowards(const hashstring& id, const hashstring& targetID);
    // The scenario objects' IDs, in order (the map window's list).
    void GetScenarioObjectsIDs(std::vector<hashstring>& ids) const;

    // "ScenarioTopicInstance" and the class "CScenarioTopic".
    static void RegisterScriptFunctions(lua_State* state);

private:
    int32_t              m_iTopicNumber = 0;
    CScenarioGraph       m_graph;
    CScenarioPlayer      m_player;
    std::string          m_sGlobalsFile;   // resolved and normalised; empty after a full clear
    std::vector<tObject> m_characters;
    std::vector<tObject> m_objects;
    std::vector<tTag>    m_tags;
    std::unique_ptr<enXml> m_zones;        // each: the globals' children first, then the topic's
    std::unique_ptr<enXml> m_sounds;
    std::unique_ptr<enXml> m_triggers;
    std::unique_ptr<enXml> m_lights;
    bool                 m_bStarted = false;
    bool                 m_bGlobalsLoaded = true;
    // The last LoadTopic failed (its file missing or damaged): the game plays
    // on without a story, and Save refuses rather than replace the player's
    // last save with one that has none. Cleared with the topic.
    bool                 m_bTopicUnreadable = false;

    bool ReadObjects(const enXml* section, bool globalByDefault, bool characters);
    bool ReadTags(const enXml* section, bool globalByDefault);
    void AppendSections(const enXml& document, bool fromGlobals);
    bool IsIDUsed(const hashstring& id) const;
    // Characters first, then scenario objects; null for neither.
    const tObject* FindCharacterOrObject(const hashstring& id) const;
    void CreateEntities(std::vector<tObject>& objects, bool heroMoves);
    void EndTopic();
};

// The process-wide topic (made on first use).
inline CScenarioTopic& ScenarioTopicInstance()
{
    return CScenarioTopic::Instance();
}
