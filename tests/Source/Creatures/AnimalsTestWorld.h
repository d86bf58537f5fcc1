#pragma once
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Creatures/CAIBoar.h"
#include "Source/Creatures/CAICrocodile.h"
#include "Source/Creatures/CAIFirefly.h"
#include "Source/Creatures/CAIQuail.h"
#include "Source/Creatures/CAISnake.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "engine/base/CRandom.h"
#include "engine/entity/COstEntity.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

// The animals' world: the world objects' level of open ground, a hero, a
// seeded generator and an entity manager that makes animals by name from
// the makers a test installs (spawned names it does not know make plain
// entities when listed in `makeable`). Animals' animations have 8 steps at
// one a tick; "Idle", "Walk", "Run", "Creep" and "Fly" loop.
class CAnimalsEntityManager : public CWorldEntityManager
{
public:
    std::map<std::string, std::function<CEntity*()>> makers;

    CEntity* CreateEntityByName(const hashstring_entityname& name) override
    {
        const auto found = makers.find(name.c_str());
        if (found == makers.end()) {
            return CWorldEntityManager::CreateEntityByName(name);
        }
        ++asked[name.c_str()];
        return found->second();
    }
    CEntity* CreateEntityByName(const hashstring_entityname& name, CMatrix matrix, bool /*flat*/) override
    {
        CEntity* entity = CreateEntityByName(name);
        if (entity) {
            entity->Matrix() = matrix;
        }
        return entity;
    }
};

class AnimalsTest : public WorldObjectsTest
{
protected:
    void SetUp() override
    {
        WorldObjectsTest::SetUp();
        enEntityManager::Instance().DeleteAllEntities();
        enEntityManager::DestroyInstance();
        tmSingletonGD<CAnimalsEntityManager, enEntityManager>::Register();
        CRandom::Seed(7);
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        CAIQuail::LastDeathPoint() = CVector2(3.0e38f, 3.0e38f);
        CAIQuail::LastDeathTick() = -100;
    }
    void TearDown() override
    {
        CAIAnimalPhysics::ClearPools();
        delete CBroker::Instance().FindNode("View", false);
        WorldObjectsTest::TearDown();
    }
    static CAnimalsEntityManager& Animals() { return static_cast<CAnimalsEntityManager&>(gaEntityManager::Instance()); }

    // An animal entity at `at` with `component` in its physics slot, an
    // animation system of `animations` and `hitPoints` (maximum the same),
    // in the in-use list of `pool`; its zone is the 20 x 20 cells around
    // (470, 470) unless the test changes it before the first tick.
    template <class T>
    T* MakeAnimal(T* component, const char* pool, std::initializer_list<const char*> animations, const CVector2& at,
                  int32_t hitPoints = 5)
    {
        auto* entity = new CAnimalEntity();
        entity->SetName(pool);
        entity->iHitPoints = entity->iMaxHitPoints = hitPoints;
        if (animations.size() > 0) {
            AddLoopingAnimations(*entity, animations);
        }
        entity->SetPhysicsAI(component);
        SetEntityPosition(*entity, CVector3(at.x, at.y, 0.0f));
        component->zoneCells = tCellRect{470, 470, 490, 490};
        component->zoneWorld = tZoneRect{-200.0f, -200.0f, 200.0f, 200.0f};
        CAIAnimalPhysics::RegisterInPool(entity, pool, true);
        return component;
    }
    static void AddLoopingAnimations(CEntity& character, std::initializer_list<const char*> names)
    {
        AddAnimationSystem(character, names, {"Idle", "Walk", "Run", "Creep", "Fly"}, names.begin()[0])
            ->ResolveAnimations();
    }
    static CVector2 Ground(const C_AI& animal)
    {
        const CVector3 p = GetEntityPosition(*animal.GetOwner());
        return CVector2(p.x, p.y);
    }
    static float Energy() { return CBroker::Instance().GetFloatSubParameterRet("Game\\fEnergy", -1.0f); }
    static void  Protect(int magic, bool on)
    {
        CBroker::Instance().SetBoolSubParameter(magic == 3 ? "View\\Magic\\bMagic3Active" : "View\\Magic\\bMagic4Active",
                                                on);
    }
    static int BusyCells()
    {
        const uint8_t* map = Level().GetCollisionMap();
        int            count = 0;
        for (int i = 0; i < kCollisionCellCount; ++i) {
            count += (map[i] & PickUpBit) ? 1 : 0;
        }
        return count;
    }
    // Ticks until `done` holds (at most `limit`); the ticks taken.
    int FrameUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (done()) {
                return i;
            }
        }
        return -1;
    }
};

// The element's sub-parameters as "key=value;" in document order.
inline std::string ToText(const enXml& element)
{
    static const std::string s_none;
    std::string              text;
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        text += std::string(child->GetTag().c_str()) + "=" + child->GetStringAttributeRet("Value", s_none) + ";";
    }
    return text;
}
