/*
 * Builds LightSources topic XML in memory for the light tests. tLightSpec holds one light's fields
 * with usable defaults. AddLight appends one LightSource element to a given section, and
 * MakeLightSection wraps a list of specs in a fresh LightSources section that the caller owns.
 * Tests change only the fields a case needs, then read the section back through the manager or
 * CLightSource.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/xml/enXml.h"

// A light's topic form, built in code.
struct tLightSpec
{
    std::string                              sName = "Light";
    // Defaults to one node at the origin, so a default spec is a one-node light; the indices in
    // links refer to positions in this vector.
    std::vector<CVector2>                    nodes = {CVector2(0.0f, 0.0f)};
    // Pairs of node indices written as iFrom and iTo. They are not checked here, so tests can
    // write out-of-range, negative or self links.
    std::vector<std::pair<int32_t, int32_t>> links;
    float                                    fIntensity = 100.0f;
    float                                    fInnerRadius = 50.0f;
    float                                    fOuterRadius = 150.0f;
    uint32_t                                 dwLightColor = 0xFFFFFFFFu;
    std::string                              sMaskXFilePath;
    // When false, no Options child is written, and the readers then treat the light as broken.
    bool                                     bOptions = true;
    bool                                     bGlobal = false;
};

inline void AddLight(enXml& section, const tLightSpec& spec)
{
    enXml* light = section.AddChild("LightSource");
    light->SetStringAttribute("sName", spec.sName);
    // bGlobal is written only when set, so its absence means not global.
    if (spec.bGlobal) {
        light->SetBoolAttribute("bGlobal", true);
    }
    enXml* nodes = light->AddChild("Nodes");
    for (const CVector2& p : spec.nodes) {
        // Only x and y come from the spec; every node is written with z 7.
        nodes->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(p.x, p.y, 7.0f));
    }
    enXml* links = light->AddChild("Links");
    for (const auto& link : spec.links) {
        enXml* child = links->AddChild("Link");
        child->SetIntAttribute("iFrom", link.first);
        child->SetIntAttribute("iTo", link.second);
    }
    if (spec.bOptions) {
        enXml* options = light->AddChild("Options");
        options->SetFloatSubParameter("fIntensity", spec.fIntensity);
        options->SetFloatSubParameter("fInnerRadius", spec.fInnerRadius);
        options->SetFloatSubParameter("fOuterRadius", spec.fOuterRadius);
        options->SetDwordSubParameter("dwLightColor", spec.dwLightColor);
        // An empty path writes no sMaskXFilePath, so plain lights carry no mask entry.
        if (!spec.sMaskXFilePath.empty()) {
            options->SetStringSubParameter("sMaskXFilePath", spec.sMaskXFilePath);
        }
    }
}

inline std::unique_ptr<enXml> MakeLightSection(const std::vector<tLightSpec>& specs)
{
    // Each spec becomes one LightSource child of this section, in list order.
    auto section = std::make_unique<enXml>(hashstring("LightSources"));
    for (const tLightSpec& spec : specs) {
        AddLight(*section, spec);
    }
    return section;
}
