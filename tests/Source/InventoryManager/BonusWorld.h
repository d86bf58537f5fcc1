#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/Windows/CAINewBonusWindows.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/game/enGameManager.h"
#include "engine/xml/enXml.h"

// The entity manager of the presentation tests: the four pop-up windows are
// made by name while `bWindows` is set (their components live here), and
// the names in `spawnable` ("Axe SpawnSE" ...) give a plain entity. Every
// name asked for is recorded in order.
class CBonusEntityManager : public gaEntityManager
{
public:
    bool                     bWindows = true;
    std::vector<std::string> spawnable;
    std::vector<std::string> asked;

    CEntity* CreateEntityByName(const hashstring_entityname& name) override
    {
        const std::string text = name.c_str();
        asked.push_back(text);
        if (bWindows && MakeWindow(text)) {
            return Keep(text);
        }
        if (std::find(spawnable.begin(), spawnable.end(), text) != spawnable.end()) {
            return Keep(text);
        }
        return nullptr;
    }
    using gaEntityManager::CreateEntityByName;

    // The windows go as their entities would.
    void DropWindows() { m_windows.clear(); }

    int CountAsked(const std::string& name) const { return int(std::count(asked.begin(), asked.end(), name)); }

private:
    bool MakeWindow(const std::string& name)
    {
        const enXml element("AI");
        if (name == "NewTool Window") {
            m_windows.push_back(std::make_unique<CAINewToolWindow>(element));
        } else if (name == "NewAbility Window") {
            m_windows.push_back(std::make_unique<CAINewAbilityWindow>(element));
        } else if (name == "NewCollectionItem Window") {
            m_windows.push_back(std::make_unique<CAINewCollectionItemWindow>(element));
        } else if (name == "NewTrophy Window") {
            m_windows.push_back(std::make_unique<CAINewTrophyWindow>(element));
        } else {
            return false;
        }
        return true;
    }
    CEntity* Keep(const std::string& name)
    {
        m_entities.push_back(std::make_unique<CEntity>());
        m_entities.back()->SetName(name);
        return m_entities.back().get();
    }

    std::vector<std::unique_ptr<C_AI>>    m_windows;
    std::vector<std::unique_ptr<CEntity>> m_entities;
};

// Installs the manager for one test and puts the game's back afterwards;
// also leaves the frontend, the pause and the View flags as it found them.
class CBonusWorld
{
public:
    CBonusWorld()
    {
        // The game's manager registers itself on first use: after that.
        gaEntityManager::Instance();
        enEntityManager::DestroyInstance();
        tmSingletonGD<CBonusEntityManager, enEntityManager>::Register();
    }
    ~CBonusWorld()
    {
        Entities().DropWindows();
        enEntityManager::DestroyInstance();
        tmSingletonGD<gaEntityManager, enEntityManager>::Register();
        CFrontendManager::Instance().SetRunning(false);
        enGameManager::Instance().bGamePaused = false;
        delete CBroker::Instance().FindNode("View", false);
    }

    static CBonusEntityManager& Entities()
    {
        return static_cast<CBonusEntityManager&>(gaEntityManager::Instance());
    }
};
