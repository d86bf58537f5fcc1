#pragma once
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/gaEntityManager.h"

// Steps the end-to-end tests of the game scene share: posting the
// frontend's messages and finding entities and their components by name.

inline void Post(const char* text) { CMessagesBroker::Instance().PostMessageText(text, -1); }

// The frontend's start of a game; with `continueGame`, of the saved one.
inline void PostStartSequence(bool continueGame)
{
    for (const char* text : {"ResetScene", "ClearLevel", "FrontendStop", "LoadScene(Game.xml)"}) {
        Post(text);
    }
    if (continueGame) {
        Post("PendingLoadGame");
    }
}

// A new profile of that name (replacing one of the same name) and the start
// of its game, as the menus post them.
inline void PostNewGame(const char* player = "Tester")
{
    CBroker::Instance().SetStringSubParameter("Profile\\sNewPlayerName", player);
    Post("ConfirmReplaceProfile");
    PostStartSequence(false);
}

// The game logic has the game under way.
inline bool Playing()
{
    const CAIGameLogic* logic = CAIGameLogic::GetLiveInstance();
    return logic && logic->GetState() == CAIGameLogic::STATE_PLAY;
}

// The entity of that name, never a map's part: a map's markers and icons
// carry the names of the people and things they show (and outlive them), and
// the draw order puts them first among the entities.
inline bool OnAMap(const CEntity* entity)
{
    for (const CEntity* up = entity->GetParent(); up; up = up->GetParent()) {
        if (up->GetName() == "Markers Layer" || up->GetName() == "SObjects Layer") {
            return true;
        }
    }
    return false;
}

inline CEntity* Entity(const char* name)
{
    const enEntityManager& entities = gaEntityManager::Instance();
    for (const std::vector<CEntity*>* list : {&entities.GetActiveEntities(), &entities.GetPendingEntities()}) {
        for (CEntity* e : *list) {
            if (e->GetName() == name && !OnAMap(e)) {
                return e;
            }
        }
    }
    return nullptr;
}

// What the mouse points at for an object: its own picture, or the first
// shown picture among its parts (a tree's trunk or stump, a bed's soil).
inline const CEntity* ShownPicture(const CEntity* owner)
{
    if (!owner || owner->GetModel()) {
        return owner;
    }
    for (const CEntity* part = owner->GetFirstChild(); part; part = part->GetNext()) {
        if (part->GetModel() && part->IsVisible()) {
            return part;
        }
    }
    return owner;
}

// The first prefix component of that class on the named entity, or null.
template <class T>
T* Component(const char* entityName)
{
    const CEntity* entity = Entity(entityName);
    if (!entity) {
        return nullptr;
    }
    for (C_AI* component : entity->GetPrefixAIs()) {
        if (T* found = dynamic_cast<T*>(component)) {
            return found;
        }
    }
    return nullptr;
}
