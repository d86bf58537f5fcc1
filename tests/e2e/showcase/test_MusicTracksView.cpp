#include <gtest/gtest.h>

#include "engine/broker/CMessagesBroker.h"
#include "tests/e2e/showcase/gaMusicTracksView.h"

using gaMusicTracksView::CPlayingTrack;

namespace {

std::list<tMessage> Board(std::initializer_list<const char*> texts)
{
    std::list<tMessage> board;
    for (const char* text : texts) {
        board.push_back(CMessagesBroker::ParseMessage(text));
    }
    return board;
}

const std::list<tMessage> kQuiet;

}  // namespace

TEST(MusicTracksView, ReadsTheFileOfAMusicStartAsTheMusicManagerDoes)
{
    const struct { const char* argument; const char* file; } cases[] = {
        {"Night.ogg,CrossFade", "Night.ogg"},
        {"'Night.ogg';Instant", "Night.ogg"},
        {"\"Night.ogg\",CrossFade", "Night.ogg"},
        {"Night.ogg", ""},                     // no switch: the music manager refuses it
        {"Night.ogg,CrossFade,Extra", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(gaMusicTracksView::MusicStartFile(c.argument), c.file);
    }
}

TEST(MusicTracksView, ListsTheDemoMusicAndFindsItIgnoringCase)
{
    ASSERT_GE(gaMusicTracksView::GetTrackCount(), 3u);
    EXPECT_STREQ(gaMusicTracksView::GetTrack(0).sFile, "Intro.ogg");   // what the intro starts
    EXPECT_EQ(gaMusicTracksView::FindTrack("intro.OGG"), 0);
    EXPECT_EQ(gaMusicTracksView::FindTrack("Tavern.ogg"), 3);
    EXPECT_EQ(gaMusicTracksView::FindTrack("Missing.ogg"), -1);
    EXPECT_EQ(gaMusicTracksView::FindTrack(""), -1);
}

// A start counts once the music manager made a stream for it, in the tick
// after the board showed it.
TEST(MusicTracksView, ATrackPlaysOnceItsStreamIsThere)
{
    CPlayingTrack playing;
    uint32_t      streams[2] = {0, 0};
    playing.Observe(Board({"MusicStart(Intro.ogg,CrossFade)"}), streams);
    EXPECT_EQ(playing.GetFile(), "");
    streams[0] = 7;   // from silence, straight into slot 0
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "Intro.ogg");
    const uint32_t changes = playing.GetChanges();

    // A cross-fade brings the new stream into slot 1; the fade's end moves
    // it to slot 0 and changes nothing more.
    playing.Observe(Board({"MusicStart(Night.ogg,CrossFade)"}), streams);
    streams[1] = 8;
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "Night.ogg");
    streams[0] = 8;
    streams[1] = 0;
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "Night.ogg");
    EXPECT_EQ(playing.GetChanges(), changes + 1);
}

TEST(MusicTracksView, ARefusedStartOrAFinishedFadeIsNoNewTrack)
{
    CPlayingTrack playing;
    uint32_t      streams[2] = {0, 0};
    playing.Observe(Board({"MusicStart(Intro.ogg,Instant)"}), streams);
    streams[0] = 3;
    playing.Observe(kQuiet, streams);
    ASSERT_EQ(playing.GetFile(), "Intro.ogg");

    // A missing file: no new stream. A fade ending in the same tick frees
    // one, which is not a new one either.
    streams[1] = 4;
    playing.Observe(Board({"MusicStart(Missing.ogg,CrossFade)"}), streams);
    streams[0] = 4;
    streams[1] = 0;
    const uint32_t changes = playing.GetChanges();
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "Intro.ogg");
    EXPECT_EQ(playing.GetChanges(), changes + 1);   // the list looks again

    // A start the music manager cannot read is not waited for.
    playing.Observe(Board({"MusicStart(Night.ogg)"}), streams);
    streams[0] = 9;
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "Intro.ogg");
}

TEST(MusicTracksView, NoTrackPlaysOnceTheMusicIsGone)
{
    CPlayingTrack playing;
    uint32_t      streams[2] = {0, 0};
    playing.Observe(Board({"MusicStart(Meadow.ogg,Instant)"}), streams);
    streams[0] = 5;
    playing.Observe(kQuiet, streams);
    ASSERT_EQ(playing.GetFile(), "Meadow.ogg");
    const uint32_t changes = playing.GetChanges();
    streams[0] = 0;   // stopped, or faded out
    playing.Observe(kQuiet, streams);
    EXPECT_EQ(playing.GetFile(), "");
    EXPECT_EQ(playing.GetChanges(), changes + 1);
}
