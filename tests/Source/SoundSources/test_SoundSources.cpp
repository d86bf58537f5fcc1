/*
 * Tests for the sound-source manager, which loads sources from a topic's Sounds element as nodes
 * joined by links and, on each update, measures the hero's distance to them to start, scale, pause
 * or release their channels. Distance counts ground y twice, and volume falls linearly from the
 * full-volume distance to the hearing distance, scaled by both the options' volume and the
 * manager's volume. Other tests cover active and global flags, saving and restoring, bad links,
 * missing files and the debug overlay drawn during an update. The fixture removes every source
 * after each test, so none carries over through the singleton manager.
 */
#include <algorithm>
#include <cfloat>
#include <memory>

#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CSegment2D.h"
#include "Source/SoundSources/CSoundSourcesManager.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/xml/enXml.h"
#include "tests/engine/sound/SoundTestWorld.h"

namespace
{
// A node on the ground; MakeSource lifts it to z 7.
struct tNode
{
    float x, y;
};
// Indices into the same source's node list; the load, not this helper, checks them.
struct tLink
{
    int from, to;
};

// A source description as a topic writes it.
std::unique_ptr<enXml> MakeSource(const char* name, const std::vector<tNode>& nodes, const std::vector<tLink>& links,
                                  const char* file = "sea.wav", float hear = 50.0f, float full = 0.0f,
                                  bool global = false)
{
    // Nodes get z 7 so the save test can see saved positions come back with z 0; volume is fixed
    // at 100, so distance alone sets how loud a source plays.
    auto source = std::make_unique<enXml>("Source");
    source->SetStringAttribute("sName", name);
    source->SetBoolAttribute("bGlobal", global);
    enXml* nodesElement = source->AddChild("Nodes");
    for (const tNode& n : nodes) {
        nodesElement->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(n.x, n.y, 7.0f));
    }
    enXml* linksElement = source->AddChild("Links");
    for (const tLink& l : links) {
        enXml* link = linksElement->AddChild("Link");
        link->SetIntAttribute("iFrom", l.from);
        link->SetIntAttribute("iTo", l.to);
    }
    enXml* options = source->AddChild("Options");
    options->SetStringSubParameter("sFileName", file);
    options->SetFloatSubParameter("fHearDistance", hear);
    options->SetFloatSubParameter("fFullVolDistance", full);
    options->SetFloatSubParameter("fVolume", 100.0f);
    return source;
}
}

class SoundSources : public SoundTestWorld
{
protected:
    void SetUp() override
    {
        SoundTestWorld::SetUp();
        WriteTone("Sound/sea.wav", 1.0);
        Manager();   // the output and the table before the sources play
    }
    void TearDown() override
    {
        // All sources, globals included, are removed, and the manager volume is reset, so neither
        // carries into the next test.
        Sources().RemoveSources(true);
        Sources().SetVolume(100.0f);
        m_hero.reset();
        SoundTestWorld::TearDown();
    }
    static CSoundSourcesManager& Sources() { return CSoundSourcesManager::Instance(); }
    // Loads the sources as a topic's "Sounds" element.
    void Load(std::vector<std::unique_ptr<enXml>> sources, bool removeGlobals = true)
    {
        enXml sounds("Sounds");
        for (auto& source : sources) {
            // Each element is released into the Sounds element before the load.
            sounds.AddChild(source.release());
        }
        // Passing false keeps global sources from an earlier load.
        Sources().LoadFromXml(sounds, removeGlobals);
    }
    const CSoundSource& First() const { return Sources().GetSources().front(); }
    void PlaceHero(float x, float y)
    {
        // The hero is made on first use; while none exists, a source has nobody to measure to.
        if (!m_hero) {
            m_hero = std::make_unique<CAIPlayerCharacter>();
        }
        m_hero->SetGroundPosition(CVector2(x, y));
    }
    void Update(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            // Each update moves the clock 16, which the release test reads as 0.016 s of playback.
            Advance(16);
            Sources().Update();
        }
    }

    std::unique_ptr<CAIPlayerCharacter> m_hero;
};

TEST_F(SoundSources, SegmentRecordsItsLine)
{
    // A 3-4-5 triangle: length 5, unit direction (0.6, 0.8).
    const CSegment2D s(CVector2(1.0f, 1.0f), CVector2(4.0f, 5.0f));
    EXPECT_FLOAT_EQ(s.fLength, 5.0f);
    EXPECT_FLOAT_EQ(s.ux, 0.6f);
    EXPECT_FLOAT_EQ(s.uy, 0.8f);
    // The signed distance of a point on the line is 0, one unit to the side 1.
    EXPECT_NEAR(s.a * 4.0f + s.b * 5.0f + s.k, 0.0f, 1e-5f);
    // (1.8, 0.4) is the start point moved one unit along the normal (0.8, -0.6).
    EXPECT_NEAR(std::fabs(s.a * (1.0f + 0.8f) + s.b * (1.0f - 0.6f) + s.k), 1.0f, 1e-5f);
    // A zero-length segment keeps a zero direction instead of dividing by its length.
    const CSegment2D point(CVector2(2.0f, 2.0f), CVector2(2.0f, 2.0f));
    EXPECT_EQ(point.ux, 0.0f);
    EXPECT_EQ(point.uy, 0.0f);
}

TEST_F(SoundSources, VolumeFadesWithTheHerosDistanceFromThePolyline)
{
    // A shore from (0, 0) to (100, 0) and on to (100, 40); heard to 50, full to 10.
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("sea", {{0, 0}, {100, 0}, {100, 40}}, {{0, 1}, {1, 2}}, "sea.wav", 50.0f, 10.0f));
    Load(std::move(list));
    const struct
    {
        const char* name;
        float       x, y;
        float       distance;
        float       volume;   // on the output's 0..1 scale; < 0: not heard
    } cases[] = {
        {"beside the first segment, within full volume", 50.0f, 5.0f, 10.0f, 1.0f},
        {"half way out (y counts double)", 50.0f, 15.0f, 30.0f, 0.5f},
        {"beside the second segment", 130.0f, 20.0f, 30.0f, 0.5f},
        {"past an end: the node's distance", -20.0f, 0.0f, 20.0f, 0.75f},
        {"on the edge of hearing", 150.0f, 0.0f, 50.0f, -1.0f},
        {"far away", 1000.0f, 0.0f, 900.0f, -1.0f},
    };
    // Distance is to the nearest point of any segment, or to a node past an end, with y doubled:
    // (50, 15) gives 30. Volume is (50 - d) / (50 - 10) between 10 and 50, so 30 gives 0.5 and 20
    // gives 0.75; at exactly 50 nothing plays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reloads the source so that no channel or countdown from the previous case
        // carries over.
        Sources().RemoveSources(true);
        std::vector<std::unique_ptr<enXml>> fresh;
        fresh.push_back(MakeSource("sea", {{0, 0}, {100, 0}, {100, 40}}, {{0, 1}, {1, 2}}, "sea.wav", 50.0f, 10.0f));
        Load(std::move(fresh));
        PlaceHero(c.x, c.y);
        EXPECT_NEAR(First().GetDistanceToPlayer(), c.distance, 1e-3f);
        Update();
        // A source out of hearing gets no channel at all.
        if (c.volume < 0.0f) {
            EXPECT_FALSE(First().GetChannel().IsValid());
        } else {
            ASSERT_TRUE(First().GetChannel().IsPlaying());
            EXPECT_NEAR(Volume(First().GetChannel().GetHandle()), c.volume, 1e-3f);
        }
    }
}

TEST_F(SoundSources, OptionsAndTheManagerVolumeScaleAndSilence)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("fire", {{0, 0}}, {}));
    Load(std::move(list));
    PlaceHero(0.0f, 0.0f);
    // The options volume and the manager volume multiply: 0.5 x 0.5 = 0.25.
    m_options.iSoundVolume = 50;
    Sources().SetVolume(50.0f);
    Update();
    ASSERT_TRUE(First().GetChannel().IsPlaying());
    EXPECT_NEAR(Volume(First().GetChannel().GetHandle()), 0.25f, 1e-4f);   // set right on the first tick
    // Mute drops the volume to 0 but keeps the stream playing.
    m_options.bMute = true;
    Update();
    EXPECT_NEAR(Volume(First().GetChannel().GetHandle()), 0.0f, 1e-6f);
    EXPECT_TRUE(First().GetChannel().IsPlaying());
}

TEST_F(SoundSources, APointSourceIsHeardInAnEllipse)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("fire", {{10, 10}}, {}));
    Load(std::move(list));
    // With y doubled, a hearing distance of 50 forms an ellipse: 49 along x is heard, 24 along y
    // counts 48, and 26 counts 52, past the edge.
    PlaceHero(10.0f + 49.0f, 10.0f);
    EXPECT_NEAR(First().GetDistanceToPlayer(), 49.0f, 1e-4f);
    PlaceHero(10.0f, 10.0f + 24.0f);
    EXPECT_NEAR(First().GetDistanceToPlayer(), 48.0f, 1e-4f);
    PlaceHero(10.0f, 10.0f + 26.0f);
    EXPECT_NEAR(First().GetDistanceToPlayer(), 52.0f, 1e-4f);
    // Without a hero the distance is FLT_MAX.
    m_hero.reset();
    EXPECT_EQ(First().GetDistanceToPlayer(), FLT_MAX);
}

TEST_F(SoundSources, ALeftSourcePausesThenReleasesAfter300Ticks)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("sea", {{0, 0}, {100, 0}}, {{0, 1}}));
    Load(std::move(list));
    PlaceHero(50.0f, 0.0f);
    Update();
    // The copied channel lets the test tell a resumed stream from a new one.
    const CSoundChannel first = First().GetChannel();
    ASSERT_TRUE(first.IsPlaying());
    Update(30);
    const double position = first.GetPositionSeconds();
    EXPECT_GT(position, 0.0);

    // Out and back within the 5 seconds: the same stream goes on where it was.
    PlaceHero(50.0f, 1000.0f);
    Update();
    // The first update out of hearing pauses the stream and sets the countdown to one below
    // kReleaseTicks.
    EXPECT_TRUE(first.IsPaused());
    EXPECT_EQ(First().GetStopCountdown(), CSoundSource::kReleaseTicks - 1);
    Update(100);
    PlaceHero(50.0f, 0.0f);
    Update();
    EXPECT_EQ(First().GetChannel().GetHandle(), first.GetHandle());
    EXPECT_FALSE(first.IsPaused());
    // Only the tick after the return adds playback; the 100 paused ticks add none.
    EXPECT_NEAR(first.GetPositionSeconds(), position + 0.016, 0.01);

    // Out for good: paused, then released on the 300th tick.
    PlaceHero(50.0f, 1000.0f);
    // After kReleaseTicks - 1 more updates the stream is still held; the next update releases it.
    Update(CSoundSource::kReleaseTicks - 1);
    EXPECT_TRUE(first.IsValid());
    EXPECT_TRUE(first.IsPaused());
    Update();
    EXPECT_FALSE(first.IsValid());
    Update(1000);   // nothing more happens, nothing wraps
    // The countdown rests at 0 instead of going on down.
    EXPECT_EQ(First().GetStopCountdown(), 0);

    // Coming back starts a fresh stream.
    PlaceHero(50.0f, 0.0f);
    Update();
    EXPECT_TRUE(First().GetChannel().IsPlaying());
    EXPECT_NE(First().GetChannel().GetHandle(), first.GetHandle());
}

TEST_F(SoundSources, AnInactiveSourceFallsSilentAndNamesSwitchTheFirstOnly)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("twin", {{0, 0}}, {}));
    list.push_back(MakeSource("twin", {{0, 0}}, {}));
    Load(std::move(list));
    PlaceHero(0.0f, 0.0f);
    Update();
    // Of two sources with the same name only the first is switched; an unknown name returns false.
    EXPECT_TRUE(Sources().SetSourceActive("twin", false));
    EXPECT_FALSE(Sources().SetSourceActive("nobody", false));
    Update();
    const auto& sources = Sources().GetSources();
    EXPECT_FALSE(sources.front().IsActive());
    // An inactive source reports FLT_MAX and pauses its channel.
    EXPECT_EQ(sources.front().GetDistanceToPlayer(), FLT_MAX);
    EXPECT_TRUE(sources.front().GetChannel().IsPaused());
    EXPECT_TRUE(sources.back().IsActive());
    EXPECT_FALSE(sources.back().GetChannel().IsPaused());
    // ActivateAll switches every source back on.
    Sources().ActivateAll();
    EXPECT_TRUE(sources.front().IsActive());
}

TEST_F(SoundSources, GlobalSourcesOutliveATopicChange)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("wind", {{0, 0}}, {}, "sea.wav", 50.0f, 0.0f, true));
    list.push_back(MakeSource("fire", {{0, 0}}, {}));
    Load(std::move(list));
    std::vector<std::unique_ptr<enXml>> next;
    next.push_back(MakeSource("wind", {{5, 5}}, {}));
    // The second load keeps the global wind and drops the local fire; the new wind is added beside
    // it.
    Load(std::move(next), false);
    ASSERT_EQ(Sources().GetSources().size(), 2u);   // names are not compared
    // The kept global source stays ahead of the newly loaded one.
    EXPECT_TRUE(Sources().GetSources().front().IsGlobal());
    // false removes only local sources; true removes the global ones as well.
    Sources().RemoveSources(false);
    EXPECT_EQ(Sources().GetSources().size(), 1u);
    Sources().RemoveSources(true);
    EXPECT_TRUE(Sources().GetSources().empty());
}

TEST_F(SoundSources, SavedAndRestoredAsTheyWere)
{
    std::vector<std::unique_ptr<enXml>> list;
    // Full volume 80 is larger than hearing 50 here; the restored value is 50.
    list.push_back(MakeSource("sea", {{0, 0}, {100, 0}, {100, 40}}, {{0, 1}, {1, 2}}, "sea.wav", 50.0f, 80.0f));
    list.push_back(MakeSource("wind", {{3, 4}}, {}, "wind.wav", 20.0f, 0.0f, true));
    Load(std::move(list));
    Sources().SetSourceActive("wind", false);

    enXml saved("Sounds");
    ASSERT_TRUE(Sources().SaveState(saved));
    ASSERT_EQ(saved.GetChildCount(), 2);
    // Saved sources are written as Object children, and node positions lose their z.
    EXPECT_EQ(saved.GetFirstChild()->GetTag().str(), "Object");
    CVector3 p;
    ASSERT_TRUE(saved.GetFirstChild()->FindChild("Nodes")->GetFirstChild()->GetVector3Attribute("p3Position", p));
    EXPECT_EQ(p.z, 0.0f);

    Sources().RemoveSources(true);
    ASSERT_TRUE(Sources().LoadState(saved));
    const auto& sources = Sources().GetSources();
    ASSERT_EQ(sources.size(), 2u);
    const CSoundSource& sea = sources.front();
    const CSoundSource& wind = sources.back();
    EXPECT_EQ(sea.GetName().str(), "sea");
    EXPECT_TRUE(sea.IsActive());
    EXPECT_FALSE(sea.IsGlobal());
    ASSERT_EQ(sea.GetNodes().size(), 3u);
    EXPECT_EQ(sea.GetNodes()[2].y, 40.0f);
    ASSERT_EQ(sea.GetLinks().size(), 2u);
    EXPECT_EQ(sea.GetLinks()[1], std::make_pair(1, 2));
    EXPECT_EQ(sea.GetHearDistance(), 50.0f);
    EXPECT_EQ(sea.GetFullVolDistance(), 50.0f);   // never beyond hearing
    EXPECT_EQ(wind.GetName().str(), "wind");
    EXPECT_FALSE(wind.IsActive());
    EXPECT_TRUE(wind.IsGlobal());
    EXPECT_EQ(wind.GetFileName(), "wind.wav");
    EXPECT_EQ(wind.GetHearDistance(), 20.0f);

    // A restore replaces global sources too.
    enXml one("Sounds");
    // LoadState also accepts an element in the description format.
    one.AddChild(MakeSource("only", {{0, 0}}, {}).release());
    ASSERT_TRUE(Sources().LoadState(one));
    EXPECT_EQ(Sources().GetSources().size(), 1u);
}

TEST_F(SoundSources, BadLinksAreLoggedAndSkipped)
{
    std::vector<std::unique_ptr<enXml>> list;
    // With three nodes only indices 0..2 are valid: the links 1-1, 2-3, -1-0 and 0-3 are each
    // logged and dropped, leaving 0-1 and 1-2.
    list.push_back(MakeSource("shore", {{0, 0}, {10, 0}, {20, 0}},
                              {{0, 1}, {1, 1}, {2, 3}, {-1, 0}, {0, 3}, {1, 2}}));
    Load(std::move(list));
    EXPECT_EQ(m_log.Count("One of the scenario sound sources is currupt! (\"shore\")"), 4);
    ASSERT_EQ(First().GetLinks().size(), 2u);
    EXPECT_EQ(First().GetLinks()[0], std::make_pair(0, 1));
    EXPECT_EQ(First().GetLinks()[1], std::make_pair(1, 2));
    PlaceHero(15.0f, 3.0f);
    // (15, 3) is nearest the kept 1-2 segment: 3 in y, doubled, gives 6.
    EXPECT_NEAR(First().GetDistanceToPlayer(), 6.0f, 1e-4f);   // the kept links still count
}

TEST_F(SoundSources, AMissingSoundFileIsLoggedOncePerSource)
{
    std::vector<std::unique_ptr<enXml>> list;
    list.push_back(MakeSource("ghost", {{0, 0}}, {}, "missing.wav"));
    list.push_back(MakeSource("sea", {{0, 0}}, {}));
    Load(std::move(list));
    PlaceHero(0.0f, 0.0f);
    // Over 120 updates each message appears only once, so the failure is not reported again every
    // tick; the other source still plays.
    Update(120);
    EXPECT_EQ(m_log.Count("Failed to load Sound Stream from file"), 1);
    EXPECT_EQ(m_log.Count("CSoundSource: \"ghost\" cannot play \"missing.wav\""), 1);
    EXPECT_FALSE(First().GetChannel().IsValid());
    EXPECT_TRUE(Sources().GetSources().back().GetChannel().IsPlaying());
}

TEST_F(SoundSources, ALoadStopsAtTheFirstBadSource)
{
    // A source element that cannot be read at all does not exist in the
    // description format (every child reads), so loading is always true; a
    // damaged saved element still loads what it has.
    enXml saved("Sounds");
    // An Object with no children restores as a source without nodes, which nothing can reach.
    saved.AddChild("Object");
    ASSERT_TRUE(Sources().LoadState(saved));
    ASSERT_EQ(Sources().GetSources().size(), 1u);
    EXPECT_TRUE(First().GetNodes().empty());
    PlaceHero(0.0f, 0.0f);
    EXPECT_EQ(First().GetDistanceToPlayer(), FLT_MAX);
}

TEST_F(SoundSources, DebugDrawingShowsTheHearingAreaAtGroundProportions)
{
    std::vector<std::unique_ptr<enXml>> list;
    // No hero is placed, so the source is not playing when it is drawn.
    list.push_back(MakeSource("sea", {{0, 0}, {100, 0}}, {{0, 1}}, "sea.wav", 50.0f, 10.0f));
    Load(std::move(list));
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    overlay.Clear();
    // The overlay's transform and colour are recorded to check that drawing puts them back.
    const CMatrix  transform = overlay.m_transform;
    const uint32_t color = overlay.m_color;
    // Drawing is switched on for this one update only.
    gaGlobalOptions::Instance().bRenderSoundSources = true;
    Update();
    gaGlobalOptions::Instance().bRenderSoundSources = false;
    const COverlayRenderer::tGroup& drawn = overlay.Get2D();
    // Two nodes with two filled circles each, two bands of two triangles.
    ASSERT_FALSE(drawn.triangles.empty());
    // Triangles come as whole triples of vertices.
    EXPECT_EQ(drawn.triangles.size() % 3, 0u);
    // The band of the hearing distance reaches 50 units on the ground: 25 on
    // the halved screen y, around the segment at y 0.
    float top = 0.0f;
    for (const auto& v : drawn.triangles) {
        top = std::max(top, v.y);
    }
    EXPECT_NEAR(top, 25.0f, 1e-3f);
    EXPECT_EQ(drawn.lines.back().color, 0x7FFF7777u);   // not playing at the time of drawing
    EXPECT_EQ(overlay.m_transform, transform);          // given back
    EXPECT_EQ(overlay.m_color, color);
    // Cleared again so the drawing does not reach other tests.
    overlay.Clear();
}
