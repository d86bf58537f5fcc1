/*
 * Builds models from templates and descriptions. Templates are read once from "Models\Templates"
 * and kept in a multimap keyed by name hash. A name ending in x clones a template and gives it the
 * X file; any other name is read as a "Model" description. gaModelManager overrides NewModel and
 * CreateCustomMesh, and its Instance makes the singleton before it loads the templates, so each
 * template is built by the game's NewModel.
 */
#include "engine/model/enModelManager.h"

#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"

namespace {

// The game's manager is the only instance, whoever asks first.
const bool s_bGameManagerRegistered = (tmSingletonGD<gaModelManager, enModelManager>::Register(), true);

}  // namespace

enModelManager::enModelManager() = default;

enModelManager::~enModelManager() = default;

void enModelManager::LoadTemplates()
{
    const std::string folder = GetModuleDirectory() + "Models\\Templates";
    std::vector<std::string> files;
    // Loose files are listed before group members, so when two share a name the loose template is
    // inserted first and FindTemplate returns it.
    ScanDirectory(files, folder, "*.lbm", true, false);
    CGroupFile::Instance().FindFiles(files, folder, "*.lbm", true);
    for (const std::string& file : files) {
        std::unique_ptr<CModel> model(NewModel());
        // A template that fails keeps what was read before the failure.
        model->Create(file, true);
        // The key is the description's "Name", not its file name; templates with equal names all
        // stay, under one hash.
        hashstring name(model->sName);
        const uint32_t hash = name.GetHash();
        m_templates.emplace(hash, tTemplate{name, std::move(model)});
    }
}

const CModel* enModelManager::FindTemplate(const std::string& name) const
{
    const hashstring key(name);
    const auto range = m_templates.equal_range(key.GetHash());
    // Equal hashes do not prove equal names, so each entry of the range is compared in full.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.sName == key) {
            return it->second.model.get();
        }
    }
    return nullptr;
}

CModel* enModelManager::CreateModelByFilename(const std::string& fileName, const std::string& templateName)
{
    const char last = fileName.empty() ? '\0' : fileName.back();
    // Only the last character decides: "rock.X" takes the X-file branch, "rock.lbm" is read as a
    // description.
    if (last == 'x' || last == 'X') {
        std::unique_ptr<CModel> model;
        if (!templateName.empty()) {
            if (const CModel* const found = FindTemplate(templateName)) {
                model = found->Clone();
            } else {
                CDebugLog::Instance().LogLevel(1,
                                               "Warning: enModelManager::CreateModelByFilename: Trying to create model "
                                               "using unknown template. Using default settings. (File: \"%s\", "
                                               "Template: \"%s\")",
                                               fileName.c_str(), templateName.c_str());
            }
        } else {
            CDebugLog::Instance().LogLevel(2,
                                           "Warning: enModelManager::CreateModelByFilename: Trying to create model "
                                           "using x-file directly and w/o template. Using default settings. (\"%s\")",
                                           fileName.c_str());
        }
        // Both warnings fall through to a model with this manager's defaults; a found template's
        // clone is used instead.
        if (!model) {
            model.reset(NewModel());
        }
        // On failure the unique_ptr deletes the half-made model, so the caller gets null and owns
        // nothing.
        return model->CreateFromXFile(fileName) ? model.release() : nullptr;
    }
    std::unique_ptr<CModel> model(NewModel());
    return model->Create(fileName, false) ? model.release() : nullptr;
}

CCustomD3DMesh* enModelManager::CreateCustomMesh(CModel&, const std::string&)
{
    // The class name is ignored here; only the game's override picks a mesh type by it.
    return new CCustomD3DMesh();
}

CModel* enModelManager::NewModel()
{
    return new CModel();
}

gaModelManager& gaModelManager::Instance()
{
    if (!enModelManager::HasInstance()) {
        (void)s_bGameManagerRegistered;
        // Registered again here, since this call may come before this file's static initialiser
        // has run.
        tmSingletonGD<gaModelManager, enModelManager>::Register();
        gaModelManager& manager = tmSingletonGD<gaModelManager, enModelManager>::Instance();
        // The templates load after the object is fully built, so the virtual NewModel inside
        // LoadTemplates reaches gaModelManager's version; later calls skip this branch and never
        // reload.
        manager.LoadTemplates();
        return manager;
    }
    return tmSingletonGD<gaModelManager, enModelManager>::Instance();
}

CCustomD3DMesh* gaModelManager::CreateCustomMesh(CModel&, const std::string& className)
{
    if (className.empty() || className == "CCustomD3DMesh") {
        return new CCustomD3DMesh();
    }
    if (className == "CCustomD3DMesh2UVs") {
        return new CCustomD3DMesh2UVs();
    }
    CDebugLog::Instance().LogLevel(0, "Failed to create custom 3D mesh by ClassID: \"%s\" -- unregistered ClassID.",
                                   className.c_str());
    return nullptr;
}

CModel* gaModelManager::NewModel()
{
    CModel* const model = enModelManager::NewModel();
    model->eMipFilter = TEXF_POINT;
    // Each filter change drops any recorded state block, so the next draw records one with the new
    // filters.
    model->DeleteStateBlocks();
    model->eMinMagFilter = TEXF_POINT;
    model->DeleteStateBlocks();
    model->bZBufferEnable = false;
    return model;
}
