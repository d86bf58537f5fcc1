#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/GameWindowsClasses.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/FrontendClasses.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/engine/frontend/ControlsTestWorld.h"
#include "tests/support/CTempFolder.h"

// The frontend's world with a program folder of its own, so that entities
// described by the test can be made by name, and the game's window classes
// known to the component factory. The entity update runs with the pointed
// hit manager.
class GameWindowsWorld : public ControlsWorld
{
protected:
    GameWindowsWorld()
    {
        static const bool s_registered = [] {
            CAIBoot::AddRegistrar(&RegisterFrontendAIClasses);
            CAIBoot::AddRegistrar(&RegisterGameWindowClasses);
            return true;
        }();
        (void)s_registered;
        // The game's manager before anything asks the engine's for the
        // pause flag.
        gaGameManager::Instance();
        CPlatformFolders::SetTestProgramFolder(m_program.Path());
    }
    ~GameWindowsWorld() override { CPlatformFolders::ResetTestFolders(); }

    // Writes the index and makes a fresh entity manager that reads it; call
    // before any entity exists.
    void Index(const std::vector<std::pair<std::string, const enXml*>>& entities)
    {
        EXPECT_TRUE(WriteEntityIndex(entities));
        enEntityManager::DestroyInstance();
        gaEntityManager::Instance();
    }
    // A description written beside the indexed files, for sub-entities and
    // templates; its engine path.
    std::string WriteEntityFile(const std::string& name, const enXml& root)
    {
        const std::string path = GetModuleDirectory() + "Entities\\" + name;
        CPlatformDisk::MakeFolder(GetModuleDirectory() + "Entities");
        EXPECT_TRUE(root.Save(path));
        return path;
    }
    // One game tick as the application runs it, without the camera and the
    // level: the frontend, the registry, then the entities (which turn the
    // board first).
    void Tick()
    {
        m_input.Devices().Poll();
        Manager().Update();
        CWindowsManager::Instance().Tick();
        gaEntityManager::Instance().Update();
        m_input.Keyboard().ClearTypedText();
    }

    CTempFolder m_program;
};
