#include "engine/entity/EntityModelSource.h"

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"

// Until the model manager arrives, a model is the stand-in CModel for any
// file that exists, loose or in the group file: entities get a model exactly
// when the real manager would find its file. The swap replaces this body by
// gaModelManager::Instance().CreateModelByFilename(path, templateName).
CModel* CreateEntityModel(const std::string& path, const std::string& /*templateName*/)
{
    if (FileExists(path) || CGroupFile::Instance().FileExists(path)) {
        CModel* model = new CModel();
        model->sName = path;
        return model;
    }
    CDebugLog::Instance().LogLevel(1, "Failed to create X-Model: %s", path.c_str());
    return nullptr;
}
