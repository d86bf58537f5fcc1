#include "Source/Scenario/CScenarioTopic.h"

#include <cstdio>

#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "Source/Triggers/CTriggersManager.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

const std::string& EmptyText()
{
    static const std::string s_empty;
    return s_empty;
}

std::string TopicFilePath(int32_t topic)
{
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
    std::string path = ResolveRelativePath(name, topicPath);
    NormalizePath(path);
    return path;
}

// One section's objects; a missing "bGlobal" repeats the previous element's.
void ReadObjects(const enXml* section, bool globalByDefault, std::vector<CScenarioTopic::tObject>& objects)
{
    if (!section) {
        return;
    }
    bool global = globalByDefault;
    for (const enXml* child = section->GetFirstChild(); child; child = child->GetNext()) {
        child->GetBoolAttribute("bGlobal", global);
        CScenarioTopic::tObject object;
        object.sName = child->GetStringAttributeRet("sName", EmptyText());
        if (object.sName.empty()) {
            continue;
        }
        child->GetVector3Attribute("p3Origin", object.p3Origin);
        child->GetFloatAttribute("fDirectionAngle", object.fDirectionAngle);
        object.bGlobal = global;
        objects.push_back(object);
    }
}

void DropObjects(std::vector<CScenarioTopic::tObject>& objects, bool clearGlobals)
{
    std::vector<CScenarioTopic::tObject> kept;
    for (const CScenarioTopic::tObject& object : objects) {
        if (object.bGlobal && !clearGlobals) {
            kept.push_back(object);
        }
    }
    objects.swap(kept);
}

const CScenarioTopic::tObject* FindObject(const std::vector<CScenarioTopic::tObject>& objects,
                                          const std::string& name)
{
    for (const CScenarioTopic::tObject& object : objects) {
        if (object.sName == name) {
            return &object;
        }
    }
    return nullptr;
}

}  // namespace

CScenarioTopic::CScenarioTopic()
    : m_zones(std::make_unique<enXml>(hashstring("Zones"))), m_lights(std::make_unique<enXml>(hashstring("LightSources"))), m_triggers(std::make_unique<enXml>(hashstring("Triggers")))
{
}
CScenarioTopic::~CScenarioTopic() = default;

CScenarioTopic& CScenarioTopic::Instance()
{
    static CScenarioTopic s_topic;
    return s_topic;
}

std::string CScenarioTopic::GetTopicMapFile(int32_t topic)
{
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

void CScenarioTopic::ReadSections(const enXml& document, bool globalByDefault)
{
    ReadObjects(document.FindChild("Characters"), globalByDefault, m_characters);
    ReadObjects(document.FindChild("Tags"), globalByDefault, m_tags);
    // Zones carry "bGlobal" as a sub-parameter, lights as an attribute.
    const auto append = [globalByDefault](const enXml* section, enXml& merged, void (enXml::*mark)(const hashstring&, bool)) {
        for (const enXml* child = section ? section->GetFirstChild() : nullptr; child; child = child->GetNext()) {
            std::unique_ptr<enXml> copy = child->Clone();
            if (globalByDefault) {
                ((*copy).*mark)(hashstring("bGlobal"), true);
            }
            merged.AddChild(copy.release());
        }
    };
    append(document.FindChild("Zones"), *m_zones, &enXml::SetBoolSubParameter);
    append(document.FindChild("LightSources"), *m_lights, &enXml::SetBoolAttribute);
    append(document.FindChild("Triggers"), *m_triggers, &enXml::SetBoolAttribute);
}

bool CScenarioTopic::LoadTopic(int32_t topic, bool force)
{
    CDebugLog&                 log       = CDebugLog::Instance();
    const std::string          topicPath = TopicFilePath(topic);
    const CXmlCache::tDocument document  = CXmlCache::Instance().GetDocument(topicPath);
    if (!document) {
        log.LogLevelBox(0, "Failed to load scenario topic xml. (\"%s\")", topicPath.c_str());
        return false;
    }
    const std::string globalsPath = GlobalsFilePath(*document, topicPath);
    const bool        newGlobals  = force || globalsPath != m_sGlobalsFile;
    ClearTopic(newGlobals);
    m_sGlobalsFile = globalsPath;
    if (newGlobals && !globalsPath.empty()) {
        if (const CXmlCache::tDocument globals = CXmlCache::Instance().GetDocument(globalsPath)) {
            ReadSections(*globals, true);
        } else {
            log.LogLevelBox(0, "Failed to load scenario Globals xml. (\"%s\")", globalsPath.c_str());
        }
    }
    ReadSections(*document, false);
    m_iTopic                              = topic;
    enGameManager::Instance().iCurrentTopic = topic;
    m_bGlobalsLoaded                      = newGlobals;
    log.LogLevel(1, "CScenarioTopic::LoadTopic: Loaded topic %s successfully.", topicPath.c_str());
    return true;
}

void CScenarioTopic::StartTopic()
{
    CSAP_FadeScreen::KillFadeEntity();
    if (const tObject* hero = FindCharacter("Hero")) {
        if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
            player->SetGroundPosition(CVector2(hero->p3Origin.x, hero->p3Origin.y));
        }
    }
    CZonesManager::Instance().InitAllZones(*m_zones, false, m_bGlobalsLoaded);
    CLightSourcesManager::Instance().CreateFromTopicXml(m_lights.get(), m_bGlobalsLoaded);
    CTriggersManager::Instance().LoadTriggers(*m_triggers, m_bGlobalsLoaded);
    m_bStarted                            = true;
    enGameManager::Instance().bGamePaused = false;
}

void CScenarioTopic::ClearTopic(bool clearGlobals)
{
    m_iTopic = 0;
    CZonesManager& zones = CZonesManager::Instance();
    zones.ClearZones(clearGlobals);
    zones.ActivateAllZones();
    CLightSourcesManager& lights = CLightSourcesManager::Instance();
    lights.Clear(clearGlobals, true);
    lights.ActivateAll(true);
    CTriggersManager& triggers = CTriggersManager::Instance();
    triggers.ClearTriggers(clearGlobals);
    triggers.ActivateAllTriggers();
    DropObjects(m_characters, clearGlobals);
    DropObjects(m_tags, clearGlobals);
    m_zones->DeleteChildren();
    m_lights->DeleteChildren();
    m_triggers->DeleteChildren();
    m_bStarted = false;
    if (clearGlobals) {
        m_sGlobalsFile.clear();
    }
    CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", true);
}

bool CScenarioTopic::SaveState(enXml& element) const
{
    element.SetIntSubParameter("iTopic", m_iTopic);
    return CZonesManager::Instance().Save(*element.AddChild("Zones")) &&
           CLightSourcesManager::Instance().Save(*element.AddChild("LightSources")) &&
           CTriggersManager::Instance().Save(*element.AddChild("Triggers"));
}

bool CScenarioTopic::LoadState(const enXml& element)
{
    element.GetIntSubParameter("iTopic", m_iTopic);
    const enXml* zones = element.FindChild("Zones");
    const bool   zonesLoaded = !zones || CZonesManager::Instance().Load(*zones);
    const enXml* lights = element.FindChild("LightSources");
    const bool   lightsLoaded = !lights || CLightSourcesManager::Instance().Load(*lights);
    const enXml* triggers = element.FindChild("Triggers");
    const bool   triggersLoaded = !triggers || CTriggersManager::Instance().Load(*triggers);
    return zonesLoaded && lightsLoaded && triggersLoaded;
}

const CScenarioTopic::tObject* CScenarioTopic::FindTag(const std::string& name) const
{
    return FindObject(m_tags, name);
}

const CScenarioTopic::tObject* CScenarioTopic::FindCharacter(const std::string& name) const
{
    return FindObject(m_characters, name);
}

int32_t CScenarioTopic::GetObjectTypeByID(const std::string& id, bool log) const
{
    if (FindCharacter(id)) {
        return 0;
    }
    if (FindTag(id)) {
        return 2;
    }
    if (log) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::GetObjectTypeByID: Failed for object \"%s\" -- object does not exist.", id.c_str());
    }
    return -1;
}

bool CScenarioTopic::GetObjectPosition(const std::string& id, CVector3& out, bool log) const
{
    if (id == "Hero") {
        if (const CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
            const CVector2& position = player->GetGroundPosition();
            out = CVector3(position.x, position.y, 0.0f);
            return true;
        }
    }
    if (FindCharacter(id)) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::GetObjectPosition: Failed for object \"%s\" -- entity does not exist.", id.c_str());
        return false;
    }
    if (const tObject* tag = FindTag(id)) {
        out = tag->p3Origin;
        return true;
    }
    if (log) {
        CDebugLog::Instance().LogLevel(
            1, "CScenarioTopic::GetObjectPosition: Failed for object \"%s\" -- object does not exist.", id.c_str());
    }
    return false;
}

bool CScenarioTopic::MoveObject(const std::string& id, const std::string& tagID)
{
    CDebugLog&           log    = CDebugLog::Instance();
    const tObject* const target = FindTag(tagID);
    if (!target) {
        log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- target tag \"%s\" was not found.",
                     id.c_str(), tagID.c_str());
        return false;
    }
    // Copied: moving a tag onto itself rewrites the record read here.
    const CVector3 place = target->p3Origin;
    const float    angle = target->fDirectionAngle;
    if (id == "Hero") {
        CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
        if (!player) {
            log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move \"Hero\" -- player does not exist.");
            return false;
        }
        player->SetPosition(CVector2(place.x, place.y));
        player->SetDirectionByAngle(angle);
        CStaticGrid::Instance().UpdateViewport(true);
        return true;
    }
    if (FindCharacter(id)) {
        log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- entity does not exist.",
                     id.c_str());
        return false;
    }
    for (tObject& tag : m_tags) {
        if (tag.sName == id) {
            tag.p3Origin        = CVector3(place.x, place.y, place.y);
            tag.fDirectionAngle = angle;
            return true;
        }
    }
    log.LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- object does not exist.", id.c_str());
    return false;
}

void CScenarioTopic::OnInteractionWithNPC(const hashstring& name)
{
    CDebugLog::Instance().LogLevel(2, "CScenarioTopic: interaction with \"%s\".", name.c_str());
}
