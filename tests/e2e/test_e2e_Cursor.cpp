// The cursor in the running game, by the replayed mouse on topic 6's shore:
// its kinds over a person and over deep water, an item dragged out of the
// bag riding on it, and the trap set by two clicks (one on its button, one
// on the sand) with the crabs of the topic about. Each kind is checked as
// the player sees it: its picture drawn on top, under the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "engine/broker/CBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"

namespace {

// Drives one game run through a step machine in the onTick lambda. Once a new game plays, it
// switches to topic 6 and fills the bag. It then steers the replayed mouse over Bran and over deep
// water, drags a banana out of the bag, and sets a trap with two clicks. Helpers read the cursor
// entity's visible children, count matching pixels of the last frame around the pointer, and turn
// level coordinates into screen ones through the viewport origin. Each step stores flags and
// counts in locals captured by reference, and the expectations after Run check them all, so one
// failing step does not hide the others.
constexpr int kStartTick = 5;
const CVector2 kBran(-600.0f, 450.0f);   // where the topics put him

// Screen coordinates throughout are level coordinates minus this origin; only its x and y are
// used.
CVector2 View()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

// A missing mouse parameter reads as -1, which puts the sampling box of SeenNearPointer partly off
// the frame, where it is clipped.
CVector2 Pointer()
{
    CBroker& broker = CBroker::Instance();
    return CVector2(broker.GetFloatSubParameterRet("Mouse\\fXPosition", -1.0f),
                    broker.GetFloatSubParameterRet("Mouse\\fYPosition", -1.0f));
}

void PointAtLevel(CGameHarness& game, const CVector2& level)
{
    // For example, level (500, 300) with the view at (200, 100) becomes screen (300, 200); lround
    // picks the nearest pixel instead of truncating toward zero.
    const CVector2 at = level - View();
    game.m_pReplay->MoveMouseTo(int(std::lround(at.x)), int(std::lround(at.y)));
}

// The cursor's children that are shown with a picture, by name.
std::vector<std::string> ShownOnCursor()
{
    std::vector<std::string> shown;
    const CEntity* cursor = Entity("WorldCursor");
    // With no cursor entity the list is empty; the list is only printed as failure text, not
    // asserted on.
    for (const CEntity* child = cursor ? cursor->GetFirstChild() : nullptr; child; child = child->GetNext()) {
        if (child->IsVisibleGlobal()) {
            shown.push_back(child->GetName());
        }
    }
    return shown;
}

bool Shows(const std::string& kind)
{
    const CEntity* cursor = Entity("WorldCursor");
    const CEntity* picture = cursor ? cursor->GetChildByName(kind) : nullptr;
    // A visible child with no model counts as not shown, so only a drawn picture passes.
    return picture && picture->IsVisibleGlobal() && picture->GetModel();
}

// Texels of the last frame within 40 units of the pointer that pass the
// test: what the eye sees of the cursor's picture (and what it carries).
int SeenNearPointer(const CGameHarness& game, const std::function<bool(int r, int g, int b)>& test)
{
    const CVector2 at = Pointer();
    int            seen = 0;
    const int      w = int(game.m_iFrameWidth), h = int(game.m_iFrameHeight);
    // The box is 81 by 81 texels centred on the truncated pointer; texels off the frame are
    // skipped, so a pointer in a corner samples only about a quarter of it.
    for (int y = int(at.y) - 40; y <= int(at.y) + 40; ++y) {
        for (int x = int(at.x) - 40; x <= int(at.x) + 40; ++x) {
            if (x < 0 || y < 0 || x >= w || y >= h) {
                continue;
            }
            // The frame is stored row-major with width w, and each texel holds red in bits 16 to
            // 23, green in 8 to 15 and blue in 0 to 7.
            const uint32_t c = game.m_lastFrame[size_t(y) * size_t(w) + size_t(x)];
            seen += test(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)) ? 1 : 0;
        }
    }
    return seen;
}

// Each test is a per-channel range; a texel counts only when all three bounds hold.
bool Skin(int r, int g, int b) { return r > 235 && g > 200 && g < 235 && b > 160 && b < 200; }
bool FloatRed(int r, int g, int b) { return r > 210 && g < 60 && b < 60; }
// The banana's yellow tile.
bool TileYellow(int r, int g, int b) { return r > 150 && g > 110 && b < 80; }

// The bag's slot window that holds the item, or null.
CEntity* SlotOf(const char* item)
{
    // Null when the inventory window is not live, has no owner, or lacks a "Slots Window" child.
    const CAIInventoryWindow* window = CAIInventoryWindow::GetLiveInstance();
    CEntity* slots = window && window->GetOwner() ? window->GetOwner()->GetChildByName("Slots Window") : nullptr;
    int32_t     amount = 0;
    std::string id;
    // Slots are numbered from 1 to GetNumSlots inclusive; the first slot whose item id equals the
    // name wins, and its window is the child "Slot<n>".
    for (int n = 1; slots && n <= CInventoryManager::Instance().GetNumSlots(); ++n) {
        if (CInventoryManager::Instance().GetSlotItem(n, id, amount) && id == item) {
            return slots->GetChildByName("Slot" + std::to_string(n));
        }
    }
    return nullptr;
}

// Deep water on the screen, a little way from the hero; the hero's point
// when there is none.
CVector2 DeepWaterOnScreen(const CVector2& from)
{
    const CLevel& level = CLevelManager::Instance().GetLevel();
    // Scans a 10-unit grid right of the starting point, column by column, dx from 100 to 690 and
    // dy from -250 to 290. The first point that lies inside the screen box 80..900 by 140..560
    // wins, but only if the low four bits of its collision byte equal FishingWater.
    for (float dx = 100.0f; dx < 700.0f; dx += 10.0f) {
        for (float dy = -250.0f; dy < 300.0f; dy += 10.0f) {
            const CVector2 at = from + CVector2(dx, dy);
            const CVector2 screen = at - View();
            CollisionCell  cell;
            if (screen.x > 80.0f && screen.x < 900.0f && screen.y > 140.0f && screen.y < 560.0f &&
                CLevel::WorldToCollisionCell(at, cell, true) &&
                (level.GetCollisionByte(cell) & 0x0F) == uint8_t(CollisionCellType::FishingWater)) {
                return at;
            }
        }
    }
    // Falling back to the hero's point lets the floater checks fail instead of the run stopping.
    return from;
}

CAITrap* Trap() { return CAITrap::GetLiveInstance(); }

int Crabs()
{
    int crabs = 0;
    // Counts active, unkilled entities named "Crab"; pending ones are not looked at.
    for (const CEntity* entity : gaEntityManager::Instance().GetActiveEntities()) {
        crabs += entity->GetName() == "Crab" && !entity->IsKilled() ? 1 : 0;
    }
    return crabs;
}

}  // namespace

TEST(E2ECursor, KindsOverThingsADraggedItemAndTheTrapSetByClicks)
{
    CGameHarness game;
    game.m_bWindow = true;
    // Every step must finish within these 1500 ticks, or the final EXPECT_EQ(step, DONE) fails.
    game.m_iTicks = 1500;

    // Steps only move forward through next, which also stamps stepTick so that s starts again at
    // 0.
    enum eStep { START, TOPIC, PERSON, WATER, BAG, TRAP, TRAP_SET, DONE };
    int      step = START, stepTick = -1;
    CVector2 sand, water;
    bool     hand = false, floater = false, dragHolder = false, dragIcon = false, dragHand = false;
    int      handSeen = 0, floaterSeen = 0, iconSeen = 0, handSeenDragging = 0;
    bool     told = false, follows = false, trapDrag = false, trapNear = false, walkedToTrap = false;
    bool     trapOpen = false, trapShown = false;
    int      crabs = 0;
    std::vector<std::string> overPerson, overWater, whileDragging;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        // Queues a screenshot for the harness to write at the given tick.
        const auto picture = [&game](int at, const char* name) { game.m_screenshotsAt.push_back({at, name}); };
        const auto next = [&](int to) {
            step = to;
            stepTick = tick;
        };
        const int s = tick - stepTick;
        // The new game is posted once; START then waits until play has begun and a hero exists.
        if (tick == kStartTick) {
            PostNewGame("Pointer");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        // From PERSON on, energy is set back to 100 every tick, so it cannot fall during the later
        // steps.
        if (step >= PERSON) {
            CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        }
        switch (step) {
        case START:
            if (Playing() && hero) {
                CAIGameLogic::SetTopic(6);
                next(TOPIC);
            }
            break;
        case TOPIC:
            // s > 30 leaves 30 ticks after SetTopic before the shore is set up.
            if (Playing() && hero && CScenarioTopic::Instance().GetTopic() == 6 && s > 30) {
                // The shore's inner column of sand, south of the crabs; deep
                // water down and right of it.
                sand = CLevel::CollisionCellToWorld(CollisionCell{505, 512});
                // Slot count and capacity are set before the items are added; SlotOf later walks
                // these 12 slots.
                CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iNumSlots", 12);
                CBroker::Instance().SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 10);
                CInventoryManager::Instance().AddTool("FishingRod", true, false);
                CInventoryManager::Instance().AddItemToInventory("Banana", 3, false, false);
                // Beside Bran in the glade: he wants to talk (a person with
                // nothing to say shows the arrow).
                hero->SetPosition(kBran + CVector2(90.0f, 40.0f));
                next(PERSON);
            }
            break;
        case PERSON:
            if (s == 20) {
                // The pointer is placed on Bran's shown picture; the cursor gets six ticks before
                // it is read at s 26.
                EXPECT_TRUE(game.PointAt(ShownPicture(Entity("Bran"))));
            }
            if (s == 26) {
                overPerson = ShownOnCursor();
                hand = Shows("Hand");
                picture(tick, "cursor-over-person.png");
            }
            if (s == 28) {
                // The pixels are counted two ticks after the cursor state is read, so the stored
                // frame is a later one than the screenshot's tick.
                handSeen = SeenNearPointer(game, Skin);
                // The hero is moved near the sand now; the water search 20 ticks later starts from
                // his new ground position.
                hero->SetPosition(sand - CVector2(90.0f, 30.0f));
            }
            if (s == 48) {
                water = DeepWaterOnScreen(hero->GetGroundPosition());
                PointAtLevel(game, water);
                next(WATER);
            }
            break;
        case WATER:
            if (s == 6) {
                overWater = ShownOnCursor();
                floater = Shows("Floater");
                picture(tick, "cursor-over-water.png");
            }
            if (s == 8) {
                floaterSeen = SeenNearPointer(game, FloatRed);
                // Pointing at the HUD bag button and clicking two ticks later opens the bag that
                // BAG reads.
                EXPECT_TRUE(game.PointAt(Entity("HUDInventory")));
            }
            if (s == 10) {
                game.ClickLeft();
                next(BAG);
            }
            break;
        case BAG:
            if (s == 30) {
                // The bag has had 30 ticks to open before its slot is looked up.
                EXPECT_TRUE(game.PointAt(SlotOf("Banana")));
            }
            if (s == 32) {
                // The button is pressed on the slot and held; the relative move three ticks later
                // turns the press into a drag.
                game.m_pReplay->MouseButton(0, true);
            }
            if (s == 35) {
                game.m_pReplay->MoveMouse(-120, -40);
            }
            if (s == 40) {
                whileDragging = ShownOnCursor();
                const CEntity* cursor = Entity("WorldCursor");
                const CEntity* holder = cursor ? cursor->GetChildByName("DragNDrop Icon Holder") : nullptr;
                dragHolder = holder && holder->IsVisibleGlobal();
                const CEntity* icon = holder ? holder->FindDescendantByName("Banana Icon") : nullptr;
                dragIcon = icon && icon->IsVisibleGlobal();
                // Either drag hand is accepted; the test does not depend on which one shows over
                // this spot.
                dragHand = Shows("HandNoDrop") || Shows("HandDrag");
                picture(tick, "cursor-drag-from-bag.png");
            }
            if (s == 42) {
                iconSeen = SeenNearPointer(game, TileYellow);
                handSeenDragging = SeenNearPointer(game, Skin);
                // Pixels are counted before the button is released, while the banana still rides
                // on the cursor.
                game.m_pReplay->MouseButton(0, false);
            }
            if (s == 46) {
                // The bag is closed through its close button before the trap button is clicked.
                EXPECT_TRUE(game.PointAt(Entity("InvClose")));
            }
            if (s == 48) {
                game.ClickLeft();
            }
            if (s == 70) {
                EXPECT_TRUE(game.PointAt(Entity("HUDTrap")));
            }
            if (s == 74) {
                // The trap button click starts placement; TRAP then expects the placement hint as
                // a flying text.
                game.ClickLeft();
                next(TRAP);
            }
            break;
        case TRAP:
            if (s == 3) {
                // The hint is compared with the translated text, because the flying texts show it
                // already translated.
                const std::string hint = CLocalisation::Instance().TranslateString("pop_trapplace");
                for (const std::string& text : ShownFlyingTexts()) {
                    told = told || text == hint;
                }
                PointAtLevel(game, sand);
            }
            if (s == 8 && Trap()) {
                // Eight ticks after the pointer moves to the sand, the trap should be in the
                // follow-the-mouse state.
                follows = Trap()->eTrapState == CAITrap::TRAP_FOLLOWS_MOUSE;
                trapDrag = Shows("HandDrag");
                const CEntity* owner = Trap()->GetOwner();
                // Row 3 of the global matrix is the owner's translation; its x and y must lie
                // within 40 units of the pointer.
                trapNear = owner && owner->IsVisibleGlobal() &&
                           Length(CVector2(owner->GetGlobalMatrix().m[3][0], owner->GetGlobalMatrix().m[3][1]) -
                                  Pointer()) < 40.0f;
                picture(tick, "cursor-trap-follows.png");
            }
            if (s == 10) {
                // The second click, on the sand, fixes the spot; four ticks later the trap should
                // be carried there.
                game.ClickLeft();
            }
            if (s == 14 && Trap()) {
                walkedToTrap = Trap()->eTrapState == CAITrap::TRAP_CARRIED;
                next(TRAP_SET);
            }
            break;
        case TRAP_SET:
            // Waits for TRAP_OPEN with no fixed tick; the crabs are counted once, and the
            // screenshot is taken two ticks later.
            if (Trap() && Trap()->eTrapState == CAITrap::TRAP_OPEN) {
                trapOpen = true;
                const CEntity* owner = Trap()->GetOwner();
                const CEntity* open = owner->GetChildByName("Open");
                trapShown = owner->IsVisibleGlobal() && open && open->IsVisibleGlobal();
                crabs = Crabs();
                picture(tick + 2, "cursor-trap-set.png");
                next(DONE);
            }
            // After 600 ticks the step gives up, but it still reaches DONE, so the failure shows
            // only through trapOpen and trapShown.
            if (s > 600) {
                crabs = Crabs();
                next(DONE);
            }
            break;
        default:
            break;
        }
    };
    game.Run();

    // Joins names with ';' for the failure messages of the cursor checks.
    const auto joined = [](const std::vector<std::string>& names) {
        std::string all;
        for (const std::string& name : names) {
            all += name + ";";
        }
        return all;
    };
    EXPECT_EQ(step, DONE);
    EXPECT_TRUE(hand) << joined(overPerson);
    EXPECT_GT(handSeen, 40);
    EXPECT_TRUE(floater) << joined(overWater);
    EXPECT_GT(floaterSeen, 20);
    EXPECT_TRUE(dragHolder) << joined(whileDragging);
    EXPECT_TRUE(dragIcon);
    EXPECT_TRUE(dragHand) << joined(whileDragging);
    EXPECT_GT(iconSeen, 200);
    EXPECT_GT(handSeenDragging, 40);
    EXPECT_TRUE(told);
    EXPECT_TRUE(follows);
    EXPECT_TRUE(trapDrag);
    EXPECT_TRUE(trapNear);
    EXPECT_TRUE(walkedToTrap);
    EXPECT_TRUE(trapOpen);
    EXPECT_TRUE(trapShown);
    EXPECT_GT(crabs, 0);
}
