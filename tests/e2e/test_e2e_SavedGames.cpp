// Saved games as a player meets them, by replayed mouse and keys: what he
// changed in the land is there after Continue and the log stays clean; a
// save the per-user folder refuses is told on the screen once, then again
// as the program ends.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIMessageBox.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/entity/CEntity.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

const char* const kSeedbed = "Seedbed (DragNDrop Target)";

template <class T>
const T* Suffix(const char* entityName)
{
    const CEntity* entity = Entity(entityName);
    for (C_AI* component : entity ? entity->GetSuffixAIs() : std::vector<C_AI*>()) {
        if (const T* found = dynamic_cast<const T*>(component)) {
            return found;
        }
    }
    return nullptr;
}

CVector2 Place(const char* entityName)
{
    const CEntity* entity = Entity(entityName);
    return entity ? CVector2(entity->GetMatrix().m[3][0], entity->GetMatrix().m[3][1]) : CVector2();
}

bool Felled()
{
    const CAIDeadTree* tree = Suffix<CAIDeadTree>("Dead Tree");
    return tree && tree->eTreeState == CAIDeadTree::TREE_STUMP;
}

bool Dug()
{
    const CAISeedbed* bed = Suffix<CAISeedbed>(kSeedbed);
    return bed && bed->IsHole();
}

bool AppleLying()
{
    const CEntity* apple = Entity("Apple");
    return apple && apple->IsVisible();
}

int32_t Topic() { return gaGameManager::Instance().iCurrentTopic; }

// Clicks the object's picture while the hero stands (walking towards it
// while it is off the screen) until `done` holds.
void WorkOn(CPlayer& player, const std::string& name, const char* entityName, CPlayer::tCheck done)
{
    const std::string target = entityName;
    player.Step(
        name,
        [target](CPlayer& p, int t) {
            if (!p.Idle() || !HeroIdle() || t % 40 != 0) {
                return;
            }
            if (!ClickPicture(p, target.c_str())) {
                ClickToward(p, Place(target.c_str()));
            }
        },
        std::move(done), 3000);
}

// Log lines that tell of a fault: the saving and loading of the demo's own
// data writes none.
std::vector<std::string> FaultLines(CGameHarness& game)
{
    std::vector<std::string> faults;
    for (const std::string& line : game.Log().Lines()) {
        for (const char* mark : {"Error", "Failed to get entity", "Failed to obtain object model",
                                 "Failed to load AI", "Failed to load dynamic object", "Failed to create X-Model"}) {
            if (line.find(mark) != std::string::npos) {
                faults.push_back(line);
                break;
            }
        }
    }
    return faults;
}

// A new game as a player starts it, then the fourth topic (the shore's
// boat and gull are story objects of the saved layer) with the tools to
// change the land. The jump and the tools are the test's setting.
void NewGameInTopic4(CGameHarness& game, CPlayer& player)
{
    auto jumped = std::make_shared<bool>(false);
    auto given  = std::make_shared<bool>(false);
    game.m_onTick = [&player, jumped, given](CMyD3DApplication&, int tick) {
        if (Playing() && !*jumped) {
            *jumped = CAIGameLogic::SetTopic(4);
        }
        if (*jumped && !*given && Playing() && Topic() == 4 && CScenarioTopic::Instance().IsStarted()) {
            CInventoryManager::Instance().AddTool("Axe", true, false);
            CInventoryManager::Instance().AddTool("Spade", true, false);
            *given = true;
        }
        player.Tick(tick);
    };
    StartNewGame(player);
    WaitFor(player, "topic 4 with an axe and a spade", [given](CPlayer&) { return *given && HeroIdle(); });
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(E2ESavedGames, AContinuedGameHoldsWhatThePlayerChangedAndLogsNoFault)
{
    CTempFolder carried;
    {
        CGameHarness game;
        CPlayer      player(game);
        game.m_bWindow = true;
        game.m_iTicks  = 20000;
        NewGameInTopic4(game, player);
        WorkOn(player, "fell the dead tree", "Dead Tree", [](CPlayer&) { return Felled() && HeroIdle(); });
        WorkOn(player, "dig the seedbed", kSeedbed, [](CPlayer&) { return Dug() && HeroIdle(); });
        PickUp(player, "Apple", Place("Apple"));
        player.Expect("the boat and the gull drift on the shore",
                      [](CPlayer&) { return CPlayer::Exists("Shore Boat") && CPlayer::Exists("Shore Gull"); });
        // The game saves on its way out.
        player.CloseWindow();
        ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
        EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
        for (const std::string& line : FaultLines(game)) {
            ADD_FAILURE() << "saving run: " << line;
        }
        game.CopyUserFolderTo(carried.Path());
    }
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        CPlayer player(game);
        player.DriveOnTheWindow(8000);
        ContinueSavedGame(player);
        Wait(player, "the continued game settles", 60);
        player.Expect("the topic goes on", [](CPlayer&) { return Topic() == 4 && CScenarioTopic::Instance().IsStarted(); });
        player.Expect("the tree lies felled", [](CPlayer&) { return Felled(); });
        player.Expect("the bed is dug", [](CPlayer&) { return Dug(); });
        player.Expect("the apple is gone", [](CPlayer&) { return !AppleLying(); });
        player.Expect("the boat and the gull are back",
                      [](CPlayer&) { return CPlayer::Exists("Shore Boat") && CPlayer::Exists("Shore Gull"); });
        player.CloseWindow();
        ASSERT_EQ(game.Run({"/debuginfolevel", "2"}), 0);
        EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
        for (const std::string& line : FaultLines(game)) {
            ADD_FAILURE() << "continued run: " << line;
        }
    }
}

TEST(E2ESavedGames, ASaveThePerUserFolderRefusesIsToldOnceThenAgainAtTheEnd)
{
    CGameHarness game;
    CPlayer      player(game);
    game.m_bWindow = true;
    game.m_iTicks  = 20000;
    const fs::path profiles = fs::path(game.UserFolder()) / "Profiles";
    const fs::path kept     = fs::path(game.UserFolder()) / "Profiles.kept";
    std::string    savedBefore;
    int            boxesSeen = 0;
    bool           boxUp     = false;
    std::string    boxText;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        const bool up = CAIMessageBox::GetInstance() != nullptr;
        if (up && !boxUp) {
            ++boxesSeen;
            if (const CEntity* text = CAIMessageBox::GetInstance()->GetOwner()->GetChildByName("Message Text")) {
                boxText = text->GetText();
            }
        }
        boxUp = up;
        player.Tick(tick);
    };
    StartNewGame(player);
    WaitFor(player, "the first autosave", [&](CPlayer&) { return fs::exists(profiles / "Profiles.lbm"); }, 3000);
    // The folder stops taking files: where the profiles went, a plain file
    // now stands (a read-only folder does not stop root).
    player.Step(
        "the per-user folder refuses writes", [](CPlayer&, int) {},
        [&](CPlayer&) {
            savedBefore = ReadAll(profiles / "Profiles.lbm");
            fs::rename(profiles, kept);
            std::ofstream(profiles) << "in the way";
            return true;
        },
        1);
    player.Step(
        "the autosave fails and says so", [](CPlayer&, int) {},
        [&](CPlayer&) { return boxUp; }, 3000);
    player.Shot("saves-cannot-save.png");
    player.Step(
        "the notice read and closed",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 30) {
                ClickControl(p, "MessageBox\\Ok");
            }
        },
        [&](CPlayer&) { return !boxUp; }, 600);
    // The autosave keeps trying every two seconds; the player is not told
    // again while he plays.
    Wait(player, "three more tries", 480);
    player.CloseWindow();

    EXPECT_EQ(game.Run({"/debuginfolevel", "2"}), 1) << "a game that could not be kept is no success";
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_NE(boxText.find(profiles.string()), std::string::npos) << boxText;
    EXPECT_GE(game.Log().Count("Error: Failed to save profiles"), 4) << "the tries go on";
    EXPECT_TRUE(game.Log().Contains("The game could not be saved in \"" + profiles.string() + "\""));
    // What was saved before stays as it was.
    fs::remove(profiles);
    fs::rename(kept, profiles);
    EXPECT_FALSE(savedBefore.empty());
    EXPECT_EQ(ReadAll(profiles / "Profiles.lbm"), savedBefore);
}
