/*
 * Tests the Theora video player against clips generated in the test, played into memory textures
 * while the sound world's virtual clock supplies time. Each test writes a clip or a group archive
 * into the program folder, starts a player with Start, then drives it with Update and checks the
 * decoded frame count, the texture's pixels, lock counts and log lines. The helpers at the top
 * locate an Ogg file's pages and change one body byte while keeping the page's checksum valid, so
 * damaged files can be built from a good one.
 */
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstring>

#include "engine/files/CGroupFile.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/video/enTheoraPlayer.h"
#include "tests/engine/video/VideoTestWorld.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

// One frame interval at 25 frames per second, the value GetFrameInterval reports for the generated
// clips.
constexpr float kInterval = 1.0f / 25.0f;

// Every pixel of the picture is `pixel`.
::testing::AssertionResult AllPixels(const CTestVideoTexture& texture, uint32_t width, uint32_t height,
                                     uint32_t pixel)
{
    // The first differing pixel is reported in hex, instead of one failure per pixel.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (texture.Pixel(x, y) != pixel) {
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << texture.Pixel(x, y) << ", expected "
                       << pixel;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The pages of an Ogg file: where each starts, its header and body sizes.
struct tPageSpan
{
    size_t iStart = 0, iHeader = 0, iBody = 0;
};

// Walks the pages by the Ogg page layout: a 27-byte fixed header whose last byte is the segment
// count, then one lacing byte per segment, which add up to the body size. Fewer than 27 trailing
// bytes end the walk.
std::vector<tPageSpan> Pages(const std::string& bytes)
{
    std::vector<tPageSpan> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size()) {
        const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        tPageSpan span{at, 27 + segments, 0};
        for (size_t i = 0; i < segments; ++i) {
            span.iBody += static_cast<uint8_t>(bytes[at + 27 + i]);
        }
        pages.push_back(span);
        at += span.iHeader + span.iBody;
    }
    return pages;
}

// Sets one byte of a page's body and makes the page's checksum right again,
// so the damage reaches the decoder instead of the Ogg layer.
void DamagePageBody(std::string& bytes, const tPageSpan& span, size_t offset, uint8_t value)
{
    bytes[span.iStart + span.iHeader + offset] = static_cast<char>(value);
    ogg_page page;
    page.header     = reinterpret_cast<unsigned char*>(&bytes[span.iStart]);
    page.header_len = static_cast<long>(span.iHeader);
    page.body       = reinterpret_cast<unsigned char*>(&bytes[span.iStart + span.iHeader]);
    page.body_len   = static_cast<long>(span.iBody);
    // The CRC is computed over the header and body and written into the header in place, which is
    // why the page fields point straight into bytes.
    ogg_page_checksum_set(&page);
}

}  // namespace

class TheoraPlayer : public VideoTestWorld
{
};

TEST_F(TheoraPlayer, DecodesClipsIntoTexturesWithTheExpectedPixels)
{
    // Most pitches are wider than width times four, which leaves padding that PaddingUntouched
    // checks afterwards.
    const struct { const char* name; uint32_t size, textureSize; int pitch; } cases[] = {
        {"16x16 into 16x16, rows by the lock's pitch", 16, 16, 16 * 4 + 12},
        {"15x15 into 15x15: the odd last column and row", 15, 15, 15 * 4},
        {"15x15 into 15x15 with a padded pitch", 15, 15, 15 * 4 + 20},
        {"15x15 into 16x16: the picture only, not the encoder's padding", 15, 16, 16 * 4},
        {"16x16 into 13x9: clipped to the texture", 16, 13, 13 * 4 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tTheoraClip clip;
        clip.iWidth = clip.iHeight = c.size;
        const std::string video = WriteClip("Videos/clip.ogv", clip);
        // The 13-wide case is the only non-square texture, 13x9, so its height is picked from
        // textureSize.
        CTestVideoTexture texture(c.textureSize, c.textureSize == 13 ? 9 : c.textureSize, c.pitch);
        // The shown area is where the picture and the texture overlap. For example, 16 into 13x9
        // shows 13x9, and 15 into 16x16 shows 15x15.
        const uint32_t shownWidth = std::min(c.size, c.textureSize);
        const uint32_t shownHeight = std::min(c.size, c.textureSize == 13 ? 9u : c.textureSize);

        enTheoraPlayer player;
        ASSERT_TRUE(Start(player, video, texture));
        EXPECT_EQ(player.GetPictureWidth(), c.size);
        for (int frame = 0; frame < 3; ++frame) {
            // The first update, with 0, shows frame 0 at once. Each later update advances one
            // interval, so exactly one new frame is due.
            ASSERT_TRUE(player.Update(frame == 0 ? 0.0f : kInterval));
            EXPECT_TRUE(AllPixels(texture, shownWidth, shownHeight, ExpectedPixel(FrameColour(frame))));
        }
        EXPECT_TRUE(texture.PaddingUntouched());
        // Only in the 15-into-16 case is the texture wider than the picture. There, column 15 and
        // row 15 keep the fill value, so the encoder's padding was not copied.
        if (shownWidth < c.textureSize) {
            EXPECT_EQ(texture.Pixel(15, 3), 0xababababu);
            EXPECT_EQ(texture.Pixel(3, 15), 0xababababu);
        }
        // Each update must unlock what it locked.
        EXPECT_FALSE(texture.bLocked);
    }
}

TEST_F(TheoraPlayer, PicturesKeepTheirOrientationAndOffset)
{
    // Luma quadrants at the picture's corners; the encoder's padding row and
    // column around a picture placed at (2, 2) are mid grey.
    tTheoraClip clip;
    clip.iWidth = clip.iHeight = 12;
    clip.iPictureX = clip.iPictureY = 2;
    clip.iFrames = 1;
    const uint8_t quadrant[4] = {235, 60, 3, 180};   // top left, top right, bottom left, bottom right
    // The planes are indexed by iFrameWidth with the picture at offset 2, so picture pixel (0,0)
    // is plane sample (2,2). The test 8 equals 2 + 6, splitting the 12-wide picture at its middle.
    clip.paint = [&](int, tTheoraPlanes& planes) {
        planes.Fill(128, 128, 128);
        for (int y = 2; y < 14; ++y) {
            for (int x = 2; x < 14; ++x) {
                planes.y[y * planes.iFrameWidth + x] = quadrant[(y >= 8) * 2 + (x >= 8)];
            }
        }
    };
    const std::string video = WriteClip("Videos/corners.ogv", clip);
    CTestVideoTexture texture(12, 12, 48);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, video, texture));
    ASSERT_TRUE(player.Update(0.0f));
    // Lossy coding may move a sample next to an edge by a step; the corners
    // of each quadrant tell the layout.
    const auto near = [](uint32_t pixel, uint8_t luma) {
        const int got = pixel & 0xff, want = ExpectedPixel(luma, 128, 128) & 0xff;
        return std::abs(got - want) <= 8;
    };
    // Each corner reads its own quadrant, so the picture is neither flipped nor shifted by its
    // offset.
    EXPECT_TRUE(near(texture.Pixel(0, 0), quadrant[0]));
    EXPECT_TRUE(near(texture.Pixel(11, 0), quadrant[1]));
    EXPECT_TRUE(near(texture.Pixel(0, 11), quadrant[2]));
    EXPECT_TRUE(near(texture.Pixel(11, 11), quadrant[3]));
}

TEST_F(TheoraPlayer, DrawsIntoATextureOfTheNullDevice)
{
    CNullRenderDevice device{tPresentParams{}};
    std::unique_ptr<CRenderTexture> texture;
    // The null device's own texture replaces the memory texture here. A violation count of zero
    // after a frame is drawn shows the device counted none.
    ASSERT_EQ(device.CreateTexture(15, 15, 1, 0, PIXELFORMAT_A8R8G8B8, POOL_MANAGED, texture), STATUS_OK);
    tTheoraClip clip;
    clip.iWidth = clip.iHeight = 15;
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/clip.ogv", clip), *texture));
    ASSERT_TRUE(player.Update(0.0f));

    tLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, LOCK_READONLY), STATUS_OK);
    // The last pixel, (14,14), sits 14 pitches down, so this shows the odd last row and column
    // were written through the lock's pitch.
    const uint8_t* last = static_cast<const uint8_t*>(locked.bits) + 14 * locked.pitch + 14 * 4;
    uint32_t pixel;
    std::memcpy(&pixel, last, 4);
    EXPECT_EQ(pixel, ExpectedPixel(FrameColour(0)));
    texture->UnlockRect(0);
    EXPECT_EQ(device.GetViolationCount(), 0);
}

TEST_F(TheoraPlayer, TargetTextureFormatAndAbsence)
{
    const std::string video = WriteClip("Videos/clip.ogv", tTheoraClip());
    CTestVideoTexture good(16, 16, 64);
    CTestVideoTexture wrong(16, 16, 64, PIXELFORMAT_X8R8G8B8);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, video, good));
    // An X8R8G8B8 target is refused and logged with its format number.
    EXPECT_FALSE(player.SetTargetTexture(&wrong));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer::SetTargetTexture: Target texture has wrong format: 22."));
    ASSERT_TRUE(player.Update(0.0f));
    EXPECT_EQ(good.iLocks, 1);   // the previous target stays
    EXPECT_EQ(wrong.iLocks, 0);

    // Clearing the target is accepted, but the next update fails, logs and closes the player.
    EXPECT_TRUE(player.SetTargetTexture(nullptr));
    EXPECT_FALSE(player.Update(kInterval));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer: Target texture is empty!"));
    EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_CLOSED);
}

TEST_F(TheoraPlayer, WithoutSoundOneFramePerDueInterval)
{
    tTheoraClip clip;
    clip.iFrames = 10;
    CTestVideoTexture texture(16, 16, 64);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/clip.ogv", clip), texture));
    EXPECT_FLOAT_EQ(player.GetFrameInterval(), kInterval);
    // The catch-up limit caps how many frames one update decodes while behind a sound clock, as
    // the next test shows.
    EXPECT_EQ(player.GetCatchUpLimit(), 12u);

    ASSERT_TRUE(player.Update(0.0f));   // the first frame is due at once
    EXPECT_EQ(player.GetDecodedFrameCount(), 1u);
    ASSERT_TRUE(player.Update(kInterval / 2));   // not yet due: nothing shown, still going
    EXPECT_EQ(player.GetDecodedFrameCount(), 1u);
    EXPECT_EQ(texture.iLocks, 1);
    ASSERT_TRUE(player.Update(kInterval / 2));
    EXPECT_EQ(player.GetDecodedFrameCount(), 2u);

    ASSERT_TRUE(player.Update(1.0f));   // a long hitch: still one frame
    EXPECT_EQ(player.GetDecodedFrameCount(), 3u);
    // After the hitch, frame 2 is on screen: without sound, one update decodes one frame however
    // much time has passed.
    EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(2))));
    ASSERT_TRUE(player.Update(0.0f));   // and one more on each update while behind
    EXPECT_EQ(player.GetDecodedFrameCount(), 4u);
}

TEST_F(TheoraPlayer, TheSoundTrackIsTheClockAndThePictureCatchesUp)
{
    tTheoraClip clip;
    clip.iFrames = 26;
    CTestVideoTexture texture(16, 16, 64);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/clip.ogv", clip), texture, WriteSoundTrack("Sound/clip.wav", 2.0)));
    // The channel handle is copied out so its state can be checked after the player has closed.
    const CSoundChannel sound = player.GetSoundTrack();
    ASSERT_TRUE(sound.IsPlaying());

    ASSERT_TRUE(player.Update(5.0f));   // the caller's time is ignored while the sound plays
    EXPECT_EQ(player.GetDecodedFrameCount(), 1u);
    // Advance moves the virtual clock in milliseconds. 20 ms is less than the 40 ms interval, so
    // frame 1 is not yet due.
    Advance(20);
    ASSERT_TRUE(player.Update(0.0f));
    EXPECT_EQ(player.GetDecodedFrameCount(), 1u);

    Advance(90);   // 0.11 s: frames 1 (0.04 s) and 2 (0.08 s) are both due; 2 is shown
    ASSERT_TRUE(player.Update(0.0f));
    EXPECT_EQ(player.GetDecodedFrameCount(), 3u);
    EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(2))));
    // Both due frames are decoded, but only frame 2 is drawn, so the lock count rises by one.
    EXPECT_EQ(texture.iLocks, 2);

    Advance(880);   // the sound is 0.99 s in: at most 12 frames, the last one shown
    ASSERT_TRUE(player.Update(0.0f));
    // 3 decoded before plus the limit of 12 gives 15, the last being frame 14, still drawn with a
    // single lock.
    EXPECT_EQ(player.GetDecodedFrameCount(), 15u);
    EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(14))));
    EXPECT_EQ(texture.iLocks, 3);
    ASSERT_TRUE(player.Update(0.0f));   // still behind: the rest up to frame 24 (0.96 s)
    EXPECT_EQ(player.GetDecodedFrameCount(), 25u);
    EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(24))));

    // The end of the video stops its sound.
    Advance(500);
    EXPECT_FALSE(player.Update(0.0f));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer: Finished playing. Closing."));
    EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_CLOSED);
    EXPECT_FALSE(sound.IsPlaying());
    // Once the player is closed, every further update returns false.
    EXPECT_FALSE(player.Update(0.0f));
}

TEST_F(TheoraPlayer, ASoundTrackThatEndsHandsTheClockBackToTheCaller)
{
    tTheoraClip clip;
    clip.iFrames = 20;
    CTestVideoTexture texture(16, 16, 64);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/clip.ogv", clip), texture, WriteSoundTrack("Sound/short.wav", 0.1)));
    ASSERT_TRUE(player.Update(0.0f));
    // 400 ms outruns the 0.1 s track, so the player goes back to the caller's elapsed time.
    Advance(400);   // past the sound's end
    EXPECT_FALSE(player.GetSoundTrack().IsPlaying());
    const uint32_t before = player.GetDecodedFrameCount();
    // One interval then gives exactly one new frame.
    ASSERT_TRUE(player.Update(kInterval));
    EXPECT_EQ(player.GetDecodedFrameCount(), before + 1);
}

TEST_F(TheoraPlayer, StopAndReinitialiseReleaseTheSoundTrack)
{
    const std::string video = WriteClip("Videos/clip.ogv", tTheoraClip());
    const std::string wav = WriteSoundTrack("Sound/clip.wav", 2.0);
    CTestVideoTexture texture(16, 16, 64);
    {
        enTheoraPlayer player;
        ASSERT_TRUE(Start(player, video, texture, wav));
        const CSoundChannel sound = player.GetSoundTrack();
        // Stop on a playing player closes it and stops its sound.
        EXPECT_TRUE(player.Stop());
        EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_CLOSED);
        EXPECT_FALSE(sound.IsPlaying());

        // A later video without a sound track keeps none of the old one.
        ASSERT_TRUE(Start(player, video, texture, wav));
        const CSoundChannel second = player.GetSoundTrack();
        // Initialising again without a sound track invalidates the previous channel handle, not
        // merely stops it.
        ASSERT_TRUE(player.Initialize(video, "", true));
        EXPECT_FALSE(second.IsValid());
        EXPECT_FALSE(player.GetSoundTrack().IsValid());
        EXPECT_TRUE(player.Stop());   // opened, not playing: nothing happens
        EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_OPENED);
    }
    enTheoraPlayer closed;
    EXPECT_FALSE(closed.Play());   // nothing opened, nothing to play
    EXPECT_FALSE(closed.Update(1.0f));

    // A player destroyed while it plays stops its sound.
    CSoundChannel orphan;
    {
        enTheoraPlayer player;
        ASSERT_TRUE(Start(player, video, texture, wav));
        // The copied handle outlives the player's scope, so the destructor's effect on the sound
        // can be observed.
        orphan = player.GetSoundTrack();
        ASSERT_TRUE(orphan.IsPlaying());
    }
    EXPECT_FALSE(orphan.IsPlaying());
}

TEST_F(TheoraPlayer, AFailedLockSkipsOnlyThatPicture)
{
    CTestVideoTexture texture(16, 16, 64);
    // Every lock fails, yet both updates return true and the player keeps playing. The lock
    // failure is logged once across the two updates.
    texture.bFailLocks = true;
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/clip.ogv", tTheoraClip()), texture));
    EXPECT_TRUE(player.Update(0.0f));
    EXPECT_TRUE(player.Update(kInterval));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(m_log.Count("enTheoraPlayer: Failed to lock the target texture."), 1);
    texture.bFailLocks = false;
    // With locks working again, the third update shows frame 2, so playback went on through the
    // skipped pictures.
    EXPECT_TRUE(player.Update(kInterval));
    EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(2))));
}

TEST_F(TheoraPlayer, OpeningLinesAndEncoderInformationUnlessQuiet)
{
    tTheoraClip clip;
    // The comment contains a newline. The log shows it as '?', so a comment cannot start a log
    // line of its own.
    clip.comments = {"TITLE=Island\nForged line"};
    const std::string video = WriteClip("Videos/clip.ogv", clip);
    enTheoraPlayer player;
    ASSERT_TRUE(player.Initialize(video, "", false));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Opening video file " + video + "."));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Created stream from generic file."));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Encoded by "));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Comment: TITLE=Island?Forged line."));

    m_log.Clear();
    // A true third argument silences the opening, encoder and comment lines.
    ASSERT_TRUE(player.Initialize(video, "", true));
    EXPECT_FALSE(m_log.Contains("Opening video file"));
    EXPECT_FALSE(m_log.Contains("Encoded by"));
    EXPECT_FALSE(m_log.Contains("Comment:"));
}

TEST_F(TheoraPlayer, FindsTheTheoraStreamAmongOthers)
{
    tTheoraClip clip;
    // The clip carries another stream besides the Theora one. The player must pass over its pages
    // and still show every frame in order.
    clip.bForeignStream = true;
    CTestVideoTexture texture(16, 16, 64);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/mixed.ogv", clip), texture));
    for (int frame = 0; frame < clip.iFrames; ++frame) {
        ASSERT_TRUE(player.Update(frame == 0 ? 0.0f : kInterval));
        EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(frame))));
    }
    // After the last frame, the next update ends playback.
    EXPECT_FALSE(player.Update(kInterval));
}

TEST_F(TheoraPlayer, AGroupedVideoEndsAtItsMembersEnd)
{
    // The member holds the headers and three frames; the next member holds
    // the same stream's later pages, which a reader that ignored the
    // member's end would play as well.
    tTheoraClip clip;
    clip.iFrames = 8;
    const tWrittenClip written = WriteTheoraClip(clip);
    // cut is the byte offset just after frame 2, so A holds the headers and frames 0 to 2, and B
    // holds the rest.
    const size_t       cut = written.frameEnds[2];
    const auto member = [](const std::string& name, const std::string& bytes) {
        tGroupWriterFile file;
        file.sName = name;
        file.bytes.assign(bytes.begin(), bytes.end());
        return file;
    };
    tGroupWriterFolder videos;
    videos.sName = "Videos";
    videos.files = {member("A.ogv", written.bytes.substr(0, cut)), member("B.ogv", written.bytes.substr(cut))};
    tGroupWriterFolder root;
    root.folders = {videos};
    OpenArchive(root);
    tGroupFileRegion first, second;
    ASSERT_TRUE(CGroupFile::Instance().GetRegion(ProgramFolder() + "Videos\\A.ogv", first));
    ASSERT_TRUE(CGroupFile::Instance().GetRegion(ProgramFolder() + "Videos\\B.ogv", second));
    ASSERT_EQ(first.iOffset + first.iSize, second.iOffset);   // B's pages follow A's in the archive

    CTestVideoTexture texture(16, 16, 64);
    enTheoraPlayer player;
    // The lower-case path still finds the member, so grouped lookup ignores case.
    ASSERT_TRUE(Start(player, ProgramFolder() + "videos\\a.ogv", texture));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Created stream from grouped file."));
    int shown = 0;
    // Plays until Update returns false. The guard at 10 stops the test if the player reads on into
    // B without end.
    while (player.Update(kInterval)) {
        EXPECT_TRUE(AllPixels(texture, 16, 16, ExpectedPixel(FrameColour(shown))));
        ++shown;
        ASSERT_LT(shown, 10);
    }
    // Exactly A's three frames show that the member's end was kept.
    EXPECT_EQ(shown, 3);
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer: Finished playing. Closing."));

    // A loose file of the same name comes first.
    WriteClip("Videos/A.ogv", written.bytes);
    m_log.Clear();
    ASSERT_TRUE(Start(player, ProgramFolder() + "Videos\\A.ogv", texture));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Created stream from generic file."));

    // A name found in neither place fails, and the log reports the grouped open as the failure.
    EXPECT_FALSE(player.Initialize(ProgramFolder() + "Videos\\Missing.ogv", "", true));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer:Initialize: Failed to open grouped input file."));
}

TEST_F(TheoraPlayer, TruncatedAndCorruptFilesAreRefused)
{
    tTheoraClip clip;
    const tWrittenClip written = WriteTheoraClip(clip);
    const std::vector<tPageSpan> pages = Pages(written.bytes);
    // At least three pages are needed: page 0 and page 1 are damaged below, and the clip needs
    // more beyond them.
    ASSERT_GE(pages.size(), 3u);
    std::string badComment = written.bytes;
    DamagePageBody(badComment, pages[1], 0, 0x85);   // the comment header's packet type
    std::string noTheora = written.bytes;
    DamagePageBody(noTheora, pages[0], 1, 'X');      // "theora" no more
    tTheoraClip huge;
    // A width of 4100 is coded as 4112, rounded up to a multiple of 16, which the expected line
    // reports as too large.
    huge.iWidth = 4100;
    huge.iFrames = 1;

    // Every case must fail Initialize, leave the player closed and refuse Play. The cut-headers
    // line is matched by its prefix only.
    const struct { const char* name; std::string bytes; const char* line; } cases[] = {
        {"empty file", "", "enTheoraPlayer:Initialize: Error -- eof reached (1)."},
        {"not an Ogg file", std::string(20000, 'x'), "enTheoraPlayer:Initialize: Error -- eof reached (1)."},
        {"cut inside the first page", written.bytes.substr(0, 30), "enTheoraPlayer:Initialize: Error -- eof reached (1)."},
        {"the first page alone", written.bytes.substr(0, pages[1].iStart),
         "enTheoraPlayer:Initialize: Error -- eof reached (1)."},
        {"cut inside the headers", written.bytes.substr(0, written.iHeaderEnd - 5),
         "enTheoraPlayer:Initialize: Error -- eof reached"},
        {"damaged comment header", badComment,
         "enTheoraPlayer:Initialize: Error during theora_decode_header (corrupt stream)."},
        {"no Theora stream", noTheora, "enTheoraPlayer:Initialize: Error -- no Theora stream found."},
        {"a frame too large to decode", WriteTheoraClip(huge).bytes,
         "enTheoraPlayer:Initialize: Error -- frame size 4112x16 is too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        enTheoraPlayer player;
        EXPECT_FALSE(player.Initialize(WriteClip("Videos/bad.ogv", c.bytes), "", true));
        EXPECT_TRUE(m_log.Contains(c.line));
        EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_CLOSED);
        EXPECT_FALSE(player.Play());
    }
}

TEST_F(TheoraPlayer, DamageInThePicturesEndsThePlayback)
{
    tTheoraClip clip;
    const tWrittenClip written = WriteTheoraClip(clip);
    std::vector<tPageSpan> pages = Pages(written.bytes);
    CTestVideoTexture texture(16, 16, 64);

    // A frame packet that claims to be a header is a bad packet.
    std::string bad = written.bytes;
    const tPageSpan* second = nullptr;
    for (const tPageSpan& page : pages) {
        // Finds the page that starts right where frame 0 ends, the one carrying frame 1.
        if (page.iStart == written.frameEnds[0]) {
            second = &page;
        }
    }
    ASSERT_NE(second, nullptr);
    DamagePageBody(bad, *second, 0, 0x80);
    enTheoraPlayer player;
    ASSERT_TRUE(Start(player, WriteClip("Videos/bad.ogv", bad), texture));
    // Frame 0 plays. Damaged frame 1 makes the next update fail and close the player.
    ASSERT_TRUE(player.Update(0.0f));
    EXPECT_FALSE(player.Update(kInterval));
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer: error during theora_decode_packetin..."));
    EXPECT_EQ(player.GetState(), enTheoraPlayer::STATE_CLOSED);

    // A file cut inside the pictures plays what is whole, then ends, and
    // says so; a looped video opening the same file again does not say it
    // again.
    const std::string cut = WriteClip("Videos/cut.ogv", written.bytes.substr(0, written.frameEnds[1] + 9));
    // Both passes play the same cut file without clearing the log, and the count stays at 1, so
    // opening it again does not repeat the damage line.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(Start(player, cut, texture));
        int shown = 0;
        while (player.Update(kInterval)) {
            ++shown;
            ASSERT_LT(shown, 10);
        }
        // Cutting 9 bytes past frame 1's end keeps frames 0 and 1 whole, so two frames show.
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(m_log.Count("cut.ogv' is damaged (cut short); what could be read was played."), 1);
    }

    // A gap in the pages: the pictures after it play, and the gap is said.
    std::string gap = written.bytes;
    // Removes the bytes of frame 2, from frame 1's end to frame 2's end.
    gap.erase(written.frameEnds[1], written.frameEnds[2] - written.frameEnds[1]);
    ASSERT_TRUE(Start(player, WriteClip("Videos/gap.ogv", gap), texture));
    // Plays to the end; only the log line is checked.
    while (player.Update(kInterval)) {
    }
    EXPECT_EQ(m_log.Count("gap.ogv' is damaged (a gap in its pages); what could be read was played."), 1);

    // A whole file says nothing of the kind.
    m_log.Clear();
    ASSERT_TRUE(Start(player, WriteClip("Videos/whole.ogv", written.bytes), texture));
    while (player.Update(kInterval)) {
    }
    EXPECT_TRUE(m_log.Contains("enTheoraPlayer: Finished playing. Closing."));
    EXPECT_FALSE(m_log.Contains("is damaged"));
}
