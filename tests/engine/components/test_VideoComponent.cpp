/*
 * Tests the Ogg video component end to end. The fixture installs a null render device and gives an
 * entity a model with a custom mesh. Each test writes a clip, and sometimes a sound track, into
 * the test folder and attaches the component from an element placed as if it came from
 * "Entities\tv.xml". TickVideo moves the test clock 16 milliseconds before each Tick. The checks
 * cover which decoded frame fills the auto-created 16x16 texture, keeping the picture in step with
 * the sound after a hitch, finishing and killing the owner, failing to open files, looping and
 * when it stops, running without a model, and creation by name through the factory.
 */
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/components/CAIPlayOggVideo.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"
#include "tests/engine/video/VideoTestWorld.h"

// A demo entity showing a video on its model: the video and its sound track
// beside the entity file, the picture decoded into a texture of the null
// device, the sound track on the silent output's virtual clock.
class VideoComponent : public VideoTestWorld
{
protected:
    // The null device is installed as the render device before the entity is built, and the entity
    // gets a custom-mesh model to carry the video's texture.
    void SetUp() override
    {
        VideoTestWorld::SetUp();
        tPresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        m_device = std::make_unique<CNullRenderDevice>(params);
        CRenderServices::SetDevice(m_device.get());
        m_entity = std::make_unique<CEntity>();
        auto* model = new CModel();
        model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
        m_entity->SetModel(model);
        Manager();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the entity and its component go first, then the cached
        // textures, and only then is the device unset and destroyed.
        m_entity.reset();
        CTextureCache::Instance().ReleaseAll();
        CRenderServices::SetDevice(nullptr);
        m_device.reset();
        VideoTestWorld::TearDown();
    }
    // The component's element as the entity file "Entities\tv.xml" holds it.
    std::unique_ptr<enXml> Element(const char* video, const char* audio, bool looped, bool dieOnFinish)
    {
        auto element = std::make_unique<enXml>("CAIPlayOggVideo");
        // The file name places the element in Entities, so relative names such as clip.ogv resolve
        // there, as the factory test checks.
        element->SetFileName(hashstring_filename(std::string("Entities\\tv.xml")));
        element->SetBoolSubParameter("bLooped", looped);
        element->SetBoolSubParameter("bDieOnFinish", dieOnFinish);
        element->SetStringSubParameter("sVideoFileName", video);
        if (audio) {
            element->SetStringSubParameter("sAudioFileName", audio);
        }
        // An auto-created 16x16 target texture is the size that Shows reads.
        element->SetBoolSubParameter("bAutoCreateTargetTexture", true);
        element->SetIntSubParameter("iTargetTextureWidth", 16);
        element->SetIntSubParameter("iTargetTextureHeight", 16);
        return element;
    }
    CAIPlayOggVideo* Attach(const enXml& element)
    {
        auto* component = new CAIPlayOggVideo(element);
        m_entity->AppendSuffixAI(component);
        return component;
    }
    void TickVideo(CAIPlayOggVideo& component, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            // Each tick follows 16 milliseconds on the test clock, since Advance(1000) is the
            // one-second hitch below.
            Advance(16);
            component.Tick();
        }
    }
    // Every pixel of the 16x16 texture is `pixel`.
    ::testing::AssertionResult Shows(CTexture& texture, uint32_t pixel)
    {
        // Locks level 0 read-only and compares each 32-bit pixel row by row using the pitch,
        // stopping at the first mismatch. The early return needs no unlock because nothing was
        // locked.
        CRenderTexture* d3d = texture.GetD3DTexture();
        tLockedRect     locked;
        if (!d3d || d3d->LockRect(0, locked, LOCK_READONLY) != STATUS_OK) {
            return ::testing::AssertionFailure() << "no texture to read";
        }
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        for (uint32_t y = 0; y < 16 && result; ++y) {
            for (uint32_t x = 0; x < 16 && result; ++x) {
                uint32_t value = 0;
                std::memcpy(&value, static_cast<const uint8_t*>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, 4);
                if (value != pixel) {
                    result = ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << value
                                                           << ", expected " << pixel;
                }
            }
        }
        d3d->UnlockRect(0);
        return result;
    }

    std::unique_ptr<CNullRenderDevice> m_device;
    std::unique_ptr<CEntity>           m_entity;
};

TEST_F(VideoComponent, PlaysIntoTheModelsTextureInStepWithItsSoundTrack)
{
    tTheoraClip clip;
    clip.iFrames = 50;   // two seconds
    WriteClip("Entities/clip.ogv", clip);
    WriteSoundTrack("Entities/clip.wav", 3.0);
    CAIPlayOggVideo* video = Attach(*Element("clip.ogv", "clip.wav", false, true));

    TickVideo(*video);
    ASSERT_TRUE(video->IsStarted());
    const std::shared_ptr<CTexture> texture = video->GetTargetTexture();
    ASSERT_TRUE(texture);
    // The model's custom mesh refers to the same texture that the player fills.
    EXPECT_EQ(m_entity->GetModel()->GetCustomMesh()->texture.lock(), texture);
    const CSoundChannel sound = video->GetPlayer().GetSoundTrack();
    ASSERT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(Shows(*texture, ExpectedPixel(FrameColour(0))));

    // A hitch of a second: the sound is the clock, the picture catches up.
    Advance(1000);
    video->Tick();
    EXPECT_EQ(video->GetPlayer().GetDecodedFrameCount(), 13u);
    EXPECT_TRUE(Shows(*texture, ExpectedPixel(FrameColour(12))));
    TickVideo(*video, 10);
    const uint32_t shown = video->GetPlayer().GetDecodedFrameCount();
    const double   seconds = sound.GetPositionSeconds();
    EXPECT_GT(seconds, 1.1);
    // With 50 frames in two seconds, each frame lasts 0.04 s, so frame n belongs at n × 0.04. The
    // shown frame must lie within one frame of the sound's position.
    EXPECT_NEAR(double(shown - 1) * 0.04, seconds, 0.041);   // in step: within a frame of the sound

    // Sixty more ticks pass the two-second end: all 50 frames are decoded, bDieOnFinish kills the
    // owner, the sound stops and the last frame stays in the texture.
    TickVideo(*video, 60);   // past the last frame
    ASSERT_EQ(video->GetPlayer().GetDecodedFrameCount(), 50u);
    EXPECT_TRUE(video->IsFinished());
    EXPECT_TRUE(m_entity->IsKilled());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_TRUE(Shows(*texture, ExpectedPixel(FrameColour(49))));
}

TEST_F(VideoComponent, AMissingVideoKillsTheOwnerWhateverDieOnFinishSays)
{
    // No file is written for this name, so the player fails on the first tick.
    CAIPlayOggVideo* video = Attach(*Element("nothing.ogv", nullptr, false, false));
    TickVideo(*video);
    EXPECT_TRUE(m_log.Contains("CAIPlayOggVideo::Failed to initialize Theora Player."));
    EXPECT_FALSE(video->IsStarted());
    EXPECT_TRUE(m_entity->IsKilled());
}

TEST_F(VideoComponent, AMissingTargetTextureFileKillsTheOwner)
{
    tTheoraClip clip;
    WriteClip("Entities/clip.ogv", clip);
    std::unique_ptr<enXml> element = Element("clip.ogv", nullptr, false, false);
    element->SetBoolSubParameter("bAutoCreateTargetTexture", false);
    element->SetStringSubParameter("sTargetTextureFileName", "screen.png");
    CAIPlayOggVideo* video = Attach(*element);
    TickVideo(*video);
    // The texture name resolves beside the entity file, in the backslash form.
    EXPECT_TRUE(m_log.Contains("CAIPlayOggVideo::Failed to get texture (Entities\\screen.png)."));
    EXPECT_TRUE(m_entity->IsKilled());
}

TEST_F(VideoComponent, ALoopedVideoStartsAgainUntilItsFileIsGone)
{
    tTheoraClip clip;
    clip.iFrames = 3;
    WriteClip("Entities/clip.ogv", clip);
    CAIPlayOggVideo* video = Attach(*Element("clip.ogv", nullptr, true, true));
    TickVideo(*video, 5);   // three frames at 25 per second, then the end
    // Ten ticks make 160 milliseconds, past the three frames' 120, so the video has already looped
    // and is playing again.
    TickVideo(*video, 5);
    EXPECT_FALSE(video->IsFinished());
    EXPECT_TRUE(video->GetPlayer().IsPlaying());
    EXPECT_EQ(m_log.Count("CAIPlayOggVideo::Failed to restart animation"), 0);

    // With the file removed, the next restart fails. The failure is logged once, the video
    // finishes and bDieOnFinish kills the owner.
    std::remove((m_folder.Path() + "/Entities/clip.ogv").c_str());
    TickVideo(*video, 20);
    EXPECT_EQ(m_log.Count("CAIPlayOggVideo::Failed to restart animation (Entities\\clip.ogv)."), 1);
    EXPECT_TRUE(video->IsFinished());
    EXPECT_TRUE(m_entity->IsKilled());
}

// Restarting it would read the file and start its sound track every tick.
TEST_F(VideoComponent, ALoopedVideoWithoutAFrameIsNotRestarted)
{
    tTheoraClip clip;
    clip.iFrames = 0;   // the headers alone
    WriteClip("Entities/clip.ogv", clip);
    WriteSoundTrack("Entities/clip.wav", 2.0);
    CAIPlayOggVideo* video = Attach(*Element("clip.ogv", "clip.wav", true, false));
    TickVideo(*video, 10);
    EXPECT_EQ(m_log.Count("CAIPlayOggVideo: 'Entities\\clip.ogv' ends before its first frame; it is not restarted."), 1);
    // A single sound stream over ten ticks shows the clip was opened only once.
    EXPECT_EQ(m_log.Count("Created Sound Stream"), 1);
    EXPECT_TRUE(video->IsFinished());
    EXPECT_FALSE(video->GetPlayer().GetSoundTrack().IsPlaying());
    EXPECT_FALSE(m_entity->IsKilled());   // bDieOnFinish is false
}

TEST_F(VideoComponent, WithoutAModelTheVideoStillDecodesAndStopsWhenDestroyed)
{
    tTheoraClip clip;
    clip.iFrames = 20;
    WriteClip("Entities/clip.ogv", clip);
    WriteSoundTrack("Entities/clip.wav", 2.0);
    m_entity->SetModel(nullptr);
    CAIPlayOggVideo* video = Attach(*Element("clip.ogv", "clip.wav", false, true));
    TickVideo(*video, 3);
    ASSERT_TRUE(video->GetTargetTexture());
    // Without a model, the texture is still created and decoded into, but applying it to the model
    // reports false.
    EXPECT_FALSE(video->ApplyTextureToModel(video->GetTargetTexture()));
    EXPECT_TRUE(Shows(*video->GetTargetTexture(), ExpectedPixel(FrameColour(0))));
    const CSoundChannel sound = video->GetPlayer().GetSoundTrack();
    ASSERT_TRUE(sound.IsPlaying());
    // Destroying the entity destroys the component, which logs the forced stop and stops the sound
    // track.
    m_entity.reset();
    EXPECT_TRUE(m_log.Contains("CAIPlayOggVideo: Forcedly stopping video playback."));
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(VideoComponent, TheFactoryMakesItByNameWithItsPathsBesideTheEntityFile)
{
    CAIBoot::AddRegistrar(&RegisterVideoComponentClass);
    // Clearing the factory before and after the test keeps its state from leaking into other
    // tests.
    CAIBoot::Instance().Clear();
    std::unique_ptr<enXml> element = Element("clip.ogv", nullptr, false, true);
    // The Name attribute picks the class; the video path comes back relative to the entity file's
    // folder.
    element->SetStringAttribute("Name", "CAIPlayOggVideo");
    std::unique_ptr<C_AI> made(CAIBoot::CreateAI(element.get(), m_entity.get()));
    const auto* video = dynamic_cast<CAIPlayOggVideo*>(made.get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetVideoFileName(), "Entities\\clip.ogv");
    EXPECT_EQ(made->GetOwner(), m_entity.get());
    CAIBoot::Instance().Clear();
}
