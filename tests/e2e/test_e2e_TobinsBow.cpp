// Topic 3 by a player's hands. In the workshop a source the bag lacks looks
// out of use the same way whether it was missing when the window opened or
// was used up in it, and the hint over the buttons is drawn whole. Tobin's
// bow comes in a pop-up while his next talk line waits behind it: the
// pop-up's Help opens the help at the page about the bow, and its Ok there
// leads back to the talk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"

namespace {

const std::vector<std::string> kTopic3 = {"/scene", "Game.xml", "/topic", "3", "/debuginfolevel", "2"};

int Held(const char* item) { return CInventoryManager::Instance().GetInventoryItemAmount(item); }

const CEntity* ControlEntity(const char* id)
{
    const CAIFrontendControl* control = CFrontendManager::Instance().FindControl(hashstring(id), true);
    return control ? control->GetOwner() : nullptr;
}

uint32_t CaptionColour(const char* id)
{
    const CEntity* entity = ControlEntity(id);
    return entity ? entity->GetTextColor() : 0;
}

// How bright a colour is drawn over a dark panel: its channels weighted by
// its alpha.
int DrawnBrightness(uint32_t colour)
{
    const int alpha = int(colour >> 24);
    return alpha * (int((colour >> 16) & 0xFF) + int((colour >> 8) & 0xFF) + int(colour & 0xFF)) / 255;
}

bool WorkshopShown()
{
    const CAIWorkshopWindow* window = CAIWorkshopWindow::GetLiveInstance();
    return window && window->GetState() == Shown;
}

bool HelpPageShown(const char* page)
{
    const CEntity* help  = Entity("HelpPage Dialog");
    const CEntity* shown = help ? help->GetChildByName(page) : nullptr;
    return shown && shown->IsVisibleGlobal();
}

// The hero is given what the topic's earlier steps would have earned, once
// the game is under way; then the player's steps run.
void Play(CGameHarness& game, CPlayer& player, const char* item, int amount)
{
    bool given = false;
    game.m_onTick = [&, item, amount](CMyD3DApplication&, int tick) {
        if (!given) {
            if (!Playing()) {
                return;
            }
            CInventoryManager::Instance().AddItemToInventory(item, amount, false, false);
            given = true;
        }
        player.Tick(tick);
        if (player.Finished() || !player.FailedStep().empty()) {
            game.EndWithin(5);
        }
    };
    ASSERT_EQ(game.Run(kTopic3), 0);
    EXPECT_TRUE(given);
    EXPECT_TRUE(player.Finished()) << "stopped at " << player.FailedStep();
}

}  // namespace

TEST(EndToEnd, WorkshopShowsBothMissingSourcesAlikeAndItsHintWhole)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 5000;
    CPlayer player(game);

    uint32_t timberAtOpen = 0, timberAfter = 0, lumberAfter = 0, closeCaption = 0;
    uint32_t hintText  = 0;
    bool     hintPlate = false;   // a light plate drawn behind its dark words
    player.Step(
        "open the workshop",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 150 == 0) {
                p.ClickOn(ShownPicture(Entity("Workbench")));
            }
        },
        [](CPlayer&) { return WorkshopShown(); }, 2400);
    // The window has faded in, and the hint about the lumber has come.
    player.Step(
        "the hint comes", [](CPlayer&, int) {},
        [](CPlayer&) { return CPlayer::Exists("BaloonHelp46 - WorkshopMakeLumber"); }, 200);
    Wait(player, "read the hint", 30);
    player.Shot("tobinsbow-workshop.png");
    player.Step(
        "look at the window", [](CPlayer&, int) {},
        [&](CPlayer&) {
            timberAtOpen = CaptionColour("Windows\\Workshop\\Timber");
            closeCaption = CaptionColour("Windows\\Workshop\\Close");
            if (const CEntity* hint = Entity("BaloonHelp46 - WorkshopMakeLumber")) {
                hintText = hint->GetTextColor();
                for (const CEntity* part = hint->GetFirstChild(); part; part = part->GetNext()) {
                    hintPlate = hintPlate || (part->GetModel() && part->IsVisibleGlobal() && part->GetAlpha() >= 0xF0);
                }
            }
            return true;
        },
        1);
    player.Step(
        "saw the lumber",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 39) {
                p.ClickOn(ControlEntity("Windows\\Workshop\\Lumber"));
            }
        },
        [](CPlayer&) { return Held("Arrows") >= 10; }, 400);
    Wait(player, "the window settles", 20);
    player.Shot("tobinsbow-workshop-sawn.png");
    player.Step(
        "look again", [](CPlayer&, int) {},
        [&](CPlayer&) {
            timberAfter = CaptionColour("Windows\\Workshop\\Timber");
            lumberAfter = CaptionColour("Windows\\Workshop\\Lumber");
            return true;
        },
        1);
    Play(game, player, "Lumber", 1);

    // Timber was missing from the start, lumber was used up: the same dim
    // caption, plainly darker than a working button's.
    EXPECT_EQ(timberAtOpen, timberAfter);
    EXPECT_EQ(timberAfter, lumberAfter) << std::hex << timberAfter << " " << lumberAfter;
    EXPECT_LT(DrawnBrightness(timberAtOpen) * 3, DrawnBrightness(closeCaption) * 2)
        << std::hex << timberAtOpen << " against " << closeCaption;
    // The hint: its dark words whole, on their plate.
    EXPECT_EQ(hintText >> 24, 0xFFu) << std::hex << hintText;
    EXPECT_TRUE(hintPlate);
}

TEST(EndToEnd, BowPopUpsHelpOpensWithTobinsNextLineWaiting)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 6000;
    CPlayer player(game);

    // His task, then the talk that trades the bow for the arrows.
    TalkTo(player, "Tobin");
    player.Step(
        "talk to Tobin again",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 200 == 0) {
                p.ClickEntity("Tobin");
            }
        },
        [](CPlayer&) { return CPlayer::Talking(); }, 2000);
    // Read on until the bow's pop-up is up; his next line waits behind it.
    player.Step(
        "the bow's pop-up",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 39 && CPlayer::Talking()) {
                ReadOnInTalk(p);
            }
        },
        [](CPlayer&) {
            const CAINewToolWindow* popUp = CAINewToolWindow::GetInstance();
            return popUp && popUp->GetState() == Shown && popUp->GetShownID() == "Bow";
        },
        2000);
    player.Shot("tobinsbow-popup.png");
    player.Step(
        "Help", [](CPlayer& p, int t) {
            if (p.Idle() && t % 20 == 10) {
                ClickControl(p, "Windows\\NewTool\\Help");
            }
        },
        [](CPlayer&) { return HelpPageShown("Page 4"); }, 45);
    Wait(player, "read the help", 20);
    player.Shot("tobinsbow-help.png");
    player.Expect("Tobin's next line waits under the help", [](CPlayer&) {
        const CAIWindow* talk = CWindowsManager::Instance().FindWindow(hashstring("Windows\\Dialog"), true);
        return HelpPageShown("Page 4") && !(talk && talk->IsOpen());
    });
    player.Step(
        "Ok on the help",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 20 == 5) {
                ClickControl(p, "Help\\DonePage");
            }
        },
        [](CPlayer&) { return !CPlayer::Exists("HelpPage Dialog") && !CPlayer::Exists("NewTool Window"); }, 200);
    player.Step(
        "Tobin's last words",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 40 == 39 && CPlayer::Talking()) {
                ReadOnInTalk(p);
            }
        },
        [](CPlayer&) { return !CPlayer::Talking() && Held("Arrows") == 5; }, 1500);
    Play(game, player, "Arrows", 10);

    EXPECT_TRUE(CInventoryManager::Instance().IsToolAvailable("Bow"));
}
