/*
 * Sends each entity model request unchanged to the model manager's CreateModelByFilename.
 */
#include "engine/entity/EntityModelSource.h"

#include "engine/model/enModelManager.h"

CModel* CreateEntityModel(const std::string& path, const std::string& templateName)
{
    return gaModelManager::Instance().CreateModelByFilename(path, templateName);
}
