#pragma once
#include <string>

#include "engine/xml/enXml.h"

// Writes a labelled entity file named `name` (its compiled ".lbm" beside the
// ".xml" name, as the entity manager reads it) at `xmlPath`.
inline bool WriteLabelEntityFile(const std::string& xmlPath, const std::string& name)
{
    enXml root;
    root.SetTag(hashstring("Entity"));
    root.SetStringAttribute(hashstring("Name"), name);
    root.AddChild(hashstring("bTextLabel"))->SetStringAttribute(hashstring("Value"), "true");
    root.AddChild(hashstring("AIList"));
    return root.Save(xmlPath);
}
