#include "Source/Trophys/CTrophysManager.h"

#include "engine/files/Paths.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

CTrophysManager& CTrophysManager::Instance()
{
    static CTrophysManager s_instance;
    return s_instance;
}

bool CTrophysManager::IsPublishingEnabled() const
{
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(MakeAbsolutePath("PublishTrophys.xml"));
    std::string server;
    return document && document->GetStringSubParameter(hashstring("Server"), server) && !server.empty();
}
