#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/xml/enXml.h"

// A component's "AI" element with the keys as an entity file writes them:
// one child per key, the value as text in "Value".
using tComponentKeys = std::vector<std::pair<const char*, std::string>>;

inline std::unique_ptr<enXml> Keys(const tComponentKeys& keys)
{
    auto element = std::make_unique<enXml>("AI");
    for (const auto& k : keys) {
        element->SetStringSubParameter(k.first, k.second);
    }
    return element;
}
