// Dark places as a player walks into them: the hero, put down on the
// meadow's side of the glade's edge, is sent across it by a click. The
// darkness grows rather than dropping at once, covers the whole screen (no
// daylight at its edges), lets the hero be seen, and the card that names the
// place agrees with the display's plate. A click back out and the daylight
// comes back as gradually as it went. Then the same by the ghost forest.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/input/CReplayInput.h"
#include "tests/e2e/CGameHarness.h"
#include "tests/e2e/E2EGameSteps.h"

namespace {

constexpr int     kStartTick = 5;
constexpr uint8_t kGladeLocation = 6;
constexpr uint8_t kGhostForestLocation = 11;

uint8_t LocationAt(const CVector2& level)
{
    CollisionCell cell;
    if (!CLevel::WorldToMapCell(level, cell)) {
        return 255;
    }
    return CLevelManager::Instance().GetLevel().GetLocation(cell);
}

// Walking east from a point inside a place: the first point outside it.
CVector2 EdgeEastOf(const CVector2& inside, uint8_t location)
{
    CVector2 at = inside;
    for (int step = 0; step < 200 && LocationAt(at) == location; ++step) {
        at.x += 10.0f;
    }
    return at;
}

CVector2 View()
{
    CVector3 view;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
    return CVector2(view.x, view.y);
}

const CEntity* Cover() { return Entity("GameDarkness"); }

// The darkness's highest alpha as drawn (its vertices' times the model's
// own), -1 while it is hidden; and whether its grid, as shifted, covers the
// whole screen.
int  DarkestAlpha()
{
    const CEntity* cover = Cover();
    int            darkest = -1;
    if (cover && cover->IsVisibleGlobal() && cover->GetModel() && cover->GetModel()->GetCustomMesh()) {
        for (const tCustomVertex& v : cover->GetModel()->GetCustomMesh()->vertices) {
            darkest = std::max(darkest, int(v.dwDiffuse >> 24));
        }
        darkest = darkest * int(cover->GetAlpha()) / 255;
    }
    return darkest;
}

bool CoversTheScreen()
{
    const CEntity* cover = Cover();
    if (!cover || !cover->GetModel() || !cover->GetModel()->GetCustomMesh()) {
        return false;
    }
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const tCustomVertex& v : cover->GetModel()->GetCustomMesh()->vertices) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
    }
    const CMatrix& shift = cover->GetGlobalMatrix();
    return left + shift.m[3][0] <= 0.0f && top + shift.m[3][1] <= 0.0f && right + shift.m[3][0] >= 1024.0f &&
           bottom + shift.m[3][1] >= 768.0f;
}

// The brightest texel (the sum of its channels) of a box of the last frame.
int Brightest(const CGameHarness& game, int x0, int y0, int x1, int y1)
{
    int brightest = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(game.m_iFrameHeight)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, int(game.m_iFrameWidth)); ++x) {
            const uint32_t c = game.m_lastFrame[size_t(y) * game.m_iFrameWidth + size_t(x)];
            brightest = std::max(brightest, int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)));
        }
    }
    return brightest;
}

// The mean brightness (sum of channels) of the last frame's world, sampled
// every 8 texels above the heads-up display's buttons.
int MeanBrightness(const CGameHarness& game)
{
    int64_t sum = 0, count = 0;
    for (uint32_t y = 140; y < std::min(600u, game.m_iFrameHeight); y += 8) {
        for (uint32_t x = 0; x < game.m_iFrameWidth; x += 8) {
            const uint32_t c = game.m_lastFrame[size_t(y) * game.m_iFrameWidth + x];
            sum += (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
            ++count;
        }
    }
    return count ? int(sum / count) : 0;
}

// The hero's body on the screen: a box above his feet.
int HeroBrightness(const CGameHarness& game)
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    const CVector2            feet = hero->GetGroundPosition() - View();
    return Brightest(game, int(feet.x) - 8, int(feet.y) - 60, int(feet.x) + 8, int(feet.y) - 10);
}

std::string HudPlate()
{
    const CEntity* plate = Entity("HUDLocation");
    return plate ? plate->GetText() : std::string();
}

std::string Card()
{
    const CEntity* owner = Entity("Location Notifier");
    const CEntity* card = owner ? owner->GetFirstChild() : nullptr;
    return card ? card->GetText() : std::string();
}

std::string NameOf(uint8_t location)
{
    const CGameAssets::tLocation* record = CGameAssets::Instance().GetLocation(location);
    return record ? CLocalisation::Instance().TranslateString(record->sDisplayName.str()) : std::string();
}

// One walk across a dark place's edge and what the player saw of it.
struct tCrossing
{
    tCrossing(const char* place, const CVector2& point, uint8_t number) : name(place), inside(point), location(number) {}

    const char* name;
    CVector2    inside;
    uint8_t     location;
    int         firstDark = -1;       // the darkest alpha on the first tick shown
    int         settledDark = -1;     // two seconds later
    bool        covered = false;      // on every tick it showed
    int         shownTicks = 0;
    int         heroSeen = 0;         // brightness of his body, settled
    std::string plate, card;          // after the card for the place showed
    // Walking back out: the screen's mean brightness on each tick from the
    // last one inside until the daylight has settled.
    std::vector<int> leaving;
};

// Of a run of brightness readings: the whole rise, and the largest rise
// from one reading to the next.
int Rise(const std::vector<int>& readings) { return readings.empty() ? 0 : readings.back() - readings.front(); }

int LargestStep(const std::vector<int>& readings)
{
    int largest = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        largest = std::max(largest, readings[i] - readings[i - 1]);
    }
    return largest;
}

}  // namespace

TEST(E2EDarkness, WalkingIntoTheGladeAndTheGhostForest)
{
    CGameHarness game;
    game.m_bWindow = true;
    game.m_bReadEveryFrame = true;
    game.m_iTicks = 2400;

    std::vector<tCrossing> crossings = {
        {"glade", CVector2(-650.0f, 475.0f), kGladeLocation},
        {"ghost forest", CVector2(-550.0f, 225.0f), kGhostForestLocation},
    };
    size_t current = 0;
    int    playTick = -1, stepTick = -1, shownTick = -1, outTick = -1;
    bool   covered = true;

    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == kStartTick) {
            PostNewGame("Dark");
        }
        CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
        if (!Playing() || !hero || current >= crossings.size()) {
            return;
        }
        if (playTick < 0) {
            playTick = tick;
        }
        // Strong enough that the ghost forest's own look stays away.
        CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 100.0f);
        tCrossing& c = crossings[current];
        if (stepTick < 0 && tick > playTick + 30) {
            stepTick = tick;
            shownTick = -1;
            // Out on the meadow side, then a click a little way in.
            hero->SetPosition(EdgeEastOf(c.inside, c.location) + CVector2(60.0f, 0.0f));
        }
        if (stepTick < 0) {
            return;
        }
        const int s = tick - stepTick;
        if (s == 40) {
            const CVector2 target = EdgeEastOf(c.inside, c.location) - CVector2(90.0f, 0.0f) - View();
            game.m_pReplay->MoveMouseTo(int(target.x), int(target.y));
        }
        if (s == 42) {
            game.ClickLeft();
        }
        const int dark = DarkestAlpha();
        if (dark >= 0) {
            if (shownTick < 0) {
                shownTick = tick;
                c.firstDark = dark;
                game.m_screenshotsAt.push_back({tick, std::string("darkness-") + c.name + "-easing-in.png"});
            }
            ++c.shownTicks;
            covered = covered && CoversTheScreen();
            c.covered = covered;
        }
        if (shownTick > 0 && tick == shownTick + 120) {
            c.settledDark = dark;
            c.heroSeen = HeroBrightness(game);
            game.m_screenshotsAt.push_back({tick, std::string("darkness-") + c.name + ".png"});
        }
        if (shownTick > 0 && tick >= shownTick + 120 && Card() == NameOf(c.location)) {
            c.plate = HudPlate();
            c.card = Card();
        }
        // Back out the way he came, by a click, once the card has shown.
        if (shownTick > 0 && tick == shownTick + 300) {
            const CVector2 target = EdgeEastOf(c.inside, c.location) + CVector2(120.0f, 0.0f) - View();
            game.m_pReplay->MoveMouseTo(int(target.x), int(target.y));
            game.ClickLeft();
        }
        if (shownTick > 0 && tick >= shownTick + 300 && outTick < 0) {
            c.leaving.assign(1, MeanBrightness(game));
            if (LocationAt(hero->GetGroundPosition()) != c.location) {
                outTick = tick;
            }
        } else if (outTick >= 0 && tick <= outTick + 180) {
            c.leaving.push_back(MeanBrightness(game));
        }
        if ((outTick >= 0 && tick > outTick + 180) || s > 1200) {
            ++current;
            stepTick = -1;
            outTick = -1;
            covered = true;
            hero->SetPosition(CVector2(0.0f, 0.0f));
            playTick = tick;
        }
    };
    game.Run();

    for (const tCrossing& c : crossings) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.shownTicks, 100);
        // Eased in: far from full on the first tick, dark once settled.
        EXPECT_GE(c.firstDark, 0);
        EXPECT_LT(c.firstDark, 60);
        EXPECT_GE(c.settledDark, 200);
        EXPECT_TRUE(c.covered);
        EXPECT_GT(c.heroSeen, 150);
        EXPECT_EQ(c.card, NameOf(c.location));
        EXPECT_EQ(c.plate, c.card);
        // Out in the daylight it is much brighter, reached over many frames
        // rather than in one.
        EXPECT_GT(Rise(c.leaving), 150);
        EXPECT_LT(LargestStep(c.leaving), Rise(c.leaving) / 4);
    }
}
