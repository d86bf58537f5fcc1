// Casts driven tick by tick with scripted clicks: the throw, the bite, the
// shark, reeling against the tension, catches and losses, the bait, the
// balloons and informers, the line, the cursor and the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "engine/base/CRandom.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/input/KeyCodes.h"
#include "engine/xml/enXml.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/Source/Player/AnimationParts.h"
#include "tests/Source/Player/FlyingTexts.h"
#include "tests/Source/Windows/EntityIndexFiles.h"
#include "tests/engine/input/InputTestWorld.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{
// Every test places the hero at this cell. SetUp fills the whole collision map with fishing water,
// so the float lands on water in any direction.
const CollisionCell kHeroCell{480, 480};
// The tests treat this log line as the sign that the fail sound was played. It appears once when a
// lost cast costs bait, and never when the cast ends for free.
const char* const   kFailSound = "Failed to find event by name \"hero_fishing_fail\"";

using tKeys = std::vector<std::pair<const char*, std::string>>;

// Each flag removes one part that MakeHero would build. floatAnimated set to false keeps the Float
// entity but gives it no animation system. MissingPartsEndTheCastAndFreeTheHero uses these flags
// to reach each error path.
struct tParts
{
    bool withFloat = true;
    bool withFish = true;
    bool withWatertail = true;
    bool floatAnimated = true;
};

class PlayerFishing : public ::testing::Test
{
protected:
    // Builds the catalogues once for the whole suite. Every translation is "T:" followed by its
    // key, for example "pop_invnospace" becomes "T:pop_invnospace", so tests can see which key an
    // informer or flying text used. CGameAssets::Instance() is called only after all the files are
    // written. If the ASSERT fails, gtest returns from this function early and the assets are
    // never built.
    static void SetUpTestSuite()
    {
        s_folder = new CTempFolder();
        CPlatformFolders::SetTestProgramFolder(s_folder->Path());
        enXml items("Items");
        for (const char* id : {"Fish", "Bait", "Stone"}) {
            AddEntry(items, "Item", {{"sID", id}});
        }
        s_folder->WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
        enXml localisation("Localisation");
        for (const char* key : {"balhelp_fish_4", "balhelp_fish_5", "balhelp_fish_6", "balhelp_fish_7",
                                "pop_invnospace", "ic_fish_hmm"}) {
            const std::string text = std::string("T:") + key;
            AddEntry(localisation, "Translator", {{"String", key}, {"LocalString", text.c_str()}});
        }
        s_folder->WriteFile("Localisation.lbm", DocumentBytes(localisation));
        std::unique_ptr<enXml> text = EntityDescription("Flying Text Message");
        // Registers the flying text entity so a catch that is no fish can create one.
        // CatchesThatAreNoFish checks that no "Can't create entity" line is logged.
        ASSERT_TRUE(WriteEntityIndex({{"Flying Text Message", text.get()}}));
        CGameAssets::Instance();
    }
    static void TearDownTestSuite()
    {
        gaEntityManager::Instance().DeleteAllEntities();
        CPlatformFolders::ResetTestFolders();
        delete s_folder;
    }

    // SetUp runs once per TEST_F, not once per case of a loop. State built here (inventory,
    // informers, balloons) therefore carries over between MakeHero calls inside one test. That is
    // why tests compare bait against a count taken just before the action, and clear informers and
    // balloons themselves.
    void SetUp() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(5);
        uint8_t* map = m_level.EditCollisionMap();
        // All water, so the float never lands off water. TheFloatOverLandLosesTheShark later
        // clears this map to make the float be over land.
        std::fill(map, map + kCollisionCellCount, uint8_t(CollisionCellType::FishingWater));
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(1));
        ClearBroker();
        CBaloonHelpManager::Instance().Reset();
        CBroker& broker = CBroker::Instance();
        // Eight slots of 20 each. CatchesThatAreNoFish fills them exactly: 7 × 20 stones, plus
        // these 5 bait and 15 more, make 160.
        broker.SetIntSubParameter("Game\\Inventory\\iNumSlots", 8);
        broker.SetIntSubParameter("Game\\Inventory\\iSlotCapacity", 20);
        broker.SetBoolSubParameter("Game\\Tools\\FishingRod\\bAvailable", true);
        CInventoryManager::Instance().AddItemToInventory("Bait", 5, false, false);
        // Created last because informers are queued on the game logic. Tests read them back
        // through m_logic.
        m_logic = std::make_unique<CAIGameLogic>();
    }
    void TearDown() override
    {
        // The hero goes first, since the fishing entity and its parts hang under it. The level
        // grids are then zeroed because the level is a shared singleton and would otherwise leak
        // into the next test.
        m_hero.reset();
        m_logic.reset();
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(0));
        std::fill(m_level.EditCollisionMap(), m_level.EditCollisionMap() + kCollisionCellCount, uint8_t(0));
        gaEntityManager::Instance().DeleteAllEntities();
        CBaloonHelpManager::Instance().Reset();
        ClearBroker();
    }
    // Deletes the whole top-level branches that the tests and the fishing code write to. Deleting
    // a null pointer does nothing, so a branch that was never written needs no check.
    static void ClearBroker()
    {
        for (const char* branch : {"Game", "ViewPort", "Mouse", "View"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }

    // The hero facing `direction` with a fishing child made from `keys`
    // (beside the fixture's own: a fish that never slips and is lost only
    // far out, five line colours).
    void MakeHero(int direction = CD_Right, const tKeys& keys = {}, const tParts& parts = tParts())
    {
        // Replacing the hero destroys the previous one, which lets loops call MakeHero once per
        // case.
        m_hero = std::make_unique<CEntity>();
        m_hero->SetName("Hero");
        // "Rod" is the only animation left out of the looped list.
        m_animations = AddAnimationSystem(*m_hero, {"Idle", "Walk", "RodIdle", "Rod"}, {"Idle", "Walk", "RodIdle"},
                                          "Idle");
        m_player = new CAIPlayerCharacter(enXml("AI"));
        m_hero->AppendSuffixAI(m_player);

        enXml element("AI");
        // These fixture defaults are set before the caller's keys, so any key in `keys` overrides
        // them.
        element.SetFloatSubParameter("fFishLostDistance", 900.0f);
        element.SetFloatSubParameter("fFishSlipSpeed", 0.0f);
        enXml* tensions = element.AddChild("Tensions");
        // Index 0 is red and index 4 is green. TensionColorIndex maps a slack line to 4 and a
        // tight one to 0.
        for (const char* color : {"FFFF0000", "FFFF8000", "FFFFFF00", "FF80FF00", "FF00FF00"}) {
            tensions->AddChild("Tension")->SetStringAttribute("Color", color);
        }
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* fishingEntity = new CEntity();
        fishingEntity->SetName("Fishing");
        m_fishing = new CAIPlayerFishing(element);
        fishingEntity->AppendSuffixAI(m_fishing);
        m_hero->AddChild(fishingEntity);
        if (parts.withFloat) {
            m_float = AddPart(*fishingEntity, "Float", {"FloatFly", "FloatIdle", "Biting", "Ripple", "Shark"},
                              {"FloatFly", "FloatIdle"}, "FloatIdle", parts.floatAnimated);
        }
        if (parts.withFish) {
            m_fish = AddPart(*fishingEntity, "Fish", {"FishSwim", "FishBite", "FishOnHook", "CrabOnHook", "SeagrassOnHook"},
                             {"FishOnHook", "CrabOnHook", "SeagrassOnHook"}, "FishOnHook", true);
        }
        if (parts.withWatertail) {
            m_watertail = AddPart(*fishingEntity, "Watertail", {"Watertail"}, {"Watertail"}, "Watertail", true);
        }
        // Animations are resolved before the direction is set.
        // TheFloatLandsAlongTheFacingAfter45Ticks expects the fish part to take this direction.
        m_player->SetPosition(CLevel::CollisionCellToWorld(kHeroCell));
        m_hero->SetVisible(true);
        m_hero->UpdateGlobalVisibility();
        m_animations->ResolveAnimations();
        m_animations->SetDirection(direction);
    }
    CEntity* AddPart(CEntity& parent, const char* name, std::initializer_list<const char*> names,
                     std::initializer_list<const char*> looped, const char* initial, bool animated)
    {
        auto* part = new CEntity();
        part->SetName(name);
        // Without an animation system the part has no lifetime AI, so System() must not be used on
        // it.
        if (animated) {
            AddAnimationSystem(*part, names, looped, initial);
        }
        parent.AddChild(part);
        return part;
    }

    // One game tick: input, then the hero's tree as the entity update runs it.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // Polling before the update lets a button replayed by Click be seen in the same tick.
            m_input.Devices().Poll();
            m_hero->Update();
        }
    }
    // A button goes down for one tick.
    void Click(int button = 0)
    {
        // The release is queued after the tick and only reaches the game on the next Poll. The
        // press therefore lasts exactly one tick. Button 0 reels; tests use button 1 to cancel.
        m_input.Replay().MouseButton(button, true);
        Tick();
        m_input.Replay().MouseButton(button, false);
    }
    void Escape()
    {
        m_input.Replay().KeyDown(KEY_ESCAPE);
        Tick();
        m_input.Replay().KeyUp(KEY_ESCAPE);
    }
    // Ticks until the phase is `phase`; the ticks taken, or -1.
    int TickUntilPhase(int phase, int limit = 2000)
    {
        // The phase is checked before each tick, so this returns 0 when the cast is already in
        // `phase`. AClickEndsTheResultFromItsThirtyFirstTick and
        // AFullReelPullsInSeventyAndACatchAddsAFish depend on this exact count.
        for (int ticks = 0; ticks < limit; ++ticks) {
            if (m_fishing->GetPhase() == phase) {
                return ticks;
            }
            Tick();
        }
        return -1;
    }
    void Cast()
    {
        // Starts the cast straight through the phase. Movement is locked here because
        // ExpectCastOver checks that the cast gives it back.
        m_fishing->SetPhase(CAIPlayerFishing::PHASE_START);
        m_player->SetMovingAllowed(false);
    }
    // A cast to the fish pulling the line.
    void CastToHook()
    {
        Cast();
        // An ASSERT in a helper only returns from the helper. The calling test carries on, though
        // the failure is already recorded.
        ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
    }
    // In phase 5: waits for a slack line, reels once and waits for the reel
    // to end.
    void Reel()
    {
        // Reeling only starts once tension is at most 0.5, so the click's +30 lands on an almost
        // slack line and never breaks it.
        while (m_fishing->GetPhase() == CAIPlayerFishing::PHASE_FISH_PULLS && m_fishing->GetTension() > 0.5f) {
            Tick();
        }
        Click();
        while (m_fishing->GetPhase() == CAIPlayerFishing::PHASE_REEL) {
            Tick();
        }
    }
    void ReelToCatch()
    {
        // Capped at 20 reels so that a fish that is never landed cannot loop forever. The extra
        // tick takes a catch into the result phase.
        for (int reels = 0; reels < 20 && m_fishing->GetPhase() == CAIPlayerFishing::PHASE_FISH_PULLS; ++reels) {
            Reel();
        }
        if (m_fishing->GetPhase() == CAIPlayerFishing::PHASE_CATCH) {
            Tick();
        }
    }
    static int Bait() { return CInventoryManager::Instance().GetInventoryItemAmount("Bait"); }
    static int Fish() { return CInventoryManager::Instance().GetInventoryItemAmount("Fish"); }
    std::vector<std::string> Informers() const
    {
        std::vector<std::string> texts;
        for (const auto& queued : m_logic->GetInformers().GetQueued()) {
            // Only the text of each queued informer is kept.
            texts.push_back(queued.second);
        }
        return texts;
    }
    static CVector2 Local(const CEntity* entity)
    {
        // The translation row of the matrix: the part's offset from its parent.
        return CVector2(entity->GetMatrix().m[3][0], entity->GetMatrix().m[3][1]);
    }
    static CVector2 View()
    {
        CVector3 view;
        CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", view);
        return CVector2(view.x, view.y);
    }
    static std::string Cursor()
    {
        std::string cursor;
        CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
        return cursor;
    }
    // Reads as attached when the key is missing.
    static bool AttachedToPlayer() { return CBroker::Instance().GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", true); }
    // The cast is over: the hero may walk and the camera is his again.
    void ExpectCastOver() const
    {
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_OFF);
        EXPECT_TRUE(m_player->IsMovingAllowed());
        EXPECT_TRUE(AttachedToPlayer());
        EXPECT_FALSE(m_fishing->IsCameraOnFloat());
        EXPECT_FALSE(IsMovieModeOn());
    }
    CAICharacterAnimationSystem* System(CEntity* entity) const
    {
        // Assumes the entity's lifetime AI is an animation system. This holds only for parts built
        // with animated set to true.
        return static_cast<CAICharacterAnimationSystem*>(entity->GetLifeTimeAI());
    }

    static CTempFolder*           s_folder;
    // The level singleton. SetUp and TearDown edit its collision map and locations grid in place.
    CLevel&                       m_level = CLevelManager::Instance().GetLevel();
    InputTestWorld                m_input{false, false};
    CLogCapture                   m_log;
    std::unique_ptr<CAIGameLogic> m_logic;
    std::unique_ptr<CEntity>      m_hero;
    // These point into the tree MakeHero builds. They are reassigned on every MakeHero call.
    CAIPlayerCharacter*           m_player = nullptr;
    CAICharacterAnimationSystem*  m_animations = nullptr;
    CAIPlayerFishing*             m_fishing = nullptr;
    CEntity*                      m_float = nullptr;
    CEntity*                      m_fish = nullptr;
    CEntity*                      m_watertail = nullptr;
};
CTempFolder* PlayerFishing::s_folder = nullptr;

TEST_F(PlayerFishing, TheFloatLandsAlongTheFacingAfter45Ticks)
{
    const struct
    {
        const char* name;
        int         direction;
        CVector2    landing;
    } cases[] = {
        {"Right", CD_Right, {450.0f, 0.0f}},
        {"Down", CD_Down, {0.0f, 225.0f}},
        {"DownRight", CD_DownRight, {315.0f, 157.5f}},
    };
    for (const auto& c : cases) {
        // Each case builds a new hero, but the inventory and broker state carry over from the case
        // before.
        SCOPED_TRACE(c.name);
        // Landings are local offsets from the hero. At the default throw speed of 10, the 45 steps
        // give 450 to the right; facing down, the distance along y is half that.
        MakeHero(c.direction);
        Cast();
        // The start tick moves the cast into the throw and turns on movie mode; the float does not
        // move yet.
        Tick();   // the start
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_THROW);
        EXPECT_TRUE(IsMovieModeOn());
        EXPECT_FALSE(m_player->IsMovingAllowed());
        Tick(44);
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_THROW);
        Tick();
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_WAIT_FOR_FISH);
        EXPECT_NEAR(Local(m_float).x, c.landing.x, 1e-3f);
        EXPECT_NEAR(Local(m_float).y, c.landing.y, 1e-3f);
        // The fish waits at the float, swimming, and faces the same way as the hero.
        EXPECT_EQ(Local(m_fish), Local(m_float));
        EXPECT_TRUE(m_fish->IsVisible());
        EXPECT_EQ(System(m_fish)->GetActiveAnimationName(), hashstring("FishSwim"));
        EXPECT_EQ(System(m_fish)->GetDirection(), c.direction);
        // Cancels the cast before the next case replaces the hero.
        Click(1);
        LeaveMovieMode();
    }
}

TEST_F(PlayerFishing, KeysAreReadInTicksAndColoursFromTensions)
{
    MakeHero(CD_Right, {{"fThrowSpeed", "300"}, {"fFishLostDistance", "300"}});
    // Speeds are read per tick: 300 becomes 5. A lost distance of 300 gives the same 400 as the
    // default.
    EXPECT_EQ(m_fishing->GetThrowSpeed(), 5.0f);
    EXPECT_EQ(m_fishing->GetFishLostDistance(), 400.0f);
    EXPECT_EQ(m_fishing->GetTensionColor(0), 0xFFFF0000u);
    EXPECT_EQ(m_fishing->GetTensionColor(4), 0xFF00FF00u);

    enXml bare("AI");
    bare.SetFileName(hashstring_filename("Entities\\Hero\\Fishing.xml"));
    // Without a Tensions child the constructor logs the file name, and every colour stays white.
    CAIPlayerFishing noTensions(bare);
    EXPECT_EQ(m_log.Count("CAIPlayerFishing:: Cannot find tensions in Entities\\Hero\\Fishing.xml"), 1);
    EXPECT_EQ(noTensions.GetTensionColor(2), 0xFFFFFFFFu);
    EXPECT_EQ(noTensions.GetThrowSpeed(), 10.0f);
    EXPECT_EQ(noTensions.GetFishLostDistance(), 400.0f);

    // Past five children nothing is read; a child without a colour keeps white.
    enXml* tensions = bare.AddChild("Tensions");
    // Only the first five children are read, whatever their tag. The empty entry adds no Color
    // attribute, so slot 1 stays white, and "6" is never read.
    for (const char* color : {"1", "", "3", "4", "5", "6"}) {
        enXml* child = tensions->AddChild("Anything");
        if (*color) {
            child->SetStringAttribute("Color", color);
        }
    }
    CAIPlayerFishing six(bare);
    EXPECT_EQ(six.GetTensionColor(0), 1u);
    EXPECT_EQ(six.GetTensionColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(six.GetTensionColor(4), 5u);
}

TEST_F(PlayerFishing, TheSharkIsDrawnOnlyWithAChance)
{
    // Chance 0: no draw at the bite, so the generator is where it was.
    MakeHero(CD_Right);
    Cast();
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_WAIT_FOR_FISH), 0);
    // The first value after seeding 7. If the bite drew a number, the Next() below would return
    // the second value instead.
    const int expected = [] { CRandom::Seed(7); return CRandom::Next(); }();
    CRandom::Seed(7);
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_BITE), 0);
    EXPECT_EQ(CRandom::Next(), expected);
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
    EXPECT_FALSE(m_fishing->IsShark());
    EXPECT_TRUE(m_fishing->IsFishHooked());
    Click(1);
    m_log.Clear();

    // Chance 100: a shark unless the draw gives 100. It pulls the float out
    // with the fish hidden and reeling does nothing.
    MakeHero(CD_Right, {{"fProbabilityToGetShark", "100"}, {"fFishLostDistance", "500"}});
    CRandom::Seed(7);
    CastToHook();
    EXPECT_TRUE(m_fishing->IsShark());
    EXPECT_FALSE(m_fishing->IsFishHooked());
    EXPECT_FALSE(m_fish->IsVisible());
    EXPECT_EQ(System(m_float)->GetActiveAnimationName(), hashstring("Shark"));
    const float distance = m_fishing->GetDistance();
    Click();
    // Against a shark the reel click does not enter the reel phase.
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_FISH_PULLS);
    EXPECT_FLOAT_EQ(m_fishing->GetDistance(), distance + 5.0f);
    // Beyond 600 the bait is gone with the shark.
    const int bait = Bait();
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_RESULT), 0);
    EXPECT_EQ(Bait(), bait - 1);
    EXPECT_EQ(m_log.Count(kFailSound), 1);
    ASSERT_FALSE(Informers().empty());
    EXPECT_EQ(Informers().front(), "T:ic_fish_hmm");
}

TEST_F(PlayerFishing, TheLineBreaksAboveNinetyNine)
{
    // Rod level 1: a click adds 30; phase 5 restores 0.5 a tick, the reel
    // phase nothing. Three quick reels leave 89; the fourth click comes once
    // the tension is down to `before`.
    const struct
    {
        float before;
        bool  breaks;
    } cases[] = {{69.0f, false}, {70.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        MakeHero(CD_Right);
        m_log.Clear();
        CastToHook();
        // Each click's tick first takes 0.5 off in phase 5, then adds 30: 30, then 30 − 0.5 + 30 =
        // 59.5, then 89. The reel phase keeps the tension, so it is unchanged on the return to
        // phase 5.
        for (const float expected : {30.0f, 59.5f, 89.0f}) {
            Click();
            ASSERT_EQ(m_fishing->GetTension(), expected);
            ASSERT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_REEL);
            TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS);
            EXPECT_EQ(m_fishing->GetTension(), expected);
        }
        // Stops once the next tick's 0.5 would bring tension to `before`. The click's tick then
        // gives before + 30: 69 becomes 99 and holds, 70 becomes 100 and breaks.
        while (m_fishing->GetTension() - 0.5f > c.before) {
            Tick();
        }
        const int bait = Bait();
        Click();
        EXPECT_EQ(m_fishing->GetTension(), c.before + 30.0f);
        if (!c.breaks) {
            EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_REEL);
            // While reeling, the watertail shows and faces away from the hero, who faces right,
            // and the hero plays "Rod".
            EXPECT_TRUE(m_watertail->IsVisible());
            EXPECT_EQ(System(m_watertail)->GetDirection(), CD_Left);
            EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring("Rod"));
            Click(1);
            continue;
        }
        // The break queues its informer at once. The next tick moves to the result, which costs
        // one bait and plays the fail sound.
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_LOST);
        EXPECT_EQ(Informers(), std::vector<std::string>{"T:balhelp_fish_6"});
        Tick();
        EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_RESULT);
        EXPECT_EQ(Bait(), bait - 1);
        EXPECT_EQ(m_log.Count(kFailSound), 1);
        EXPECT_TRUE(m_fishing->IsLineHanging());
        // A broken line stays at full tension, so it is drawn in colour index 0.
        EXPECT_EQ(m_fishing->GetTension(), 100.0f);
        EXPECT_FALSE(m_float->IsVisible());
        // The result: movie mode is over; the broken line swings.
        Tick();
        EXPECT_FALSE(IsMovieModeOn());
        EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(24));
        EXPECT_FALSE(m_player->IsMovingAllowed());
        EXPECT_FLOAT_EQ(m_fishing->GetSwingAngle(), 0.14f);
        // The empty line hangs 100 below the rod tip, swung by at most 10
        // degrees, in the colour of the highest tension.
        const auto& lines = COverlayRenderer::Instance().Get2D().lines;
        ASSERT_GE(lines.size(), 2u);
        const auto&  tip = lines[lines.size() - 2];
        const auto&  end = lines.back();
        // The swing angle's sine, scaled to at most 10 degrees in radians.
        const double swing = std::sin(0.14) * 0.17453292519943298;
        EXPECT_EQ(end.color, 0xFFFF0000u);
        EXPECT_NEAR(end.x - tip.x, -100.0 * std::sin(swing), 1e-3);
        EXPECT_NEAR(end.y - tip.y, 100.0 * std::cos(swing), 1e-3);
        COverlayRenderer::Instance().Clear();
    }
}

TEST_F(PlayerFishing, AFullReelPullsInSeventyAndACatchAddsAFish)
{
    MakeHero(CD_Right);
    CastToHook();
    // A hooked fish makes the view shake, and the shake stops once the catch is in.
    EXPECT_TRUE(m_fishing->IsShaking());
    const float before = m_fishing->GetDistance();
    Reel();
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_FISH_PULLS);
    // One click's reel pulls the fish 70 closer. Afterwards the watertail hides and the hero
    // returns to "RodIdle".
    EXPECT_FLOAT_EQ(m_fishing->GetDistance(), before - 70.0f);
    EXPECT_FALSE(m_watertail->IsVisible());
    EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring("RodIdle"));

    const int bait = Bait();
    ReelToCatch();
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_RESULT);
    EXPECT_EQ(Fish(), 1);
    EXPECT_EQ(Bait(), bait - 1);
    EXPECT_TRUE(m_fishing->IsFishOnLine());
    EXPECT_FALSE(m_fishing->IsShaking());
    EXPECT_FALSE(IsMovieModeOn());
    EXPECT_FALSE(m_float->IsVisible());
    EXPECT_TRUE(m_fish->IsVisible());
    EXPECT_EQ(System(m_fish)->GetActiveAnimationName(), hashstring("FishOnHook"));
    // In the result the fish hangs 100 below the hero's current anchor, with the float hidden.
    EXPECT_EQ(Local(m_fish), m_animations->GetCurrentAnchor() + CVector2(0.0f, 100.0f));
    EXPECT_EQ(m_log.Count("Failed to find event by name \"hero_fishing_catch\""), 1);
    EXPECT_EQ(m_log.Count(kFailSound), 0);

    // The result shows 181 ticks, then the cast ends.
    ASSERT_EQ(TickUntilPhase(CAIPlayerFishing::PHASE_END), 181);
    Tick();
    ExpectCastOver();
    EXPECT_FALSE(m_fish->IsVisible());
    EXPECT_EQ(m_animations->GetActiveAnimationName(), hashstring("Idle"));
}

TEST_F(PlayerFishing, AClickEndsTheResultFromItsThirtyFirstTick)
{
    for (const int clickTick : {30, 31}) {
        SCOPED_TRACE(clickTick);
        MakeHero(CD_Right);
        CastToHook();
        ReelToCatch();
        ASSERT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_RESULT);
        // With the tick that ReelToCatch spent entering the result, plus this wait and the click's
        // own tick, the click lands on result tick clickTick.
        Tick(clickTick - 1);
        Click();
        if (clickTick == 30) {
            EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_RESULT);
            // The ignored click left the cast in the result, so a right click ends it before the
            // check.
            Click(1);
        }
        ExpectCastOver();
    }
}

TEST_F(PlayerFishing, PulledTooEarlyEndsTheCastAndKeepsTheBait)
{
    const struct
    {
        const char* name;
        int         phase;
        int         extraTicks;
    } cases[] = {
        {"throw past 100", CAIPlayerFishing::PHASE_THROW, 11},
        {"waiting", CAIPlayerFishing::PHASE_WAIT_FOR_FISH, 0},
        {"biting", CAIPlayerFishing::PHASE_BITE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeHero(CD_Right);
        // The balloon manager is not reset between cases, so CanSpawn(22) below must reflect only
        // this case's cancel.
        CBaloonHelpManager::Instance().Reset();
        Cast();
        ASSERT_GE(TickUntilPhase(c.phase), 0);
        Tick(c.extraTicks);
        const int bait = Bait();
        Click();
        ExpectCastOver();
        // An early pull keeps the bait and queues balhelp_fish_4.
        EXPECT_EQ(Bait(), bait);
        EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(22));
        EXPECT_EQ(Informers(), std::vector<std::string>{"T:balhelp_fish_4"});
        EXPECT_FALSE(m_float->IsVisible());
        // The game logic outlives the cases, so its informers are cleared by hand.
        m_logic->GetInformers().Clear();
    }

    // Early in the throw (distance 100 or less) a click does nothing.
    MakeHero(CD_Right);
    Cast();
    Tick(10);   // the start and nine steps; the click's tick brings 100
    Click();
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_THROW);
}

TEST_F(PlayerFishing, CancellingCostsBaitOnlyWhileAFishPulls)
{
    const struct
    {
        const char* name;
        int         phase;
        bool        escape;
        bool        costs;
    } cases[] = {
        {"right in the throw", CAIPlayerFishing::PHASE_THROW, false, false},
        {"Escape waiting", CAIPlayerFishing::PHASE_WAIT_FOR_FISH, true, false},
        {"right at the bite", CAIPlayerFishing::PHASE_BITE, false, false},
        {"right while pulling", CAIPlayerFishing::PHASE_FISH_PULLS, false, true},
        {"Escape while reeling", CAIPlayerFishing::PHASE_REEL, true, true},
        {"right in the result", CAIPlayerFishing::PHASE_RESULT, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeHero(CD_Right);
        m_log.Clear();
        Cast();
        // A left click while the fish pulls starts the reel. TickUntilPhase below then returns at
        // once.
        if (c.phase == CAIPlayerFishing::PHASE_REEL) {
            ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
            Click();
        } else if (c.phase == CAIPlayerFishing::PHASE_RESULT) {
            ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
            ReelToCatch();
        }
        ASSERT_GE(TickUntilPhase(c.phase), 0);
        const int bait = Bait();
        if (c.escape) {
            Escape();
        } else {
            Click(1);
        }
        ExpectCastOver();
        // Bait is lost, and the fail sound plays, only once a fish is on the line: while it pulls
        // or while reeling.
        EXPECT_EQ(Bait(), c.costs ? bait - 1 : bait);
        EXPECT_EQ(m_log.Count(kFailSound), c.costs ? 1 : 0);
    }

    // The best rod keeps its bait, but the fail sound plays.
    MakeHero(CD_Right);
    m_log.Clear();
    // Set after MakeHero and before the cast, for this cast only.
    CBroker::Instance().SetIntSubParameter("Game\\Tools\\FishingRod\\iLevel", 3);
    CastToHook();
    const int bait = Bait();
    Click(1);
    EXPECT_EQ(Bait(), bait);
    EXPECT_EQ(m_log.Count(kFailSound), 1);
}

TEST_F(PlayerFishing, TheHeroFallingCancelsTheCast)
{
    MakeHero(CD_Right);
    CastToHook();
    const int bait = Bait();
    // The cancel happens inside TakeDamage itself, with no tick. The fish was pulling, so one bait
    // is spent.
    m_player->TakeDamage(1000.0f, false, false);
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_OFF);
    EXPECT_EQ(Bait(), bait - 1);
    EXPECT_FALSE(IsMovieModeOn());
}

TEST_F(PlayerFishing, TheFloatOverLandLosesTheShark)
{
    MakeHero(CD_Right, {{"fProbabilityToGetShark", "100"}});
    CRandom::Seed(7);
    CastToHook();
    ASSERT_TRUE(m_fishing->IsShark());
    // Zero in every cell is no longer fishing water, so on the next tick the float is over land.
    std::fill(m_level.EditCollisionMap(), m_level.EditCollisionMap() + kCollisionCellCount, uint8_t(0));
    Tick();
    EXPECT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_LOST);
    EXPECT_FALSE(m_fishing->IsShark());
    EXPECT_EQ(Informers(), std::vector<std::string>{"T:balhelp_fish_5"});
    // The float hides a couple of ticks after the loss.
    Tick(2);
    // Without the shark the float goes too.
    EXPECT_FALSE(m_float->IsVisible());
    EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(23));
}

TEST_F(PlayerFishing, CatchesThatAreNoFish)
{
    // A full inventory: the fish stays out, the bait is used all the same.
    MakeHero(CD_Right);
    // All 8 slots are now full: 7 of stones and the 8th with 5 + 15 bait. The caught fish has no
    // room.
    CInventoryManager::Instance().AddItemToInventory("Stone", 7 * 20, false, false);
    CInventoryManager::Instance().AddItemToInventory("Bait", 15, false, false);
    CastToHook();
    const int bait = Bait();
    ReelToCatch();
    EXPECT_EQ(Fish(), 0);
    EXPECT_EQ(Bait(), bait - 1);
    EXPECT_EQ(Informers(), std::vector<std::string>{"T:pop_invnospace"});
    // A full inventory plays the error sound and queues pop_invnospace instead of adding the fish.
    EXPECT_EQ(m_log.Count("Failed to find event by name \"error\""), 1);
    EXPECT_TRUE(CBaloonHelpManager::Instance().CanSpawn(7));
    Click(1);

    const struct
    {
        const char* crab;
        const char* seagrass;
        const char* animation;
    } cases[] = {{"100", "0", "CrabOnHook"}, {"0", "100", "SeagrassOnHook"}, {"100", "100", "CrabOnHook"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        // Frees the stones so that only the catch decides what lands in the inventory.
        CInventoryManager::Instance().RemoveItemFromInventory("Stone", 7 * 20, false);
        MakeHero(CD_Right, {{"fProbabilityToGetCrab", c.crab}, {"fProbabilityToGetSeagrass", c.seagrass}});
        CRandom::Seed(7);
        CastToHook();
        const int left = Bait();
        ReelToCatch();
        EXPECT_EQ(System(m_fish)->GetActiveAnimationName(), hashstring(c.animation));
        EXPECT_EQ(Fish(), 0);
        EXPECT_EQ(Bait(), left - 1);
        EXPECT_EQ(m_log.Count("Can't create entity by name: Flying Text Message"), 0);
        // A crab or seagrass brings a flying "T:ic_fish_hmm" and no fish.
        ASSERT_FALSE(ShownFlyingTexts().empty());
        EXPECT_EQ(ShownFlyingTexts().back(), "T:ic_fish_hmm");
        Click(1);
    }
}

TEST_F(PlayerFishing, AnInformerWaitsOneSpaceForEveryLineBreak)
{
    CAIPlayerFishing::ShowInformer("one\ntwo\nthree");
    // One " " is queued after the text for each line break, so a three-line text takes three
    // entries.
    EXPECT_EQ(Informers(), (std::vector<std::string>{"one\ntwo\nthree", " ", " "}));
    // With the game logic gone there is nowhere to queue. The test only needs the call to return.
    m_logic.reset();
    CAIPlayerFishing::ShowInformer("nobody queues this");
}

TEST_F(PlayerFishing, MissingPartsEndTheCastAndFreeTheHero)
{
    const struct
    {
        const char* name;
        tParts      parts;
        const char* line;
    } cases[] = {
        {"no float", {false, true, true, true}, "Cannot find subentity 'Float' for entity Fishing"},
        {"no fish", {true, false, true, true}, "Cannot find subentity 'Fish' for entity Fishing"},
        {"no watertail", {true, true, false, true}, "Cannot find subentity 'Watertail' for entity Fishing"},
        {"a float without animations", {true, true, true, false}, "Cannot get CAICharacterAnimationSystem from float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeHero(CD_Right, {}, c.parts);
        m_log.Clear();
        Cast();
        Tick(5);
        EXPECT_EQ(m_log.Count(c.line), 1);
        ExpectCastOver();
        EXPECT_EQ(m_log.Count(kFailSound), 0);
    }

    // No parent at all: the player node is missing.
    CEntity lonely;
    lonely.SetName("Fishing");
    auto* fishing = new CAIPlayerFishing(enXml("AI"));
    lonely.AppendSuffixAI(fishing);
    for (const char* name : {"Float", "Fish", "Watertail"}) {
        auto* part = new CEntity();
        part->SetName(name);
        lonely.AddChild(part);
    }
    m_log.Clear();
    fishing->SetPhase(CAIPlayerFishing::PHASE_START);
    // Ticks the fishing AI directly, because there is no hero to update.
    fishing->Tick();
    EXPECT_EQ(m_log.Count("Cannot get player node"), 1);
    EXPECT_EQ(fishing->GetPhase(), CAIPlayerFishing::PHASE_OFF);
}

TEST_F(PlayerFishing, TheLineColourFollowsTheTension)
{
    const struct
    {
        float tension;
        int   index;
    } cases[] = {{0.0f, 4}, {12.5f, 3}, {30.0f, 3}, {50.0f, 2}, {80.0f, 1}, {95.0f, 0}, {100.0f, 0}, {130.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tension);
        EXPECT_EQ(CAIPlayerFishing::TensionColorIndex(c.tension), c.index);
    }

    // The line runs from the rod tip to the float in the colour of a slack
    // line, and the overlay's colour is given back.
    MakeHero(CD_Right);
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    overlay.Clear();
    // Set to a marked colour so the test can see the line drawing restore it.
    overlay.m_color = 0x12345678u;
    Cast();
    Tick(2);   // the start draws nothing, nor a throw under distance 2
    ASSERT_EQ(overlay.Get2D().lines.size(), 2u);
    const auto& from = overlay.Get2D().lines[0];
    const auto& to = overlay.Get2D().lines[1];
    EXPECT_EQ(from.color, 0xFF00FF00u);
    EXPECT_EQ(overlay.m_color, 0x12345678u);
    // The first throw step, 10 at the default speed, puts the float 10 right of the rod tip.
    EXPECT_FLOAT_EQ(to.x - from.x, 10.0f);
    EXPECT_FLOAT_EQ(to.y - from.y, 0.0f);
    overlay.Clear();
    // Restores the overlay to a white colour after the test.
    overlay.m_color = 0xFFFFFFFFu;
}

TEST_F(PlayerFishing, TheCameraFollowsTheFloatAndScrollsBack)
{
    // 600 a second is read as 10 a tick, the glide speed checked below.
    MakeHero(CD_Right, {{"fScrollCameraSpeed", "600"}});
    const CVector2 home = View();
    Cast();
    Tick(2);   // the start and one throw step: the camera stays
    EXPECT_FALSE(m_fishing->IsCameraOnFloat());
    EXPECT_TRUE(AttachedToPlayer());
    Tick();
    // The camera moves to the float on the second throw step, when the float is 20 out.
    EXPECT_TRUE(m_fishing->IsCameraOnFloat());
    EXPECT_FALSE(AttachedToPlayer());
    EXPECT_EQ(View(), home + CVector2(20.0f, 0.0f));

    // While the fish pulls the view shakes on a circle of radius 5 round
    // the float, in whole units.
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
    for (int i = 0; i < 5; ++i) {
        Tick();
        EXPECT_NEAR(Length(m_fishing->GetShakeOffset()), 5.0f, 1e-4f);
        // The view origin follows the hero's ground position plus the float and the shake, less a
        // fixed offset, and is rounded to whole units.
        const CVector2 exact = m_player->GetGroundPosition() + Local(m_float) + m_fishing->GetShakeOffset() -
                               CVector2(512.0f, 384.0f);
        EXPECT_EQ(View(), CVector2(std::round(exact.x), std::round(exact.y)));
    }

    // The result glides back at 10 a tick and gives the camera to the hero.
    ReelToCatch();
    ASSERT_EQ(m_fishing->GetPhase(), CAIPlayerFishing::PHASE_RESULT);
    const float away = Length(View() - home);
    // For example, 455 away gives 46 ticks. After 44 ticks, 15 remain and the camera is still
    // detached. The last two ticks finish the glide and hand the camera back.
    const int   ticks = int(std::ceil(away / 10.0f));
    ASSERT_GT(ticks, 2);
    Tick(ticks - 2);
    EXPECT_FALSE(AttachedToPlayer());
    EXPECT_NEAR(Length(View() - home), away - 10.0f * float(ticks - 2), 0.05f);
    Tick(2);
    EXPECT_TRUE(AttachedToPlayer());
    EXPECT_FALSE(m_fishing->IsCameraOnFloat());
    // Once handed back, the view is exactly where it was before the cast.
    EXPECT_EQ(View(), home);
}

TEST_F(PlayerFishing, TheCursorShowsTheStageOverTheLevel)
{
    MakeHero(CD_Right);
    CBroker& broker = CBroker::Instance();
    Cast();
    // Cleared before each tick, so the cursor read afterwards was written during that tick.
    broker.SetStringSubParameter("Mouse\\sCursor", "");
    Tick();
    EXPECT_EQ(Cursor(), "Floater");
    ASSERT_GE(TickUntilPhase(CAIPlayerFishing::PHASE_FISH_PULLS), 0);
    broker.SetStringSubParameter("Mouse\\sCursor", "");
    Tick();
    EXPECT_EQ(Cursor(), "Fishing");
    // Off the level grid the cursor is left alone.
    broker.SetVector3SubParameter("ViewPort\\p3Origin", CVector3(-90000.0f, -90000.0f, 0.0f));
    broker.SetStringSubParameter("Mouse\\sCursor", "");
    m_fishing->UpdateCursor();
    EXPECT_EQ(Cursor(), "");
}

}  // namespace
