// The hero's actions and condition with his animations ticked by hand: the
// pick-up's two parts, strokes of digging and chopping, the arrow's release,
// the right click, damage, the posture sequence to the respawn, items lost
// on death, the saved state and the stops asked from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{
// The collision cell the hero stands on in every test.
const CollisionCell kHeroCell{480, 480};

// Counts the calls made to Count, the callback given to every action; SetUp sets it back to 0.
int  s_iCalls = 0;
void Count(void*) { ++s_iCalls; }

class PlayerActions : public ::testing::Test
{
protected:
    // Runs once for the suite: the temporary program folder gets the item list, the translations
    // and an entity index before the game assets are first loaded from it.
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder();
        CPlatformFolders::SetTestProgramFolder(s_folder->Path());
        enXml items("Items");
        AddEntry(items, "Item", {{"sID", "Arrows"}});
        AddEntry(items, "Item", {{"sID", "Stone"}});
        // The only eatable item; the sitting test uses it as the food that lets the hero sit
        // instead of falling.
        AddEntry(items, "Item", {{"sID", "Apple"}, {"bCanEat", "true"}, {"iEnergy", "5"}});
        s_folder->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        enXml localisation("Localisation");
        // A translation that asks for a text: it must never reach printf.
        AddEntry(localisation, "Translator", {{"String", "pop_gotdam"}, {"LocalString", "Ouch %s"}});
        AddEntry(localisation, "Translator", {{"String", "pop_dead"}, {"LocalString", "You fainted"}});
        AddEntry(localisation, "Translator", {{"String", "pop_lostit"}, {"LocalString", "Some things are lost"}});
        s_folder->WriteFile("Localisation.lbm", DocumentBytes(localisation));
        // The descriptions are kept alive here while the index holds pointers to them, until it is
        // written.
        std::vector<std::unique_ptr<enXml>> files;
        std::vector<std::pair<std::string, const enXml*>> index;
        for (const char* name :
             {"Flying Text Message", "Arrow", "FullScreenSaturateRed", "Stone", "FadeOut Screen", "FadeIn Screen"}) {
            files.push_back(EntityDescription(name));
            index.emplace_back(name, files.back().get());
        }
        ASSERT_TRUE(WriteEntityIndex(index));
        CGameAssets::Instance();
    }
    // Entities are deleted before the folders are reset and the temporary folder last.
    static void TearDownTestSuite()
    {
        gaEntityManager::Instance().DeleteAllEntities();
        CPlatformFolders::ResetTestFolders();
        delete s_folder;
    }

    void SetUp() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(5);
        // Every collision cell is cleared, so free cells exist for dropped items.
        uint8_t* map = m_level.EditCollisionMap();
        std::fill(map, map + kCollisionCellCount, uint8_t(0));
        // A meadow everywhere: cells of no location count as the ghost
        // forest, whose drain would take part in every test.
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(1));
        // The broker is cleared before the inventory sizes are set, so nothing from an earlier
        // test stays.
        ClearBroker();
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 8);
        CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 20);
        s_iCalls = 0;
        m_hero = std::make_unique<CEntity>();
        m_hero->SetName("Hero");
        // Every animation a hero plays.
        m_animations = AddAnimationSystem(*m_hero, {"Idle", "Walk", "Run", "Sprint", "PickUpPart1", "PickUpPart2",
                                                    "Dig", "Dig2Idle", "Lumbering", "BowAttack", "Throw", "Sit",
                                                    "SitFall", "Damage", "StandUp"});
        // Each stroke of digging or chopping costs 2 energy. The hero starts at 50, so three
        // strokes of digging leave 44.
        enXml element("AI");
        element.SetFloatSubParameter("fEnergyConsumptionDig", 2.0f);
        element.SetFloatSubParameter("fEnergyConsumptionChop", 2.0f);
        element.AddChild("FootStepsSounds")->AddChild("OnSurfaces");
        // The items the hero may lose on death.
        element.SetStringSubParameter("sLooseItemsOnDeath", "Stone;Arrows");
        m_player = new CAIPlayerCharacter(element);
        m_hero->AppendSuffixAI(m_player);
        m_player->SetPosition(CLevel::CollisionCellToWorld(kHeroCell));
        m_hero->SetVisible(true);
        m_hero->UpdateGlobalVisibility();
        // The animations are resolved only after the player is attached and placed, as
        // AddAnimationSystem requires.
        m_animations->ResolveAnimations();
    }
    void TearDown() override
    {
        // The hero goes first so his parts are gone before the entities and the fade screen are
        // deleted and the broker is cleared.
        m_hero.reset();
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(0));
        gaEntityManager::Instance().DeleteAllEntities();
        CPickUpObjectsManager::Instance().ClearStack();
        CSAP_FadeScreen::KillFadeEntity();
        ClearBroker();
    }
    static void ClearBroker()
    {
        // The four broker branches a test may write to.
        for (const char* branch : {"Game", "ViewPort", "Mouse", "View"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }

    // One game tick: input, the active animation, the hero.
    void Tick(int count = 1)
    {
        // The animation is ticked before the player, so the player sees the frame it has just
        // reached within the same tick.
        for (int i = 0; i < count; ++i) {
            m_input.Devices().Poll();
            if (CAICharacterAnimation* animation = m_animations->GetActiveAnimation()) {
                animation->Tick();
            }
            m_player->Tick();
        }
    }
    // The live fade screen reports its end, read on the next tick.
    void FinishFade()
    {
        // A failed ASSERT here leaves only this helper; the test's next checks then fail in its
        // place.
        const CSAP_FadeScreen* fade = CSAP_FadeScreen::GetLiveInstance();
        ASSERT_NE(fade, nullptr);
        CMessagesBroker& board = CMessagesBroker::Instance();
        // The message is addressed to the fade entity's ID; Update delivers it and the Tick lets
        // the player read it.
        board.PostMessage(tMessage{MSG_FADING_FINISHED, "", fade->GetFadeEntityID()}, fade->GetFadeEntityID());
        board.Update();
        Tick();
    }
    const hashstring& Active() const { return m_animations->GetActiveAnimationName(); }
    static float Energy() { return GetPlayerEnergy(); }
    static void  SetEnergy(float energy) { CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", energy); }
    // Texts shown above the hero so far, oldest first.
    static std::vector<std::string> FlyingTexts()
    {
        return ShownFlyingTexts();
    }
    // Counts only pending entities that are not killed.
    static int CountEntities(const char* name)
    {
        int count = 0;
        for (const CEntity* entity : gaEntityManager::Instance().GetPendingEntities()) {
            count += entity->GetName() == name && !entity->IsKilled() ? 1 : 0;
        }
        return count;
    }

    static CTempFolder*                s_folder;
    // The level every test shares; SetUp and TearDown set its grids.
    CLevel&                            m_level = CLevelManager::Instance().GetLevel();
    InputTestWorld                     m_input{false, false};
    CLogCapture                        m_log;
    std::unique_ptr<CEntity>           m_hero;
    CAIPlayerCharacter*                m_player = nullptr;
    CAICharacterAnimationSystem*       m_animations = nullptr;
};
// Set in SetUpTestSuite and deleted in TearDownTestSuite.
CTempFolder* PlayerActions::s_folder = nullptr;

TEST_F(PlayerActions, PickUpCallsBackOnceBetweenTheParts)
{
    ASSERT_TRUE(m_player->StartPickUp(&Count, nullptr));
    EXPECT_EQ(Active(), hashstring("PickUpPart1"));
    int ticks = 0;
    // The loop is capped at 100 ticks so a part that never ends cannot hang the test.
    while (Active() == hashstring("PickUpPart1") && ticks++ < 100) {
        EXPECT_EQ(s_iCalls, 0);
        Tick();
    }
    // The callback runs once, at the switch from the first part to the second, and not again
    // through the second part.
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_EQ(Active(), hashstring("PickUpPart2"));
    Tick(20);
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_FALSE(m_player->IsPickingUp());
    EXPECT_EQ(Active(), hashstring("Idle"));

    // Without an animation system the start fails yet leaves the pick-up marked, until the next
    // UpdatePickUp clears it.
    CAIPlayerCharacter bare;   // no animation system
    EXPECT_FALSE(bare.StartPickUp(&Count, nullptr));
    EXPECT_TRUE(bare.IsPickingUp());
    bare.UpdatePickUp();
    EXPECT_FALSE(bare.IsPickingUp());
}

TEST_F(PlayerActions, ThreeStrokesOfDiggingCostThreeTimesAndCallBackOnce)
{
    int target = 0;
    ASSERT_TRUE(m_player->StartDigging(&target, 3, &Count, nullptr));
    Tick(60);
    // Three strokes at 2 each: 50 - 6 = 44, with the callback called once at the end.
    EXPECT_FLOAT_EQ(Energy(), 44.0f);
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_FALSE(m_player->IsDigging());
    EXPECT_EQ(Active(), hashstring("Idle"));

    SetEnergy(19.0f);
    // At 19 energy the start is refused, as at the same 19 where chopping stops.
    EXPECT_FALSE(m_player->StartDigging(&target, 3, &Count, nullptr));
    EXPECT_FALSE(m_player->IsDigging());
}

TEST_F(PlayerActions, ChoppingEndsWithoutACallbackWhenTheEnergyRunsOut)
{
    auto* tree = new CAnimalEntity();
    tree->iHitPoints = tree->iMaxHitPoints = 100;
    // At 23 energy two strokes run, 23 → 21 → 19, taking 20 hit points, and at 19 no third stroke
    // starts, so nobody is called back.
    SetEnergy(23.0f);
    ASSERT_TRUE(m_player->StartChopping(tree, 10, &Count, nullptr));
    Tick(60);
    EXPECT_FALSE(m_player->IsLumbering());
    EXPECT_EQ(s_iCalls, 0);
    EXPECT_EQ(tree->iHitPoints, 80);
    EXPECT_FLOAT_EQ(Energy(), 19.0f);

    SetEnergy(50.0f);
    // From 50 energy three strokes of 40 reach 0 hit points or fewer, and the callback runs once.
    ASSERT_TRUE(m_player->StartChopping(tree, 40, &Count, nullptr));
    Tick(60);
    EXPECT_EQ(s_iCalls, 1);
    EXPECT_LE(tree->iHitPoints, 0);
    delete tree;
}

TEST_F(PlayerActions, OneArrowLeavesAtTheReleasePosition)
{
    CInventoryManager::Instance().AddItemToInventory("Arrows", 5, false, false);
    // A log of its own catches the physics warning made during this test.
    CLogCapture log;
    CEntity boar;
    ASSERT_TRUE(m_player->StartBowAttack(&boar));
    // 8 steps: position step / 7 reaches 0.475 at step 4.
    for (int step = 0; step < 3; ++step) {
        Tick();
        EXPECT_LT(m_animations->GetAnimationPosition(), 0.475f);
        EXPECT_EQ(CountEntities("Arrow"), 0);
    }
    // The fourth tick releases one arrow and takes it from the five; 20 more ticks release no
    // second one.
    Tick();
    EXPECT_EQ(CountEntities("Arrow"), 1);
    EXPECT_EQ(CInventoryManager::Instance().GetInventoryItemAmount("Arrows"), 4);
    Tick(20);
    EXPECT_EQ(CountEntities("Arrow"), 1);
    EXPECT_EQ(CInventoryManager::Instance().GetInventoryItemAmount("Arrows"), 4);
    EXPECT_FALSE(m_player->IsShooting());
    // This world's "Arrow" is a bare entity, so it stays where it was made.
    EXPECT_EQ(log.Count("Warning: CAIPlayerCharacter: \"Arrow\" has no CAIArrow physics component"), 1);
}

TEST_F(PlayerActions, ARightClickClearsTheStackTheWalkThePickUpAndTheDigging)
{
    int target = 0;
    ASSERT_TRUE(m_player->StartDigging(&target, 5, &Count, nullptr));
    // A walk is queued on top of the digging, so one click must clear both.
    m_player->WalkToPoint(CLevel::CollisionCellToWorld(CollisionCell{490, 490}), &Count, nullptr);
    // The click is polled without a Tick, so only HandleSmartPickUp reacts to it.
    m_input.Replay().MouseButton(1, true);
    m_input.Devices().Poll();
    EXPECT_FALSE(m_player->HandleSmartPickUp());
    EXPECT_FALSE(m_player->IsDigging());
    EXPECT_FALSE(m_player->HasPendingWalk());
    EXPECT_EQ(m_player->GetDestination(), m_player->GetGroundPosition());
    EXPECT_EQ(s_iCalls, 0) << "interrupted work calls nobody back";
}

TEST_F(PlayerActions, DamageShowsTheLossThroughACheckedFormat)
{
    // 50 - 7.4 = 42.6; the blow plays Damage and shows the red screen.
    EXPECT_FALSE(m_player->TakeDamage(7.4f, true, true));
    EXPECT_FLOAT_EQ(Energy(), 42.6f);
    EXPECT_EQ(Active(), hashstring("Damage"));
    EXPECT_EQ(CountEntities("FullScreenSaturateRed"), 1);
    const std::vector<std::string> texts = FlyingTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The "%s" translation is logged once and not used; the text shows the key and the whole
    // number of the loss.
    EXPECT_EQ(texts[0], "pop_gotdam 7") << "a \"%s\" translation falls back to the key and the number";
    EXPECT_EQ(m_log.Count("pop_gotdam"), 1);

    CAIPlayerCharacter bare;
    // A character with no animation system leaves the energy as it was.
    EXPECT_FALSE(bare.TakeDamage(100.0f, true, true));
    EXPECT_FLOAT_EQ(Energy(), 42.6f);
}

TEST_F(PlayerActions, ABlowThatEndsTheEnergyLeadsThroughDeathToTheRespawn)
{
    SetEnergy(5.0f);
    // A blow of 5 from 5 energy ends it, and the hero sits to fall.
    EXPECT_TRUE(m_player->TakeDamage(5.0f, false, false));
    EXPECT_TRUE(m_player->IsStandFalling());
    EXPECT_TRUE(m_player->IsFallingOrDead());
    EXPECT_EQ(Active(), hashstring("Sit"));
    EXPECT_TRUE(m_player->TakeDamage(3.0f, false, false)) << "no further damage while falling";
    EXPECT_FLOAT_EQ(Energy(), 0.0f);
    int ticks = 0;
    // Capped at 100 ticks until the hero counts as dead and plays SitFall.
    while (!m_player->IsDead() && ticks++ < 100) {
        Tick();
    }
    ASSERT_TRUE(m_player->IsDead());
    EXPECT_EQ(Active(), hashstring("SitFall"));
    Tick();
    // The Tick after death starts the fade-out.
    EXPECT_TRUE(m_player->HasDeathFade());
    Tick(5);
    EXPECT_FLOAT_EQ(Energy(), 0.0f) << "the fade-out screen has not finished";
    // Only the finished fade-out restores 50 energy and starts StandUp as a forced animation; the
    // faint text waits for the fade-in.
    FinishFade();
    EXPECT_FLOAT_EQ(Energy(), 50.0f);
    EXPECT_EQ(Active(), hashstring("StandUp"));
    EXPECT_EQ(m_player->GetDirection(), 7);
    EXPECT_TRUE(m_player->HasForcedAnimation());
    EXPECT_TRUE(FlyingTexts().empty());
    // The fade-in comes after five ticks, and its finish ends the death and shows the text.
    Tick(5);   // the fade-in screen comes
    EXPECT_TRUE(m_player->HasDeathFade());
    FinishFade();
    EXPECT_FALSE(m_player->IsDead());
    EXPECT_FALSE(m_player->HasDeathFade());
    const std::vector<std::string> texts = FlyingTexts();
    ASSERT_EQ(texts.size(), 1u);
    // rfind at position 0 only checks that the text starts with "You fainted".
    EXPECT_EQ(texts[0].rfind("You fainted", 0), 0u);
}

TEST_F(PlayerActions, WithFoodTheHeroSitsAndRemindsEvery300Ticks)
{
    CInventoryManager::Instance().AddItemToInventory("Apple", 1, false, false);
    // At 0 energy with food in the bag, the hero sits down instead of falling.
    SetEnergy(0.0f);
    Tick();
    EXPECT_TRUE(m_player->IsSittingDown());
    for (int i = 0; i < 20 && !m_player->IsSitting(); ++i) {
        Tick();
    }
    ASSERT_TRUE(m_player->IsSitting());
    const size_t shown = FlyingTexts().size();
    // No reminder in the first 299 ticks of sitting; the 300th tick shows one.
    Tick(299);
    EXPECT_EQ(FlyingTexts().size(), shown);
    Tick();
    EXPECT_EQ(FlyingTexts().size(), shown + 1);
    // Energy above 0 makes him stand up, neither sitting nor falling.
    SetEnergy(5.0f);
    Tick();
    EXPECT_FALSE(m_player->IsSitting());
    EXPECT_FALSE(m_player->IsFallingOrDead());
}

TEST_F(PlayerActions, ItemsLostOnDeathLeaveTheReserveAndNeedAFreeCell)
{
    const struct
    {
        const char* name;
        int         have, reserved, left;
        int         dropped;
    } cases[] = {
        {"7 lose 1", 7, 0, 6, 1},
        {"3 lose none", 3, 0, 3, 0},
        {"6 with 6 reserved", 6, 6, 6, 0},
        {"6 with 5 reserved", 6, 5, 5, 1},
    };
    CInventoryManager& inventory = CInventoryManager::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no stones and no reserve.
        inventory.RemoveItemFromInventory("Stone", inventory.GetInventoryItemAmount("Stone"), false);
        inventory.ClearInventoryItemsReserve("");
        inventory.AddItemToInventory("Stone", c.have, false, false);
        if (c.reserved) {
            inventory.ReserveInventoryItems("Stone", c.reserved);
        }
        EXPECT_EQ(m_player->LoseItemsOnDeath(), c.dropped > 0);
        EXPECT_EQ(inventory.GetInventoryItemAmount("Stone"), c.left);
        // The dropped list holds only the last call's drops, 0 after the first case's 1.
        EXPECT_EQ(int(m_player->GetDroppedItems().size()), c.dropped);
    }
    m_player->ClearDroppedItems();
    inventory.ClearInventoryItemsReserve("");

    // No free cell: the item goes all the same, nothing drops.
    uint8_t* map = m_level.EditCollisionMap();
    // Every cell blocked, so no cell is free for the dropped stone.
    std::fill(map, map + kCollisionCellCount, uint8_t(1));
    inventory.AddItemToInventory("Stone", 1, false, false);
    const int before = inventory.GetInventoryItemAmount("Stone");
    EXPECT_FALSE(m_player->LoseItemsOnDeath());
    EXPECT_EQ(inventory.GetInventoryItemAmount("Stone"), before - 1);
}

TEST_F(PlayerActions, SavedStateRoundTripsAlsoMidFade)
{
    SetEnergy(1.0f);
    m_player->TakeDamage(1.0f, false, false);
    // Capped at 40 ticks until the death fade starts.
    for (int i = 0; i < 40 && !m_player->HasDeathFade(); ++i) {
        Tick();
    }
    ASSERT_TRUE(m_player->HasDeathFade());
    enXml saved(hashstring("PlayerAI"));
    ASSERT_TRUE(m_player->SaveState(saved));
    EXPECT_TRUE(saved.GetBoolSubParameterRet("bDead", false));
    std::string animation;
    saved.GetStringSubParameter("sActiveAnimation", animation);
    EXPECT_EQ(animation, "SitFall");

    CEntity copyHero;
    // Restored into a bare character, so only the saved state fills it.
    CAIPlayerCharacter restored(copyHero);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_TRUE(restored.IsDead());
    // The fade is not part of the saved state.
    EXPECT_FALSE(restored.HasDeathFade());
    // Six significant digits, as saved games always had them.
    EXPECT_NEAR(restored.GetGroundPosition().x, m_player->GetGroundPosition().x, 0.01f);
    EXPECT_NEAR(restored.GetGroundPosition().y, m_player->GetGroundPosition().y, 0.01f);
    // The restored hero faces Down, and his after-death message matches the saved one.
    EXPECT_EQ(restored.GetDirection(), int(CD_Down));
    EXPECT_EQ(restored.GetAfterDeathMessage(), m_player->GetAfterDeathMessage());
}

TEST_F(PlayerActions, ForcedlyStopPlayerEndsTheWalkThePickUpAndTheShot)
{
    // A walk and a shot are both running when the stop is asked.
    m_player->WalkToPoint(CLevel::CollisionCellToWorld(CollisionCell{490, 490}), &Count, nullptr);
    CEntity boar;
    ASSERT_TRUE(m_player->StartBowAttack(&boar));
    ForcedlyStopPlayer();
    EXPECT_FALSE(m_player->IsShooting());
    EXPECT_FALSE(m_player->HasPendingWalk());
    EXPECT_EQ(m_player->GetDestination(), m_player->GetGroundPosition());
    // Protection is 0 until "View\Magic\bMagic3Active" is set, then 100.
    EXPECT_EQ(GetPlayerMagicProtection(), 0.0f);
    CBroker::Instance().SetBoolSubParameter("View\\Magic\\bMagic3Active", true);
    EXPECT_EQ(GetPlayerMagicProtection(), 100.0f);
}
}  // namespace

// Defined outside the anonymous namespace, yet it uses the same fixture, which is visible in this
// file.
TEST_F(PlayerActions, ATextAboveTheHeroHangsInTheDynamicLayerOverHisLevelPoint)
{
    // The layer carries the view's shift: a text placed by the hero's level
    // point anywhere else would stand at that point of the screen instead.
    CEntity* root = new CEntity();
    root->SetName("Scene");
    for (const char* name : {"Static", "Dynamic", "Dynamic Invisible"}) {
        CEntity* layer = new CEntity();
        layer->SetName(name);
        root->AddChild(layer);
    }
    CStaticGrid& grid = CStaticGrid::Instance();
    // The grid is attached to a scene with the three named layers, so it has a dynamic layer to
    // place the text in.
    grid.AttachToScene(root);

    const CVector2 at   = m_player->GetGroundPosition();
    CEntity*       text = ShowFlyingTextAbovePlayer("Hello", 0xFFFFFFFFu);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetParent(), grid.GetDynamicLayer());
    EXPECT_FLOAT_EQ(text->GetMatrix().m[3][0], at.x);
    // The text is expected at the hero's x and at his y less 100, with depth 0.34.
    EXPECT_FLOAT_EQ(text->GetMatrix().m[3][1], at.y - 100.0f);
    EXPECT_FLOAT_EQ(text->GetMatrix().m[3][2], 0.34f);

    // The grid is detached before the root is deleted, so it keeps no pointer into the deleted
    // scene.
    grid.DetachFromScene();
    delete root;
}
