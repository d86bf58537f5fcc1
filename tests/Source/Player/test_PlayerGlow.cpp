// The hero's glow and the light he carries, the ghost forest's drain, look
// and flashes, and the footstep chosen by the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/LightSources/CAILightSource.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "tests/Source/Player/AnimationParts.h"
#include "engine/xml/enXml.h"
#include "tests/engine/sound/SoundTestWorld.h"

namespace
{
constexpr float kThreshold = 20.0f;

// Fixture with one hero entity that carries a glow-light child, an animation system and the player
// AI, over a level whose collision map is all open ground and whose locations are all 1. The sound
// world lets footsteps and flashes be counted as event playbacks.
class PlayerGlow : public SoundTestWorld
{
protected:
    // The level singleton shared with the player code. SetUp and TearDown rewrite its grids so
    // that cells from other tests do not leak in.
    CLevel&                  m_level = CLevelManager::Instance().GetLevel();
    std::unique_ptr<CEntity> m_hero;
    CAIPlayerCharacter*      m_player = nullptr;
    // Points at the light AI given to the glow child. Glow ticks it, and the tests read its
    // light's intensity through it.
    CAILightSource*          m_light = nullptr;

    void SetUp() override
    {
        SoundTestWorld::SetUp();
        // Dropping the Game and View branches first means no glow, energy, torch or ability value
        // from an earlier test is read.
        ClearBroker();
        CLightSourcesManager::Instance().Clear(true, false);
        std::fill(m_level.EditCollisionMap(), m_level.EditCollisionMap() + kCollisionCellCount, uint8_t(0));
        // Location 1 is plain ground. The ghost-forest test writes 11 or 0 under the hero to start
        // the drain.
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(1));
        // Every listed sound gets a short tone file so UseEvents can bind an event to it and
        // Played can count it.
        for (const char* name : {"hero_heart_attack", "hero_ghostforest_down", "grass_walk", "grass_run",
                                 "sand_walk", "shallow_walk", "swamp_run", "unknown_walk", "unknown_run", "plank_walk"}) {
            WriteTone(std::string("Sound/") + name + ".wav", 0.1);
        }
        UseEvents({Event("hero_heart_attack", "hero_heart_attack.wav"),
                   Event("hero_ghostforest_down", "hero_ghostforest_down.wav"), Event("grass_walk", "grass_walk.wav"),
                   Event("grass_run", "grass_run.wav"), Event("sand_walk", "sand_walk.wav"),
                   Event("shallow_walk", "shallow_walk.wav"), Event("swamp_run", "swamp_run.wav"),
                   Event("unknown_walk", "unknown_walk.wav"), Event("unknown_run", "unknown_run.wav"),
                   Event("plank_walk", "plank_walk.wav")});

        m_hero = std::make_unique<CEntity>();
        m_hero->SetName("Hero");
        auto glow = std::make_unique<CEntity>();
        glow->SetName("Glow Light Source");
        m_light = new CAILightSource(enXml(hashstring("AI")));
        glow->SetLifeTimeAI(m_light);
        // release hands the raw child to AddChild, so the unique_ptr no longer deletes it.
        m_hero->AddChild(glow.release());
        // The hero takes damage (the ghost forest's drain) only with his
        // animations.
        CAICharacterAnimationSystem* animations = AddAnimationSystem(*m_hero, {"Idle"});

        // Rates are given per second, and the trailing notes convert them at 60 ticks a second.
        enXml element(hashstring("AI"));
        element.SetFloatSubParameter("fGlowAccumulationSpeed", 60.0f);    // 1 a tick
        element.SetFloatSubParameter("fGlowConsumptionSpeed", 120.0f);    // 2 a tick
        // Only the three low bytes of this colour tint the hero. The top byte of the result is
        // kept from the broker value already there, as the 0x80 expectations below show.
        element.SetDwordSubParameter("dwGlowSelfIllumColor", 0xFF80FF40u);
        element.SetFloatSubParameter("fRunModeOffEnergyThreshold", kThreshold);
        element.SetFloatSubParameter("fGhostForestUpdateLag", 0.5f);      // 30 ticks
        element.SetFloatSubParameter("fGhostForestEnergyConsumption", 6.0f);   // 0.1 a tick
        element.SetFloatSubParameter("fGhostForestRedScreenTimeRun", 1.0f);    // 60 ticks
        element.SetFloatSubParameter("fGhostForestRedScreenTimeWalk", 0.25f);  // 15 ticks
        // The first three entries cover unknown ground and the two waters. OnSurfaces is indexed
        // by terrain pattern: Grass is 0, Mud 1 and Sand 2.
        enXml* steps = element.AddChild("FootStepsSounds");
        SetSteps(steps->AddChild("UnknownSurface"), "unknown_walk", "unknown_run");
        SetSteps(steps->AddChild("InTheShallowWater"), "shallow_walk", "shallow_run");
        SetSteps(steps->AddChild("InTheSwampWater"), "swamp_walk", "swamp_run");
        enXml* surfaces = steps->AddChild("OnSurfaces");
        SetSteps(surfaces->AddChild("Grass"), "grass_walk", "grass_run");
        // Mud has empty names, so a step on it plays nothing. The last footstep check relies on
        // this.
        SetSteps(surfaces->AddChild("Mud"), "", "");
        SetSteps(surfaces->AddChild("Sand"), "sand_walk", "sand_run");
        m_player = new CAIPlayerCharacter(element);
        m_player->SetOwner(m_hero.get());
        m_hero->AppendSuffixAI(m_player);
        // Cell 480,480 is where MapCellUnderHero and the footstep cases look.
        m_player->SetGroundPosition(CLevel::CollisionCellToWorld(CollisionCell{480, 480}));
        animations->ResolveAnimations();
    }
    void TearDown() override
    {
        // The hero goes first, before the light manager and the broker it used are cleared.
        m_hero.reset();
        CLightSourcesManager::Instance().Clear(true, false);
        std::fill(m_level.GetLocationsGrid(), m_level.GetLocationsGrid() + kMapCellCount, uint8_t(0));
        ClearBroker();
        SoundTestWorld::TearDown();
    }
    static void SetSteps(enXml* element, const char* walk, const char* run)
    {
        element->SetStringAttribute("Walk", walk);
        element->SetStringAttribute("Run", run);
    }
    // delete on a null node does nothing, so a branch that was never created is fine.
    static void ClearBroker()
    {
        for (const char* branch : {"Game", "View"}) {
            delete CBroker::Instance().FindNode(branch, false);
        }
    }
    static void Set(const char* path, bool value) { CBroker::Instance().SetBoolSubParameter(path, value); }
    // The fallback lets a test tell an absent value from a written one, as -1 does for the glow.
    static float Get(const char* path, float fallback) { return CBroker::Instance().GetFloatSubParameterRet(path, fallback); }
    // Returns 0 when the broker holds no self-illumination value.
    static uint32_t SelfIllum()
    {
        uint32_t value = 0;
        CBroker::Instance().GetDwordSubParameter("View\\Player\\dwSelfIllum", value);
        return value;
    }
    // Dereferences the event found by name, so only the events registered by UseEvents in SetUp
    // can be counted.
    size_t Played(const char* event) { return Manager().FindEvent(event)->GetPlaybackCount(); }
    // One hero tick's glow: the light component first, as the entity would.
    void Glow(bool movie = false)
    {
        m_light->Tick();
        m_player->UpdateGlow(movie);
    }
    // The map cell under the hero indexes the locations grid and the terrain cells. The
    // conversion's success is not checked.
    CollisionCell MapCellUnderHero() const
    {
        CollisionCell cell;
        CLevel::WorldToMapCell(m_player->GetGroundPosition(), cell);
        return cell;
    }
};

TEST_F(PlayerGlow, TheGlowChargesInTheDarkAndFeedsTheTorchLight)
{
    // Without the ability: no glow, black self-illumination, a dark light.
    CBroker::Instance().SetDwordSubParameter("View\\Player\\dwSelfIllum", 0x80123456u);
    Set("View\\bTorchOn", true);
    Glow();
    Glow();
    ASSERT_NE(m_light->GetLight(), nullptr);
    EXPECT_FLOAT_EQ(m_light->GetLight()->GetIntensityMultiplier(), 0.0f);
    EXPECT_EQ(SelfIllum(), 0x80000000u);
    // The fallback came back, so the glow was never written without the ability.
    EXPECT_FLOAT_EQ(Get("Game\\fGlow", -1.0f), -1.0f);

    // Torch out: the glow rises a unit a tick to 100, the hero stays black,
    // the light keeps its strength.
    Set("Game\\Abilities\\Ability_Glow\\bAvailable", true);
    Set("View\\bTorchOn", false);
    // Set while the torch is out, to show the light's strength is left alone in that state.
    m_light->GetLight()->SetIntensityMultiplier(0.25f);
    for (int tick = 0; tick < 3; ++tick) {
        Glow();
    }
    EXPECT_FLOAT_EQ(Get("Game\\fGlow", -1.0f), 3.0f);
    EXPECT_EQ(SelfIllum(), 0x80000000u);
    EXPECT_FLOAT_EQ(m_light->GetLight()->GetIntensityMultiplier(), 0.25f);
    // 99.5 plus one tick's 1 would be 100.5; the result is capped at 100.
    CBroker::Instance().SetFloatSubParameter("Game\\fGlow", 99.5f);
    Glow();
    EXPECT_FLOAT_EQ(Get("Game\\fGlow", -1.0f), 100.0f);

    // Torch lit: it falls two a tick; tint and light follow glow / 10.
    Set("View\\bTorchOn", true);
    CBroker::Instance().SetFloatSubParameter("Game\\fGlow", 9.0f);
    // 9 minus 2 is 7, and 7 / 10 = 0.7 scales both the light and each colour byte, truncated: 0x80
    // gives 89.6 → 89, 0xFF gives 178.5 → 178, 0x40 gives 44.8 → 44.
    Glow();
    EXPECT_FLOAT_EQ(Get("Game\\fGlow", -1.0f), 7.0f);
    EXPECT_NEAR(m_light->GetLight()->GetIntensityMultiplier(), 0.7f, 1e-6f);
    EXPECT_EQ(SelfIllum(), 0x80000000u | (89u << 16) | (178u << 8) | 44u);   // 0x80, 0xFF, 0x40 times 0.7
    CBroker::Instance().SetFloatSubParameter("Game\\fGlow", 50.0f);
    // 50 falls to 48, and 48 / 10 = 4.8 is capped at 1, giving the full colour 0x80FF40 under the
    // kept top byte.
    Glow();
    EXPECT_FLOAT_EQ(m_light->GetLight()->GetIntensityMultiplier(), 1.0f);
    EXPECT_EQ(SelfIllum(), 0x8080FF40u);

    // Movie mode freezes the glow.
    Glow(true);
    // Still 48: the movie tick neither charged nor spent.
    EXPECT_FLOAT_EQ(Get("Game\\fGlow", -1.0f), 48.0f);
}

TEST_F(PlayerGlow, TheGhostForestDrainsLooksAndFlashes)
{
    // Red and blue screens are counted through the log lines that their entity requests leave.
    CLogCapture log;
    const CollisionCell cell = MapCellUnderHero();
    // Location 11 under the hero is ghost forest, which drains energy.
    m_level.GetLocationsGrid()[cell.y * kMapGridSize + cell.x] = 11;
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 50.0f);

    // Above the threshold: the drain and the run-time flashes, no look.
    int ticks = 0;
    // The cap of 400 ticks stops the loop if the flashes never come.
    while (Played("hero_heart_attack") < 3 && ticks < 400) {
        m_player->UpdateGhostForest(false);
        ++ticks;
    }
    // The drain is 0.1 for each tick that ran.
    EXPECT_NEAR(Get("Game\\fEnergy", 0.0f), 50.0f - 0.1f * float(ticks), 1e-3f);
    EXPECT_EQ(log.Count("Can't create entity by name: FullScreenSaturateRed"), 3);
    EXPECT_FALSE(m_player->IsGhostForestLookOn());
    // Flashes 61 ticks apart while running-strong.
    for (int tick = 0; tick < 60; ++tick) {
        m_player->UpdateGhostForest(false);
    }
    EXPECT_EQ(Played("hero_heart_attack"), 3u);
    // This is the 61st tick after the third flash, which brings the fourth.
    m_player->UpdateGhostForest(false);
    EXPECT_EQ(Played("hero_heart_attack"), 4u);

    // Below the threshold the look turns on at the next check, with its
    // sound; then the flashes come every 16 ticks.
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", kThreshold - 1.0f);
    int wait = 0;
    // The look is checked only every 30-tick lag, so it comes within 31 updates. The cap of 100
    // guards the loop.
    while (!m_player->IsGhostForestLookOn() && wait < 100) {
        m_player->UpdateGhostForest(false);
        ++wait;
    }
    ASSERT_TRUE(m_player->IsGhostForestLookOn());
    EXPECT_LE(wait, 31);
    EXPECT_EQ(Played("hero_ghostforest_down"), 1u);
    // Texture 2 is the ghost-forest look; 1 is shown when it is off.
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("View\\Terrain\\GhostForest\\iTexture", 0), 2);
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("View\\Terrain\\GhostForest\\bVisible", false));
    // The flash pending from the running cadence comes first.
    const size_t pending = Played("hero_heart_attack");
    // Stops at the first new flash, or after 61 ticks.
    for (int tick = 0; tick < 61 && Played("hero_heart_attack") == pending; ++tick) {
        m_player->UpdateGhostForest(false);
    }
    const size_t before = Played("hero_heart_attack");
    EXPECT_EQ(before, pending + 1);
    // The walking-strength time of 15 ticks gives a flash every 16 ticks, so 64 ticks give exactly
    // 4.
    for (int tick = 0; tick < 16 * 4; ++tick) {
        m_player->UpdateGhostForest(false);
    }
    EXPECT_EQ(Played("hero_heart_attack"), before + 4);

    // Back on the meadow with energy: the look goes at the next check, 31
    // ticks after the last; the drain stops at once.
    m_level.GetLocationsGrid()[cell.y * kMapGridSize + cell.x] = 1;
    CBroker::Instance().SetFloatSubParameter("Game\\fEnergy", 90.0f);
    wait = 0;
    while (m_player->IsGhostForestLookOn() && wait < 100) {
        m_player->UpdateGhostForest(false);
        ++wait;
    }
    EXPECT_LE(wait, 31);
    // 90 is unchanged: no tick drained, even while the look waited for its check.
    EXPECT_FLOAT_EQ(Get("Game\\fEnergy", 0.0f), 90.0f);
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("View\\Terrain\\GhostForest\\iTexture", 0), 1);
    // Leaving plays no second down sound.
    EXPECT_EQ(Played("hero_ghostforest_down"), 1u);

    // Location 0 drains too; movie mode and the fourth magic stop the drain,
    // and the magic shows the look anywhere.
    m_level.GetLocationsGrid()[cell.y * kMapGridSize + cell.x] = 0;
    // The true argument is the movie flag, so the energy stays at 90.
    m_player->UpdateGhostForest(true);
    EXPECT_FLOAT_EQ(Get("Game\\fEnergy", 0.0f), 90.0f);
    m_player->UpdateGhostForest(false);
    // One normal tick on location 0 drains 0.1.
    EXPECT_NEAR(Get("Game\\fEnergy", 0.0f), 89.9f, 1e-4f);
    Set("View\\Magic\\bMagic4Active", true);
    // 31 ticks are enough to reach the next look check.
    for (int tick = 0; tick < 31; ++tick) {
        m_player->UpdateGhostForest(false);
    }
    EXPECT_NEAR(Get("Game\\fEnergy", 0.0f), 89.9f, 1e-4f);
    EXPECT_TRUE(m_player->IsGhostForestLookOn());
    EXPECT_EQ(Played("hero_ghostforest_down"), 1u);   // not with the magic

    // The respawn switches the look off at once.
    log.Clear();
    // A reset with true drops the look without waiting for a check, and asks for one blue screen.
    m_player->ResetGhostForest(true);
    EXPECT_FALSE(m_player->IsGhostForestLookOn());
    EXPECT_EQ(log.Count("Can't create entity by name: FullScreenSaturateBlue"), 1);
    // With the look already off, a second reset asks for no further blue screen.
    m_player->ResetGhostForest(true);
    EXPECT_EQ(log.Count("Can't create entity by name: FullScreenSaturateBlue"), 1);
}

TEST_F(PlayerGlow, FootstepsFollowTheGround)
{
    const CVector2      at = m_player->GetGroundPosition();
    const CollisionCell map = MapCellUnderHero();
    CollisionCell       collision;
    // The collision cell under the hero holds the cell type that picks water or ground.
    ASSERT_TRUE(CLevel::WorldToCollisionCell(at, collision, true));
    // A reference, so each case edits the terrain layers of the hero's map cell in place.
    auto& layers = m_level.GetTerrainCell(map.x, map.y);
    const struct
    {
        const char* name;
        uint8_t     cellType;
        int32_t     pattern;   // -1: no layer
        bool        run;
        const char* event;
    } cases[] = {
        {"grass", 0, 0, false, "grass_walk"},
        {"grass, running", 0, 0, true, "grass_run"},
        {"sand", 0, 2, false, "sand_walk"},
        {"pattern past the list", 0, 7, true, "unknown_run"},
        {"only the low byte counts", 0, 0x102, false, "sand_walk"},
        {"no layer: surface 0", 0, -1, false, "grass_walk"},
        {"shallow water over sand", 2, 2, false, "shallow_walk"},
        {"swamp", 4, 0, true, "swamp_run"},
    };
    // Each case sets the collision byte and the layers, then one footstep must play its event
    // exactly once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Type 0 is ground, with the surface taken from the first layer's pattern; types 2 and 4
        // pick shallow and swamp water whatever the pattern.
        m_level.EditCollisionMap()[collision.y * kCollisionGridSize + collision.x] = c.cellType;
        layers.clear();
        if (c.pattern >= 0) {
            layers.push_back(TerrainLayer{c.pattern, -1});
        }
        const size_t before = Played(c.event);
        // The event name chooses walk or run, and the hero reports the event as handled.
        EXPECT_TRUE(m_player->OnAnimationEvent(hashstring(c.run ? "RunFootStep" : "WalkFootStep"), 1, hashstring("Walk")));
        EXPECT_EQ(Played(c.event), before + 1);
    }
    // An entry without names plays nothing; other events are not ours.
    layers.assign(1, TerrainLayer{1, -1});
    EXPECT_TRUE(m_player->OnAnimationEvent(hashstring("WalkFootStep"), 1, hashstring("Walk")));
    EXPECT_FALSE(m_player->OnAnimationEvent(hashstring("Splash"), 1, hashstring("Walk")));
    layers.clear();
    // Restores open ground for later tests.
    m_level.EditCollisionMap()[collision.y * kCollisionGridSize + collision.x] = 0;
}
}   // namespace
