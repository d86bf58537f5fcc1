#include "Source/Scenario/CScenarioTopic.h"

#include <cstdio>

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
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
    : m_zones(std::make_unique<enXml>(hashstring("Zones"))), m_triggers(std::make_unique<enXml>(hashstring("Triggers")))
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
    if (const enXml* zones = document.FindChild("Zones")) {
        for (const enXml* child = zones->GetFirstChild(); child; child = child->GetNext()) {
            std::unique_ptr<enXml> copy = child->Clone();
            if (globalByDefault) {
                copy->SetBoolSubParameter("bGlobal", true);
            }
            m_zones->AddChild(copy.release());
        }
    }
    if (const enXml* triggers = document.FindChild("Triggers")) {
        for (const enXml* child = triggers->GetFirstChild(); child; child = child->GetNext()) {
            std::unique_ptr<enXml> copy = child->Clone();
            if (globalByDefault) {
                copy->SetBoolAttribute("bGlobal", true);
            }
            m_triggers->AddChild(copy.release());
        }
    }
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
    CTriggersManager& triggers = CTriggersManager::Instance();
    triggers.ClearTriggers(clearGlobals);
    triggers.ActivateAllTriggers();
    DropObjects(m_characters, clearGlobals);
    DropObjects(m_tags, clearGlobals);
    m_zones->DeleteChildren();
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
           CTriggersManager::Instance().Save(*element.AddChild("Triggers"));
}

bool CScenarioTopic::LoadState(const enXml& element)
{
    element.GetIntSubParameter("iTopic", m_iTopic);
    const enXml* zones = element.FindChild("Zones");
    const enXml* triggers = element.FindChild("Triggers");
    const bool   zonesLoaded = !zones || CZonesManager::Instance().Load(*zones);
    return (!triggers || CTriggersManager::Instance().Load(*triggers)) && zonesLoaded;
}

bool CScenarioTopic::MoveObject(const std::string& objectName, const std::string& tagName)
{
    CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance();
    const tObject*      tag = FindTag(tagName);
    if (objectName != "Hero" || !player || !tag) {
        CDebugLog::Instance().LogLevel(1, "CScenarioTopic::MoveObject: Failed to move object \"%s\" -- object does not exist.",
                                       objectName.c_str());
        return false;
    }
    player->SetPosition(CVector2(tag->p3Origin.x, tag->p3Origin.y));
    return true;
}

const CScenarioTopic::tObject* CScenarioTopic::FindTag(const std::string& name) const
{
    return FindObject(m_tags, name);
}

const CScenarioTopic::tObject* CScenarioTopic::FindCharacter(const std::string& name) const
{
    return FindObject(m_characters, name);
}
