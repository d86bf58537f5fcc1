#pragma once
#include <string>
#include <vector>

#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"

// The texts shown above the hero so far ("Flying Text Message" entities,
// made or waiting to join), oldest first.
inline std::vector<std::string> ShownFlyingTexts()
{
    std::vector<std::string> texts;
    for (const auto* list : {&gaEntityManager::Instance().GetActiveEntities(),
                             &gaEntityManager::Instance().GetPendingEntities()}) {
        for (const CEntity* entity : *list) {
            if (entity->GetName() == "Flying Text Message") {
                texts.push_back(entity->GetText());
            }
        }
    }
    return texts;
}
