// What a player reads in the running demo, played with the mouse: a chapter
// card waits for the last chapter's pop-up and then covers the whole screen;
// help balloons on world objects are drawn in front of the
// world; a long talk line wraps between the portraits; the task bar is empty
// before there is a task (the notifiers say who wants to talk); the task list
// opens with two tasks;
// the pause menu hides under its help page; item tiles and names agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Main/CMyD3DApplication.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/Windows/CAINewBonusWindows.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/localisation/CLocalisation.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"
#include "tests/e2e/playthrough/CPlayer.h"
#include "tests/e2e/playthrough/Menus.h"

namespace {

constexpr int kStartTick = 5;

CEntity* ControlEntity(const char* id)
{
    const CFrontendManager*   frontend = CFrontendManager::GetLiveInstance();
    const CAIFrontendControl* control  = frontend ? frontend->FindControl(hashstring(id), true) : nullptr;
    return control ? control->GetOwner() : nullptr;
}

bool WindowShown(const CAIWindow* window) { return window && window->GetState() == Shown; }
bool WindowOpen(const CAIWindow* window) { return window && window->IsOpen(); }

// A player's click: the pointer goes onto the thing now, the button goes
// down two ticks later and up in the tick after.
class CPlayerHand
{
public:
    explicit CPlayerHand(CGameHarness& game) : m_game(game) {}

    // False while a click is under way or the thing cannot be pointed at.
    bool Click(const CEntity* entity, int tick)
    {
        if (Busy(tick) || !m_game.PointAt(entity)) {
            return false;
        }
        m_iPressTick = tick + 2;
        return true;
    }
    bool ClickControl(const char* id, int tick) { return Click(ControlEntity(id), tick); }
    void Step(int tick)
    {
        if (tick == m_iPressTick) {
            m_game.ClickLeft();
        }
    }
    bool Busy(int tick) const { return tick <= m_iPressTick + 1; }

private:
    CGameHarness& m_game;
    int           m_iPressTick = -10;
};

// The pixel of the last frame kept at a point of the 1024 x 768 screen.
uint32_t Pixel(const CGameHarness& game, int x, int y)
{
    if (game.m_iFrameWidth == 0 || game.m_iFrameHeight == 0) {
        return 0;
    }
    const size_t px = size_t(x) * game.m_iFrameWidth / 1024, py = size_t(y) * game.m_iFrameHeight / 768;
    return game.m_lastFrame[py * game.m_iFrameWidth + px];
}

int ColourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    }
    return d;
}

// The depth nearest the eye among the drawn things of the level's layers.
float NearestWorldDepth(const CEntity& root, const CEntity* skip)
{
    float nearest = FLT_MAX;
    for (const CEntity* child = root.GetFirstChild(); child; child = child->GetNext()) {
        if (child == skip) {
            continue;
        }
        if ((child->GetModel() || child->IsTextLabel()) && child->IsVisibleGlobal()) {
            nearest = std::min(nearest, child->GetGlobalMatrix().m[3][2]);
        }
        nearest = std::min(nearest, NearestWorldDepth(*child, skip));
    }
    return nearest;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream       in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Items whose tile (the short caption on the bag's, the task bar's and the
// informers' icons) says something else than the item's name: every word of
// the caption must begin a word of the name ("Mush" for "Mushroom").
std::vector<std::string> TileNameMismatches()
{
    static const char* const kItems[] = {
        "Lumber",         "Timber",         "Baked Apple",    "Magic Potion 1", "Magic Potion 2", "Magic Potion 3",
        "Magic Potion 4", "Magic Potion 5", "Fish Soup",      "Crab Meat",      "Boar Meat",      "Carrot",
        "Fish",           "Mushroom",       "Arrows",         "Old Coin",
    };
    const auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream       in(text);
        for (std::string word; in >> word;) {
            out.push_back(word);
        }
        return out;
    };
    std::vector<std::string> mismatches;
    for (const char* item : kItems) {
        CEntity* icon = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(std::string(item) + " Icon"));
        if (!icon) {
            mismatches.push_back(std::string(item) + ": no icon");
            continue;
        }
        const std::string              caption = icon->GetText();
        const std::vector<std::string> name    = words(CLocalisation::Instance().TranslateString(item));
        icon->Kill();
        for (const std::string& word : words(caption)) {
            const bool begins = std::any_of(name.begin(), name.end(),
                                            [&word](const std::string& n) { return n.compare(0, word.size(), word) == 0; });
            if (!begins) {
                mismatches.push_back(std::string(item) + ": '" + caption + "'");
                break;
            }
        }
    }
    return mismatches;
}

}  // namespace

TEST(EndToEnd, ChapterCardWaitsForTheLastChaptersPopUp)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 3000;
    CPlayerHand hand(game);

    enum eStep { PLAY, GIVE, ANSWER, CARD, DONE };
    int  step = PLAY, stepTick = 0;
    bool cardOverPopUp = false, cardWithWindow = false, cardShown = false;
    int  cardTick = -1;
    const auto next = [&](int tick) {
        ++step;
        stepTick = tick;
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        hand.Step(tick);
        if (tick == kStartTick) {
            PostNewGame();
        }
        const CEntity* card = Entity("Topic2 SplashScreen");
        if (card) {
            cardOverPopUp  = cardOverPopUp || WindowOpen(CAINewToolWindow::GetInstance());
            cardWithWindow = cardWithWindow || CWindowsManager::Instance().IsAnyWindowOpen();
        }
        const int t = tick - stepTick;
        switch (step) {
        case PLAY:
            if (Playing()) {
                next(tick);
            }
            break;
        case GIVE:
            // As the end of the first topic does: the spade is given, its
            // pop-up comes up and the scenario moves on to the next topic.
            if (t == 20) {
                CInventoryManager::Instance().AddTool("Spade", false, true);
            }
            if (t > 20 && CAINewToolWindow::GetInstance()) {
                CAIGameLogic::SetTopic(2);
                next(tick);
            }
            break;
        case ANSWER:
            if (WindowShown(CAINewToolWindow::GetInstance()) && !hand.Busy(tick)) {
                hand.ClickControl("Windows\\NewTool\\Close", tick);
            }
            if (card) {
                cardTick = tick;
                next(tick);
            }
            break;
        case CARD:
            if (card && t == 50) {
                game.m_screenshotsAt.push_back({tick, "cards-chapter-two.png"});
                cardShown = true;
            }
            if (!card && Playing()) {
                next(tick);
                game.m_iTicks = tick + 2;
            }
            break;
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_EQ(step, DONE);
    EXPECT_GT(cardTick, 0) << "the chapter two card came";
    EXPECT_FALSE(cardOverPopUp) << "the card came while the spade's pop-up was up";
    EXPECT_FALSE(cardWithWindow);
    EXPECT_TRUE(cardShown);
    EXPECT_TRUE(CInventoryManager::Instance().IsToolAvailable("Spade"));
}

// The card's frame against the play frame: the card covers the display's
// buttons and the level wholly.
TEST(EndToEnd, ChapterCardCoversTheScreen)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 900;
    std::vector<uint32_t> cardFrame;
    int                   cardTick = -1, playTick = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == kStartTick) {
            PostNewGame();
        }
        const CEntity* card = Entity("Topic1 SplashScreen");
        if (card && cardTick < 0) {
            cardTick = tick;
            // Past the card's fade-in, before it fades out again.
            game.m_screenshotsAt.push_back({tick + 45, "cards-chapter-one.png"});
        }
        if (game.m_screenshotsWritten.size() == 1 && cardFrame.empty()) {
            cardFrame = game.m_lastFrame;
        }
        if (playTick < 0 && Playing() && !card) {
            playTick = tick;
            game.m_screenshotsAt.push_back({tick + 60, "cards-play-one.png"});
            game.m_iTicks = tick + 62;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    ASSERT_EQ(game.m_screenshotsWritten.size(), 2u);
    ASSERT_FALSE(cardFrame.empty());
    const std::vector<uint32_t> play = game.m_lastFrame;
    // The display's buttons, the plate, the mini map and the level around
    // the hero: each point of the card differs from play.
    const struct { const char* what; int x, y; } points[] = {
        {"Bag button", 532, 732}, {"Menu button", 916, 732}, {"plate", 190, 700},
        {"mini map", 940, 60},    {"level", 200, 300},       {"level", 800, 500},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        game.m_lastFrame = cardFrame;
        const uint32_t onCard = Pixel(game, p.x, p.y);
        game.m_lastFrame = play;
        const uint32_t inPlay = Pixel(game, p.x, p.y);
        EXPECT_GT(ColourDistance(onCard, inPlay), 30) << std::hex << onCard << " " << inPlay;
    }
}

TEST(EndToEnd, TextsAPlayerReads)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_iTicks  = 4000;
    CPlayerHand hand(game);

    enum eStep { PLAY, TALK, TALKING, BALLOON, TWO_TASKS, LIST, MENU, HELP, DONE_HELP, DONE };
    int         step = PLAY, stepTick = 0;
    std::string waitingText, talkText;
    float       balloonDepth = FLT_MAX, worldDepth = -FLT_MAX, widestLine = 0.0f, textLeft = 0, textRight = 0;
    float       portraitLeft = 0, portraitRight = 0;
    bool        listOpened = false, menuUnderHelp = false, menuBack = false, helpShown = false;
    std::vector<std::string> tileMismatches;
    const auto  next = [&](int tick) {
        ++step;
        stepTick = tick;
    };
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        hand.Step(tick);
        if (tick == kStartTick) {
            PostNewGame();
        }
        const int t = tick - stepTick;
        switch (step) {
        case PLAY:
            if (Playing()) {
                tileMismatches = TileNameMismatches();
                next(tick);
            }
            break;
        case TALK:
            // Before the first talk there is no task: the bar shows none,
            // not a stale line.
            if (t == 60) {
                if (CAITaskBar* bar = CAITaskBar::GetLiveInstance()) {
                    if (const CEntity* slot = bar->GetOwner()->GetChildByName("Slot")) {
                        if (const CEntity* text = slot->GetChildByName("Task Text")) {
                            waitingText = text->GetText();
                        }
                    }
                }
            }
            if (t == 65) {
                hand.Click(ShownPicture(CScenarioTopic::Instance().GetObjectEntity(hashstring("Tobin"), true)), tick);
            }
            if (CEntity* text = ControlEntity("DialogText")) {
                if (!text->GetText().empty() && text->IsVisibleGlobal()) {
                    talkText = text->GetText();
                    if (CD3DFont* font = text->GetTextLabelFont()) {
                        for (const std::string& line : Lines(talkText)) {
                            widestLine = std::max(widestLine, font->MeasureTextScaled(line.c_str(), 1.0f, 1.0f).x);
                        }
                    }
                    // The text is centred on its entity.
                    const float centre = text->GetGlobalMatrix().m[3][0];
                    textLeft           = centre - widestLine * 0.5f;
                    textRight          = centre + widestLine * 0.5f;
                    for (const CEntity* child = text->GetParent()->GetFirstChild(); child; child = child->GetNext()) {
                        if (child->GetName().find("Portrait") == 0 && child->IsVisibleGlobal()) {
                            const CBox& box = child->GetWorldBB();
                            if (box.vMax.x < 512.0f) {
                                portraitLeft = box.vMax.x;
                            } else {
                                portraitRight = box.vMin.x;
                            }
                        }
                    }
                    game.m_screenshotsAt.push_back({tick + 15, "texts-talk.png"});
                    next(tick);
                }
            }
            break;
        case TALKING:
            // Click on through the talk, on its panel.
            if (CTasksManager::GetNumTasks() >= 1 && !WindowOpen(CWindowsManager::Instance().FindWindow(
                                                          hashstring("Windows\\Dialog"), true))) {
                next(tick);
            } else if (t % 30 == 20) {
                // Tobin's card, while it is up, is read on by its Proceed.
                const CEntity* proceed = ControlEntity("InfoCard\\Proceed");
                hand.Click(proceed && proceed->IsVisibleGlobal() ? proceed : ControlEntity("DialogText"), tick);
            }
            break;
        case BALLOON: {
            // With the task given, the tutorial hangs its balloon on Tobin.
            const CEntity* balloon = Entity("BaloonHelp9 - RedNPC");
            const CEntity* level   = Entity("GameRoot");
            if (balloon && level && balloon->GetParent() && t > 5) {
                balloonDepth = balloon->GetGlobalMatrix().m[3][2];
                worldDepth   = NearestWorldDepth(*level, balloon);
                game.m_screenshotsAt.push_back({tick, "texts-balloon.png"});
                next(tick);
            }
            if (t > 1500) {
                next(tick);
            }
            break;
        }
        case TWO_TASKS:
            if (t == 1) {
                CTasksManager::Instance().CreateContactWithTask("Mara", "Gorm", "", "");
            }
            if (t == 40) {
                hand.ClickControl("HUD\\TaskList", tick);
            }
            if (CAITaskBar::IsTaskListOpen()) {
                listOpened = true;
                game.m_screenshotsAt.push_back({tick + 30, "texts-task-list.png"});
                next(tick);
            }
            if (t > 200) {
                next(tick);
            }
            break;
        case LIST:
            if (t == 60) {
                hand.ClickControl("HUD\\TaskList", tick);
            }
            if (t > 60 && !CAITaskBar::IsTaskListOpen()) {
                next(tick);
            }
            break;
        case MENU:
            if (t == 30) {
                hand.ClickControl("Menu", tick);
            }
            if (CAIPauseDialog::GetInstance() && CAIPauseDialog::GetInstance()->GetState() == CAIPauseDialog::Open) {
                next(tick);
            }
            break;
        case HELP:
            if (t == 10) {
                hand.ClickControl("Pause\\Help", tick);
            }
            if (t == 30) {
                const CAIDialog* help  = CFrontendManager::Instance().FindDialog(hashstring("Help"));
                const CAIDialog* pause = CFrontendManager::Instance().FindDialog(hashstring("Pause"));
                helpShown     = help && help->GetOwner()->IsVisibleGlobal();
                menuUnderHelp = pause && pause->GetOwner()->IsVisibleGlobal();
                game.m_screenshotsAt.push_back({tick, "texts-help-over-menu.png"});
                next(tick);
            }
            break;
        case DONE_HELP:
            if (t == 10) {
                hand.ClickControl("Help\\Done", tick);
            }
            if (t == 30) {
                const CAIDialog* pause = CFrontendManager::Instance().FindDialog(hashstring("Pause"));
                menuBack = pause && pause->GetOwner()->IsVisibleGlobal();
                next(tick);
                game.m_iTicks = tick + 2;
            }
            break;
        default:
            break;
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_EQ(step, DONE);

    EXPECT_TRUE(tileMismatches.empty()) << ::testing::PrintToString(tileMismatches);
    EXPECT_EQ(CLocalisation::Instance().TranslateString("Magic Potion 3"), "Guard Potion");
    EXPECT_TRUE(waitingText.empty()) << "task bar with no task: '" << waitingText << "'";
    EXPECT_LT(balloonDepth, worldDepth) << "the balloon on Tobin is drawn behind part of the world";

    ASSERT_FALSE(talkText.empty());
    EXPECT_GT(Lines(talkText).size(), 1u) << talkText;
    EXPECT_LE(widestLine, 600.0f) << talkText;
    EXPECT_GT(portraitLeft, 0.0f);
    EXPECT_GT(portraitRight, 0.0f);
    EXPECT_GT(textLeft, portraitLeft) << "the line runs over the left portrait";
    EXPECT_LT(textRight, portraitRight) << "the line runs over the right portrait";

    EXPECT_TRUE(listOpened) << "the task list did not open with two tasks";
    EXPECT_TRUE(helpShown);
    EXPECT_FALSE(menuUnderHelp) << "the pause menu shows through its help page";
    EXPECT_TRUE(menuBack);
}

namespace {

// The display's Map and Bag buttons, as a player sees them at the screen's
// bottom: their faces are far brighter than the evening sky of the loading
// window and the cards, and than the black of a scene not yet drawn.
bool DisplayButtonsDrawn(const CGameHarness& game)
{
    const auto bright = [&game](int x, int y) {
        const uint32_t p = Pixel(game, x, y);
        return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF) > 120;
    };
    return bright(460, 686) && bright(460, 732);
}

// The entity or one of its parts is what the pointer finds at a screen
// point: the topmost thing a player sees there.
bool TopmostAtIsPartOf(float x, float y, const CEntity& root)
{
    for (const CEntity* e = gaHitManager::Instance().GetTopmostMouseHitAt(x, y); e; e = e->GetParent()) {
        if (e == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A new game started with the mouse: from the click on Play to the first
// play frame, no frame shows the display (over the level not yet loaded)
// before the loading window covers the screen. In play, the map opened
// from the display: the autosave's "Game saved" is written clear of it (a
// window's caption lies where the notice was).
TEST(EndToEnd, NewGameShowsNoBareSceneAndTheSaveNoticeStaysClearOfWindows)
{
    CGameHarness game;
    game.m_bWindow        = true;
    game.m_iTicks         = 6000;
    game.m_iTicksPerFrame  = 1;      // every frame a player could see
    game.m_bReadEveryFrame = true;
    CPlayer player(game);
    StartNewGame(player);
    Wait(player, "the card fades in and out", 10);
    WaitFor(player, "play, the card gone", [](CPlayer&) { return Playing() && !Entity("Topic1 SplashScreen"); });
    player.Step(
        "the map opened from the display",
        [](CPlayer& p, int t) {
            if (p.Idle() && t % 60 == 0) {
                ClickControl(p, "HUD\\Map");
            }
        },
        [](CPlayer&) {
            const CEntity* map = Entity("Map Window");
            return map && map->IsVisibleGlobal();
        },
        600);
    bool noticeSeen = false, noticeOverMap = false;
    int  noticeTicks = 0;
    player.Step(
        "the autosave's notice with the map open", [](CPlayer&, int) {},
        [&](CPlayer&) {
            const CEntity* notice = Entity("System Text Message");
            const CEntity* map    = Entity("Map Window");
            // Placed by its first tick, a few ticks after it was made.
            if (!notice || !notice->IsVisibleGlobal() || !map || ++noticeTicks < 4) {
                return false;
            }
            const CMatrix& at = notice->GetGlobalMatrix();
            noticeSeen        = true;
            noticeOverMap     = TopmostAtIsPartOf(at.m[3][0], at.m[3][1], *map);
            return true;
        },
        2400);
    player.Shot("cards-save-notice-with-the-map.png");
    // The notice before the save is written in the middle of the display's
    // buttons' band, centred on (512, 640) in the large font: over none of
    // them.
    std::vector<std::string> buttonsUnderTheNotice = {"not measured"};
    player.Expect("the autosave's first notice measured against the display's buttons", [&](CPlayer&) {
        CD3DFont* font = CFontManager::Instance().GetFont(hashstring("Large"));
        if (!font) {
            return false;
        }
        const std::string text   = CLocalisation::Instance().TranslateString("pop_autosaving");
        const CVector2    extent = font->MeasureTextScaled(text.c_str(), 1.0f, 1.0f);
        const float left = 512.0f - extent.x * 0.5f, right = 512.0f + extent.x * 0.5f;
        const float top = 640.0f - extent.y * 0.5f, bottom = 640.0f + extent.y * 0.5f;
        buttonsUnderTheNotice.clear();
        for (const char* name : {"HUDTrap", "HUDMagicRecipeList", "HUDMap", "HUDCollection", "HUDRecipeList",
                                 "HUDInventory", "HUDTrophyRoom", "HUDMenu"}) {
            const CEntity* button = Entity(name);
            if (!button) {
                buttonsUnderTheNotice.push_back(std::string(name) + " missing");
                continue;
            }
            const CBox b = button->CalcSubtreeBoundingBox(false);
            if (b.vMin.x < right && left < b.vMax.x && b.vMin.y < bottom && top < b.vMax.y) {
                buttonsUnderTheNotice.push_back(name);
            }
        }
        return true;
    });

    int  bareSceneFrames = 0, bareSceneTick = -1;
    bool logicLastTick   = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        // The frame kept now was drawn after the last tick: it belongs to
        // the game logic's start when the logic was there before it.
        if (logicLastTick && !Playing() && DisplayButtonsDrawn(game)) {
            ++bareSceneFrames;
            if (bareSceneTick < 0) {
                bareSceneTick = tick;
                game.WriteScreenshot("cards-bare-scene-before-loading.png");
            }
        }
        logicLastTick = CAIGameLogic::GetLiveInstance() != nullptr && !Playing();
        if (Playing()) {
            // Past the start, frames as the other tests draw them.
            game.m_iTicksPerFrame  = 2;
            game.m_bReadEveryFrame = false;
        }
        player.Tick(tick);
        if (player.Finished()) {
            game.EndWithin(3);
        }
    };
    ASSERT_EQ(game.Run(), 0);
    EXPECT_TRUE(player.Finished()) << "stopped at: " << player.FailedStep();
    EXPECT_EQ(bareSceneFrames, 0) << "the display over an empty level was drawn from tick " << bareSceneTick;
    EXPECT_TRUE(noticeSeen);
    EXPECT_FALSE(noticeOverMap) << "\"Game saved\" is written over the open map";
    EXPECT_TRUE(buttonsUnderTheNotice.empty()) << "the notice before a save is written over "
                                               << ::testing::PrintToString(buttonsUnderTheNotice);
}
