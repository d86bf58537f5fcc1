#pragma once
#include <string>

#include "engine/localisation/CLocalisation.h"

// The local text of a key the hero's files show. A copy: the key is a
// temporary of the call, and a missing translation hands the key back.
inline std::string PlayerText(const char* key)
{
    return CLocalisation::Instance().TranslateString(std::string(key));
}
