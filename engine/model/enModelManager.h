#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CCustomD3DMesh;
class CModel;

// The factory of models. Owns the templates: "Model" descriptions read once
// from "Models\Templates" (loose files, then the group file's members), each
// a model without a mesh, found by its "Name". The one instance is the
// game's gaModelManager, which changes the defaults of new models and makes
// custom meshes by class name. Main thread only.
class enModelManager : public tmSingletonGI<enModelManager>
{
public:
    ~enModelManager() override;

    // Reads every template; a description that fails still leaves a template
    // with what was read before the failure.
    void LoadTemplates();

    // An X file (a name whose last character is "x" or "X") drawn with the
    // settings of a template, or a "Model" description read directly. The
    // caller owns the result; null when the file cannot be loaded.
    CModel* CreateModelByFilename(const std::string& fileName, const std::string& templateName);

    // The first template of that name (a loose file before a group member),
    // or null.
    const CModel* FindTemplate(const std::string& name) const;
    size_t        GetTemplateCount() const { return m_templates.size(); }

    // A new custom mesh for the model, or null; the caller owns it.
    virtual CCustomD3DMesh* CreateCustomMesh(CModel& model, const std::string& className);
    // A new model with this manager's defaults; the caller owns it.
    virtual CModel* NewModel();

protected:
    enModelManager();
    friend class tmSingletonGI<enModelManager>;

private:
    struct tTemplate
    {
        hashstring              sName;   // interned in the XML key pool
        std::unique_ptr<CModel> model;
    };
    // Keyed by the name's hash; equal names keep their insertion order.
    std::multimap<uint32_t, tTemplate> m_templates;
};

// The game's model manager. New models sample with POINT filters and start
// without depth test; custom meshes come from "sCustomMeshClass".
class gaModelManager : public enModelManager
{
public:
    // The manager; made on first use, which reads all templates.
    static gaModelManager& Instance();

    CCustomD3DMesh* CreateCustomMesh(CModel& model, const std::string& className) override;
    CModel*         NewModel() override;

private:
    gaModelManager() = default;
    friend class tmSingletonGD<gaModelManager, enModelManager>;
};
