// The tutorial's ladder of hints over prepared broker, hero and fishing
// states: the first row that holds shows its balloon, story mode lets only
// the fishing hints through, and a shown balloon goes when its job is done.
#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/enHitManager.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "tests/support/CTempFolder.h"

namespace
{
// Game\\fEnergy drives the energy rows: in these tests 5 and 20 show balloon 5, and once 5 is done
// 10 shows balloon 6 while 10.5 shows nothing.
void SetEnergy(float energy) { CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", energy); }
void SetStoryMode(bool on) { CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", on); }
// Sets the tool's bAvailable flag under Game\\Tools; Ability does the same under Game\\Abilities.
void Tool(const char* id)
{
    CBroker::Instance().SetBoolSubParameter(std::string("Game\\Tools\\") + id + "\\bAvailable", true);
}
void Ability(const char* id)
{
    CBroker::Instance().SetBoolSubParameter(std::string("Game\\Abilities\\") + id + "\\bAvailable", true);
}
// The first inventory slot holds `amount` of `item`.
void FirstSlot(const char* item, int amount)
{
    CBroker::Instance().SetStringSubParameter("Game\\Inventory\\Slots\\Slot1\\sItemID", item);
    CBroker::Instance().SetIntSubParameter("Game\\Inventory\\Slots\\Slot1\\iAmount", amount);
}
// Marks balloons done so the rows that wait on them open up; Enable below allows balloons that
// only the story would enable.
void Done(std::initializer_list<int> indices)
{
    for (const int index : indices) {
        CBaloonHelpManager::Instance().MarkDone(index);
    }
}
void Enable(std::initializer_list<int> indices)
{
    for (const int index : indices) {
        CBaloonHelpManager::Instance().EnableToSpawn(index);
    }
}

class TutorialHints : public EntityWorld
{
public:
    std::unique_ptr<CAIGameLogic> logic;
    CEntity*                      hero = nullptr;
    std::vector<std::string>      asked;   // entity names the ladder made

    // Every balloon with a non-empty entity name gets a maker, so the ladder can spawn any of
    // them; the inventory window's maker also records its name in asked.
    void SetUp() override
    {
        gaGameManager::Instance();
        EntityWorld::SetUp();
        CBroker::Instance().DeleteChildren();
        CBaloonHelpManager::Instance().Reset();
        // The blink counter is static in CAIGameLogic and survives from one test to the next, so
        // it is zeroed here.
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
        CScenarioTopic::Instance().ClearTopic(true);
        CPlatformFolders::ResetTestFolders();
        CBaloonHelpManager::Instance().Reset();
        CBroker::Instance().DeleteChildren();
        EntityWorld::TearDown();
    }

    // One pass; the balloon shown afterwards, or -1.
    int Pass()
    {
        // The shown index is read after the ladder has run, so a balloon still shown from an
        // earlier pass counts as well.
        logic->UpdateTutorialHints();
        return CBaloonHelpManager::Instance().GetShownIndex();
    }
    // A clickable world object `x` to the right of the hero.
    template <class T>
    T* Object(float x, const char* id = "")
    {
        CEntity* owner = Make(std::string("Object ") + id);
        // Only the x of the translation is set, which puts the object x units to the right of the
        // hero at the origin; the boundary rows use 300 and 301.
        owner->Matrix().m[3][0] = x;
        owner->SetHitGroupMask(enHitManager::kMouseGroup);
        enXml element("AI");
        // sID is written only when an id is given; rows use ids such as Seedbed, Herb and Magic
        // Herb 1 to tell their objects apart.
        if (*id) {
            element.AddChild("sID")->SetStringValue(id);
        }
        T* component = new T(element);
        owner->AppendSuffixAI(component);
        return component;
    }
    // A registered window in `state`.
    template <class T>
    T* Window(const char* entityName, const char* id, WindowState state)
    {
        enXml element("AI");
        element.AddChild("sID")->SetStringValue(id);
        T* window = new T(element);
        Make(entityName)->AppendSuffixAI(window);
        // The state is set after the window is attached to its entity; the rows use Shown, Hidden
        // and FadingIn.
        window->SetState(state);
        return window;
    }
    CEntity* RecipeList(int recipes)
    {
        // The slot count is written before the window exists. After balloons 26 and 27, a list
        // with 2 slots shows balloon 28 and a list with 1 slot shows nothing.
        CBroker::Instance().SetIntSubParameter("Game\\Recipes\\iNumSlots", recipes);
        return Window<CAIRecipeListWindow>("RecipeList Window", "Windows\\RecipeList", Shown)->GetOwner();
    }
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

// An empty world reaches the last row, which only raises the blink counter to 1. While balloon 5
// shows, enabling 17 changes nothing; raising the energy to 25 hides 5 and marks it done, so the
// next pass reaches 17.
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

// One row of the ladder: the world it needs, and the balloon it shows with
// the entity that carries it (null: a balloon of its own).
struct tHintRow
{
    // Used for the gtest case name after the name generator below has turned it into a valid name.
    const char* what;
    CEntity* (*setUp)(TutorialHints&);
    int expected;   // -1: no balloon, the pass reaches the last row
};

class TutorialHintRows : public TutorialHints, public ::testing::WithParamInterface<tHintRow>
{
};

// Each row runs on a fresh fixture. Pairs of rows pin the boundaries: a pick-up at 300 is found
// and one at 301 is not, energy 10 holds after balloon 5 and 10.5 does not, and a tool without its
// object, or an object without its tool, shows nothing.
const tHintRow kHintRows[] = {
    {"the banana hint done: the life bar",
     [](TutorialHints&) -> CEntity* {
         Done({3});
         return nullptr;
     },
     4},
    {"energy at 20",
     [](TutorialHints&) -> CEntity* {
         SetEnergy(20.0f);
         return nullptr;
     },
     5},
    {"energy at 10 after the first energy hint",
     [](TutorialHints&) -> CEntity* {
         SetEnergy(10.0f);
         Done({5});
         return nullptr;
     },
     6},
    {"energy just above 10 after the first energy hint",
     [](TutorialHints&) -> CEntity* {
         SetEnergy(10.5f);
         Done({5});
         return nullptr;
     },
     -1},
    {"a pick-up at the edge of the search radius",
     [](TutorialHints& t) { return t.Object<CAIPickUpObject>(300.0f)->GetOwner(); }, 10},
    {"a pick-up beyond it",
     [](TutorialHints& t) -> CEntity* {
         t.Object<CAIPickUpObject>(301.0f);
         return nullptr;
     },
     -1},
    {"a task",
     [](TutorialHints&) -> CEntity* {
         CBroker::Instance().SetStringSubParameter("Game\\Tasks\\Task1", "");
         return nullptr;
     },
     11},
    {"the recipe list open with a recipe",
     [](TutorialHints& t) {
         Done({26});
         return t.RecipeList(1);
     },
     27},
    {"the recipe list open with two recipes after the cook hint",
     [](TutorialHints& t) {
         Done({26, 27});
         return t.RecipeList(2);
     },
     28},
    {"the recipe list open with one recipe after the cook hint",
     [](TutorialHints& t) -> CEntity* {
         Done({26, 27});
         t.RecipeList(1);
         return nullptr;
     },
     -1},
    {"the map closed after its totem",
     [](TutorialHints& t) -> CEntity* {
         Done({14});
         t.Window<CAIMapWindow>("Map Window", "Windows\\Map", Hidden);
         return nullptr;
     },
     15},
    {"no map window after its totem",
     [](TutorialHints&) -> CEntity* {
         Done({14});
         return nullptr;
     },
     -1},
    {"the inventory window open",
     [](TutorialHints& t) {
         return t.Window<CAIInventoryWindow>("Inventory Window", "Windows\\Inventory", FadingIn)->GetOwner();
     },
     2},
    {"the inventory window open after its hint, with the trash hint enabled",
     [](TutorialHints& t) {
         Done({2});
         Enable({7});
         return t.Window<CAIInventoryWindow>("Inventory Window", "Windows\\Inventory", Shown)->GetOwner();
     },
     7},
    {"the story's first fishing hint",
     [](TutorialHints& t) {
         Enable({17});
         return t.hero;
     },
     17},
    {"a spade near a seedbed",
     [](TutorialHints& t) {
         Tool("Spade");
         return t.Object<CAIInteractiveObject>(100.0f, "Seedbed")->GetOwner();
     },
     18},
    {"a seedbed without the spade",
     [](TutorialHints& t) -> CEntity* {
         t.Object<CAIInteractiveObject>(100.0f, "Seedbed");
         return nullptr;
     },
     -1},
    {"spade, rod and bait",
     [](TutorialHints& t) {
         Tool("Spade");
         Tool("FishingRod");
         FirstSlot("Bait", 1);
         Done({1});
         return t.hero;
     },
     19},
    {"rod and bait without the spade",
     [](TutorialHints&) -> CEntity* {
         Tool("FishingRod");
         FirstSlot("Bait", 1);
         Done({1});
         return nullptr;
     },
     -1},
    {"the story's later fishing hints, first of them",
     [](TutorialHints& t) {
         Enable({23, 25});
         return t.hero;
     },
     23},
    {"the recipe list's hint done, the list closed",
     [](TutorialHints&) -> CEntity* {
         Done({26});
         return nullptr;
     },
     29},
    {"the hero's death hint",
     [](TutorialHints& t) {
         Enable({30});
         return t.hero;
     },
     30},
    {"spade, a seed and a dug hole",
     [](TutorialHints& t) {
         Tool("Spade");
         FirstSlot("Seed", 1);
         Done({1, 18});
         CAISeedbed* bed = t.Object<CAISeedbed>(100.0f, "Seedbed");
         bed->eSeedbedState = CAISeedbed::BED_HOLE;
         return bed->GetOwner();
     },
     42},
    {"a dug hole and no seed",
     [](TutorialHints& t) -> CEntity* {
         Tool("Spade");
         Done({18});
         t.Object<CAISeedbed>(100.0f, "Seedbed")->eSeedbedState = CAISeedbed::BED_HOLE;
         return nullptr;
     },
     -1},
    {"spade and a ripe bed",
     [](TutorialHints& t) {
         Tool("Spade");
         Done({18});
         CAISeedbed* bed = t.Object<CAISeedbed>(100.0f, "Seedbed");
         bed->eSeedbedState = CAISeedbed::BED_RIPE;
         return bed->GetOwner();
     },
     43},
    {"axe and a standing tree",
     [](TutorialHints& t) {
         Tool("Axe");
         return t.Object<CAIDeadTree>(100.0f)->GetOwner();
     },
     44},
    {"axe and a stump",
     [](TutorialHints& t) -> CEntity* {
         Tool("Axe");
         t.Object<CAIDeadTree>(100.0f)->eTreeState = CAIDeadTree::TREE_STUMP;
         return nullptr;
     },
     -1},
    {"a magic recipe, the list closed",
     [](TutorialHints&) -> CEntity* {
         CBroker::Instance().SetIntSubParameter("Game\\MagicRecipes\\iNumSlots", 1);
         return nullptr;
     },
     45},
    {"the first magic",
     [](TutorialHints&) -> CEntity* {
         Ability("Ability_Magic_1");
         return nullptr;
     },
     46},
    {"the first magic at work near a magic herb",
     [](TutorialHints& t) {
         Ability("Ability_Magic_1");
         Done({10, 46});
         CBroker::Instance().SetBoolSubParameter("View\\Magic\\bMagic1Active", true);
         t.Object<CAIPickUpObject>(50.0f, "Herb");
         return t.Object<CAIPickUpObject>(100.0f, "Magic Herb 1")->GetOwner();
     },
     47},
    {"the first magic at rest near a magic herb",
     [](TutorialHints& t) -> CEntity* {
         Ability("Ability_Magic_1");
         Done({10, 46});
         t.Object<CAIPickUpObject>(100.0f, "Magic Herb 1");
         return nullptr;
     },
     -1},
    {"the trophies",
     [](TutorialHints&) -> CEntity* {
         Ability("Ability_Trophys");
         return nullptr;
     },
     48},
};

TEST_P(TutorialHintRows, ShowItsBalloonOnItsEntity)
{
    const tHintRow& row = GetParam();
    // The row returns the entity its balloon must hang on, or null for a balloon without a parent.
    CEntity* const  anchor = row.setUp(*this);
    ASSERT_EQ(Pass(), row.expected);
    // A row that sets up nothing that holds falls to the last row, so the blink counter is 1 after
    // this single pass.
    if (row.expected < 0) {
        EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 1);
        return;
    }
    const CEntity* const baloon = Manager().GetEntityByName(CBaloonHelpManager::GetEntityName(row.expected));
    ASSERT_NE(baloon, nullptr);
    if (anchor) {
        EXPECT_EQ(baloon->GetParent(), anchor);
    } else {
        EXPECT_EQ(baloon->GetParent(), nullptr);
    }
}

// gtest case names allow only letters, digits and underscores, so every other character of the
// row's text becomes '_': "energy at 20" names the case energy_at_20.
INSTANTIATE_TEST_SUITE_P(Ladder, TutorialHintRows, ::testing::ValuesIn(kHintRows),
                         [](const ::testing::TestParamInfo<tHintRow>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST_F(TutorialHints, EveryRowThatHoldsGetsItsTurnInLadderOrder)
{
    // Most rows hold at once; each balloon seen to its end lets the next
    // through.
    SetEnergy(5.0f);
    FirstSlot("Bait", 1);
    Done({3});
    Enable({17, 22, 23, 24, 25, 30});
    Tool("Spade");
    Tool("FishingRod");
    Tool("Axe");
    Ability("Ability_Magic_1");
    Ability("Ability_Trophys");
    CBroker::Instance().SetStringSubParameter("Game\\Tasks\\Task1", "");
    CBroker::Instance().SetIntSubParameter("Game\\MagicRecipes\\iNumSlots", 1);
    Object<CAIPickUpObject>(200.0f);
    Object<CAIInteractiveObject>(100.0f, "Seedbed");
    Object<CAIDeadTree>(150.0f);

    std::vector<int> shown;
    // Each shown balloon is hidden with true before the next pass, so a later row can get its
    // turn. The loop stops at the first pass that shows nothing, or after 60 balloons if the
    // ladder never ends; the final pass falls to the last row and leaves the blink counter at 1.
    for (int index = Pass(); index >= 0 && shown.size() < 60; index = Pass()) {
        shown.push_back(index);
        CBaloonHelpManager::Instance().HideShownBaloons(true);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 4, 5, 6, 10, 11, 17, 18, 19, 22, 23, 24, 25, 30, 44, 45, 46, 48}));
    EXPECT_EQ(CAIGameLogic::GetBlinkCounter(), 1);
}

// The hero stands in the world's depth order (his entity outside the
// level's root): his balloons (the faint's, the fishing ones) are drawn in
// front of the trees and huts that stand nearer the eye than he does, as
// the balloons on world objects are.
TEST_F(TutorialHints, ABalloonOnTheHeroIsDrawnInFrontOfWhatStandsBelowHim)
{
    const float heroY = 200.0f;
    // The hero's z is the depth of ground y 200. The balloon's global z must be smaller than the
    // depth of ground points 1, 150 and 3000 below him, so it draws in front of them.
    hero->Matrix().m[3][2] = DepthFromGroundY(heroY);
    hero->UpdateGlobalMatrix(true);
    Enable({30});
    ASSERT_EQ(Pass(), 30);
    const CEntity* const baloon = Manager().GetEntityByName(CBaloonHelpManager::GetEntityName(30));
    ASSERT_NE(baloon, nullptr);
    EXPECT_EQ(baloon->GetParent(), hero);
    for (const float below : {1.0f, 150.0f, 3000.0f}) {
        SCOPED_TRACE(below);
        EXPECT_LT(baloon->GetGlobalMatrix().m[3][2], DepthFromGroundY(heroY + below));
    }
    // Still behind the display, which starts at 0.23.
    EXPECT_GT(baloon->GetGlobalMatrix().m[3][2], 0.23f);
}

// While paused, energy 5 shows nothing; once unpaused, the same energy shows balloon 5.
TEST_F(TutorialHints, NothingIsShownWhilePaused)
{
    SetEnergy(5.0f);
    gaGameManager::Instance().bGamePaused = true;
    EXPECT_EQ(Pass(), -1);
    gaGameManager::Instance().bGamePaused = false;
    EXPECT_EQ(Pass(), 5);
}

// Story mode skips the energy row and the enabled balloon 17, and the blink counter stays at 0. A
// fishing entity waiting for the bite shows balloon 20 on its float, and once that balloon is
// hidden the pull phase shows 21.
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
    // The maker ran exactly once, in the pass where balloon 5 was done, so the window is asked for
    // only when that row is reached.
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
    // The pass makes the list through its maker and hangs balloon 26 on it within the same pass.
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

// Balloon 12 is spawned directly. A MSG_BUTTON_PRESSED from HUD\\Inventory leaves it shown; one
// from HUD\\TaskList hides it and marks both 12 and 13 done.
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
    // Tobin, a character of the topic, stands in view with his marks.
    const CTempFolder program;
    CPlatformFolders::SetTestProgramFolder(program.Path());
    enXml topic("Topic");
    enXml* tobinRow = topic.AddChild("Characters")->AddChild("Object");
    tobinRow->SetStringAttribute("sName", "Tobin");
    tobinRow->SetVector3Attribute("p3Origin", CVector3(400.0f, 300.0f, 0.0f));
    ScenarioXml::AddWaitingGraph(topic);
    std::vector<uint8_t> bytes;
    BinaryXmlWriteDocument(topic, bytes);
    program.WriteFile("Scenario/Topic1.lbm", std::string(bytes.begin(), bytes.end()));
    CEntity* tobin = nullptr;
    // The maker captures tobin by reference and gives him an Exclamations child when the topic
    // start makes him.
    Manager().makers["Tobin"] = [this, &tobin]() {
        tobin = Make("Tobin");
        Make("Exclamations", tobin);
        return tobin;
    };
    CScenarioTopic& scenario = CScenarioTopic::Instance();
    ASSERT_TRUE(scenario.LoadTopic(1, false));
    scenario.StartTopic();
    ASSERT_NE(tobin, nullptr);

    // A yellow mark under View\\Exclamations\\Tobin shows BALOON_YELLOW_NPC on Tobin and records
    // his hashed name as the exclamation item; a red mark hides it and leaves it marked done.
    CBroker::Instance().SetStringSubParameter("View\\Exclamations\\Tobin", "Yellow");
    EXPECT_EQ(Pass(), BALOON_YELLOW_NPC);
    EXPECT_EQ(Manager().GetEntityByName("BaloonHelp1 - YellowNPC")->GetParent(), tobin);
    EXPECT_EQ(logic->GetExclamationItem(), hashstring("Tobin"));
    // It stays while the mark does, and goes once the mark changes colour.
    EXPECT_EQ(Pass(), BALOON_YELLOW_NPC);
    CBroker::Instance().SetStringSubParameter("View\\Exclamations\\Tobin", "Red");
    EXPECT_EQ(Pass(), -1);
    EXPECT_TRUE(CBaloonHelpManager::Instance().IsDone(BALOON_YELLOW_NPC));
}

// Each pass that reaches the last row adds one to the blink counter: 80 passes bring it to 80, and
// the 81st wraps it to 0.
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
