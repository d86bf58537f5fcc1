#include "Source/HUD/CBaloonHelpManager.h"

#include <cstdio>

#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/xml/enXml.h"

namespace {

hashstring Key(const char* format, int index)
{
    char key[32];
    std::snprintf(key, sizeof(key), format, index);
    return hashstring(key);
}

}  // namespace

CBaloonHelpManager& CBaloonHelpManager::Instance()
{
    static CBaloonHelpManager s_manager;
    return s_manager;
}

bool CBaloonHelpManager::IsAnyShown()
{
    const gaEntityManager& entities = gaEntityManager::Instance();
    bool                   any      = false;
    for (tRecord& record : m_records) {
        if (record.bShown && !entities.IsValidEntityID(record.iEntityID)) {
            record.bDone     = true;
            record.bShown    = false;
            record.iEntityID = -1;
        }
        any = any || record.bShown;
    }
    return any;
}

bool CBaloonHelpManager::IsDone(int index) const
{
    return index >= 0 && index < kBaloonCount && m_records[size_t(index)].bDone;
}

void CBaloonHelpManager::SetShownEntity(int index, int32_t entityID)
{
    if (index < 0 || index >= kBaloonCount) {
        return;
    }
    m_records[size_t(index)].bShown    = true;
    m_records[size_t(index)].iEntityID = entityID;
}

void CBaloonHelpManager::RemoveEntity(int32_t entityID, bool deleteNow)
{
    gaEntityManager& entities = gaEntityManager::Instance();
    CEntity* const   entity   = entities.GetEntityByID(entityID);
    if (!entity) {
        return;
    }
    if (deleteNow) {
        entities.RemoveEntity(entity, true);
        delete entity;
    } else {
        entity->Kill();
    }
}

void CBaloonHelpManager::HideShownBaloons(bool deleteNow)
{
    for (tRecord& record : m_records) {
        if (!record.bShown) {
            continue;
        }
        RemoveEntity(record.iEntityID, deleteNow);
        record = tRecord{};
        record.bDone = true;
    }
}

void CBaloonHelpManager::Reset()
{
    for (tRecord& record : m_records) {
        RemoveEntity(record.iEntityID, true);
        record = tRecord{};
    }
}

bool CBaloonHelpManager::SaveState(enXml& element) const
{
    for (int i = 0; i < kBaloonCount; ++i) {
        element.SetBoolSubParameter(Key("bHelp%iDone", i), m_records[size_t(i)].bDone);
        element.SetBoolSubParameter(Key("bHelp%iEnableToSpawn", i), m_records[size_t(i)].bEnableToSpawn);
    }
    return true;
}

bool CBaloonHelpManager::LoadState(const enXml& element)
{
    for (int i = 0; i < kBaloonCount; ++i) {
        element.GetBoolSubParameter(Key("bHelp%iDone", i), m_records[size_t(i)].bDone);
        element.GetBoolSubParameter(Key("bHelp%iEnableToSpawn", i), m_records[size_t(i)].bEnableToSpawn);
    }
    return true;
}
