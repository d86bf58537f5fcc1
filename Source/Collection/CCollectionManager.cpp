#include "Source/Collection/CCollectionManager.h"

#include "engine/broker/CBroker.h"

CCollectionManager& CCollectionManager::Instance()
{
    static CCollectionManager s_instance;
    return s_instance;
}

bool CCollectionManager::AddItem(const std::string& id)
{
    static const char* const kQueue = "Game\\Collection\\sGotNewCollectionItems";
    CBroker& broker = CBroker::Instance();
    std::string queue;
    broker.GetStringSubParameter(kQueue, queue);
    if (!queue.empty()) {
        queue += ';';
    }
    broker.SetStringSubParameter(kQueue, queue + id);
    return true;
}

bool CCollectionManager::HasItem(const std::string& id) const
{
    return CBroker::Instance().GetBoolSubParameterRet("Game\\Collection\\" + id + "\\bGot", false);
}
