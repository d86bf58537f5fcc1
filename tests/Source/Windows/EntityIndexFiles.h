#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/xml/enXml.h"

// An entity file described in a test: the root "Entity" element to fill.
inline std::unique_ptr<enXml> EntityDescription(const std::string& name)
{
    std::unique_ptr<enXml> root(new enXml(hashstring("Entity")));
    root->SetStringAttribute(hashstring("Name"), name);
    root->AddChild(hashstring("AIList"))->AddChild(hashstring("AIPhysics"))->SetStringAttribute(hashstring("Name"),
                                                                                                 "CAINoPhysics");
    return root;
}

// Adds a component named `className` to the description's suffix list; the
// keys are its sub-parameters.
inline enXml* AddComponent(enXml& root, const std::string& className,
                           const std::vector<std::pair<const char*, std::string>>& keys = {})
{
    enXml* list = root.FindChild(hashstring("AIList"));
    enXml* suffix = list->FindChild(hashstring("SuffixAIList"));
    if (!suffix) {
        suffix = list->AddChild(hashstring("SuffixAIList"));
    }
    enXml* component = suffix->AddChild(hashstring("AI"));
    component->SetStringAttribute(hashstring("Name"), className);
    for (const auto& key : keys) {
        component->SetStringSubParameter(hashstring(key.first), key.second);
    }
    return component;
}

// Names a sub-entity file of the description (relative to its folder).
inline void AddSubEntity(enXml& root, const std::string& fileName)
{
    enXml* list = root.FindChild(hashstring("SubEntityList"));
    if (!list) {
        list = root.AddChild(hashstring("SubEntityList"));
    }
    list->AddChild(hashstring("SubEntity"))->SetStringAttribute(hashstring("FileName"), fileName);
}

// Writes the program folder's "AllEntities.xml" (as ".lbm", the form the
// entity manager reads) naming each entity with its file below "Entities",
// and the files themselves. The program folder must be set already.
inline bool WriteEntityIndex(const std::vector<std::pair<std::string, const enXml*>>& entities)
{
    CPlatformDisk::MakeFolder(GetModuleDirectory() + "Entities");
    enXml index(hashstring("AllEntities"));
    bool  written = true;
    int   number  = 0;
    for (const auto& entity : entities) {
        const std::string file = "Indexed" + std::to_string(++number) + ".xml";
        enXml* entry = index.AddChild(hashstring("Entity"));
        entry->SetStringAttribute(hashstring("Name"), entity.first);
        entry->SetStringAttribute(hashstring("FileName"), file);
        written = entity.second->Save(GetModuleDirectory() + "Entities\\" + file) && written;
    }
    return index.Save(GetModuleDirectory() + "AllEntities.xml") && written;
}
