// The magics in the running game. No topic grants them yet, so the test gives
// the hero the five magic abilities and potions as play starts. The HUD's
// magic 1 button is clicked: the magic starts for one potion, its dial shows
// on the HUD and it ends on its 3,598th update. Then the teleport: button 5
// prepares it (the map window opens with its teleport rings, and no potion
// is taken); the ring of the shore's landing is pressed and the hero lands
// on the tag for one potion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/GameLogic/CAIGameLogic.h"
#include "engine/entity/gaEntityManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Magic/CMagicManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/GameStart.h"

namespace {

// Tick on which the profile is named and the start sequence is posted. Play begins some ticks
// later, and the later steps count their ticks from that first play tick.
constexpr int kStartTick = 5;
// The HUD's magic buttons, in screen units.
constexpr int kButtonX = 920;
constexpr int kMagic1Y = 420;
// Button 5 is only pointed at once magic 1 has ended, so the two clicks never overlap.
constexpr int kMagic5Y = 596;
// The landing is compared with exact equality against the hero's ground position, so the teleport
// must put the hero exactly on this point.
const CVector2 kLanding(400.0f, 200.0f);   // the topic's tag "Shore_Landing"

// Reads how many potions of the given magic type the inventory holds, through the item that
// PotionID maps the type to.
int Potions(int type)
{
    return CInventoryManager::Instance().GetInventoryItemAmount(CMagicManager::PotionID(type));
}

// Looks the control up by its hashed path, with the search flag set to true. The result is false
// when the control is missing, has no owner, or its owner is not visible globally.
bool Visible(const char* control)
{
    const CAIFrontendControl* found = CFrontendManager::Instance().FindControl(hashstring(control), true);
    return found && found->GetOwner() && found->GetOwner()->IsVisibleGlobal();
}

// Returns the dial's frame as its column plus four per row. For example, U 3 and V 1 give 3 + 1 *
// 4 = 7. Returns -1 when the control or its owner is missing, or when the owner's lifetime AI is
// not a texture animator, since dynamic_cast then yields null.
int ProgressFrame()
{
    const CAIFrontendControl* found = CFrontendManager::Instance().FindControl(hashstring("HUD\\Magic1\\Progress"), true);
    const auto* sheet = found && found->GetOwner()
                            ? dynamic_cast<const CAIAnimateTextureCoordinates*>(found->GetOwner()->GetLifeTimeAI())
                            : nullptr;
    return sheet ? sheet->GetStepU() + sheet->GetStepV() * 4 : -1;
}

}  // namespace

TEST(E2EMagic, TheHudButtonStartsATimedMagicAndTheTeleportLandsOnItsTag)
{
    CGameHarness game;
    game.m_bWindow = true;
    // The run needs about 3,597 ticks of magic plus the time to reach play and to teleport.
    // EndWithin stops the run earlier once the hero has landed.
    game.m_iTicks = 4300;
    // -1 stands for "not seen yet". Each tick is set once, on the first tick its condition holds,
    // and the later checks test it with < 0.
    int  playTick = -1, startTick = -1, endTick = -1, teleportTick = -1, landedTick = -1;
    int  potionsAfterStart = -1, potionsAfterPrepare = -1, potionsInTeleport = -1;
    int  frameEarly = -1, frameLate = -1;
    std::vector<std::string> panelOffScreen;
    // refusedMap starts true, so the check fails if the map step is never reached.
    bool panelShown = false, dialShown = false, movieInTeleport = false, refusedMap = true, ringsShown = false;
    CVector2 landedAt;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CBroker& broker = CBroker::Instance();
        if (tick == kStartTick) {
            broker.SetStringSubParameter("Profile\\sNewPlayerName", "Mage");
            PostAll({"ConfirmReplaceProfile"});
            PostStartSequence(false);
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        // Nothing below runs during the menus or loading, only in play with a live hero.
        if (GameLogicState() != CAIGameLogic::STATE_PLAY || !hero) {
            return;
        }
        CMagicManager&     magic     = CMagicManager::Instance();
        CInventoryManager& inventory = CInventoryManager::Instance();
        // Runs once, on the first play tick: the bag is sized, the five abilities are added, and
        // two potions each of types 1 and 5 are given.
        if (playTick < 0) {
            playTick = tick;
            broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
            broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
            for (int i = 1; i <= 5; ++i) {
                inventory.AddAbility("Ability_Magic_" + std::to_string(i), true);
            }
            // Two potions each: one is left after magic 1 starts, two are still there after the
            // teleport is prepared, and one is left after the teleport.
            inventory.AddItemToInventory(CMagicManager::PotionID(1), 2, false, false);
            inventory.AddItemToInventory(CMagicManager::PotionID(5), 2, false, false);
            game.m_screenshotsAt.push_back({tick + 25, "magic-hud.png"});
        }
        // t counts ticks from the first play tick.
        const int t = tick - playTick;
        // The display refreshes the panel every 20th tick.
        if (t == 30) {
            panelShown = Visible("HUD\\MagicPanel") && Visible("HUD\\Magic1\\Button");
            // Each row of the panel, its counter and dial too, lies on the screen.
            for (const std::string row : {"1", "2", "3", "4", "5"}) {
                for (const char* part : {"Button", "Counter", "Locked"}) {
                    const std::string name = "HUDMagic" + row + part;
                    const CEntity*    entity = gaEntityManager::Instance().GetEntityByName(name);
                    if (!entity) {
                        panelOffScreen.push_back(name + " missing");
                        continue;
                    }
                    const CBox box = entity->CalcSubtreeBoundingBox(false);
                    if (box.vMin.x < 0.0f || box.vMax.x > 1024.0f) {
                        panelOffScreen.push_back(name + " spans x " + std::to_string(box.vMin.x) + ".." +
                                                 std::to_string(box.vMax.x));
                    }
                }
            }
            // The mouse moves at t 30, the button goes down at t 32 and comes up at t 33, so move,
            // press and release each fall on their own tick.
            game.m_pReplay->MoveMouseTo(kButtonX, kMagic1Y);
        }
        if (t == 32) {
            game.m_pReplay->MouseButton(0, true);
        }
        if (t == 33) {
            game.m_pReplay->MouseButton(0, false);
        }
        // The start is found by polling the active magic type, so startTick is the first tick on
        // which magic 1 is active, not the tick of the click.
        if (startTick < 0 && magic.GetActiveMagicType() == 1) {
            startTick = tick;
            potionsAfterStart = Potions(1);
            game.m_screenshotsAt.push_back({tick + 1800, "magic-progress.png"});
        }
        // Ten ticks in, the dial must show frame 0. At 3,500 ticks, near the end, it must show
        // frame 7.
        if (startTick >= 0 && tick == startTick + 10) {
            dialShown  = Visible("HUD\\Magic1\\Progress");
            frameEarly = ProgressFrame();
        }
        if (startTick >= 0 && tick == startTick + 3500) {
            frameLate = ProgressFrame();
        }
        // The end is the first tick after the start on which no magic is active. The mouse goes to
        // button 5 at once, so the press at e 2 finds it there.
        if (startTick >= 0 && endTick < 0 && magic.GetActiveMagicType() == 0) {
            endTick = tick;
            game.m_pReplay->MoveMouseTo(kButtonX, kMagic5Y);
        }
        // Everything below waits for magic 1 to end.
        if (endTick < 0) {
            return;
        }
        const int e = tick - endTick;
        if (e == 2) {
            game.m_pReplay->MouseButton(0, true);
        }
        if (e == 3) {
            game.m_pReplay->MouseButton(0, false);
        }
        if (e == 30) {
            // Reads the run's log for the refusal message; its absence is expected.
            refusedMap          = game.Log().Contains("Magic5::PreActivating failed -- can't show map window.");
            potionsAfterPrepare = Potions(5);
            const CAIMapWindow* map = CAIMapWindow::GetLiveInstance();
            // The map, its owner and the layer are checked for null first, so a window that never
            // opened leaves ringsShown false.
            const CEntity* rings = map && map->GetOwner() ? map->GetOwner()->GetChildByName("Teleports Layer") : nullptr;
            ringsShown = map && map->GetState() == Shown && rings && rings->IsVisibleGlobal();
            game.m_screenshotsAt.push_back({tick + 1, "magic-map.png"});
        }
        if (e == 32) {
            // The ring is pressed by posting its button message rather than by a mouse click.
            PostButtonPressed("Map\\Shore_Landing");
        }
        // The teleport is taken as started on the first tick magic 5 is active. At that moment one
        // potion must be left and movie mode must be on.
        if (teleportTick < 0 && magic.GetActiveMagicType() == 5) {
            teleportTick      = tick;
            potionsInTeleport = Potions(5);
            movieInTeleport   = IsMovieModeOn();
            game.m_screenshotsAt.push_back({tick + 20, "magic-teleport.png"});
        }
        // Landing is the first tick with no magic active after the teleport. The landed shot at +5
        // falls before EndWithin(10) stops the run.
        if (teleportTick >= 0 && landedTick < 0 && magic.GetActiveMagicType() == 0) {
            landedTick = tick;
            landedAt   = hero->GetGroundPosition();
            game.m_screenshotsAt.push_back({tick + 5, "magic-landed.png"});
            game.EndWithin(10);
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    ASSERT_GE(playTick, 0) << "the game never started";

    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(panelOffScreen.empty()) << ::testing::PrintToString(panelOffScreen);
    ASSERT_GE(startTick, 0) << "the click started no magic";
    EXPECT_EQ(potionsAfterStart, 1);
    EXPECT_TRUE(dialShown);
    EXPECT_EQ(frameEarly, 0);
    EXPECT_EQ(frameLate, 7);
    // The start's tick runs the first update: the 3,598th is 3,597 ticks on.
    ASSERT_GE(endTick, 0) << "the magic never ended";
    EXPECT_EQ(endTick - startTick, 3597);

    EXPECT_FALSE(refusedMap);
    EXPECT_TRUE(ringsShown);
    EXPECT_EQ(potionsAfterPrepare, 2) << "preparing takes no potion";
    ASSERT_GE(teleportTick, 0) << "the teleport never started";
    EXPECT_EQ(potionsInTeleport, 1);
    EXPECT_TRUE(movieInTeleport);
    ASSERT_GE(landedTick, 0) << "the teleport never ended";
    EXPECT_EQ(landedAt, kLanding);
    // After the run, the potion count is still one and movie mode has been turned off.
    EXPECT_EQ(Potions(5), 1);
    EXPECT_FALSE(IsMovieModeOn());
    // Five shots are pushed, each exactly once under its guard: hud, progress, map, teleport and
    // landed.
    EXPECT_EQ(game.m_screenshotsWritten.size(), 5u);
}
