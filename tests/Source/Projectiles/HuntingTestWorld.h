#pragma once
#include <string>

#include "Source/Creatures/CAICrab.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/Projectiles/CAIProjectiles.h"
#include "engine/entity/COstEntity.h"
#include "tests/Source/Creatures/AnimalsTestWorld.h"

// The hunting world: the animals' open level with sand (one terrain layer
// of pattern 2) on the map cells around collision cell (480, 480), a trap
// made by name ("Trap": a COstEntity with a 20 x 20 collision square and
// the looks "Transparent", "Open", "Closed"), crabs with a 40 x 40 hit mask
// and the hero. Mouse positions are level points (the view stays at 0).
class HuntingTest : public AnimalsTest
{
protected:
    void SetUp() override
    {
        AnimalsTest::SetUp();
        Level().GetPathFinder().ReserveNodes();
        for (int row = 150; row < 170; ++row) {
            for (int column = 150; column < 170; ++column) {
                Level().GetTerrainCell(column, row) = {TerrainLayer{2, -1}};
            }
        }
        Animals().makers["Trap"] = [this] { return MakeTrapEntity(); };
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 4);
        // The view stays at the origin: screen and level points agree.
        CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);
    }
    void TearDown() override
    {
        for (int row = 150; row < 170; ++row) {
            for (int column = 150; column < 170; ++column) {
                Level().GetTerrainCell(column, row) = {TerrainLayer{}};
            }
        }
        AnimalsTest::TearDown();
    }

    static CVector2 Sand() { return CLevel::CollisionCellToWorld(CollisionCell{480, 480}); }

    // An entity of class T described with 2D models of the square's half
    // size: the collision model, the hit mask, or both.
    template <class T>
    static T* Describe(const char* name, float half, bool collision, bool hitMask)
    {
        static CTempFolder* s_files = [] {
            auto* folder = new CTempFolder();
            for (int h : {10, 20}) {
                const std::string v = std::to_string(h) + ".0";
                // Tilted so that z = -y: the box spans x and y, and the mask's
                // triangles (read in x and z) cover the same square.
                folder->WriteFile("Models/Square" + std::to_string(h) + ".x",
                                  "xof 0302txt 0032\nMesh {\n 4;\n -" + v + ";-" + v + ";" + v + ";,\n " + v + ";-" +
                                      v + ";" + v + ";,\n " + v + ";" + v + ";-" + v + ";,\n -" + v + ";" + v + ";-" +
                                      v + ";;\n 2;\n 3;0,1,2;,\n 3;0,2,3;;\n}\n");
            }
            return folder;
        }();
        CPlatformFolders::SetTestProgramFolder(s_files->Path());
        const std::string file = "Square" + std::to_string(int(half)) + ".x";
        enXml description("Entity");
        description.SetStringAttribute("Name", name);
        description.AddChild("Model")->SetStringAttribute("FileName", file);
        if (collision) {
            description.AddChild("s2DCollisionModel")->SetStringAttribute("FileName", file);
        }
        if (hitMask) {
            description.AddChild("s2DHitMaskModel")->SetStringAttribute("FileName", file);
        }
        // No default physics: it would put the entity back at its trajectory.
        description.AddChild("AIList")->AddChild("AIPhysics")->SetStringAttribute("Name", "CAINoPhysics");
        auto* entity = new T();
        const bool described = entity->CreateFromXML(description);
        PrepareWorldObjectsProgram();
        EXPECT_TRUE(described);
        return entity;
    }

    CEntity* MakeTrapEntity()
    {
        auto* entity = Describe<COstEntity>("Trap", 10.0f, true, true);
        for (const char* look : {"Transparent", "Open", "Closed"}) {
            Child(entity, look);
        }
        entity->AppendSuffixAI(new CAITrap(enXml("AI")));
        return entity;
    }
    CAITrap* MakeTrap()
    {
        MakeTrapEntity();
        return CAITrap::GetLiveInstance();
    }

    // A crab at `at` in the pool "Crab" whose zone is its own cell.
    CAICrab* MakeCrab(const CVector2& at, std::initializer_list<std::pair<const char*, const char*>> keys = {})
    {
        enXml element("AI");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* entity = Describe<CAnimalEntity>("Crab", 20.0f, false, true);
        entity->iHitPoints = entity->iMaxHitPoints = 5;
        entity->SetHitGroupMask(CAIInteractiveObject::kMouseHitGroup);
        AddLoopingAnimations(*entity, {"Eat", "Walk", "Run", "Blup", "Bury"});
        auto* crab = new CAICrab(element);
        entity->SetPhysicsAI(crab);
        SetEntityPosition(*entity, CVector3(at.x, at.y, 0.0f));
        entity->UpdateGlobalMatrix(true);
        entity->SetVisible(true);
        entity->UpdateGlobalVisibility();
        CollisionCell cell;
        CLevel::WorldToCollisionCell(at, cell, true);
        crab->zoneCells = tCellRect{cell.x, cell.y, cell.x + 1, cell.y + 1};
        CAIAnimalPhysics::RegisterInPool(entity, "Crab", true);
        return crab;
    }

    // The mouse at a level point, and the view with it.
    static void MouseAt(const CVector2& point)
    {
        CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", point.x);
        CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", point.y);
    }
    void Press(int button, bool down) { m_input.Replay().MouseButton(button, down); }
    // One frame with the button going down, and the next with it up.
    void Click(int button = 0)
    {
        Press(button, true);
        Frame();
        Press(button, false);
    }
    static CVector2 Ground(const CEntity& entity)
    {
        const CVector3 p = GetEntityPosition(entity);
        return CVector2(p.x, p.y);
    }
    static bool Shows(const CEntity& entity, const char* child)
    {
        const CEntity* look = entity.GetChildByName(child);
        return look && look->IsVisible();
    }
};
