/*
 * Checks the interactive-object registry and the pick-up registry, both shared singletons: lookups
 * by id, nearness and radius, refused double registration and unregistration with their log
 * warnings, the pick-up stack's order, its markers, and what happens when a stacked object is
 * destroyed. `tObject` builds an entity with one component. Judging by the counts the tests
 * expect, building the component registers it and destroying it unregisters it. The fixture clears
 * the stack after each test and runs the entity manager once, so no entry or marker carries over
 * into the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"

namespace {

// An entity at (x, y) in the "Mouse" group carrying one object component.
template <class T>
struct tObject
{
    // The entity's position is written straight into the translation row of its matrix, and the
    // mouse group makes it clickable. An `sID` child is added only for a non-empty id, so `plain`
    // below has no id at all.
    tObject(float x, float y, const char* id = "")
    {
        owner.Matrix().m[3][0] = x;
        owner.Matrix().m[3][1] = y;
        owner.SetHitGroupMask(enHitManager::kMouseGroup);
        enXml element("AI");
        if (*id) {
            element.AddChild("sID")->SetStringValue(id);
        }
        component = std::make_unique<T>(element);
        component->SetOwner(&owner);
    }
    ~tObject() { component.reset(); }
    T* operator->() const { return component.get(); }
    T* get() const { return component.get(); }

    CEntity            owner;
    std::unique_ptr<T> component;
};

using tInteractive = tObject<CAIInteractiveObject>;
using tPickUp      = tObject<CAIPickUpObject>;

class RegistriesTest : public ::testing::Test
{
protected:
    // The registration warnings that the tests look for in `log` are expected at debug-info level
    // 1.
    void SetUp() override { CDebugLog::Instance().SetDebugInfoLevel(1); }
    void TearDown() override
    {
        // The stack belongs to a singleton that outlives the test, so entries left here would
        // still be there in the next test.
        CPickUpObjectsManager::Instance().ClearStack();
        gaEntityManager::Instance().Update();   // killed markers go
    }
    // Both registries are process-wide, so counts are compared with a value taken at the start of
    // the test, never with an absolute number.
    CInteractiveObjectsManager& objects = CInteractiveObjectsManager::Instance();
    CPickUpObjectsManager&      pickUps = CPickUpObjectsManager::Instance();
    CLogCapture                 log;
};

TEST_F(RegistriesTest, InteractiveObjectsAreFoundByIDNearnessAndRadius)
{
    const size_t before = objects.GetCount();
    // These sit 100, 50, 100 and 300 units from the origin. `hutA` and `hutB` tie on distance and
    // share an id, which lets the cases check the tie-break.
    tInteractive hutA(100.0f, 0.0f, "Hut"), plain(0.0f, 50.0f), hutB(-100.0f, 0.0f, "Hut"), well(0.0f, 300.0f, "Well");
    EXPECT_EQ(objects.GetCount(), before + 4);
    const hashstring hut("Hut"), none;
    const CVector2   origin(0.0f, 0.0f);
    const struct
    {
        const char*           what;
        CAIInteractiveObject* found;
        CAIInteractiveObject* expected;
    } cases[] = {
        {"by id: the first registered", objects.FindObjectByID(hut), hutA.get()},
        {"the empty id finds only an object without one", objects.FindObjectByID(none), plain.get()},
        {"nearest of all", objects.FindNearestObject(origin, 0.0f, none), plain.get()},
        {"nearest hut at equal distance: the earlier", objects.FindNearestObject(origin, 0.0f, hut), hutA.get()},
        {"radius 0 has no limit", objects.FindNearestObject(CVector2(0.0f, 1000.0f), 0.0f, hashstring("Well")),
         well.get()},
        {"out of the radius", objects.FindNearestObject(origin, 99.0f, hut), nullptr},
        {"the radius is inclusive", objects.FindNearestObject(origin, 100.0f, hut), hutA.get()},
        {"no such id", objects.FindObjectByID(hashstring("Nothing")), nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, c.expected) << c.what;
    }
    // The result comes back in registration order. `well`, 300 away, is the only object outside
    // the radius.
    EXPECT_EQ(objects.FindObjectsInRadius(origin, 100.0f, none),
              (std::vector<CAIInteractiveObject*>{hutA.get(), plain.get(), hutB.get()}));
    // A radius of 0 means no limit, so both huts count, including the one 100 units off.
    EXPECT_EQ(objects.FindObjectsInRadius(origin, 0.0f, hut).size(), 2u);

    // Twice in either direction: a warning, nothing changed.
    EXPECT_FALSE(objects.RegisterObject(hutA.get()));
    EXPECT_TRUE(log.Contains(
        "CInteractiveObjectsManager: Trying to register interactive object which is already registered. sID=\"Hut\"."));
    ASSERT_TRUE(objects.UnregisterObject(well.get()));
    EXPECT_FALSE(objects.UnregisterObject(well.get()));
    EXPECT_TRUE(log.Contains(
        "CInteractiveObjectsManager: Trying to unregister interactive object which is not registered. sID=\"Well\"."));
    // `well` is registered again so the count is back to four more than before, and its destructor
    // finds it registered.
    ASSERT_TRUE(objects.RegisterObject(well.get()));
    EXPECT_EQ(objects.GetCount(), before + 4);
}

TEST_F(RegistriesTest, FindNearestPickUpSkipsWhatCannotBeClicked)
{
    // The distances from the origin are 10, 1, 2 and 3. Only `near` can be clicked: the others are
    // disabled, hidden or outside the mouse group, so the search skips them even though they are
    // closer.
    tPickUp near(10.0f, 0.0f), disabled(1.0f, 0.0f), hidden(2.0f, 0.0f), notMouse(3.0f, 0.0f);
    tInteractive seedbedLike(4.0f, 0.0f);   // in the pick-up registry, not a pick-up
    disabled->eObjState = CAIInteractiveObject::kStateDisabled;
    hidden.owner.SetVisible(false);
    hidden.owner.UpdateGlobalVisibility();
    notMouse.owner.SetHitGroupMask(0);
    // `seedbedLike`, 4 units away, is not a pick-up. It is returned only when `pickUpsOnly` is
    // false, which is why "any kind" finds it instead of `near`.
    pickUps.RegisterObject(seedbedLike.get());
    const CVector2 origin(0.0f, 0.0f);

    const struct
    {
        const char*           what;
        float                 radius;
        bool                  excludeStacked, pickUpsOnly;
        CAIInteractiveObject* expected;
    } cases[] = {
        {"any kind", 20.0f, false, false, seedbedLike.get()},
        {"pick-ups only", 20.0f, false, true, near.get()},
        {"the radius is inclusive", 10.0f, false, true, near.get()},
        {"radius 0: only at the point", 0.0f, false, false, nullptr},
        {"out of the radius", 9.0f, false, true, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pickUps.FindNearestPickUp(origin, c.radius, c.excludeStacked, c.pickUpsOnly), c.expected) << c.what;
    }
    tPickUp exact(0.0f, 0.0f);
    // At radius 0 an object lying exactly on the point is still found, which shows that the radius
    // test is inclusive.
    EXPECT_EQ(pickUps.FindNearestPickUp(origin, 0.0f, false, true), exact.get());
    ASSERT_TRUE(pickUps.AddToStack(exact.get()));
    // With `excludeStacked` set, the stacked `exact` is passed over and the next clickable
    // pick-up, 10 away, wins.
    EXPECT_EQ(pickUps.FindNearestPickUp(origin, 20.0f, true, true), near.get());
    EXPECT_TRUE(pickUps.UnregisterObject(seedbedLike.get()));
}

TEST_F(RegistriesTest, TheStackIsWorkedOffOldestFirstWithOneMarkerEach)
{
    tPickUp first(0.0f, 0.0f), second(5.0f, 0.0f);
    tInteractive stranger(1.0f, 1.0f);
    // `second` goes on first, so it is the oldest entry and stays the top after `first` is added.
    ASSERT_TRUE(pickUps.AddToStack(second.get()));
    ASSERT_TRUE(pickUps.AddToStack(first.get()));
    EXPECT_EQ(pickUps.GetStackTop(), second.get());

    EXPECT_FALSE(pickUps.AddToStack(second.get()));
    EXPECT_TRUE(log.Contains("Trying to add pickup object to the stack twice!"));
    // `stranger` is registered only as an interactive object and not as a pick-up, so the stack
    // refuses it.
    EXPECT_FALSE(pickUps.AddToStack(stranger.get()));
    EXPECT_TRUE(log.Contains("Trying to add unregistered pickup object to the stack!"));
    EXPECT_EQ(pickUps.GetStackSize(), 2u);

    // Removing the top makes the next oldest the top; a second removal
    // finds nothing to do.
    EXPECT_TRUE(pickUps.RemoveFromStack(second.get()));
    EXPECT_FALSE(pickUps.RemoveFromStack(second.get()));
    EXPECT_EQ(pickUps.GetStackTop(), first.get());
    EXPECT_FALSE(pickUps.IsInStack(second.get()));
}

TEST_F(RegistriesTest, AMarkerIsSpawnedOnceAndKilledWithItsEntry)
{
    tPickUp item(0.0f, 0.0f);
    CEntity* marker = new CEntity();
    marker->SetName("PickUp Marker");
    // The marker is attached by hand. `AddToStack` then finds it already there and spawns no
    // second one, which keeps the child count at 1.
    item.owner.AddChild(marker);   // as if spawned: the entity index has none here
    ASSERT_TRUE(pickUps.AddToStack(item.get()));
    EXPECT_EQ(item.owner.GetChildCount(), 1);
    EXPECT_FALSE(marker->IsKilled());
    pickUps.ClearStack();
    EXPECT_TRUE(marker->IsKilled());
    EXPECT_EQ(pickUps.GetStackTop(), nullptr);
}

TEST_F(RegistriesTest, AStackedPickUpGoingAwayLeavesTheStack)
{
    tPickUp stays(1.0f, 0.0f);
    auto    goes = std::make_unique<tPickUp>(0.0f, 0.0f, "Apple");
    ASSERT_TRUE(pickUps.AddToStack(goes->get()));
    ASSERT_TRUE(pickUps.AddToStack(stays.get()));
    // Destroying the component of a stacked pick-up takes it off the stack, so the other entry
    // becomes the top and the size drops to 1.
    goes.reset();
    EXPECT_EQ(pickUps.GetStackTop(), stays.get());
    EXPECT_EQ(pickUps.GetStackSize(), 1u);

    // Constructing `loose` registers it, which is why the first unregistration succeeds. Its empty
    // id shows up as `sID=""` in the warning.
    CAIPickUpObject loose{enXml("AI")};
    ASSERT_TRUE(pickUps.UnregisterObject(&loose));
    EXPECT_FALSE(pickUps.UnregisterObject(&loose));
    EXPECT_TRUE(log.Contains("CPickUpObjectsManager: Trying to unregister object which is not registered. sID=\"\"."));
    pickUps.RegisterObject(&loose);   // its destructor unregisters it
}

}  // namespace
