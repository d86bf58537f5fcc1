/*
 * Reads a scene file and creates each listed entity through gaEntityManager, from an entity file
 * or by its index name. It also answers the scene messages of the messages broker. LoadScene adds
 * to the entities already present, while ResetScene deletes them all and forgets the base scene,
 * which the next LoadScene records again.
 */
#include "engine/entity/enSceneLoader.h"

#include <strings.h>

#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

enSceneLoader& enSceneLoader::Instance()
{
    static enSceneLoader loader;
    return loader;
}

bool enSceneLoader::LoadScene(const std::string& name, std::vector<int32_t>* ids)
{
    static const hashstring allEntitiesTag("AllEntities"), fileNameKey("FileName"), nameKey("Name");
    CDebugLog& log = CDebugLog::Instance();
    log.LogLevel(2, "Load scene: %s.", name.c_str());
    const std::string folder = GetModuleDirectory();
    enXml scene;
    // An unreadable file returns false before anything is created and before the base scene
    // changes.
    if (!scene.Load(folder + "\\Scenes\\" + name)) {
        return false;
    }
    gaEntityManager& manager = gaEntityManager::Instance();
    // Entities deleted without a reset (a program closing) leave no scene.
    if (m_sBaseScene.empty() || (manager.GetActiveEntities().empty() && manager.GetPendingEntities().empty())) {
        m_sBaseScene = name;
    }
    // The base scene is recorded before this check, so a scene without entities can still become
    // the base scene.
    const enXml* list = scene.FindChild(allEntitiesTag);
    if (!list) {
        log.LogLevel(3, "Warning: Scene %s does not contain entities -- tag AllEntities not found.", name.c_str());
        return true;
    }
    for (const enXml* item = list->GetFirstChild(); item; item = item->GetNext()) {
        // The tag is compared case-insensitively, and any other tag is skipped without a log.
        if (strcasecmp(item->GetTag().c_str(), "Entity") != 0) {
            continue;
        }
        CEntity* entity = nullptr;
        // FileName wins when both attributes are present. With neither, nothing is created and
        // nothing is logged.
        if (const enXmlAttribute* fileName = item->FindAttribute(fileNameKey)) {
            const std::string path = folder + "\\Entities\\" + fileName->sValue;
            log.LogLevel(3, "Load scene: Creating %s.", path.c_str());
            entity = manager.CreateEntityFromFile(path);
        } else if (const enXmlAttribute* entityName = item->FindAttribute(nameKey)) {
            log.LogLevel(3, "Load scene: Creating \"%s\".", entityName->sValue.c_str());
            entity = manager.CreateEntityByName(hashstring_entityname(entityName->sValue));
        }
        // Failed creations add nothing, so ids may be shorter than the list of Entity elements.
        if (ids && entity) {
            ids->push_back(entity->GetID());
        }
    }
    log.LogLevel(3, "Load scene finished: %s. ", name.c_str());
    return true;
}

bool enSceneLoader::ResetScene(const std::string& /*argument*/)
{
    CDebugLog::Instance().LogLevel(2, "Reset scene.");
    gaEntityManager::Instance().DeleteAllEntities();
    m_sBaseScene.clear();
    return true;
}

void enSceneLoader::ProcessMessages()
{
    // Copied: loading may post messages (components made from data), and
    // the current list must not change under the walk.
    const std::list<tMessage> messages = CMessagesBroker::Instance().GetCurrentMessages();
    for (const tMessage& message : messages) {
        // Messages run in list order. A reset followed by a load in the same tick leaves only the
        // new scene.
        if (message.iID == MSG_RESET_SCENE) {
            ResetScene(message.sArgument);
        } else if (message.iID == MSG_LOAD_SCENE) {
            LoadScene(message.sArgument);
        }
    }
}
