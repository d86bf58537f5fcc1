// Informers one at a time, item flyers, texts, the message slot and movie
// mode, over entities made by name from a test table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Informers/Informers.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIMovers.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/xml/enXml.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{

// Every entity the makers build gets this mask. An informer whose mask is cleared counts as gone.
constexpr uint32_t kMouseGroup = 0x10000;

// A control of no kind, registered under the identifier of its element.
class CTestControl : public CAIFrontendControl
{
public:
    using CAIFrontendControl::CAIFrontendControl;
    // Does nothing; the control matters only for the identifier it is registered under.
    void Tick() override {}
};

class InformersTest : public EntityWorld
{
protected:
    std::vector<std::string> made;   // names, in the order they were made

    void SetUp() override
    {
        EntityWorld::SetUp();
        // The broker and the catalogue hooks are emptied both before and after each test, so
        // nothing leaks between tests.
        CBroker::Instance().DeleteChildren();
        InformerCatalogue() = tInformerCatalogue();
        for (const char* name : {"Item Informer", "Recipe Informer", "MagicRecipe Informer", "Item Flyer",
                                 "Recipe Flyer", "MagicRecipe Flyer", "Item Flyer Trace", "Icon Scale Blinker",
                                 "Flying Text Message", "System Text Message", "Apple Icon", "Pearl Icon",
                                 "Soup Icon", "Note", "Flyer With Mover"}) {
            // Each maker records its name before building, so made shows creation order, children
            // such as icons included.
            Manager().makers[name] = [this, name] {
                made.push_back(name);
                CEntity* entity = new CEntity();
                entity->SetName(name);
                entity->SetHitGroupMask(kMouseGroup);
                if (std::string(name) == "Flyer With Mover") {
                    // Only this entity gets a mover, which lets a test read where a flyer was
                    // sent.
                    entity->SetPhysicsAI(new CAIMoveByTime(*entity));
                }
                return entity;
            };
        }
        // "Soup" is a recipe making "Soup"; "Brew" a magic one making "Apple";
        // "Coin" is a collection item.
        InformerCatalogue().FindRecipe = [](const std::string& id, std::string& item, bool& magic) {
            // Any other ID is no recipe and is treated as a plain item.
            if (id == "Soup" || id == "Brew") {
                item  = id == "Soup" ? "Soup" : "Apple";
                magic = id == "Brew";
                return true;
            }
            return false;
        };
        // Only "Coin" counts as a collection item.
        InformerCatalogue().IsCollectionItem = [](const std::string& id) { return id == "Coin"; };
    }
    void TearDown() override
    {
        InformerCatalogue() = tInformerCatalogue();
        CBroker::Instance().DeleteChildren();
        EntityWorld::TearDown();
    }
    // Returns null while nothing is shown, since the queue then reports -1.
    CEntity* Shown(const CInformerQueue& queue) { return Manager().GetEntityByID(queue.GetShownInformer()); }
};

TEST_F(InformersTest, InformersShowOneAtATimeEachWaitingForTheLastToGo)
{
    CInformerQueue queue;
    queue.Queue("Apple", "");
    queue.Queue("Soup", "");
    queue.Queue("Brew", "");
    // One Update shows only the first informer, with its icon as a child.
    queue.Update();
    CEntity* first = Shown(queue);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Item Informer");
    ASSERT_NE(first->GetFirstChild(), nullptr);
    EXPECT_EQ(first->GetFirstChild()->GetName(), "Apple Icon");
    queue.Update();
    // The other two wait while the first is still up.
    EXPECT_EQ(queue.GetCount(), 2u);   // still shown

    first->SetHitGroupMask(0);   // an informer losing its hit group counts as gone
    queue.Update();
    CEntity* second = Shown(queue);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Recipe Informer");
    EXPECT_EQ(second->GetFirstChild()->GetName(), "Soup Icon");

    // Removing and deleting the entity also counts as gone.
    Manager().RemoveEntity(second, true);
    delete second;
    queue.Update();
    EXPECT_EQ(Shown(queue)->GetName(), "MagicRecipe Informer");
    // Once the last informer is showing, the queue is empty.
    EXPECT_EQ(queue.GetCount(), 0u);
    // Each recipe also sent its flyer from the screen centre (no hero).
    EXPECT_EQ(made, (std::vector<std::string>{"Item Informer", "Apple Icon", "Recipe Flyer", "Soup Icon",
                                              "Item Flyer Trace", "Recipe Informer", "Soup Icon", "MagicRecipe Flyer",
                                              "Apple Icon", "Item Flyer Trace", "MagicRecipe Informer", "Apple Icon"}));
}

TEST_F(InformersTest, AnInformerWithNoIconToShowKeepsThePaceUnseen)
{
    const struct
    {
        const char* id;
        bool        seen;
    } cases[] = {
        {"Apple", true},
        {"", false},        // an item taken away, a fishing remark
        {"Pearl", false},   // the money's own icon blinks instead
        {"Fish", false},    // no icon entity for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CInformerQueue queue;
        // Each case is followed by an Apple, which must not show while the first informer is up,
        // whether it is visible or not.
        queue.Queue(c.id, "text");
        queue.Queue("Apple", "");
        queue.Update();
        CEntity* informer = Shown(queue);
        ASSERT_NE(informer, nullptr);
        EXPECT_EQ(informer->IsVisible(), c.seen);
        queue.Update();
        EXPECT_EQ(Shown(queue), informer) << "the next waits for it all the same";
        Manager().RemoveEntity(informer, true);
        delete informer;
    }
}

TEST_F(InformersTest, AnInformerThatCannotBeMadeIsDroppedAndTheTextFlies)
{
    // Without a maker the Apple informer is never made. The queue drops it, shows nothing this
    // Update and keeps the Soup for the next.
    Manager().makers.erase("Item Informer");
    CInformerQueue queue;
    queue.Queue("Apple", "Hello");
    queue.Queue("Soup", "");
    queue.Update();
    EXPECT_EQ(queue.GetShownInformer(), -1);
    EXPECT_EQ(queue.GetCount(), 1u);
    queue.Update();
    EXPECT_EQ(Shown(queue)->GetName(), "Recipe Informer");

    CEntity            hero;
    // With a hero present, a text-only entry becomes a white flying text above him. With the hero
    // at y 300, it is placed at y 200.
    CAIPlayerCharacter player(&hero);
    player.SetGroundPosition(CVector2(100.0f, 300.0f));
    // The Note maker is reused under the informer's name.
    Manager().makers["Item Informer"] = Manager().makers["Note"];
    queue.Clear();
    queue.Queue("", "Well done");
    queue.Update();
    EXPECT_EQ(made.back(), "Flying Text Message");
    CEntity* text = Manager().GetEntityByName("Flying Text Message");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Well done");
    EXPECT_EQ(text->GetTextColor(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(text->GetMatrix().m[3][1], 200.0f);
}

TEST_F(InformersTest, MovieModeDropsEarlierInformersAndHoldsLaterOnes)
{
    CInformerQueue queue;
    queue.Queue("Apple", "");
    // Entering twice logs the appearance once, and entering drops the Apple already queued.
    EnterMovieMode();
    EnterMovieMode();
    EXPECT_TRUE(IsMovieModeOn());
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(m_log.Count("\"story_mode_appear\""), 1);
    queue.Queue("Soup", "");
    // While the mode is on, a new entry stays queued and no flyer can be spawned.
    queue.Update();
    EXPECT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(SpawnItemFlyer("Apple", CVector2()), nullptr);
    // Leaving twice also logs only once, and the held Soup then shows.
    LeaveMovieMode();
    LeaveMovieMode();
    EXPECT_EQ(m_log.Count("\"story_mode_disappear\""), 1);
    queue.Update();
    EXPECT_EQ(Shown(queue)->GetName(), "Recipe Informer");
}

TEST_F(InformersTest, FlyersStartWhereAskedAndPearlsHomeOnTheMoney)
{
    // Collection items get no flyer.
    EXPECT_EQ(SpawnItemFlyer("Coin", CVector2()), nullptr);   // the collection shows those
    CEntity* flyer = SpawnItemFlyer("Apple", CVector2(40.0f, 50.0f));
    ASSERT_NE(flyer, nullptr);
    EXPECT_EQ(flyer->GetName(), "Item Flyer");
    EXPECT_FLOAT_EQ(flyer->GetMatrix().m[3][0], 40.0f);
    EXPECT_FLOAT_EQ(flyer->GetMatrix().m[3][1], 50.0f);
    ASSERT_NE(flyer->GetFirstChild(), nullptr);
    // The trace hangs two levels below the flyer.
    EXPECT_EQ(flyer->GetFirstChild()->GetFirstChild()->GetName(), "Item Flyer Trace");

    CEntity* money = Make("Money");
    CBox     box;
    box.vMin = CVector3(10.0f, 20.0f, 1.0f);
    box.vMax = CVector3(30.0f, 60.0f, 1.0f);
    // The money icon's box runs from (10, 20) to (30, 60). A pearl flyer homes on its centre, (20,
    // 40), at z 1 minus 0.001.
    money->SetWorldBB(box);
    enXml control("AI");
    control.SetStringSubParameter("sID", "MoneyIcon");
    // Registering the control under MoneyIcon is what lets pearls find the money entity.
    money->AppendPrefixAI(new CTestControl(control));
    CEntity* pearl = SpawnItemFlyer("Pearl", CVector2(), "Flyer With Mover");
    ASSERT_NE(pearl, nullptr);
    const auto* mover = dynamic_cast<const CAIMoveByTime*>(pearl->GetPhysicsAI());
    ASSERT_NE(mover, nullptr);
    EXPECT_FLOAT_EQ(mover->GetDestination().x, 20.0f);
    EXPECT_FLOAT_EQ(mover->GetDestination().y, 40.0f);
    EXPECT_FLOAT_EQ(mover->GetDestination().z, 1.0f - 0.001f);

    CInformerQueue queue;   // the money's informer blinks the money icon
    // A pearl's informer blinks the money icon instead of showing an icon of its own.
    queue.Queue("Pearl", "");
    queue.Update();
    ASSERT_NE(money->GetFirstChild(), nullptr);
    EXPECT_EQ(money->GetFirstChild()->GetName(), "Icon Scale Blinker");
}

TEST_F(InformersTest, TextsAndTheSingleMessageSlot)
{
    // The flying text keeps the given colour and z.
    SpawnFlyingTextAt("Ouch", CVector3(1.0f, 2.0f, 3.0f), 0xFF00FF00u);
    CEntity* flying = Manager().GetEntityByName("Flying Text Message");
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->GetText(), "Ouch");
    EXPECT_EQ(flying->GetTextColor(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(flying->GetMatrix().m[3][2], 3.0f);
    CEntity* system = ShowSystemTextMessage("Saved", 0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetText(), "Saved");

    CEntity* parent = Make("Window");
    CEntity* old    = Make("Old Message");
    enXml    slot("AI");
    slot.SetStringSubParameter("sID", "BaloonMessage");
    // This entity, holding a BaloonMessage control, is the message currently in the slot.
    old->AppendPrefixAI(new CTestControl(slot));
    // Showing a new message kills and hides the old one, unregisters its control, and adds the new
    // entity as the parent's last child.
    ShowMessageEntity("Note", parent);
    EXPECT_TRUE(old->IsKilled());
    EXPECT_FALSE(old->IsVisible());
    EXPECT_FALSE(CFrontendManager::Instance().IsControlRegistered(hashstring("BaloonMessage")));
    ASSERT_NE(parent->GetLastChild(), nullptr);
    EXPECT_EQ(parent->GetLastChild()->GetName(), "Note");
}

}  // namespace
