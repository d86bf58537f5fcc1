/*
 * Tests for the interactive-music component and the foot-step surface component, run in a sound
 * test world whose clock each test advances by hand. The music fixture fills the level's music
 * grid by column and reads two location records, so the hero's cell picks a location whose main,
 * action and danger themes play on three layers. Static reports of animal names and a static
 * suppression move shared levels that the layer volumes and the sound-source manager's volume
 * follow. The foot-step fixture builds box entities that carry surface components and checks which
 * surface a ground point picks, hit-mask holes included. Other tests cover parameter parsing,
 * saved state, factory creation by name, and starting a sound source in step with the main theme.
 */
#include <memory>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/components/CAIFootStepsSurface.h"
#include "engine/entity/CAIBoot.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/HitMaskFiles.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "tests/engine/sound/SoundTestWorld.h"

// The centre of map cell (column, row), cells outside the grid included.
CVector2 MapCellCentre(int column, int row)
{
    // Maps a grid cell to a ground point: x gains 50 per column and loses 50 per row, y gains 25
    // for each, plus 25 to reach the centre. Cell (50, 50) gives x 0, y -8025 + 2500 + 25 = -5500;
    // cell (150, 10) gives x 7000, y -4000. Nothing clamps the indices, so cells off the grid give
    // points beyond it.
    return CVector2(50.0f * float(column - row), -8025.0f + 25.0f * float(column + row) + 25.0f);
}

class InteractiveMusic : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        // The four theme files that the records below name are written as two-second tones.
        for (const char* name : {"Music/main.wav", "Music/act.wav", "Music/dng.wav", "Music/other.wav"}) {
            WriteTone(name, 2.0);
        }
        // Map columns 0-99 play location 0, 100-199 location 1, 200-319
        // location 7, which has no record.
        uint8_t* music = CLevelManager::Instance().GetLevel().GetMusicGrid();
        for (int row = 0; row < kMapGridSize; ++row) {
            for (int column = 0; column < kMapGridSize; ++column) {
                // Row-major fill, so only the column decides the location; location 7 has no
                // record, which the silence case below relies on.
                music[row * kMapGridSize + column] = column < 100 ? 0 : (column < 200 ? 1 : 7);
            }
        }

        // Records are read in order, so Forest becomes location 0 and Field location 1; Field
        // names only a main theme, so its action and danger layers have nothing to play.
        enXml root("MusicLocations");
        enXml* forest = root.AddChild("Location");
        forest->SetStringAttribute("sID", "Forest");
        forest->SetStringSubParameter("sMainTheme", "main.wav");
        forest->SetStringSubParameter("sActionTheme", "act.wav");
        forest->SetStringSubParameter("sDangerTheme", "dng.wav");
        forest->SetFloatSubParameter("fMainThemeVolume", 80.0f);
        // These are the names NotifyEvent matches: wolf and fox raise the action level, bear the
        // danger level.
        forest->SetStringAttribute("sActionAnimalsList", "wolf,fox");
        forest->SetStringAttribute("sDangerAnimalsList", "bear");
        enXml* field = root.AddChild("Location");
        field->SetStringAttribute("sID", "Field");
        field->SetStringSubParameter("sMainTheme", "other.wav");
        CGameAssets::Instance().ReadMusicLocations(root);
        // Cell (50, 50) is in column 50, so the hero starts in Forest.
        m_hero.SetGroundPosition(MapCellCentre(50, 50));
        Manager();
    }
    void TearDown() override
    {
        // The component ends before the level and the assets are cleared; the manager volume goes
        // back to 100 because suppression leaves it at 50.
        m_music.reset();
        CLevelManager::Instance().GetLevel().Clear();
        CGameAssets::Instance().Clear();
        CSoundSourcesManager::Instance().SetVolume(100.0f);
        SoundTestWorld::TearDown();
    }
    CAIInteractiveMusic& MakeMusic(const enXml& element)
    {
        // A second call replaces the component, so only the last one built stays alive.
        m_music = std::make_unique<CAIInteractiveMusic>(element);
        return *m_music;
    }
    void TickMusic(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // The clock moves 16 before every tick, the step that all tick counts in these tests
            // assume.
            Advance(16);
            m_music->Tick();
        }
    }
    // Ticks until the half-second check has looked at the hero.
    void SettleLocation()
    {
        // Every move of the hero below is followed by these thirty ticks so that the periodic
        // location check sees it.
        TickMusic(30);
    }
    // The shared levels carry over from earlier tests: let them fall to 0.
    void DrainLevels() { TickMusic(80); }

    CAIPlayerCharacter                   m_hero;
    std::unique_ptr<CAIInteractiveMusic> m_music;
};

TEST_F(InteractiveMusic, ParametersTurnSecondsIntoTicks)
{
    enXml element("CAIInteractiveMusic");
    element.SetFloatSubParameter("fFadeTime", 2.0f);
    element.SetFloatSubParameter("fAfterActionFalloffDelay", 2.5f);
    element.SetFloatSubParameter("fActionFalloffSpeed", 30.0f);
    element.SetStringSubParameter("sSwitchType", "Sideways");
    const CAIInteractiveMusic& music = MakeMusic(element);
    // The expectations imply sixty ticks a second: a 2 s fade is 120 ticks, so the volume steps
    // 100 / 120 per tick; 2.5 s of delay is 150 ticks; a falloff of 30 per second is 0.5 per tick.
    EXPECT_NEAR(music.GetFadeStep(), 100.0f / 120.0f, 1e-5f);
    EXPECT_EQ(music.GetAfterActionDelay(), 150);
    EXPECT_NEAR(music.GetActionFalloffSpeed(), 0.5f, 1e-6f);
    // An unrecognised switch type is logged and falls back to 0.
    EXPECT_EQ(music.GetSwitchType(), 0);
    EXPECT_TRUE(m_log.Contains("CAIInteractiveMusic: Unknown sSwitchType parameter \"Sideways\""));

    enXml zero("CAIInteractiveMusic");
    zero.SetFloatSubParameter("fFadeTime", 0.0f);
    zero.SetStringSubParameter("sSwitchType", "crossfade");
    // A zero fade time is expected to give a step of 1.5, and the lower-case spelling still
    // selects type 2.
    EXPECT_EQ(MakeMusic(zero).GetFadeStep(), 1.5f);
    EXPECT_EQ(m_music->GetSwitchType(), 2);
    // The component is expected to write no saved state.
    EXPECT_FALSE(m_music->SaveState(zero));
}

TEST_F(InteractiveMusic, ThreeLayersFollowReportsOfActionAndDanger)
{
    MakeMusic(enXml("CAIInteractiveMusic"));
    // Earlier tests may leave the static levels raised, so they are drained before the location
    // check places the hero in Forest.
    DrainLevels();
    SettleLocation();
    ASSERT_EQ(m_music->GetCurrentLocation(), 0);
    // Slot 0 of each layer holds the theme in play; the channels are copied so they can still be
    // checked after the layers change.
    const CSoundChannel main = m_music->GetMainLayer().slots[0].channel;
    const CSoundChannel action = m_music->GetActionLayer().slots[0].channel;
    const CSoundChannel danger = m_music->GetDangerLayer().slots[0].channel;
    ASSERT_TRUE(main.IsPlaying());
    TickMusic();
    EXPECT_NEAR(Volume(main.GetHandle()), 0.8f, 1e-4f);   // the location's volume at full options
    EXPECT_TRUE(action.IsPaused());                         // silent layers wait paused
    EXPECT_TRUE(danger.IsPaused());

    CAIInteractiveMusic::NotifyEvent("fox");
    // Sixty ticks after the fox report the action level reads 90; from then on it falls 1.5 a
    // tick, and the layer volume lags one step, 0.9 while the level already reads 88.5.
    TickMusic(60);
    EXPECT_NEAR(CAIInteractiveMusic::GetActionLevel(), 90.0f, 1e-3f);
    EXPECT_FALSE(action.IsPaused());
    TickMusic();
    EXPECT_NEAR(CAIInteractiveMusic::GetActionLevel(), 88.5f, 1e-3f);   // falling back
    EXPECT_NEAR(Volume(action.GetHandle()), 0.9f, 1e-3f);               // applied before the layer moved

    // A danger report cancels the action rise; high danger from above 5.
    CAIInteractiveMusic::NotifyEvent("wolf");
    CAIInteractiveMusic::NotifyEvent("bear");
    // Danger is expected to climb 1.5 a tick: 4.5 after three ticks, 6.0 after four.
    TickMusic(3);
    EXPECT_FALSE(CAIInteractiveMusic::IsDangerLevelHigh());   // 4.5
    TickMusic();
    EXPECT_TRUE(CAIInteractiveMusic::IsDangerLevelHigh());    // 6.0
    EXPECT_LT(CAIInteractiveMusic::GetActionLevel(), 88.5f);
    EXPECT_FALSE(danger.IsPaused());

    // Unknown identifiers change nothing.
    CAIInteractiveMusic::NotifyEvent("rabbit");
    // Two drains, 160 ticks, bring both shared levels back to 0 and pause the action layer again.
    DrainLevels();
    DrainLevels();
    EXPECT_EQ(CAIInteractiveMusic::GetActionLevel(), 0.0f);
    EXPECT_EQ(CAIInteractiveMusic::GetDangerLevel(), 0.0f);
    EXPECT_TRUE(action.IsPaused());
}

TEST_F(InteractiveMusic, SuppressionLowersTheMusicAndTheAmbience)
{
    MakeMusic(enXml("CAIInteractiveMusic"));
    // The suppression level is expected to hold at 50 for 60 ticks, then climb 1.5 per tick.
    CAIInteractiveMusic::Suppress();
    TickMusic(34);
    EXPECT_EQ(m_music->GetSuppressLevel(), 50.0f);
    TickMusic(26);
    EXPECT_EQ(m_music->GetSuppressLevel(), 50.0f);
    TickMusic();
    // The manager gets the level from before this tick's rise: 50 while the level already reads
    // 51.5. Forty more steps would reach 111.5, so the level stops at 100.
    EXPECT_EQ(CSoundSourcesManager::Instance().GetVolume(), 50.0f);
    EXPECT_NEAR(m_music->GetSuppressLevel(), 51.5f, 1e-4f);
    TickMusic(40);
    EXPECT_EQ(m_music->GetSuppressLevel(), 100.0f);
}

TEST_F(InteractiveMusic, LocationsSwitchThemesAndOffGridPositionsChangeNothing)
{
    enXml element("CAIInteractiveMusic");
    // Cross-fading puts the incoming theme in slot 1 while slot 0 fades; once the fade ends the
    // new theme moves into slot 0.
    element.SetStringSubParameter("sSwitchType", "CrossFade");
    MakeMusic(element);
    SettleLocation();
    ASSERT_EQ(m_music->GetCurrentLocation(), 0);
    const CSoundChannel forest = m_music->GetMainLayer().slots[0].channel;

    const struct
    {
        const char* name;
        float       x, y;
    } offGrid[] = {{"left of the grid", MapCellCentre(-5, 10).x, MapCellCentre(-5, 10).y},
                   {"past the last cell", MapCellCentre(320, 10).x, MapCellCentre(320, 10).y},
                   {"far below", 10.0f, 1e9f}, {"not a number", std::nanf(""), 10.0f}};
    // Column -5 lies before the first column and 320 past the last column the fixture fills; y 1e9
    // and a NaN x are outside every cell. None of them may change the location.
    for (const auto& c : offGrid) {
        SCOPED_TRACE(c.name);
        m_hero.SetGroundPosition(CVector2(c.x, c.y));
        SettleLocation();
        EXPECT_EQ(m_music->GetCurrentLocation(), 0);
        // An unchanged handle shows the theme was neither restarted nor replaced.
        EXPECT_EQ(m_music->GetMainLayer().slots[0].channel.GetHandle(), forest.GetHandle());
    }

    // Into the field: its theme cross-fades in, the forest's fades out; the
    // field has no action or danger theme, so those layers fade out.
    m_hero.SetGroundPosition(MapCellCentre(150, 10));
    SettleLocation();
    ASSERT_EQ(m_music->GetCurrentLocation(), 1);
    // During the fade the incoming theme sits in slot 1.
    const CSoundChannel field = m_music->GetMainLayer().slots[1].channel;
    EXPECT_TRUE(field.IsPlaying());
    // Eighty ticks let the fade finish: the forest channel is released and the field theme moves
    // to slot 0.
    TickMusic(80);
    EXPECT_FALSE(forest.IsValid());
    EXPECT_EQ(m_music->GetMainLayer().slots[0].channel.GetHandle(), field.GetHandle());

    // A location without a record silences everything.
    m_hero.SetGroundPosition(MapCellCentre(250, 10));
    SettleLocation();
    // Column 250 maps to location 7, which has no record, so the field theme fades out and is
    // released.
    EXPECT_EQ(m_music->GetCurrentLocation(), 7);
    TickMusic(80);
    EXPECT_FALSE(field.IsValid());

    // "MusicStop" fades the layers out; the same location does not restart them.
    m_hero.SetGroundPosition(MapCellCentre(50, 10));
    SettleLocation();
    const CSoundChannel again = m_music->GetMainLayer().slots[0].channel;
    ASSERT_TRUE(again.IsPlaying());
    // The stop message is queued for a single tick, then removed; 120 more ticks let every layer
    // fade and release.
    m_messages.push_back({kMessageMusicStop, ""});
    TickMusic();
    m_messages.clear();
    TickMusic(120);
    EXPECT_FALSE(again.IsValid());
    EXPECT_FALSE(m_music->GetMainLayer().slots[0].channel.IsValid());
}

TEST_F(InteractiveMusic, WithoutALiveComponentTheQueriesDoNothing)
{
    // No component is built here, so every static entry point runs with no live instance.
    CSoundChannel none;
    CAIInteractiveMusic::NotifyEvent("bear");
    CAIInteractiveMusic::Suppress();
    CAIInteractiveMusic::SyncWithMainTheme(none);
    // The bear report is expected to leave danger low when no component receives it.
    EXPECT_FALSE(CAIInteractiveMusic::IsDangerLevelHigh());
    EXPECT_EQ(CAIInteractiveMusic::GetLiveInstance(), nullptr);
}

class FootSteps : public SoundTestWorld
{
protected:
    // A surface entity: its box from (x0, y0) to (x1, y1), placed at (px, py).
    CEntity* MakeSurface(float x0, float y0, float x1, float y1, float px, float py, const char* walk, const char* run)
    {
        auto entity = std::make_unique<CEntity>();
        entity->SetLocalBB({CVector3(x0, y0, 0.0f), CVector3(x1, y1, 1.0f)});
        CMatrix m = entity->GetMatrix();
        // Row 3 of the matrix holds the translation, so the box covers (px + x0, py + y0) to (px +
        // x1, py + y1).
        m.m[3][0] = px;
        m.m[3][1] = py;
        entity->SetMatrix(m);
        enXml element("CAIFootStepsSurface");
        element.SetStringSubParameter("sWalkEvent", walk);
        element.SetStringSubParameter("sRunEvent", run);
        entity->AppendSuffixAI(new CAIFootStepsSurface(element));
        // The fixture keeps each entity alive until TearDown; a test can erase one to take its
        // surface away.
        m_entities.push_back(std::move(entity));
        return m_entities.back().get();
    }
    void TearDown() override
    {
        // Entities are released before the base world shuts down.
        m_entities.clear();
        SoundTestWorld::TearDown();
    }
    std::vector<std::unique_ptr<CEntity>> m_entities;
};

TEST_F(FootSteps, TheFirstSurfaceUnderfootWinsAndTheHeroPlaysIt)
{
    WriteTone("Sound/grass.wav", 0.2);
    WriteTone("Sound/stone.wav", 0.2);
    // Only GrassWalk and StoneRun have sounds behind them; the other event names are just strings
    // that the lookup hands back.
    UseEvents({Event("GrassWalk", "grass.wav"), Event("StoneRun", "stone.wav")});
    // In world space the first box covers 100..110 on each axis and the second 95..120, so the
    // second surrounds the first.
    MakeSurface(0, 0, 10, 10, 100, 100, "GrassWalk", "GrassRun");
    MakeSurface(-5, -5, 20, 20, 100, 100, "StoneWalk", "StoneRun");
    const struct
    {
        const char* name;
        float       x, y;
        const char* walk;   // null: no surface
    } cases[] = {
        {"inside both: the first made", 105.0f, 105.0f, "GrassWalk"},
        {"on the first one's edge", 110.0f, 100.0f, "GrassWalk"},
        {"only in the second", 115.0f, 96.0f, "StoneWalk"},
        {"outside both", 50.0f, 50.0f, nullptr},
    };
    // Surfaces are tried in creation order and the first hit wins; (110, 100) on the first box's
    // edge still counts, and (115, 96) falls only in the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string walk, run;
        const bool found = CAIFootStepsSurface::FindSurfaceAt(CVector2(c.x, c.y), walk, run);
        EXPECT_EQ(found, c.walk != nullptr);
        if (c.walk) {
            EXPECT_EQ(walk, c.walk);
        }
    }

    // Deleting the first leaves the second in place.
    m_entities.erase(m_entities.begin());
    std::string walk, run;
    // With the first entity gone, (105, 105) resolves to the second box and its run event.
    ASSERT_TRUE(CAIFootStepsSurface::FindSurfaceAt(CVector2(105.0f, 105.0f), walk, run));
    EXPECT_EQ(run, "StoneRun");

    CAIPlayerCharacter hero;
    hero.SetGroundPosition(CVector2(105.0f, 105.0f));
    // A run foot-step animation event makes the hero look up the surface under it and play its run
    // event, StoneRun, once; an unrelated event is not handled.
    EXPECT_TRUE(hero.OnAnimationEvent("RunFootStep", 3, "Run"));
    EXPECT_FALSE(hero.OnAnimationEvent("Jump", 0, "Run"));
    EXPECT_EQ(Manager().FindEvent("StoneRun")->GetPlaybackCount(), 1u);
}

TEST_F(FootSteps, SavedEventNamesComeBack)
{
    // SaveState writes both event names, and a fresh component on the same entity reads them back.
    CEntity* entity = MakeSurface(0, 0, 1, 1, 0, 0, "a", "b");
    enXml saved("AI");
    ASSERT_TRUE(entity->GetSuffixAIs().front()->SaveState(saved));
    CAIFootStepsSurface restored(*entity);
    ASSERT_TRUE(restored.LoadState(saved));
    EXPECT_EQ(restored.GetWalkEvent().str(), "a");
    EXPECT_EQ(restored.GetRunEvent().str(), "b");
}

TEST_F(InteractiveMusic, MarkedSoundSourcesStartInStepWithTheMainTheme)
{
    // The drum tone is 1.5 s long, longer than the theme has played when the drums start, so the
    // two positions can be compared.
    WriteTone("Sound/drums.wav", 1.5);
    MakeMusic(enXml("CAIInteractiveMusic"));
    SettleLocation();
    const CSoundChannel main = m_music->GetMainLayer().slots[0].channel;
    ASSERT_TRUE(main.IsPlaying());
    TickMusic(30);   // the theme is a second in

    enXml sounds("Sounds");
    enXml* source = sounds.AddChild("Source");
    source->SetStringAttribute("sName", "drums");
    const CVector2 hero = m_hero.GetGroundPosition();   // the source plays where the hero stands
    source->AddChild("Nodes")->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(hero.x, hero.y, 0.0f));
    enXml* options = source->AddChild("Options");
    options->SetStringSubParameter("sFileName", "drums.wav");
    // This flag makes the source start at the main theme's current position instead of at 0.
    options->SetBoolSubParameter("bSyncWithLocationMainTheme", true);
    CSoundSourcesManager::Instance().LoadFromXml(sounds, true);
    CSoundSourcesManager::Instance().Update();
    const CSoundChannel drums = CSoundSourcesManager::Instance().GetSources().front().GetChannel();
    ASSERT_TRUE(drums.IsPlaying());
    // The match holds right after the single manager update that started the drums.
    EXPECT_NEAR(drums.GetPositionSeconds(), main.GetPositionSeconds(), 0.01);
    // This fixture's TearDown does not remove sound sources from the singleton manager, so the
    // test does it.
    CSoundSourcesManager::Instance().RemoveSources(true);
}

TEST_F(InteractiveMusic, TheFactoryMakesTheSoundComponentsByName)
{
    // Registrars add the music and sound-component classes to the factory, which is cleared before
    // the creations and again at the end.
    CAIBoot::AddRegistrar(&RegisterInteractiveMusicClass);
    CAIBoot::AddRegistrar(&RegisterSoundComponentClasses);
    CAIBoot::Instance().Clear();
    CEntity owner;
    enXml element("AI");
    element.SetStringAttribute("Name", "CAIFootStepsSurface");
    // The Name attribute picks the class; the result comes back as the base type, so a cast
    // confirms which class was made.
    std::unique_ptr<C_AI> surface(CAIBoot::CreateAI(&element, &owner));
    EXPECT_NE(dynamic_cast<CAIFootStepsSurface*>(surface.get()), nullptr);
    enXml music("AI");
    music.SetStringAttribute("Name", "CAIInteractiveMusic");
    std::unique_ptr<C_AI> made(CAIBoot::CreateAI(&music, &owner));
    // Building the music component makes it the live instance, and destroying it sets that back to
    // null.
    EXPECT_EQ(CAIInteractiveMusic::GetLiveInstance(), made.get());
    made.reset();
    EXPECT_EQ(CAIInteractiveMusic::GetLiveInstance(), nullptr);
    CAIBoot::Instance().Clear();
}

namespace
{
// A surface entity class with a 2D hit mask, as the game's classes carry.
class CMaskedSurfaceEntity : public CEntity
{
public:
    // The entity owns its hit mask and returns it to the surface lookup.
    const CModel* Get2DHitMaskModel() const override { return m_mask.get(); }
    std::unique_ptr<CModel> m_mask;
};
}

TEST_F(FootSteps, AHoleInTheHitMaskFallsThroughToLaterSurfaces)
{
    HitMaskFiles files;
    // A unit quad over a 4x4 mask whose top-left texel is a hole.
    auto masked = std::make_unique<CMaskedSurfaceEntity>();
    // Texel (0, 0) is the hole; a 4x4 mask over a unit quad makes each texel a quarter unit wide.
    masked->m_mask = files.MakeMask({{0, 0}});
    ASSERT_TRUE(masked->m_mask);
    masked->SetLocalBB({CVector3(0.0f, 0.0f, 0.0f), CVector3(1.0f, 1.0f, 0.0f)});
    CMatrix m = masked->GetMatrix();
    m.m[3][0] = 10.0f;
    m.m[3][1] = 10.0f;
    // The masked quad covers 10..11 and is made before the floor, so it is tried first.
    masked->SetMatrix(m);
    enXml element("CAIFootStepsSurface");
    element.SetStringSubParameter("sWalkEvent", "Rug");
    masked->AppendSuffixAI(new CAIFootStepsSurface(element));
    // The floor covers 0..20 with an empty run event.
    MakeSurface(0, 0, 20, 20, 0, 0, "Floor", "");

    std::string walk, run;
    // Local (0.125, 0.875) falls in column 0 and the highest quarter of y, the top-left texel, so
    // the lookup passes through to the floor; (0.875, 0.875) hits solid mask and returns the rug.
    ASSERT_TRUE(CAIFootStepsSurface::FindSurfaceAt(CVector2(10.125f, 10.875f), walk, run));   // the hole
    EXPECT_EQ(walk, "Floor");
    ASSERT_TRUE(CAIFootStepsSurface::FindSurfaceAt(CVector2(10.875f, 10.875f), walk, run));
    EXPECT_EQ(walk, "Rug");
    masked.reset();
}

TEST_F(InteractiveMusic, ThroughSilenceWaitsForTheOldThemeToFadeOut)
{
    enXml element("CAIInteractiveMusic");
    element.SetStringSubParameter("sSwitchType", "ThroughSilence");
    // At sixty ticks a second, 0.5 s is 30 ticks, so each tick moves the volume 100 / 30.
    element.SetFloatSubParameter("fFadeTime", 0.5f);   // 100 / 30 per tick
    MakeMusic(element);
    SettleLocation();
    const CSoundChannel forest = m_music->GetMainLayer().slots[0].channel;
    ASSERT_TRUE(forest.IsPlaying());
    TickMusic(40);
    // The theme stops at the location volume of 80, which it reaches after 24 ticks.
    EXPECT_NEAR(m_music->GetMainLayer().slots[0].fVolume, 80.0f, 1e-3f);   // faded in to its volume

    m_hero.SetGroundPosition(MapCellCentre(150, 10));
    SettleLocation();
    const CSoundChannel field = m_music->GetMainLayer().slots[1].channel;
    ASSERT_TRUE(field.IsValid());
    // Through silence, the field theme waits in slot 1 while the forest theme fades.
    EXPECT_FALSE(field.IsPlaying());   // waits in silence
    TickMusic(30);
    // Fading 80 at 100 / 30 a tick takes 24 ticks, so within 30 the forest is released, and the
    // field theme moves to slot 0 and starts from near its beginning.
    EXPECT_FALSE(forest.IsValid());
    EXPECT_EQ(m_music->GetMainLayer().slots[0].channel.GetHandle(), field.GetHandle());
    EXPECT_TRUE(field.IsPlaying());
    EXPECT_LT(field.GetPositionSeconds(), 0.5);   // started from its beginning

    // The component's end stops its themes.
    m_music.reset();
    EXPECT_FALSE(field.IsValid());
}
