// The balloon help, the relative cursor and the splash screen.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIMouse.h"
#include "Source/HUD/CAISplashScreen.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/input/tInputState.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/Source/Windows/GameWindowsWorld.h"
#include "tests/support/CLogCapture.h"

namespace {

// Fixture for the balloon manager singleton. Only balloons 0, 5, 12 and 20 get an entity
// description, under the names GetEntityName gives, so spawning any other index cannot make an
// entity. The manager, the game-manager links, the broker and the entity manager all outlive a
// test, so each is reset around it.
class BalloonTest : public GameWindowsWorld
{
protected:
    BalloonTest()
    {
        const std::unique_ptr<enXml> balloon = EntityDescription("Balloon");
        // Indices left out here, such as 1 and 49, have no description; the spawn-failure checks
        // in the second test rely on that.
        Index({{CBaloonHelpManager::GetEntityName(0), balloon.get()},
               {CBaloonHelpManager::GetEntityName(5), balloon.get()},
               {CBaloonHelpManager::GetEntityName(12), balloon.get()},
               {CBaloonHelpManager::GetEntityName(20), balloon.get()}});
        Balloons().Reset();
        // With movie mode off, CanSpawn follows the table; the first test turns it on and back
        // off.
        CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);
    }
    ~BalloonTest() override
    {
        Balloons().Reset();
        // Drops the dynamic-layer hook that the placed-balloon test installs, whose lambda
        // captures an entity destroyed below.
        GameManagerLinks() = tGameManagerLinks();
        CBroker::Instance().DeleteChildren();
        enEntityManager::DestroyInstance();
    }
    static CBaloonHelpManager& Balloons() { return CBaloonHelpManager::Instance(); }
};

// At the start, 0 may spawn and 7 may not. In movie mode only 20 and 21 pass. Balloon 7 can be
// enabled by index or by its exact entity name, and the lower-case spelling is refused.
TEST_F(BalloonTest, WhoMaySpawnFollowsTheTableTheStoryAndMovieMode)
{
    EXPECT_TRUE(Balloons().CanSpawn(0));
    EXPECT_FALSE(Balloons().CanSpawn(7));   // the trash waits for the story
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    for (int i = 0; i < CBaloonHelpManager::kBaloonCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Balloons().CanSpawn(i), i == 20 || i == 21);
    }
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);

    Balloons().EnableToSpawn(7);
    EXPECT_TRUE(Balloons().CanSpawn(7));
    // Reset drops the enable made above, so the next check shows that the by-name path enabled 7
    // on its own.
    Balloons().Reset();
    EXPECT_TRUE(Balloons().EnableToSpawnByName("BaloonHelp8 - Trash"));
    EXPECT_TRUE(Balloons().CanSpawn(7));
    EXPECT_FALSE(Balloons().EnableToSpawnByName("baloonhelp8 - trash"));

    // A done balloon: the method leaves it, the script's way sets the flag,
    // and neither lets it spawn.
    Balloons().MarkDone(7);
    Balloons().EnableToSpawn(7);
    EXPECT_FALSE(Balloons().CanSpawn(7));
    EXPECT_TRUE(Balloons().EnableToSpawnByName("BaloonHelp8 - Trash"));
    EXPECT_FALSE(Balloons().CanSpawn(7));
}

// A balloon spawned on an entity becomes its child, and with nullptr it still spawns. A shown
// balloon cannot spawn again. With 5 and 12 shown, GetShownIndex reports 5; once 5's entity dies
// it reports 12.
TEST_F(BalloonTest, ABalloonIsShownOnceAndDoneWhenItsEntityGoes)
{
    CEntity* window = MakeEntity("Window");
    CEntity* five   = Balloons().SpawnBaloonOnEntity(5, window);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetParent(), window);
    ASSERT_NE(Balloons().SpawnBaloonOnEntity(12, nullptr), nullptr);
    EXPECT_EQ(Balloons().GetShownIndex(), 5);
    EXPECT_EQ(Balloons().SpawnBaloonOnEntity(5, nullptr), nullptr);   // shown already

    five->Kill();   // the player closed it
    // The manager notices the killed entity only on a tick; before it, 5 still counts as shown.
    Tick();
    EXPECT_TRUE(Balloons().IsDone(5));
    EXPECT_FALSE(Balloons().IsShown(5));
    EXPECT_EQ(Balloons().SpawnBaloonOnEntity(5, nullptr), nullptr);
    EXPECT_EQ(Balloons().GetShownIndex(), 12);

    // An entity that cannot be made passes through shown to done.
    EXPECT_EQ(Balloons().SpawnBaloonOnEntity(1, nullptr), nullptr);
    // The spawn returns nullptr, yet the balloon is marked done, so it cannot spawn later either.
    EXPECT_TRUE(Balloons().IsDone(1));
    EXPECT_EQ(Balloons().SpawnBaloonOnEntity(49, nullptr), nullptr);
    EXPECT_TRUE(Balloons().IsDone(49));

    // With true, the balloon still shown (12) ends up done as well as hidden.
    Balloons().HideShownBaloons(true);
    EXPECT_FALSE(Balloons().IsAnyShown());
    EXPECT_TRUE(Balloons().IsDone(12));
}

// A balloon placed at a point is parented to whatever GetDynamicLayer returns, with a CAIMatrix
// first among its suffix components.
TEST_F(BalloonTest, APlacedBalloonHangsUnderTheDynamicLayerHeldAtItsPoint)
{
    CEntity* layer = MakeEntity("Dynamic");
    GameManagerLinks().GetDynamicLayer = [layer] { return layer; };
    const CVector3 point(100.0f, 200.0f, 0.0f);
    CEntity* balloon = Balloons().SpawnBaloon(0, &point);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->GetParent(), layer);
    ASSERT_FALSE(balloon->GetSuffixAIs().empty());
    EXPECT_NE(dynamic_cast<CAIMatrix*>(balloon->GetSuffixAIs().front()), nullptr);

    // Removed at once: the layer no longer holds it in the same tick.
    Balloons().Reset();
    EXPECT_EQ(layer->GetChildCount(), 0);
    EXPECT_FALSE(Balloons().IsShown(0));
    EXPECT_FALSE(Balloons().IsDone(0));
}

TEST_F(BalloonTest, SavedFlagsComeBackAndAShownBalloonIsNotDone)
{
    ASSERT_NE(Balloons().SpawnBaloonOnEntity(0, nullptr), nullptr);
    CEntity* gone = Balloons().SpawnBaloonOnEntity(5, nullptr);
    gone->Kill();
    Tick();
    enXml saved(hashstring("BaloonHelp"));
    Balloons().SaveState(saved);
    // The default is the opposite of the expected value, so the check fails if the key is missing
    // rather than passing on the default.
    EXPECT_FALSE(saved.GetBoolSubParameterRet(hashstring("bHelp0Done"), true));
    EXPECT_TRUE(saved.GetBoolSubParameterRet(hashstring("bHelp5Done"), false));
    EXPECT_FALSE(saved.GetBoolSubParameterRet(hashstring("bHelp7EnableToSpawn"), true));
    // Two flags per balloon: a done flag and an enable flag.
    EXPECT_EQ(saved.GetChildCount(), 2 * CBaloonHelpManager::kBaloonCount);

    enXml tenDone(hashstring("BaloonHelp"));
    for (int i = 30; i < 40; ++i) {
        tenDone.SetBoolSubParameter(hashstring("bHelp" + std::to_string(i) + "Done"), true);
    }
    // Keys 30 to 39 come back as done and every missing one reads as not done. Balloon 0 was shown
    // before the load and is not shown after it.
    Balloons().LoadState(tenDone);
    for (int i = 0; i < CBaloonHelpManager::kBaloonCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Balloons().IsDone(i), i >= 30 && i < 40);
    }
    EXPECT_FALSE(Balloons().IsAnyShown());
}

// The names stand for the numbers profiles and the balloon table hold.
TEST_F(BalloonTest, EachNamedBalloonIsItsRowOfTheTable)
{
    const std::pair<eBaloon, const char*> rows[] = {
        {BALOON_YELLOW_NPC, "BaloonHelp1 - YellowNPC"},
        {BALOON_TRASH, "BaloonHelp8 - Trash"},
        {BALOON_MAP_TOTEM, "BaloonHelp15_0 - Map_Totem"},
        {BALOON_FISHING_NO_BAIT, "BaloonHelp17 - FishingNoBait"},
        {BALOON_HERO_DEATH, "BaloonHelp34 - HeroDeath"},
        {BALOON_WORKSHOP_NO_SOURCE, "BaloonHelp44 - WorkshopNoSource"},
        {BALOON_TROPHIES_BUTTON, "BaloonHelp59 - TrophysBtn"},
        {BALOON_WANTS_TALK_STACK, ""},
        {BALOON_TASK_INFO_2, "BaloonHelp61 - TaskInfoHint2"},
    };
    for (const auto& [baloon, name] : rows) {
        EXPECT_STREQ(CBaloonHelpManager::GetEntityName(baloon), name) << int(baloon);
    }
    // The enum and the table have the same length, and the index one past the end gives an empty
    // name.
    EXPECT_EQ(int(BALOON_COUNT), CBaloonHelpManager::kBaloonCount);
    EXPECT_STREQ(CBaloonHelpManager::GetEntityName(BALOON_COUNT), "");
}

// Balloon numbers come from our own code: a wrong one is a fault to see, not
// a call that quietly does nothing.
TEST_F(BalloonTest, AnIndexOutOfRangeIsAFault)
{
    // -1 and BALOON_COUNT are the nearest values outside the range, and the pattern's optional
    // minus matches both. EXPECT_DEBUG_DEATH requires the death only in debug builds.
    for (const int index : {-1, int(BALOON_COUNT)}) {
        SCOPED_TRACE(index);
        EXPECT_DEBUG_DEATH(
            {
                const CStderrLog log;
                Balloons().MarkDone(index);
            },
            "MarkDone: balloon -?[0-9]+ is out of range");
        EXPECT_DEBUG_DEATH(
            {
                const CStderrLog log;
                Balloons().EnableToSpawn(index);
            },
            "EnableToSpawn: balloon -?[0-9]+ is out of range");
    }
}

// ---- the cursor ----

class CursorTest : public GameWindowsWorld
{
protected:
    // The mouse component reads its input through the source set here, so Move controls the deltas
    // directly. It starts at (1000, 3), and the cursor has the looks Arrow and HandTake.
    CursorTest()
    {
        CAIMouse::SetInputStateSource([this] { return &m_state; });
        gaGlobalOptions::Instance().fMouseSensivity    = 0.6f;
        gaGlobalOptions::Instance().fJoystickSensivity = 1.0f;
        m_cursor = MakeEntity("Mouse Cursor");
        for (const char* look : {"Arrow", "HandTake"}) {
            m_looks.push_back(AddChild(m_cursor, look));
        }
        m_mouse = new CAIMouse(*MakeElement({{"p3Position", "1000,3,0"}}));
        m_cursor->AppendSuffixAI(m_mouse);
    }
    ~CursorTest() override
    {
        // The source's lambda captures this fixture; if it were left set, a later tick would read
        // m_state after the fixture is gone.
        CAIMouse::SetInputStateSource(nullptr);
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
    }
    // Only the mouse component ticks, not the world, so one call is one step of movement.
    void Move(float mouseX, float mouseY, float stickX, float stickY)
    {
        m_state.fMouseDeltaX = mouseX;
        m_state.fMouseDeltaY = mouseY;
        m_state.fJoystickX   = stickX;
        m_state.fJoystickY   = stickY;
        m_mouse->Tick();
    }
    // The -1 default tells a missing value apart from a position of 0, which the third step
    // expects.
    static float Broker(const char* path) { return CBroker::Instance().GetFloatSubParameterRet(path, -1.0f); }

    tInputState           m_state;
    CEntity*              m_cursor = nullptr;
    CAIMouse*             m_mouse  = nullptr;
    std::vector<CEntity*> m_looks;
};

// The steps fit each unit of scaled movement moving 10. Mouse 5 at 0.6 gives 30, so 1000 + 30 is
// held at 1024. Stick -1 gives -10, so 3 - 10 is held at 0. In the last step x is 1024 - 30 - 20 =
// 974 and y is 0 + 30 + 10 = 40.
TEST_F(CursorTest, MovesByScaledMouseAndStickInsideTheScreen)
{
    const struct
    {
        const char* name;
        float       mouseX, mouseY, stickX, stickY;
        float       x, y;
    } steps[] = {
        {"first tick: the start position", 0, 0, 0, 0, 1000, 3},
        {"mouse 5 at 0.6 is 30, stopped at the edge", 5, 0, 0, 0, 1024, 3},
        {"stick up 1 is 10, stopped at the top", 0, 0, 0, -1, 1024, 0},
        {"both add, mouse first", -5, 5, -2, 1, 974, 40},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Move(step.mouseX, step.mouseY, step.stickX, step.stickY);
        EXPECT_FLOAT_EQ(Broker("Mouse\\fXPosition"), step.x);
        EXPECT_FLOAT_EQ(Broker("Mouse\\fYPosition"), step.y);
        EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", false));
    }
}

// The lower-case 'handtake' still selects HandTake. The request is cleared after that tick, so the
// next tick falls back to Arrow. A name that matches no look hides both looks.
TEST_F(CursorTest, ShowsTheRequestedLookForOneTick)
{
    const auto shown = [this] {
        std::vector<std::string> names;
        for (const CEntity* look : m_looks) {
            if (look->IsVisible()) {
                names.push_back(look->GetName());
            }
        }
        return names;
    };
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "handtake");
    Move(0, 0, 0, 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"HandTake"});
    EXPECT_EQ(Cursor(), "");
    Move(0, 0, 0, 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"Arrow"});
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "Nothing");
    Move(0, 0, 0, 0);
    EXPECT_TRUE(shown().empty());
}

// A cursor hidden through its entity reports itself invisible and does not move: after mouse 5 its
// x is still 1000. A killed cursor is invisible too. A component that was never attached writes no
// Mouse node.
TEST_F(CursorTest, AHiddenCursorFreezesAndAGoneOneIsInvisible)
{
    Move(0, 0, 0, 0);
    m_cursor->SetVisible(false);
    m_cursor->UpdateGlobalVisibility();
    Move(5, 5, 0, 0);
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", true));
    EXPECT_FLOAT_EQ(Broker("Mouse\\fXPosition"), 1000);

    m_cursor->SetVisible(true);
    m_cursor->UpdateGlobalVisibility();
    Move(0, 0, 0, 0);
    m_cursor->Kill();
    Tick();
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Mouse\\bVisible", true));

    // Clears the Mouse node written by the earlier ticks, so the check below sees only what the
    // lone component does.
    CBroker::Instance().DeleteChildren();
    { CAIMouse alone(*MakeElement({})); }
    EXPECT_EQ(CBroker::Instance().FindNode("Mouse", false), nullptr);
}

// ---- the splash screen ----

class SplashTest : public GameWindowsWorld
{
protected:
    ~SplashTest() override { enEntityManager::DestroyInstance(); }

    CAISplashScreen* MakeSplash(const std::vector<std::pair<const char*, std::string>>& keys, bool withCover = true)
    {
        m_splash = MakeEntity("Splash");
        m_cover  = withCover ? AddChild(m_splash, "Fade Screen") : nullptr;
        auto* splash = new CAISplashScreen(*MakeElement(keys));
        m_splash->AppendSuffixAI(splash);
        m_component = splash;
        // The ID is kept because the pointer dangles once the splash dies; Alive checks the ID
        // instead.
        m_id        = m_splash->GetID();
        return splash;
    }
    // The splash's entity is still there (it is deleted in the tick it dies).
    bool Alive() const { return gaEntityManager::Instance().IsValidEntityID(m_id); }
    // Nothing in this fixture describes that entity, so each attempt to make it logs this line
    // once, and the count is the number of attempts.
    int Made() const { return m_log.Count("Can't create entity by name: FadeIn Screen NonPausable"); }

    CEntity*         m_splash    = nullptr;
    CEntity*         m_cover     = nullptr;
    CAISplashScreen* m_component = nullptr;
    int32_t          m_id        = -1;
};

// With the default lengths, the cover's alpha falls by about 25.5 a tick to 0 by the tenth tick.
// It rises by the same step to 255 over ticks 113 to 122. The fade-in screen is tried once, at
// tick 121, and the entity is gone during tick 123.
TEST_F(SplashTest, UncoversShowsAndCoversAgainOnItsTimeline)
{
    MakeSplash({});
    std::vector<uint32_t> alphas;
    int madeAt = 0;
    int tick   = 0;
    while (Alive() && tick < 200) {
        Tick();
        ++tick;
        // The entity is deleted in the tick it dies, so the cover must not be read after such a
        // tick.
        if (!Alive()) {
            break;
        }
        alphas.push_back(m_cover->GetAlpha());
        if (madeAt == 0 && Made() == 1) {
            madeAt = tick;
        }
    }
    EXPECT_EQ(tick, 123);
    EXPECT_EQ(std::vector<uint32_t>(alphas.begin(), alphas.begin() + 10),
              (std::vector<uint32_t>{230, 204, 179, 153, 128, 102, 77, 51, 26, 0}));
    EXPECT_EQ(std::vector<uint32_t>(alphas.begin() + 112, alphas.begin() + 122),
              (std::vector<uint32_t>{25, 51, 76, 102, 127, 153, 178, 204, 229, 255}));
    EXPECT_EQ(madeAt, 121);
    EXPECT_EQ(Made(), 1);
}

// A press in the first tick does not cut the opening fade short: ten ticks later the phase is
// still 1. A press in phase 1 moves to phase 2 within one tick.
TEST_F(SplashTest, APressSkipsTheShowButNotTheFadeIn)
{
    MakeSplash({{"fShowTime", "2.5"}});
    m_input.Replay().KeyDown(KEY_SPACE);
    Tick();
    m_input.Replay().KeyUp(KEY_SPACE);
    for (int i = 0; i < 10; ++i) {
        Tick();
    }
    ASSERT_EQ(m_component->GetPhase(), 1);
    m_input.Replay().KeyDown(KEY_SPACE);
    Tick();
    EXPECT_EQ(m_component->GetPhase(), 2);
}

// With show 0.05 and no fades the splash dies during tick 6, and also at tick 6 without a cover. A
// 0.02 fade-out adds one tick, making it 7. None of the three cases tries the fade-in screen.
TEST_F(SplashTest, EdgesOfTheLengths)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> keys;
        bool        cover;
        int         killedAt;   // tick
        int         made;
    } cases[] = {
        {"no fade-out", {{"fFadeInTime", "0"}, {"fShowTime", "0.05"}, {"fFadeOutTime", "0"}}, true, 6, 0},
        {"no cover", {{"fShowTime", "0.05"}}, false, 6, 0},
        {"a fade-out of one tick", {{"fFadeInTime", "0"}, {"fShowTime", "0.05"}, {"fFadeOutTime", "0.02"}}, true, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so Made counts only this splash's attempts.
        m_log.Clear();
        MakeSplash(c.keys, c.cover);
        int tick = 0;
        while (Alive() && tick < 50) {
            Tick();
            ++tick;
        }
        EXPECT_EQ(tick, c.killedAt);
        EXPECT_EQ(Made(), c.made);
    }

    // A show time of 0 lasts until others remove the splash.
    MakeSplash({{"fShowTime", "0"}, {"fFadeInTime", "0"}});
    // The key stays down through all 300 ticks, so a press does not end an unbounded show either.
    m_input.Replay().KeyDown(KEY_SPACE);
    for (int i = 0; i < 300; ++i) {
        Tick();
    }
    EXPECT_TRUE(Alive());
}

}  // namespace
