// The maps and the notifiers in the running game. A new game: the hero's
// place uncovers its cloud, moves uncover more while the map is closed, the
// mini map follows the view; the HUD's button opens the map and the clouds
// uncovered meanwhile fade one by one, ten ticks apart; Tobin's notifier
// rises and joins the stack, and a click on it opens the map with his marker
// blinking. The game is saved; the fifth magic then opens the map with its
// rings, and the shore's ring starts the teleport. The next run continues
// the saved game with the same clouds gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIMiniMap.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"
#include "tests/support/CTempFolder.h"
#include "Source/GameManager/gaGameManager.h"

namespace {

constexpr int kStartTick = 5;
// The HUD's map button and the top of the notifiers' stack, in screen units.
constexpr int kMapButtonX = 532, kMapButtonY = 730;
constexpr int kStackX = 52, kStackTopY = 184;

// value starts as "?", so a read that leaves it untouched returns "?".
std::string Clouds(const char* leaf)
{
    std::string value = "?";
    CBroker::Instance().GetStringSubParameter(std::string("Game\\FullMap\\Clouds\\") + leaf, value);
    return value;
}
// Counts the comma-separated entries: "" gives 0, "a" gives 1, "a,b,c" gives 3. Empty entries
// between commas are counted too.
size_t ListSize(const std::string& list)
{
    return list.empty() ? 0 : size_t(std::count(list.begin(), list.end(), ',')) + 1;
}
// Returns -1 when the parameter is absent. The tests expect this count to fall as clouds are
// uncovered.
int VisibleCount()
{
    return CBroker::Instance().GetIntSubParameterRet("Game\\FullMap\\Clouds\\iNumVisibleClouds", -1);
}
// Returns one flag per cloud, in the map's order, or an empty vector when no map window is live.
// The second run compares these flags element by element, so the order matters.
std::vector<bool> CloudsShown()
{
    std::vector<bool> shown;
    if (const CAIMapWindow* map = CAIMapWindow::GetLiveInstance()) {
        for (const CEntity* cloud : map->GetClouds()) {
            shown.push_back(cloud->IsVisible());
        }
    }
    return shown;
}
// A missing map window counts as Hidden, so polling before the window exists reads as closed.
WindowState MapState()
{
    const CAIMapWindow* map = CAIMapWindow::GetLiveInstance();
    return map ? map->GetState() : Hidden;
}
void PutHero(const CVector2& at)
{
    CScenarioTopic::Instance().MoveObject(hashstring("Hero"), at);
}

}  // namespace

TEST(E2EMap, CloudsUncoverFadeAndSurviveASaveNotifiersLeadToTheirInhabitant)
{
    // These outlive the first harness: the snapshot taken at the save and the copied user folder
    // carry over into the second run.
    std::vector<bool> shownAtSave;
    std::string       visibleAtSave;
    CTempFolder       carried;
    {
        CGameHarness game;
        game.m_bWindow = true;
        game.m_iTicks  = 1100;
        int  playTick = -1, openTick = -1;
        int  atStart = -1, afterMoves = -1;
        std::vector<size_t> toHideSizes;
        bool ringsShown = false, teleported = false;
        bool iconShown = false, miniMapFollows = false, notifierStacked = false, blinks = false, opened = false;
        size_t notifiersSeen = 0;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            CBroker& broker = CBroker::Instance();
            if (tick == kStartTick) {
                broker.SetStringSubParameter("Profile\\sNewPlayerName", "Cartographer");
                PostAll({"ConfirmReplaceProfile"});
                PostStartSequence(false);
            }
            if (GameLogicState() != CAIGameLogic::STATE_PLAY || !CAIPlayerCharacter::GetLiveInstance()) {
                return;
            }
            if (playTick < 0) {
                playTick = tick;
            }
            const int t = tick - playTick;
            // The count at t 55 must already be below 128, because the hero's own cloud is
            // uncovered as play starts.
            if (t == 55) {
                atStart = VisibleCount();
                game.m_screenshotsAt.push_back({tick, "map-game.png"});
            }
            // Far over the meadow, then east of the hut: two more clouds.
            if (t == 60) {
                PutHero(CVector2(-600.0f, -200.0f));
            }
            if (t == 90) {
                PutHero(CVector2(650.0f, 425.0f));
            }
            // The mini map's translation must equal the rounded values -(origin.x + 512) * 0.1 and
            // -((origin.y + 384) * 0.1 + 2.5). With the origin at 0,0 these are RoundMarker(-51.2)
            // and RoundMarker(-40.9). The floats are compared exactly, so both sides must round
            // the same way.
            if (t == 120) {
                afterMoves = VisibleCount();
                // The mini map's content: the view's middle at its origin.
                CVector3 origin;
                broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
                const CAIMiniMap* mini = CAIMiniMap::GetLiveInstance();
                if (mini && mini->GetOwner()) {
                    const CMatrix& m = mini->GetOwner()->GetTrajectoryMatrix();
                    miniMapFollows =
                        m.m[3][0] == float(CAIMapFunctionality::RoundMarker(-(origin.x + 512.0f) * 0.1f)) &&
                        m.m[3][1] == float(CAIMapFunctionality::RoundMarker(-((origin.y + 384.0f) * 0.1f + 2.5f)));
                }
                game.m_pReplay->MoveMouseTo(kMapButtonX, kMapButtonY);
            }
            if (t == 122) {
                game.ClickLeft();
            }
            // openTick is the first tick on which the map window is no longer Hidden.
            if (openTick < 0 && MapState() != Hidden) {
                openTick = tick;
                game.m_screenshotsAt.push_back({tick + 25, "map-open.png"});
            }
            // Samples are taken 1, 11, 21 … 81 ticks after opening, nine in all. Each sample must
            // be one shorter than the one before, down to 0.
            if (openTick >= 0 && tick - openTick <= 81 && (tick - openTick) % 10 == 1) {
                toHideSizes.push_back(ListSize(Clouds("CloudsToHide")));
            }
            // The map closes at +100, after the last sample, so the notifier step later finds it
            // Hidden.
            if (openTick >= 0 && tick == openTick + 100) {
                CWindowsManager::Instance().CloseWindow(hashstring("Windows\\Map"));
            }
            // Tobin's talk wants him: his notifier rises and stacks.
            if (const CAIWantsTalkNotifiersManager* notifiers = CAIWantsTalkNotifiersManager::GetInstance()) {
                // Keeps the largest stack size ever seen; only one notifier is expected.
                notifiersSeen = std::max(notifiersSeen, notifiers->GetNotifiers().size());
                // Waits until after t 300, with the map closed and the front notifier Stacked.
                // Then it checks Tobin's icon and points the mouse at the top of the stack.
                if (!notifierStacked && !notifiers->GetNotifiers().empty() &&
                    notifiers->GetNotifiers().front().ePhase == CAIWantsTalkNotifiersManager::Stacked && t > 300 &&
                    MapState() == Hidden) {
                    notifierStacked = true;
                    const CEntity* icon = notifiers->GetNotifiers().front().entity->GetChildByName("Tobin Icon");
                    iconShown = icon && icon->IsVisibleGlobal();
                    game.m_screenshotsAt.push_back({tick + 30, "map-notifier.png"});
                    game.m_pReplay->MoveMouseTo(kStackX, kStackTopY);
                }
            }
            // Clicks on every 40th tick until the map opens, so a click that opens nothing is
            // tried again.
            if (notifierStacked && !opened && MapState() == Hidden && tick % 40 == 0) {
                game.ClickLeft();
            }
            // Runs once, on the first tick the map is fully Shown after the notifier step. Tobin's
            // marker must carry a Blinker child.
            if (notifierStacked && MapState() == Shown && !opened) {
                opened = true;
                const CAIMapWindow* map = CAIMapWindow::GetLiveInstance();
                const CEntity* markers = map->GetOwner()->GetChildByName("Markers Layer");
                const CEntity* tobin   = markers ? markers->GetChildByName("Tobin") : nullptr;
                blinks = tobin && tobin->GetChildByName("Blinker");
                game.m_screenshotsAt.push_back({tick + 5, "map-tobin.png"});
            }
            // The clouds' flags and list are captured just before the save is posted, so the
            // second run can be checked against them.
            if (opened && t == 700) {
                shownAtSave   = CloudsShown();
                visibleAtSave = Clouds("VisibleClouds");
                PostAll({"SaveGame(true)"});
                CWindowsManager::Instance().CloseWindow(hashstring("Windows\\Map"));
            }
            // The next run starts from this save, not from the one closing
            // the window writes later.
            if (opened && t == 710) {
                // Copies the user folder ten ticks after the save was posted, before closing the
                // window writes its own save.
                std::filesystem::copy(game.UserFolder(), carried.Path(),
                                      std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing);
            }
            // The fifth magic opens the map with its rings; the shore's ring
            // takes the hero there.
            if (opened && t == 740) {
                // The bag's size comes with its tool, which the demo does not grant yet.
                broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                CInventoryManager::Instance().AddAbility("Ability_Magic_5", true);
                CInventoryManager::Instance().AddItemToInventory(CMagicManager::PotionID(5), 1, false, false);
                // Prepares magic 5 by posting its message rather than clicking the HUD. The potion
                // is added so the teleport can be paid for.
                PostAll({"MSG_PREACTIVATE_MAGIC_5(true)"});
            }
            // Fifty ticks after preparing, the rings must be visible on the Shown map before the
            // shore's ring is pressed.
            if (opened && t == 790) {
                const CAIMapWindow* map   = CAIMapWindow::GetLiveInstance();
                const CEntity*      rings = map->GetOwner()->GetChildByName("Teleports Layer");
                ringsShown = map->GetState() == Shown && rings && rings->IsVisibleGlobal();
                game.m_screenshotsAt.push_back({tick, "map-teleports.png"});
                PostButtonPressed("Map\\Shore_Landing");
            }
            // Set on any tick after t 790 on which magic 5 is active.
            if (t > 790 && CMagicManager::Instance().GetActiveMagicType() == 5) {
                teleported = true;
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        ASSERT_GE(playTick, 0) << "the game never started";
        EXPECT_LT(atStart, 128) << "the hero's own cloud is uncovered at once";
        EXPECT_LT(afterMoves, atStart) << "both places uncover clouds";
        EXPECT_TRUE(miniMapFollows);
        ASSERT_GE(openTick, 0) << "the HUD's button opened no map";
        ASSERT_EQ(toHideSizes.size(), 9u);
        // When the map opened, at least the two clouds uncovered by the two moves were waiting to
        // fade.
        EXPECT_GE(toHideSizes[0], 2u);
        for (size_t i = 1; i < toHideSizes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(toHideSizes[i], toHideSizes[i - 1] > 0 ? toHideSizes[i - 1] - 1 : 0u)
                << "one fade starts every ten ticks";
        }
        EXPECT_EQ(toHideSizes.back(), 0u);
        EXPECT_EQ(notifiersSeen, 1u);
        EXPECT_TRUE(notifierStacked);
        EXPECT_TRUE(iconShown);
        EXPECT_TRUE(opened) << "the notifier's click opened no map";
        EXPECT_TRUE(blinks);
        EXPECT_FALSE(shownAtSave.empty());
        EXPECT_TRUE(ringsShown);
        EXPECT_TRUE(teleported) << "the ring's press started no teleport";
        EXPECT_EQ(game.m_screenshotsWritten.size(), 5u);
    }

    // ---- the next run continues the saved game: the same clouds are gone ----
    {
        CGameHarness game;
        // The saved folder is copied into the new harness's user folder before Run, so the game's
        // start finds it.
        std::filesystem::copy(carried.Path(), game.UserFolder(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        game.m_bWindow = true;
        game.m_iTicks  = 300;
        int               playTick = -1;
        std::vector<bool> shown;
        std::string       visible;
        game.m_onTick = [&](CMyD3DApplication&, int tick) {
            if (tick == kStartTick) {
                // Continues with the last active profile; PostStartSequence(true) loads the saved
                // game instead of starting a new one.
                gaGameManager::Instance().SelectLastActiveProfile();
                PostStartSequence(true);
            }
            // Both values are read on the first play tick, before OpenWindow. The comparison with
            // shownAtSave therefore holds only if the map window's clouds already exist at that
            // moment.
            if (GameLogicState() == CAIGameLogic::STATE_PLAY && playTick < 0) {
                playTick = tick;
                shown    = CloudsShown();
                visible  = Clouds("VisibleClouds");
                CWindowsManager::Instance().OpenWindow(hashstring("Windows\\Map"), std::string());
                game.m_screenshotsAt.push_back({tick + 30, "map-restored.png"});
            }
        };
        ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
        // Play can only begin after the start sequence posted at tick 5, so playTick must be above
        // 0.
        ASSERT_GT(playTick, 0);
        EXPECT_EQ(visible, visibleAtSave);
        EXPECT_EQ(shown, shownAtSave);
        // Only the restored-map shot is pushed in this run.
        EXPECT_EQ(game.m_screenshotsWritten.size(), 1u);
    }
}
