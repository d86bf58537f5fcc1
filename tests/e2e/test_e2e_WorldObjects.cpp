// The world objects of the demo level over two runs of the program on one
// per-user folder. Run one: a new game; the test grants the axe, the spade
// and the planting ability; by mouse alone the hero fells the dead tree in
// three strokes (a stump, lumber sliding out), collects the lumber (clicked
// twice, one stack entry), digs the seedbed (three bait), plants, waits for
// the carrot and takes it; a falling apple made by name cannot be taken in
// the air and is taken after; the signpost is read; the crate blocks its
// cells, and a route planned across them goes round, until it is hidden.
// The game is saved with the stump counting and a second carrot sprouting.
// Run two continues both.
//
// The mouse is the replayed input's: the pointer moves over the object's
// picture on the screen, and the button goes down and up in the ticks after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CPathFinder.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/support/CTempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStartTick = 5;

// The first suffix component of that class on the named entity (world
// objects sit in the suffix list), or null.
template <class T>
T* SuffixComponent(const char* entityName)
{
    const CEntity* entity = Entity(entityName);
    for (C_AI* component : entity ? entity->GetSuffixAIs() : std::vector<C_AI*>()) {
        if (T* found = dynamic_cast<T*>(component)) {
            return found;
        }
    }
    return nullptr;
}

std::string SlotItem(int slot)
{
    std::string id;
    int32_t     amount = 0;
    CInventoryManager::Instance().GetSlotItem(slot, id, amount);
    return id;
}

int32_t Amount(const char* id) { return CInventoryManager::Instance().GetInventoryItemAmount(id); }

bool IsHeroBusy()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    return !hero || hero->HasPendingWalk() || hero->IsMoving() || hero->IsPickingUp() || hero->IsDigging() ||
           hero->IsLumbering() || CPickUpObjectsManager::Instance().GetStackSize() > 0;
}

// The crate's footprint: the cells its collision record covers carry the
// dynamic block.
int BlockedCrateCells()
{
    const CLevel& level = CLevelManager::Instance().GetLevel();
    int blocked = 0;
    for (const DynamicCollisionRecord& record : level.GetDynamicCollisions()) {
        for (int row = record.cells.iFirstRow; row < record.cells.iEndRow; ++row) {
            for (int column = record.cells.iFirstColumn; column < record.cells.iEndColumn; ++column) {
                blocked += (level.GetCollisionByte({column, row}) & DynamicCollisionBit) != 0;
            }
        }
    }
    return blocked;
}

// A route planned from the left of the crate's cells to their right, along
// their middle row: its corner cells, goal first; empty when none.
std::vector<CollisionCell> RouteAcrossTheCrate()
{
    CLevel& level = CLevelManager::Instance().GetLevel();
    std::vector<CollisionCell> route;
    if (level.GetDynamicCollisions().empty()) {
        return route;
    }
    const tCellRect& cells = level.GetDynamicCollisions().front().cells;
    const int32_t    row = (cells.iFirstRow + cells.iEndRow) / 2;
    level.GetPathFinder().FindPath({cells.iFirstColumn - 3, row}, {cells.iEndColumn + 2, row}, route);
    return route;
}

}  // namespace

TEST(EndToEnd, TheHeroFellsATreeCollectsLumberAndGrowsACarrot)
{
    CTempFolder carried;
    // ---- run one ----
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks = 4000;
        enum eStep { GRANT, CHOP, LUMBER, DIG, PLANT, RIPE, APPLE, SIGN, CRATE, REPLANT, SAVE, DONE };
        int step = GRANT, stepTick = 0, playTick = -1;
        bool stumpShown = false, lumberSlid = false, appleRefused = false, saved = false, pointedOffScreen = false;
        int  blockedShown = -1, blockedHidden = -1, baitAfterDig = -1, applesAfter = -1, lumberQueued = -1;
        size_t routeShown = 0, routeHidden = 0;
        bool   straightShown = true;
        int    replantHoleAt = -1;
        std::string slot1, refusals;
        const auto next = [&](int tick) {
            ++step;
            stepTick = tick;
        };
        // A click by mouse on the object: the pointer over its picture at
        // `at`, the button two ticks later.
        const auto click = [&](int t, int at, const C_AI* object) {
            if (t == at && !game.PointAt(ShownPicture(object ? object->GetOwner() : nullptr))) {
                pointedOffScreen = true;
                refusals += game.LastRefusal() + "; ";
            }
            if (t == at + 2) {
                game.ClickLeft();
            }
        };
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            if (tick == kStartTick) {
                PostNewGame();
            }
            if (playTick < 0) {
                if (Playing()) {
                    playTick = tick;
                    stepTick = tick;
                }
                return;
            }
            broker.SetFloatSubParameter("Game\\fEnergy", 100.0f);
            CInventoryManager& inventory = CInventoryManager::Instance();
            const int t = tick - stepTick;
            auto* const tree = SuffixComponent<CAIDeadTree>("Dead Tree");
            auto* const bed = SuffixComponent<CAISeedbed>("Seedbed (DragNDrop Target)");
            switch (step) {
                case GRANT:
                    // The bag's size is game state the new game does not set yet.
                    broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                    broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                    inventory.AddTool("Axe", true, false);
                    inventory.AddTool("Spade", true, false);
                    inventory.AddAbility("Ability_Plant", true);
                    game.m_screenshotsAt.push_back({tick + 2, "worldobjects-tree.png"});
                    next(tick);
                    break;
                case CHOP:
                    // The tree turns clickable within ten ticks of the axe.
                    click(t, 15, tree);
                    if (t > 17 && tree && tree->eTreeState == CAIDeadTree::TREE_STUMP) {
                        stumpShown = Entity("Stump") && Entity("Stump")->IsVisible();
                        next(tick);
                    }
                    break;
                case LUMBER: {
                    auto* const lumber = SuffixComponent<CAISlidingPickUpObject>("Lumber");
                    if (t == 60) {
                        lumberSlid = lumber && lumber->eSlideState == CAISlidingPickUpObject::SLIDE_ARRIVED;
                        game.m_screenshotsAt.push_back({tick + 1, "worldobjects-stump-lumber.png"});
                    }
                    // Twice, as an impatient player clicks.
                    click(t, 61, lumber);
                    click(t, 64, lumber);
                    if (t == 68) {
                        lumberQueued = int(CPickUpObjectsManager::Instance().GetStackSize());
                    }
                    if (t > 68 && !IsHeroBusy()) {
                        slot1 = SlotItem(1);
                        next(tick);
                    }
                    break;
                }
                case DIG:
                    if (t == 1) {
                        inventory.AddItemToInventory("Seed", 2, false, true);
                    }
                    click(t, 15, bed);
                    if (t > 17 && bed && bed->IsHole()) {
                        baitAfterDig = Amount("Bait");
                        game.m_screenshotsAt.push_back({tick + 1, "worldobjects-hole.png"});
                        next(tick);
                    }
                    break;
                case PLANT:
                    click(t, 5, bed);
                    if (t > 7 && bed && bed->IsRipe()) {
                        game.m_screenshotsAt.push_back({tick + 1, "worldobjects-ripe.png"});
                        next(tick);
                    }
                    break;
                case RIPE:
                    click(t, 5, bed);
                    if (t > 7 && !IsHeroBusy() && Amount("Carrot") == 1) {
                        next(tick);
                    }
                    break;
                case APPLE: {
                    if (t == 1) {
                        CEntity* made = gaEntityManager::Instance().CreateEntityByName(
                            hashstring_entityname("Falling Apple"), CMatrix(IdentityMatrix), false);
                        if (made) {
                            made->Matrix().m[3][0] = -40.0f;
                            made->Matrix().m[3][1] = -40.0f;
                            CStaticGrid::Instance().AddToDynamicLayer(made);
                        }
                    }
                    auto* const apple = SuffixComponent<CAIFallingPickUpObject>("Falling Apple");
                    // In the air the apple is deaf to the mouse: the click
                    // on its picture (where no picking answers it, so
                    // straight at the middle of its box) does not queue it
                    // (a banana near the click may be).
                    if (t == 20 && apple && apple->GetOwner() && game.m_pReplay) {
                        const CBox& box = ShownPicture(apple->GetOwner())->GetWorldBB();
                        game.m_pReplay->MoveMouseTo(int((box.vMin.x + box.vMax.x) * 0.5f),
                                                    int((box.vMin.y + box.vMax.y) * 0.5f));
                    }
                    if (t == 22) {
                        game.ClickLeft();
                    }
                    if (t == 26) {
                        appleRefused = apple && !CPickUpObjectsManager::Instance().IsInStack(apple);
                    }
                    click(t, 200, apple);
                    if (t > 202 && !IsHeroBusy()) {
                        applesAfter = Amount("Apple");
                        next(tick);
                    }
                    break;
                }
                case SIGN:
                    click(t, 5, SuffixComponent<CAIInteractiveObject>("Demo Signpost"));
                    if (t > 7 && !IsHeroBusy()) {
                        next(tick);
                    }
                    break;
                case CRATE:
                    if (t == 1) {
                        blockedShown = BlockedCrateCells();
                        const std::vector<CollisionCell> route = RouteAcrossTheCrate();
                        routeShown = route.size();
                        straightShown = route.size() >= 2 &&
                                        CLevelManager::Instance().GetLevel().GetPathFinder().IsLineWalkable(
                                            route.back(), route.front());
                        Entity("Blocking Crate")->SetVisible(false);
                    }
                    if (t == 3) {
                        blockedHidden = BlockedCrateCells();
                        routeHidden = RouteAcrossTheCrate().size();
                        Entity("Blocking Crate")->SetVisible(true);
                        next(tick);
                    }
                    break;
                case REPLANT:
                    click(t, 5, bed);   // dig
                    if (t > 7 && replantHoleAt < 0 && bed && bed->IsHole() && !IsHeroBusy()) {
                        replantHoleAt = t;
                    }
                    if (replantHoleAt > 0) {
                        click(t, replantHoleAt + 1, bed);   // plant
                    }
                    if (bed && bed->eSeedbedState == CAISeedbed::BED_SPROUT) {
                        next(tick);
                    }
                    break;
                case SAVE:
                    if (t == 20) {
                        Post("SaveGame(true)");
                    }
                    if (t == 30) {
                        saved = !gaGameManager::Instance().HasNoSavedGame("Tester");
                        next(tick);
                        game.m_iTicks = tick + 2;   // before an autosave takes a later state
                    }
                    break;
                default:
                    break;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_EQ(step, DONE);
        EXPECT_FALSE(pointedOffScreen) << "every object clicked was on the screen: " << refusals;
        EXPECT_TRUE(stumpShown);
        EXPECT_TRUE(lumberSlid);
        EXPECT_EQ(lumberQueued, 1);
        EXPECT_EQ(slot1, "Lumber");
        EXPECT_EQ(Entity("Lumber"), nullptr);
        EXPECT_EQ(baitAfterDig, 3);
        EXPECT_TRUE(appleRefused);
        EXPECT_EQ(applesAfter, 1) << "taken once it landed";
        EXPECT_GT(blockedShown, 0);
        EXPECT_EQ(blockedHidden, 0);
        EXPECT_GT(routeShown, 2u) << "round the crate";
        EXPECT_FALSE(straightShown) << "the straight way is blocked";
        EXPECT_EQ(routeHidden, 2u) << "straight across its cells";
        EXPECT_TRUE(saved);
        EXPECT_TRUE(game.Log().Contains("Target reached! Interaction with \"Signpost\""));
        EXPECT_EQ(game.m_screenshotsWritten.size(), 4u);
        game.CopyUserFolderTo(carried.Path());
    }

    // ---- run two: the stump keeps counting, the carrot ripens ----
    {
        CGameHarness game;
        game.CopyUserFolderFrom(carried.Path());
        game.m_bWindow = true;
        game.m_iTicks = 1200;
        int playTick = -1;
        int32_t stumpCountAtStart = -1, stumpCountLater = -1, bedAtStart = -1;
        bool ripened = false;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                gaGameManager::Instance().SelectLastActiveProfile();
                PostStartSequence(true);
            }
            if (playTick < 0) {
                if (Playing()) {
                    playTick = tick;
                    if (const CAIDeadTree* tree = SuffixComponent<CAIDeadTree>("Dead Tree")) {
                        stumpCountAtStart = tree->eTreeState == CAIDeadTree::TREE_STUMP ? tree->iTickCounter : -2;
                    }
                    if (const CAISeedbed* bed = SuffixComponent<CAISeedbed>("Seedbed (DragNDrop Target)")) {
                        bedAtStart = bed->eSeedbedState;
                    }
                }
                return;
            }
            if (tick == playTick + 100) {
                if (const CAIDeadTree* tree = SuffixComponent<CAIDeadTree>("Dead Tree")) {
                    stumpCountLater = tree->iTickCounter;
                }
            }
            if (const CAISeedbed* bed = SuffixComponent<CAISeedbed>("Seedbed (DragNDrop Target)"); bed && bed->IsRipe()) {
                ripened = true;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GT(playTick, 0);
        EXPECT_GT(stumpCountAtStart, 0);
        EXPECT_GE(stumpCountLater, stumpCountAtStart + 90);
        EXPECT_EQ(bedAtStart, CAISeedbed::BED_SPROUT);
        EXPECT_TRUE(ripened);
    }
}
