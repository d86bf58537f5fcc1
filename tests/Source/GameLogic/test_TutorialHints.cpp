// The tutorial's ladder of hints over prepared broker, hero and fishing
// states: the first row that holds shows its balloon, story mode lets only
// the fishing hints through, and a shown balloon goes when its job is done.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/xml/enXml.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
class TutorialHints : public EntityWorld
{
protected:
    std::unique_ptr<CAIGameLogic> logic;
    CEntity*                      hero = nullptr;
    std::vector<std::string>      asked;   // entity names the ladder made

    void SetUp() override
    {
        gaGameManager::Instance();
        EntityWorld::SetUp();
        CBroker::Instance().DeleteChildren();
        CBaloonHelpManager::Instance().Reset();
        CAIGameLogic::SetBlinkCounter(0);
        for (int index = 0; index < CBaloonHelpManager::kBaloonCount; ++index) {
            const std::string name = CBaloonHelpManager::GetEntityName(index);
            if (!name.empty()) {
                Manager().makers[name] = [this, name]() { return Make(name); };
            }
        }
        Manager().makers["Inventory Window"] = [this]() {
            asked.push_back("Inventory Window");
            return Make("Inventory Window");
        };
        hero = Make("Hero");
        hero->AppendSuffixAI(new CAIPlayerCharacter(enXml("AI")));
        logic = std::make_unique<CAIGameLogic>();   // tick counter 0: a hint tick
    }
    void TearDown() override
    {
        logic.reset();
        CBaloonHelpManager::Instance().Reset();
        CBroker::Instance().DeleteChildren();
        EntityWorld::TearDown();
    }

    // One pass; the balloon shown afterwards, or -1.
    int Pass()
    {
        logic->UpdateTutorialHints();
        return CBaloonHelpManager::Instance().GetShownIndex();
    }
    static void SetEnergy(float energy) { CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", energy); }
    static void SetStoryMode(bool on) { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", on); }
    // A fishing entity under the hero, waiting for the bite.
    CAIPlayerFishing* Fishing(int phase)
    {
        CEntity* fishingEntity = Make("Fishing", hero);
        auto*    fishing = new CAIPlayerFishing(*fishingEntity);
        fishingEntity->AppendSuffixAI(fishing);
        for (const char* name : {"Float", "Fish", "Watertail"}) {
            Make(name, fishingEntity);
        }
        fishing->SetPhase(phase);
        fishing->Tick();   // finds the float, misses the animations: the cast ends
        fishing->SetPhase(phase);
        return fishing;
    }
};

TEST_F(TutorialHints, TheFirstRowThatHoldsShowsItsBalloon)
{
    CBaloonHelpManager& baloons = CBaloonHelpManager::Instance();
    // Nothing to teach: the last row only counts.
    EXPECT_EQ(Pass(), -1);
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 1);

    // Energy 5 meets rows 7 and 8: the first wins.
    SetEnergy(5.0f);
    EXPECT_EQ(Pass(), 5);
    // While it is shown no row is tried, and it stays until the energy is back.
    baloons.EnableToSpawn(17);
    EXPECT_EQ(Pass(), 5);
    SetEnergy(25.0f);
    EXPECT_EQ(Pass(), -1);
    EXPECT_TRUE(baloons.IsDone(5));

    // A hint enabled by the story, shown on the hero.
    EXPECT_EQ(Pass(), 17);
    EXPECT_EQ(Manager().GetEntityByName("BaloonHelp17 - FishingNoBait")->GetParent(), hero);
}

TEST_F(TutorialHints, NothingIsShownWhilePaused)
{
    SetEnergy(5.0f);
    gaGameManager::Instance().bGamePaused = true;
    EXPECT_EQ(Pass(), -1);
    gaGameManager::Instance().bGamePaused = false;
    EXPECT_EQ(Pass(), 5);
}

TEST_F(TutorialHints, StoryModeLetsOnlyTheFishingHintsThrough)
{
    SetStoryMode(true);
    SetEnergy(5.0f);
    CBaloonHelpManager::Instance().EnableToSpawn(17);
    EXPECT_EQ(Pass(), -1);
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 0);   // even the last row waits

    CAIPlayerFishing* fishing = Fishing(CAIPlayerFishing::PHASE_WAIT_FOR_FISH);
    SetStoryMode(true);   // the failed cast above left it
    ASSERT_TRUE(fishing->IsWaitingForBite());
    EXPECT_EQ(Pass(), 20);
    EXPECT_EQ(Manager().GetEntityByName("BaloonHelp20 - FishingWaitSwallow")->GetParent(), fishing->GetFloatEntity());
    CBaloonHelpManager::Instance().HideShownBaloons(true);
    fishing->SetPhase(CAIPlayerFishing::PHASE_FISH_PULLS);
    EXPECT_EQ(Pass(), 21);
}

TEST_F(TutorialHints, TheInventoryWindowIsMadeOnlyAfterItsLifeBarHint)
{
    CBroker& broker = CBroker::Instance();
    broker.SetStringSubParameter("Game\\Inventory\\Slots\\Slot1\\sItemID", "Banana");
    broker.SetIntSubParameter("Game\\Inventory\\Slots\\Slot1\\iAmount", 1);
    // With the window closed, the inventory button's hint comes first.
    EXPECT_EQ(Pass(), 1);
    CBaloonHelpManager::Instance().HideShownBaloons(true);
    EXPECT_TRUE(asked.empty());
    // Balloon 5 done: the window is asked for by name; without its
    // component the ladder goes on to the last row.
    CBaloonHelpManager::Instance().MarkDone(5);
    EXPECT_EQ(Pass(), -1);
    EXPECT_EQ(asked, std::vector<std::string>{"Inventory Window"});
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 1);
}

TEST_F(TutorialHints, TheRecipeListMadeForItsHintCarriesTheBalloonAtOnce)
{
    // The window joins the registry only in its first tick, when an open
    // window pauses the game and no hint is tried: the balloon cannot wait
    // for a later pass.
    Manager().makers["RecipeList Window"] = [this]() {
        asked.push_back("RecipeList Window");
        return Make("RecipeList Window");
    };
    CBroker::Instance().SetIntSubParameter("Game\\Recipes\\iNumSlots", 1);
    EXPECT_EQ(Pass(), 26);
    EXPECT_EQ(asked, std::vector<std::string>{"RecipeList Window"});
    EXPECT_EQ(Manager().GetEntityByName("BaloonHelp26 - RecipesWindow")->GetParent(),
              Manager().GetEntityByName("RecipeList Window"));
    // The window closed takes the balloon with it: the hint is done and the
    // list is not made again.
    CBaloonHelpManager::Instance().HideShownBaloons(true);
    EXPECT_NE(Pass(), 26);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(TutorialHints, PressingTheTaskListOnTheTaskBarHintSkipsTheNext)
{
    CBaloonHelpManager& baloons = CBaloonHelpManager::Instance();
    ASSERT_NE(baloons.SpawnBaloon(12, nullptr), nullptr);
    CMessagesBroker& board = CMessagesBroker::Instance();
    board.PostMessage(tMessage{MSG_BUTTON_PRESSED, "HUD\\Inventory", 0}, 0);
    board.Update();
    EXPECT_EQ(Pass(), 12);   // another button leaves it
    board.PostMessage(tMessage{MSG_BUTTON_PRESSED, "HUD\\TaskList", 0}, 0);
    board.Update();
    EXPECT_EQ(Pass(), -1);
    EXPECT_TRUE(baloons.IsDone(12));
    EXPECT_TRUE(baloons.IsDone(13));
    board.Update();
}

TEST_F(TutorialHints, AMarkedCharacterLosesItsBalloonWithItsMark)
{
    // Without a scenario object for the mark, no balloon points at it.
    CBroker::Instance().SetStringSubParameter("View\\Exclamations\\Tobin", "Yellow");
    EXPECT_TRUE(logic->FindExclamationObject("Yellow", false, false).empty());
    EXPECT_EQ(Pass(), -1);
}

TEST_F(TutorialHints, TheNotifierBlinksOnEveryEightyFirstPass)
{
    for (int pass = 1; pass <= 80; ++pass) {
        Pass();
    }
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 80);
    Pass();
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 0);
}
}  // namespace
