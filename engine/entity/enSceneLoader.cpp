#include "engine/entity/enSceneLoader.h"

#include "engine/broker/CMessagesBroker.h"
#include "engine/base/StringUtil.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

enSceneLoader& enSceneLoader::Instance()
{
    static enSceneLoader s_loader;
    return s_loader;
}

bool enSceneLoader::LoadScene(const std::string& name, std::vector<int32_t>* /*ids*/)
{
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "Load scene: %s.", name.c_str());
    enXml scene;
    if (!scene.Load(GetModuleDirectory() + "\\Scenes\\" + name)) {
        return false;
    }
    const enXml* entities = scene.FindChild(hashstring("AllEntities"));
    if (!entities) {
        log.LogLevel(3, "Warning: Scene %s does not contain entities -- tag AllEntities not found.", name.c_str());
        return true;
    }
    static const hashstring kFileName("FileName");
    static const hashstring kName("Name");
    for (const enXml* entry = entities->GetFirstChild(); entry; entry = entry->GetNext()) {
        if (!EqualsNoCaseAscii(entry->GetTag().str(), "Entity")) {
            continue;
        }
        if (const enXmlAttribute* file = entry->FindAttribute(kFileName)) {
            const std::string path = GetModuleDirectory() + "\\Entities\\" + file->sValue;
            log.LogLevel(3, "Load scene: Creating %s.", path.c_str());
        } else if (const enXmlAttribute* entityName = entry->FindAttribute(kName)) {
            log.LogLevel(3, "Load scene: Creating \"%s\".", entityName->sValue.c_str());
        }
    }
    log.LogLevel(3, "Load scene finished: %s. ", name.c_str());
    return true;
}

bool enSceneLoader::ResetScene(const std::string& /*argument*/)
{
    CDebugLog::Instance().LogLevel(2, "Reset scene.");
    enEntityManager::Instance().DeleteAllEntities();
    return true;
}

void enSceneLoader::ProcessMessages()
{
    // Copies: a handler may post, and the list must not change under the walk.
    const std::list<tMessage> messages = CMessagesBroker::Instance().GetCurrentMessages();
    for (const tMessage& message : messages) {
        if (message.iID == MSG_RESET_SCENE) {
            ResetScene(message.sArgument);
        } else if (message.iID == MSG_LOAD_SCENE) {
            LoadScene(message.sArgument);
        }
    }
}
