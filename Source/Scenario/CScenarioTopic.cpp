/*
 * Loads one numbered story topic from its XML file and an optional shared globals file, spawns the
 * characters and scenario objects it lists, and runs its node graph through CScenarioPlayer until
 * play stops, then moves on to the next topic or to the game-finish scene. LoadTopic fills the
 * character, object and tag lists and four section elements; StartTopic turns them into entities
 * and starts the player; Update ticks the player and calls EndTopic. Entries marked global outlive
 * a topic change while the globals file stays the same. Save and Load write and restore this
 * state, and the lookup methods serve scenario actions by name.
 */
#include "Source/Scenario/CScenarioTopic.h"

#include <cstdio>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/Scenario/TopicSections.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{

const std::string& EmptyText()
{
    // A function-local static, so a reference that GetStringAttributeRet hands back as its default
    // stays valid after the call returns.
    static const std::string s_empty;
    return s_empty;
}

// Topics 1 to 7 are played in order: finishing a lower one loads the next, finishing 7 ends the
// game, and numbers above 7 never end on their own.
constexpr int32_t kLastTopic = 7;

std::string TopicFilePath(int32_t topic)
{
    // 64 bytes hold the fixed text plus any int32 value, so the result is never cut. For example,
    // topic 3 gives "Scenario\Topic3.xml" before it is made absolute.
    char name[64];
    std::snprintf(name, sizeof(name), "Scenario\\Topic%i.xml", topic);
    return MakeAbsolutePath(name);
}

// "sGlobalsFile" of the topic document, resolved against the topic file and
// normalised; empty when the topic names none.
std::string GlobalsFilePath(const enXml& topicDocument, const std::string& topicPath)
{
    const std::string& name = topicDocument.GetStringAttributeRet("sGlobalsFile", EmptyText());
    if (name.empty()) {
        return std::string();
    }
    // The globals name is taken relative to the topic file's path, then normalised so it compares
    // equal to the m_sGlobalsFile stored by an earlier LoadTopic.
    std::string path = ResolveRelativePath(name, topicPath);
    NormalizePath(path);
    return path;
}

// Keeps only global entries, and only when clearGlobals is false; with clearGlobals true every
// entry goes. Survivors are moved into a fresh vector, which is then swapped in.
template <class T>
void DropObjects(std::vector<T>& objects, bool clearGlobals)
{
    std::vector<T> kept;
    for (T& object : objects) {
        if (object.bGlobal && !clearGlobals) {
            kept.push_back(std::move(object));
        }
    }
    objects.swap(kept);
}

// Linear search that returns the first match, so when a name is duplicated the earlier entry hides
// the later ones.
template <class T>
const T* FindByName(const std::vector<T>& objects, const hashstring& name)
{
    for (const T& object : objects) {
        if (object.sName == name) {
            return &object;
        }
    }
    return nullptr;
}

void WriteObjects(enXml& section, const std::vector<CScenarioTopic::tObject>& objects)
{
    for (const CScenarioTopic::tObject& object : objects) {
        enXml*         child  = section.AddChild("Object");
        const CEntity* entity = object.GetEntity();
        child->SetStringAttribute("sName", object.sName.str());
        child->SetVector3Attribute("p3Origin", object.p3Origin);
        // A dead or never-created entity is written as -1, which ReadObjects takes as "no entity"
        // on load.
        child->SetIntAttribute("iEntityID", entity ? entity->GetID() : -1);
        child->SetBoolAttribute("bGlobal", object.bGlobal);
    }
}

}  // namespace

CEntity* CScenarioTopic::tObject::GetEntity() const
{
    // A negative ID means no entity was ever made. Killed entities are reported as absent too, so
    // a stale ID left after Kill yields null rather than a dying entity.
    if (iEntityID < 0) {
        return nullptr;
    }
    const enEntityManager* manager = enEntityManager::GetLiveInstance();
    CEntity*               entity  = manager ? manager->GetEntityByID(iEntityID) : nullptr;
    return entity && !entity->IsKilled() ? entity : nullptr;
}

CScenarioTopic::CScenarioTopic()
    : m_zones(std::make_unique<enXml>(hashstring("Zones"))),
      m_sounds(std::make_unique<enXml>(hashstring("Sounds"))),
      m_triggers(std::make_unique<enXml>(hashstring("Triggers"))),
      m_lights(std::make_unique<enXml>(hashstring("LightSources")))
{
}

CScenarioTopic::~CScenarioTopic() = default;

std::string CScenarioTopic::GetTopicMapFile(int32_t topic)
{
    // Uses no member state: it follows topic file, then sGlobalsFile, then that file's sMapFile,
    // and gives an empty string as soon as any step is missing.
    const std::string          topicPath = TopicFilePath(topic);
    const CXmlCache::tDocument document  = CXmlCache::Instance().GetDocument(topicPath);
    if (!document) {
        return std::string();
    }
    const std::string globalsPath = GlobalsFilePath(*document, topicPath);
    if (globalsPath.empty()) {
        return std::string();
    }
    const CXmlCache::tDocument globals = CXmlCache::Instance().GetDocument(globalsPath);
    return globals ? globals->GetStringAttributeRet("sMapFile", EmptyText()) : std::string();
}

bool CScenarioTopic::IsIDUsed(const hashstring& id) const
{
    // Characters, objects and tags share one name space; this is only used to warn about clashes,
    // not to refuse them.
    return FindByName(m_characters, id) || FindByName(m_objects, id) || FindByName(m_tags, id);
}

bool CScenarioTopic::ReadObjects(const enXml* section, bool globalByDefault, bool characters)
{
    if (!section) {
        return false;
    }
    CDebugLog&  log    = CDebugLog::Instance();
    const char* reader = characters ? "LoadTopicCharacters" : "LoadTopicSObjects";
    bool        ok     = true;
    // global lives outside the loop and is never reset, so each child starts from whatever value
    // the previous child left in it, beginning with globalByDefault.
    bool        global = globalByDefault;
    for (const enXml* child = section->GetFirstChild(); child; child = child->GetNext()) {
        child->GetBoolAttribute("bGlobal", global);
        tObject object;
        object.bGlobal = global;
        child->GetVector3Attribute("p3Origin", object.p3Origin);
        int32_t savedID = -1;
        child->GetIntAttribute("iEntityID", savedID);
        // -1 marks "no entity". Any other value is an ID from a save and is mapped to the live
        // entity through GetEntityBySavedID; when that fails the entry is still added without an
        // entity and the whole read reports false.
        if (savedID != -1) {
            const enEntityManager* manager = enEntityManager::GetLiveInstance();
            const CEntity*         entity  = manager ? manager->GetEntityBySavedID(savedID) : nullptr;
            if (entity) {
                object.iEntityID = entity->GetID();
            } else {
                log.LogLevel(0, "CScenarioTopic::%s: Failed to get entity by former ID=%i.", reader, savedID);
                ok = false;
            }
        }
        const std::string& name = child->GetStringAttributeRet("sName", EmptyText());
        // A child with no name is dropped after its entity lookup, so a failed lookup on a
        // nameless child still turns the result to false.
        if (name.empty()) {
            continue;
        }
        object.sName = hashstring(name);
        // A clash only logs. The entry is still appended, and because FindByName returns the first
        // match, the older entry wins on later lookups.
        if (IsIDUsed(object.sName)) {
            log.LogLevel(1,
                         "CScenarioTopic::%s: Object with ID \"%s\" already exists! Please check conflicts with "
                         "globals.",
                         reader, name.c_str());
        }
        (characters ? m_characters : m_objects).push_back(object);
    }
    return ok;
}

bool CScenarioTopic::ReadTags(const enXml* section, bool globalByDefault)
{
    if (!section) {
        return false;
    }
    // As in ReadObjects, a bGlobal value read for one tag carries over to the following tags that
    // do not set it.
    bool global = globalByDefault;
    for (const enXml* child = section->GetFirstChild(); child; child = child->GetNext()) {
        child->GetBoolAttribute("bGlobal", global);
        tTag tag;
        tag.bGlobal = global;
        const std::string& name = child->GetStringAttributeRet("sName", EmptyText());
        // Both a name and a readable p3Origin are required; fDirectionAngle and sType are
        // optional. Skipped children do not change the return value, which is true whenever the
        // section exists.
        if (name.empty() || !child->GetVector3Attribute("p3Origin", tag.p3Origin)) {
            continue;
        }
        tag.sName = hashstring(name);
        tag.sType = hashstring(child->GetStringAttributeRet("sType", EmptyText()));
        child->GetFloatAttribute("fDirectionAngle", tag.fDirectionAngle);
        if (IsIDUsed(tag.sName)) {
            CDebugLog::Instance().LogLevel(
                1, "CScenarioTopic::LoadTopicTags: Object with ID \"%s\" already exists! Please check conflicts with "
                   "globals.",
                name.c_str());
        }
        m_tags.push_back(tag);
    }
    return true;
}

// Copies every child of the document's Zones, Sounds, Triggers and LightSources elements into the
// matching member element; a missing element adds nothing.
void CScenarioTopic::AppendSections(const enXml& document, bool fromGlobals)
{
    struct
    {
        const char* name;
        enXml*      target;
    } const sections[] = {{"Zones", m_zones.get()},
                          {"Sounds", m_sounds.get()},
                          {"Triggers", m_triggers.get()},
                          {"LightSources", m_lights.get()}};
    for (const auto& section : sections) {
        const enXml* source = document.FindChild(section.name);
        for (const enXml* child = source ? source->GetFirstChild() : nullptr; child; child = child->GetNext()) {
            std::unique_ptr<enXml> copy = child->Clone();
            if (fromGlobals) {
                // Zones mark themselves global through a sub-parameter while the other three
                // sections use an attribute, so the flag is set where each section's own format
                // keeps it.
                if (section.target == m_zones.get()) {
                    copy->SetBoolSubParameter("bGlobal", true);
                } else {
                    copy->SetBoolAttribute("bGlobal", true);
                }
            }
            // The copy is released from its unique_ptr as it is added, leaving the target section
            // with the only pointer to it.
            section.target->AddChild(copy.release());
        }
    }
}

bool CScenarioTopic::LoadTopic(int32_t topic, bool forceGlobalsReload)
{
    CDebugLog&                 log       = CDebugLog::Instance();
    const std::string          topicPath = TopicFilePath(topic);
    const CXmlCache::tDocument document  = CXmlCache::Instance().GetDocument(topicPath);
    // A topic file that cannot be read marks the topic unreadable, which later makes Save refuse.
    // Nothing is cleared in this case, so the previous topic's data stays in place.
    if (!document) {
        log.LogLevelBox(0, "Failed to load scenario topic xml. (\"%s\")", topicPath.c_str());
        m_bTopicUnreadable = true;
        return false;
    }
    const std::string globalsPath = GlobalsFilePath(*document, topicPath);
    // Globals are reloaded only when asked or when this topic names a different globals file. For
    // example, topics 2 and 3 naming the same file give newGlobals false, so global characters,
    // objects and tags from topic 2 are kept and not read twice.
    const bool        newGlobals  = forceGlobalsReload || globalsPath != m_sGlobalsFile;
    // The clear must come before any reads, because ReadObjects and ReadTags append to the lists
    // and would otherwise mix in the old topic's entries.
    ClearTopic(newGlobals);
    m_sGlobalsFile = globalsPath;
    // Globals are read before the topic's own sections, so topic entries whose names clash with
    // globals get the IsIDUsed warning, while the globals, being earlier in each list, win on
    // lookup.
    if (newGlobals) {
        const CXmlCache::tDocument globals =
            globalsPath.empty() ? CXmlCache::tDocument() : CXmlCache::Instance().GetDocument(globalsPath);
        // An empty or unreadable globals file is logged but does not stop the load; the topic goes
        // on without globals.
        if (!globals) {
            log.LogLevelBox(0, "Failed to load scenario Globals xml. (\"%s\")", globalsPath.c_str());
        } else {
            ReadObjects(globals->FindChild("Characters"), true, true);
            ReadObjects(globals->FindChild("ScenarioObjects"), true, false);
            ReadTags(globals->FindChild("Tags"), true);
            AppendSections(*globals, true);
        }
    }
    const enXml* graph = document->FindChild("ScenarioTopicGraph");
    // A missing or unreadable graph fails the load after the globals were already read and the old
    // topic cleared.
    if (!graph || !m_graph.LoadFromXml(*graph)) {
        log.LogLevel(0, "CScenarioTopic::LoadTopic: topic %s has no readable graph.", topicPath.c_str());
        m_bTopicUnreadable = true;
        return false;
    }
    ReadObjects(document->FindChild("Characters"), false, true);
    ReadObjects(document->FindChild("ScenarioObjects"), false, false);
    ReadTags(document->FindChild("Tags"), false);
    AppendSections(*document, false);
    m_iTopicNumber                          = topic;
    enGameManager::Instance().iCurrentTopic = topic;
    // Records whether globals were freshly loaded; StartTopic passes this to TopicSections::Start.
    m_bGlobalsLoaded                        = newGlobals;
    log.LogLevel(1, "CScenarioTopic::LoadTopic: Loaded topic %s successfully.", topicPath.c_str());
    return true;
}

void CScenarioTopic::CreateEntities(std::vector<tObject>& objects, bool heroMoves)
{
    CEntity* const layer = CStaticGrid::Instance().GetDynamicLayer();
    for (tObject& object : objects) {
        // The "Hero" entry is not spawned. With heroMoves set it only places the live player at
        // the entry's ground position, and with heroMoves unset it goes through the normal path
        // below.
        if (heroMoves && object.sName == hashstring("Hero")) {
            if (CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
                hero->SetGroundPosition(CVector2(object.p3Origin.x, object.p3Origin.y));
            }
            continue;
        }
        // Entries whose entity is still alive, such as kept globals, are not spawned again, so
        // starting a topic never duplicates them.
        if (object.GetEntity()) {
            continue;
        }
        object.iEntityID = -1;
        CEntity* entity  = enEntityManager::Instance().CreateEntityByName(hashstring_entityname(object.sName.str()));
        if (!entity) {
            continue;
        }
        // The origin's x and y go into the matrix translation row, and depth is derived from the
        // ground y rather than taken from the stored z.
        CMatrix matrix = IdentityMatrix;
        matrix.m[3][0] = object.p3Origin.x;
        matrix.m[3][1] = object.p3Origin.y;
        matrix.m[3][2] = DepthFromGroundY(object.p3Origin.y);
        entity->SetMatrix(matrix);
        // With no dynamic layer the entity is still created and recorded, but is not attached to
        // any parent.
        if (layer) {
            layer->AddChild(entity);
        }
        object.iEntityID = entity->GetID();
    }
}

void CScenarioTopic::StartTopic()
{
    // Entities are created before the player is initialised, so node actions run from the first
    // Update can already find them by name.
    CSAP_FadeScreen::KillFadeEntity();
    CreateEntities(m_characters, true);
    CreateEntities(m_objects, false);
    m_player.Initialization(m_graph);
    TopicSections::Start(*m_zones, *m_sounds, *m_triggers, *m_lights, m_bGlobalsLoaded);
    Interface::UpdateMiniMapObjectsLayer(true);
    m_bStarted                            = true;
    // The topic is marked started and the game unpaused only at the end, after entities, player
    // and sections are ready.
    enGameManager::Instance().bGamePaused = false;
}

void CScenarioTopic::Update()
{
    if (!m_bStarted) {
        return;
    }
    // EndTopic runs once, on the first tick where the player reports it finished or stuck. For
    // topic numbers above kLastTopic the topic just stays started.
    if (m_player.Update() || m_iTopicNumber > kLastTopic) {
        return;
    }
    EndTopic();
}

void CScenarioTopic::EndTopic()
{
    CDebugLog::Instance().LogLevel(1, "CScenarioTopic: Topic %i is finished.", m_iTopicNumber);
    // Open tasks are closed and m_bStarted cleared before the switch, so later Update calls do
    // nothing until the next topic starts.
    CTasksManager::Instance().CloseAllTasks(false);
    m_bStarted = false;
    // For example, ending topic 3 asks game logic for topic 4. Ending topic 7 marks topic 8 as
    // current, saves, and posts the messages that clear the level and load the game-finish scene.
    if (m_iTopicNumber < kLastTopic) {
        CAIGameLogic::SetTopic(m_iTopicNumber + 1);
        return;
    }
    enGameManager::Instance().iCurrentTopic = kLastTopic + 1;
    LeaveMovieMode();
    gaGameManager::Instance().SaveCurrentGame(true);
    CMessagesBroker& board = CMessagesBroker::Instance();
    board.PostMessageText("ClearLevel", -1);
    board.PostMessageText("ResetScene", -1);
    board.PostMessageText("LoadScene(GameFinish.xml)", -1);
}

void CScenarioTopic::ClearTopic(bool clearGlobals)
{
    // Resets the topic number and unreadable flag, then the player before the graph, since the
    // player's records point into graph nodes.
    m_iTopicNumber     = 0;
    m_bTopicUnreadable = false;
    m_player.Clear();
    m_graph.Clear(true);
    TopicSections::Clear(clearGlobals);
    for (std::vector<tObject>* objects : {&m_characters, &m_objects}) {
        std::vector<tObject> kept;
        for (tObject& object : *objects) {
            CEntity* entity = object.GetEntity();
            // Kept globals are made visible again; every other entry whose entity is alive has
            // that entity killed, and its entry leaves the list.
            if (object.bGlobal && !clearGlobals) {
                if (entity) {
                    entity->SetVisible(true);
                    entity->UpdateGlobalVisibility();
                }
                kept.push_back(object);
            } else if (entity) {
                entity->Kill();
            }
        }
        objects->swap(kept);
    }
    DropObjects(m_tags, clearGlobals);
    // All four section elements are emptied in every case; only TopicSections::Clear receives
    // clearGlobals.
    for (enXml* section : {m_zones.get(), m_sounds.get(), m_triggers.get(), m_lights.get()}) {
        section->DeleteChildren();
    }
    CAIAnimalPhysics::ClearPool("Firefly");
    m_bStarted = false;
    // Forgetting the globals path makes the next LoadTopic see a new globals file and read it
    // again.
    if (clearGlobals) {
        m_sGlobalsFile.clear();
    }
    CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", true);
}

bool CScenarioTopic::Save(enXml& element) const
{
    // No save is made for a topic whose file or graph failed to load. Every other failure below
    // also returns false, but leaves the children written so far in element.
    if (m_bTopicUnreadable) {
        CDebugLog::Instance().LogLevel(0, "CScenarioTopic: the topic could not be loaded; there is no story to save.");
        return false;
    }
    element.SetTag("ScenarioTopic");
    element.SetIntAttribute("iTopicNumber", m_iTopicNumber);
    element.SetBoolAttribute("bStarted", m_bStarted);
    // Stored relative to the program, and turned back into an absolute path inside the program
    // folder by Load.
    element.SetStringAttribute("sGlobalsFile", MakeRelativePath(m_sGlobalsFile));
    if (!m_graph.Save(*element.AddChild("ScenarioTopicGraph"))) {
        return false;
    }
    WriteObjects(*element.AddChild("Characters"), m_characters);
    WriteObjects(*element.AddChild("ScenarioObjects"), m_objects);
    // Tags are written as "Object" children with the same attributes ReadTags reads back.
    enXml* tags = element.AddChild("Tags");
    for (const tTag& tag : m_tags) {
        enXml* child = tags->AddChild("Object");
        child->SetStringAttribute("sName", tag.sName.str());
        child->SetStringAttribute("sType", tag.sType.str());
        child->SetVector3Attribute("p3Origin", tag.p3Origin);
        child->SetFloatAttribute("fDirectionAngle", tag.fDirectionAngle);
        child->SetBoolAttribute("bGlobal", tag.bGlobal);
    }
    enXml& zones    = *element.AddChild("Zones");
    enXml& sounds   = *element.AddChild("Sounds");
    enXml& triggers = *element.AddChild("Triggers");
    enXml& lights   = *element.AddChild("LightSources");
    if (!TopicSections::Save(zones, sounds, triggers, lights)) {
        return false;
    }
    // The player's record states are saved last, inside their own child element.
    return m_player.Save(*element.AddChild("ScenarioPlayer"));
}

bool CScenarioTopic::Load(const enXml& element)
{
    CDebugLog& log = CDebugLog::Instance();
    // Everything is cleared, globals included, so every restored entry comes from the save itself
    // and keeps the bGlobal value written next to it.
    ClearTopic(true);
    // Defaults when the attributes are missing: topic 1, not started.
    int32_t topic   = 1;
    bool    started = false;
    element.GetIntAttribute("iTopicNumber", topic);
    element.GetBoolAttribute("bStarted", started);
    std::string globals;
    element.GetStringAttribute("sGlobalsFile", globals);
    if (!globals.empty()) {
        std::string absolute;
        // A saved globals path that resolves outside the program folder rejects the whole save
        // before anything else is read.
        if (!MakeAbsolutePathInsideProgramFolder(globals, absolute)) {
            log.LogLevel(0, "CScenarioTopic::Load: The saved globals file \"%s\" lies outside the program folder.",
                         globals.c_str());
            return false;
        }
        NormalizePath(absolute);
        m_sGlobalsFile = absolute;
    }
    const enXml* graph   = element.FindChild("ScenarioTopicGraph");
    const enXml* zones   = element.FindChild("Zones");
    const enXml* sounds  = element.FindChild("Sounds");
    const enXml* trigs   = element.FindChild("Triggers");
    const enXml* lights  = element.FindChild("LightSources");
    const enXml* player  = element.FindChild("ScenarioPlayer");
    // The && chain stops at the first missing element or failed read. On failure the topic stays
    // cleared, with m_bStarted false and topic number 0.
    const bool   loaded  = graph && m_graph.LoadFromXml(*graph) &&
                        ReadObjects(element.FindChild("Characters"), false, true) &&
                        ReadObjects(element.FindChild("ScenarioObjects"), false, false) &&
                        ReadTags(element.FindChild("Tags"), false) && zones && sounds && trigs && lights &&
                        TopicSections::Load(*zones, *sounds, *trigs, *lights) && player &&
                        m_player.Load(m_graph, *player);
    if (!loaded) {
        return false;
    }
    // A half-restored topic is never started: its graph would run on parts.
    m_bStarted                              = started;
    m_iTopicNumber                          = topic;
    // The game manager's current topic is updated only when the restore succeeds.
    enGameManager::Instance().iCurrentTopic = topic;
    log.LogLevel(1, "CScenarioGraph::Load: Loaded from %s successfully.", element.GetFileName().c_str());
    return true;
}

const CScenarioTopic::tTag* CScenarioTopic::FindTag(const std::string& name) const
{
    // Searches tags only.
    return FindByName(m_tags, hashstring(name));
}

const CScenarioTopic::tObject* CScenarioTopic::FindCharacter(const std::string& name) const
{
    return FindByName(m_characters, hashstring(name));
}

const CScenarioTopic::tObject* CScenarioTopic::FindScenarioObject(const std::string& name) const
{
    return FindByName(m_objects, hashstring(name));
}

const CScenarioTopic::tObject* CScenarioTopic::FindCharacterOrObject(const hashstring& id) const
{
    // Characters are searched before scenario objects, so a name used in both resolves to the
    // character.
    const tObject* character = FindByName(m_characters, id);
    return character ? character : FindByName(m_objects, id);
}

// Answers 0 for a character, 1 for a scenario object, 2 for a tag and -1 when none matches,
// checked in that order.
int32_t CScenarioTopic::GetObjectTypeByID(const hashstring& id, bool log) const
{
    if (FindByName(m_characters, id)) {
        return 0;
    }
    if (FindByName(m_objects, id)) {
        return 1;
    }
    if (FindByName(m_tags, id)) {
        return 2;
    }
    if (log) {
        CDebugLog::Instance().LogLevel(1, "CScenarioTopic::GetObjectTypeByID: Failed for object \"%s\" -- object does "
                                          "not exist.",
                                       id.c_str());
    }
    return -1;
}

CEntity* CScenarioTopic::GetObjectEntity(const hashstring& id, bool log) const
{
    const tObject* object = FindCharacterOrObject(id);
    if (!object) {
        if (log) {
            CDebugLog::Instance().LogLevel(1, "CScenarioTopic::GetObjectEntity: Failed for object \"%s\" -- object "
                                              "does not exist or has wrong type.",
                                           id.c_str());
        }
        return nullptr;
    }
    return object->GetEntity();
}

bool CScenarioTopic::GetObjectPosition(const hashstring& id, CVector3& out, bool log) const
{
    // The hero is read from the live player with z 0. When no player exists, the lists below are
    // searched for an entry named "Hero".
    if (id == hashstring("Hero")) {
        if (const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance()) {
            const CVector2& position = hero->GetGroundPosition();
            out                      = CVector3(position.x, position.y, 0.0f);
            return true;
        }
    }
    const tObject* object = FindCharacterOrObject(id);
    if (object) {
        const CEntity* entity = object->GetEntity();
        // A known entry without a live entity is always logged, whatever log says, and fails.
        if (!entity) {
            CDebugLog::Instance().LogLevel(
                1, "CScenarioTopic::GetObjectPosition: Failed for object \"%s\" -- entity does not exist.", id.c_str());
            return false;
        }
        const CMatrix& matrix = entity->GetMatrix();
        out                   = CVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
        return true;
    }
    // Tags have no entity and answer their stored origin.
    if (const tTag* tag = FindByName(m_tags, id)) {
        out = tag->p3Origin;
        return true;
    }
    if (log) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::GetObjectPosition: Failed for object \"%s\" -- object does not exist.", id.c_str());
    }
    return false;
}

bool CScenarioTopic::MoveObject(const hashstring& id, const CVector2& place, std::optional<float> angle)
{
    CDebugLog& log = CDebugLog::Instance();
    // For the hero the angle is applied through the player, and the viewport follows.
    if (id == hashstring("Hero")) {
        CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance();
        if (!hero) {
            log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move \"Hero\" -- player does not exist.");
            return false;
        }
        hero->SetPosition(place);
        if (angle) {
            hero->SetDirectionByAngle(*angle);
        }
        CStaticGrid::Instance().UpdateViewport(true);
        return true;
    }
    const tObject* const character = FindByName(m_characters, id);
    const tObject* const object    = character ? character : FindByName(m_objects, id);
    if (object) {
        CEntity* const entity = object->GetEntity();
        if (!entity) {
            log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- entity does not exist.",
                         id.c_str());
            return false;
        }
        // Moves the entity's translation row in place, with depth derived from the new y, as when
        // it was spawned.
        CMatrix& matrix = entity->Matrix();
        matrix.m[3][0]  = place.x;
        matrix.m[3][1]  = place.y;
        matrix.m[3][2]  = DepthFromGroundY(place.y);
        // The angle is used only for characters whose lifetime AI is a character animation system;
        // other entities ignore it.
        if (character && angle) {
            if (auto* animation = dynamic_cast<CAICharacterAnimationSystem*>(entity->GetLifeTimeAI())) {
                animation->SetDirection(GetDirectionFromAngle(*angle));
            }
        }
        // Only non-character objects refresh the minimap layer here.
        if (!character) {
            Interface::UpdateMiniMapObjectsLayer(true);
        }
        CStaticGrid::Instance().UpdateViewport(true);
        return true;
    }
    // A tag has no entity, so moving it only rewrites its stored origin and, when given, its
    // angle.
    for (tTag& tag : m_tags) {
        if (tag.sName == id) {
            tag.p3Origin = CVector3(place.x, place.y, place.y);
            if (angle) {
                tag.fDirectionAngle = *angle;
            }
            return true;
        }
    }
    log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- object does not exist.", id.c_str());
    return false;
}

bool CScenarioTopic::MoveObject(const hashstring& id, const hashstring& tagID)
{
    const tTag* const target = FindByName(m_tags, tagID);
    if (!target) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- target tag \"%s\" was not found.",
            id.c_str(), tagID.c_str());
        return false;
    }
    // Copied: moving a tag onto itself rewrites the record read here.
    const CVector3 place = target->p3Origin;
    // The tag's direction is always passed, so the mover also turns when it is the hero or a
    // character.
    return MoveObject(id, CVector2(place.x, place.y), target->fDirectionAngle);
}

bool CScenarioTopic::IsObjectVisible(const hashstring& id, bool log) const
{
    // The hero always counts as visible, even when no player exists.
    if (id == hashstring("Hero")) {
        return true;
    }
    const tObject* object = FindCharacterOrObject(id);
    if (object) {
        const CEntity* entity = object->GetEntity();
        if (!entity) {
            CDebugLog::Instance().LogLevel(
                1, "CScenarioTopic::IsObjectVisible: Failed for object \"%s\" -- entity does not exist.", id.c_str());
            return false;
        }
        return entity->IsVisible();
    }
    if (log) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::IsObjectVisible: Failed for object \"%s\" -- object does not exist.", id.c_str());
    }
    return false;
}

bool CScenarioTopic::ShowObject(const hashstring& id, bool show)
{
    const tObject* object = FindCharacterOrObject(id);
    if (object) {
        CEntity* const entity = object->GetEntity();
        if (!entity) {
            CDebugLog::Instance().LogLevel(
                1, "CScenarioTopic::ShowObject: Failed to show/hide object \"%s\" -- entity does not exist.",
                id.c_str());
            return false;
        }
        entity->SetVisible(show);
        entity->UpdateGlobalVisibility();
        Interface::UpdateMiniMapObjectsLayer(false);
        return true;
    }
    // Names that are not characters or objects are passed to TopicSections, so zones, sounds,
    // triggers or lights can be switched on and off by name; tags are not covered.
    if (TopicSections::SetObjectActive(id.str(), show)) {
        return true;
    }
    CDebugLog::Instance().LogLevel(
        1, "CScenarioTopic::ShowObject: Failed to show/hide object \"%s\" -- object does not exist.", id.c_str());
    return false;
}

bool CScenarioTopic::TurnObjectTowards(const hashstring& id, const hashstring& targetID)
{
    CDebugLog& log = CDebugLog::Instance();
    CVector3   position;
    // The mover's own position is needed to build the direction from it to the target.
    if (!GetObjectPosition(id, position, true)) {
        log.LogLevel(1, "CScenarioTopic::TurnObjectTowards(\"%s\", \"%s\"): Failed for object \"%s\".", id.c_str(),
                     targetID.c_str(), id.c_str());
        return false;
    }
    // An empty target means a default facing: angle 0 for the hero, CD_Down for characters.
    const bool hasTarget = !targetID.str().empty();
    CVector3   target;
    if (hasTarget && !GetObjectPosition(targetID, target, true)) {
        log.LogLevel(1, "CScenarioTopic::TurnObjectTowards(\"%s\", \"%s\"): Failed for object \"%s\".", id.c_str(),
                     targetID.c_str(), targetID.c_str());
        return false;
    }
    if (id == hashstring("Hero")) {
        CAIPlayerCharacter* const hero = CAIPlayerCharacter::GetLiveInstance();
        if (!hero) {
            log.LogLevel(1, "CScenarioTopic::TurnObjectTowards: Failed to turn \"Hero\" -- player does not exist.");
            return false;
        }
        if (hasTarget) {
            hero->TurnTowards(CVector2(target.x, target.y));
        } else {
            hero->SetDirectionByAngle(0.0f);
        }
        return true;
    }
    if (const tObject* character = FindByName(m_characters, id)) {
        CEntity* const entity = character->GetEntity();
        if (!entity) {
            log.LogLevel(1, "CScenarioTopic::TurnObjectTowards: Failed to turn object \"%s\" -- entity does not exist.",
                         id.c_str());
            return false;
        }
        if (auto* animation = dynamic_cast<CAICharacterAnimationSystem*>(entity->GetLifeTimeAI())) {
            // The vector runs from mover to target. For example, mover at (4, 5) and target at
            // (10, 5) give (6, 0).
            animation->SetDirection(hasTarget ? GetDirectionFromVector(CVector2(target.x - position.x,
                                                                                target.y - position.y))
                                              : CD_Down);
        }
        return true;
    }
    if (FindByName(m_objects, id)) {
        log.LogLevel(1,
                     "CScenarioTopic::TurnObjectTowards: Failed to turn object \"%s\" -- don't know how to turn "
                     "objects.",
                     id.c_str());
        return false;
    }
    // A tag has a position, so it gets past the lookups above, but is neither character nor object
    // and ends here.
    log.LogLevel(1, "CScenarioTopic::TurnObjectTowards: Failed to turn object \"%s\" -- object does not exist.",
                 id.c_str());
    return false;
}

void CScenarioTopic::GetScenarioObjectsIDs(std::vector<hashstring>& ids) const
{
    // The output is emptied first and then filled with scenario object names only, in list order;
    // characters and tags are left out.
    ids.clear();
    for (const tObject& object : m_objects) {
        ids.push_back(object.sName);
    }
}
