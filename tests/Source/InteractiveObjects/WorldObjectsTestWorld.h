#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/engine/entity/PointedHitManager.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// The entity manager of these tests: it counts every name asked for and
// makes a plain entity for the names the test lists.
class CWorldEntityManager : public gaEntityManager
{
public:
    std::map<std::string, int> asked;
    std::vector<std::string>   makeable;

    CEntity* CreateEntityByName(const hashstring_entityname& name) override
    {
        ++asked[name.c_str()];
        for (const std::string& m : makeable) {
            if (m == name.c_str()) {
                CEntity* entity = new CEntity();
                entity->SetName(m);
                return entity;
            }
        }
        return nullptr;
    }
    using gaEntityManager::CreateEntityByName;
};

// A program folder with the catalogues the world objects use: items Apple,
// Seed, Bait, Carrot, Lumber, A, B, C, Crab Meat; tools Bag, Spade, Axe, Bow; ability
// Ability_Plant.
inline void PrepareWorldObjectsProgram()
{
    static CTempFolder* s_program = [] {
        auto* program = new CTempFolder();
        enXml items("Items");
        for (const char* id : {"Apple", "Seed", "Bait", "Carrot", "Lumber", "A", "B", "C", "Crab Meat"}) {
            AddEntry(items, "Item", {{"sID", id}});
        }
        program->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        enXml tools("Tools");
        for (const char* id : {"Bag", "Spade", "Axe", "Bow"}) {
            AddEntry(tools, "Tool", {{"sID", id}});
        }
        program->WriteFile("GameAssets/Tools.lbm", DocumentBytes(tools));
        enXml abilities("Abilities");
        AddEntry(abilities, "Ability", {{"sID", "Ability_Plant"}});
        program->WriteFile("GameAssets/Abilities.lbm", DocumentBytes(abilities));
        program->WriteFile("GameAssets/Recipes.lbm", DocumentBytes(enXml("Recipes")));
        return program;
    }();
    CPlatformFolders::SetTestProgramFolder(s_program->Path());
}

// Entities made with `new` belong to the entity manager, which deletes the
// killed ones in its update and the rest at the end of each test. A level
// of open ground, a bag of 4 slots of 10, a pointed mouse and replayed
// input; sounds are heard through the music manager's "failed to find"
// line (no sound events are loaded).
class WorldObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareWorldObjectsProgram();
        CGameAssets::Instance();
        gaEntityManager::Instance();
        enEntityManager::DestroyInstance();
        tmSingletonGD<CWorldEntityManager, enEntityManager>::Register();
        enHitManager::DestroyInstance();
        enHitManager::SetFactory([]() -> std::unique_ptr<enHitManager> {
            return std::unique_ptr<enHitManager>(new CPointedHitManager());
        });
        enHitManager::Instance();
        CMusicManager::Instance();
        ClearBroker();
        uint8_t* map = Level().EditCollisionMap();
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // A meadow everywhere: the ghost forest's drain would take part in
        // every test with the hero.
        std::fill(Level().GetLocationsGrid(), Level().GetLocationsGrid() + kMapCellCount, uint8_t(1));
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 4);
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
        CDebugLog::Instance().SetDebugInfoLevel(5);
        m_log.Clear();
    }
    void TearDown() override
    {
        CPickUpObjectsManager::Instance().ClearStack();
        enEntityManager::Instance().DeleteAllEntities();
        enEntityManager::DestroyInstance();
        enHitManager::DestroyInstance();
        enHitManager::SetFactory(nullptr);
        CMusicManager::DestroyInstance();
        CAISeedbed::PlantBag().clear();
        ClearBroker();
        Level().ClearTemporaryBlock();
        std::fill(Level().GetLocationsGrid(), Level().GetLocationsGrid() + kMapCellCount, uint8_t(0));
        CPlatformFolders::ResetTestFolders();
    }

    static void ClearBroker()
    {
        for (const char* branch : {"Game", "Mouse", "ViewPort"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
        while (CMessagesBroker::Instance().GetPendingCount() > 0 ||
               !CMessagesBroker::Instance().GetCurrentMessages().empty()) {
            CMessagesBroker::Instance().Update();
        }
    }
    static CLevel& Level() { return CLevelManager::Instance().GetLevel(); }
    static CWorldEntityManager& Entities() { return static_cast<CWorldEntityManager&>(gaEntityManager::Instance()); }

    static void Point(CEntity* entity)
    {
        static_cast<CPointedHitManager&>(enHitManager::Instance()).Point(entity);
    }
    // The left button as given from the next poll on.
    void Button(bool down) { m_input.Replay().MouseButton(0, down); }
    // One frame: the devices poll, the entity manager updates (every root
    // entity ticks, killed ones go).
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            m_input.Devices().Poll();
            gaEntityManager::Instance().Update();
        }
    }
    int Played(const std::string& event) const
    {
        return m_log.Count("CMusicManager::PlaySoundByName: Failed to find event by name \"" + event + "\"");
    }

    // An entity at the level point with the component from its element.
    template <class T>
    T* Make(const enXml& element, float x = 0.0f, float y = 0.0f, CEntity* entity = nullptr,
            uint32_t mask = CAIInteractiveObject::kMouseHitGroup)
    {
        CEntity* owner = entity ? entity : new CEntity();
        owner->Matrix().m[3][0] = x;
        owner->Matrix().m[3][1] = y;
        owner->SetHitGroupMask(mask);
        T* component = new T(element);
        owner->AppendSuffixAI(component);
        return component;
    }
    static CEntity* Child(CEntity* parent, const char* name)
    {
        CEntity* child = new CEntity();
        child->SetName(name);
        parent->AddChild(child);
        return child;
    }

    // The hero's animations have kSteps steps at one a tick. He notices an
    // animation's end on the tick after its last step and starts the next
    // part or stroke on that tick: work of n strokes (a pick-up is two
    // parts) ends on frame n * kSteps + 1 of the entity manager.
    static constexpr int kSteps = 8;
    static constexpr int WorkTicks(int strokes) { return strokes * kSteps + 1; }

    // The hero at the level point with the animations of his walk and work.
    CAIPlayerCharacter* MakeHero(const CVector2& at)
    {
        CEntity* entity = new CEntity();
        entity->SetName("Hero");
        CAICharacterAnimationSystem* animations = AddAnimationSystem(
            *entity, {"Idle", "Walk", "PickUpPart1", "PickUpPart2", "Dig", "Dig2Idle", "Lumbering"});
        enXml element("AI");
        element.SetFloatSubParameter("fRunModeOffEnergyThreshold", 20.0f);
        auto* hero = new CAIPlayerCharacter(element);
        entity->AppendSuffixAI(hero);
        hero->SetGroundPosition(at);
        entity->SetVisible(true);
        entity->UpdateGlobalVisibility();
        animations->ResolveAnimations();
        return hero;
    }
    static void GiveTool(const char* id, int32_t level)
    {
        CBroker::Instance().SetBoolSubParameter(FormatString("Game\\Tools\\%s\\bAvailable", id), true);
        CBroker::Instance().SetIntSubParameter(FormatString("Game\\Tools\\%s\\iLevel", id), level);
    }
    static int32_t Amount(const char* id) { return CInventoryManager::Instance().GetInventoryItemAmount(id); }

    InputTestWorld m_input{false, false};
    CLogCapture    m_log;
};
