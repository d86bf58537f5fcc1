/*
 * Implements the video test helpers. The memory texture keeps pitch-spaced rows in a byte vector,
 * counts its successful locks and can be told to refuse them. The fixture extends the sound world
 * by pointing the platform's program folder at the temporary folder, and it closes the group file
 * when the test ends.
 */
#include "tests/engine/video/VideoTestWorld.h"

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tools/grp/GroupFileWriter.h"

// The buffer holds pitch bytes per row rather than width times four, so padding exists after each
// row's pixels and starts out at the fill value.
CTestVideoTexture::CTestVideoTexture(uint32_t width, uint32_t height, int pitch, ePixelFormat format)
    : m_iPitch(pitch), m_memory(static_cast<size_t>(pitch) * height, 0xab)
{
    m_desc.format = format;
    m_desc.pool = POOL_MANAGED;
    m_desc.width = width;
    m_desc.height = height;
}

tStatus CTestVideoTexture::GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const
{
    if (level != 0) {
        return STATUS_INVALIDCALL;
    }
    desc = m_desc;
    return STATUS_OK;
}

tStatus CTestVideoTexture::LockRect(uint32_t level, tLockedRect& locked, uint32_t)
{
    // Only level 0 exists. A lock fails on another level, when failure is scripted, or when the
    // texture is already locked. iLocks counts successful locks only.
    if (level != 0 || bFailLocks || bLocked) {
        return STATUS_INVALIDCALL;
    }
    ++iLocks;
    bLocked = true;
    locked.bits = m_memory.data();
    locked.pitch = m_iPitch;
    return STATUS_OK;
}

tStatus CTestVideoTexture::UnlockRect(uint32_t level)
{
    if (level != 0 || !bLocked) {
        return STATUS_INVALIDCALL;
    }
    bLocked = false;
    return STATUS_OK;
}

uint32_t CTestVideoTexture::Pixel(uint32_t x, uint32_t y) const
{
    // Reads four bytes, low byte first, at the pixel's row and column, taking four bytes per pixel
    // whatever the format.
    const uint8_t* p = m_memory.data() + y * m_iPitch + x * 4;
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Checks only each row's tail, from width times four up to the pitch.
bool CTestVideoTexture::PaddingUntouched() const
{
    for (uint32_t y = 0; y < m_desc.height; ++y) {
        for (int b = static_cast<int>(m_desc.width) * 4; b < m_iPitch; ++b) {
            if (m_memory[y * m_iPitch + b] != 0xab) {
                return false;
            }
        }
    }
    return true;
}

void VideoTestWorld::SetUp()
{
    SoundTestWorld::SetUp();
    CPlatformFolders::SetTestProgramFolder(m_folder.Path());
}

void VideoTestWorld::TearDown()
{
    // Teardown runs in the reverse order of SetUp: the group file and folders are reset before the
    // sound world is torn down.
    CGroupFile::Instance().Close();
    CPlatformFolders::ResetTestFolders();
    SoundTestWorld::TearDown();
}

void VideoTestWorld::OpenArchive(const tGroupWriterFolder& root)
{
    std::string error;
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running after a failure here.
    ASSERT_TRUE(WriteGroupFile(root, m_folder.Path() + "/Data.grp", error)) << error;
    ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));
}

std::string VideoTestWorld::WriteClip(const std::string& relative, const std::string& bytes)
{
    return DiskPathToEnginePath(m_folder.WriteFile(relative, bytes));
}

std::string VideoTestWorld::WriteSoundTrack(const std::string& relative, double seconds)
{
    return DiskPathToEnginePath(WriteTone(relative, seconds));
}

bool VideoTestWorld::Start(enTheoraPlayer& player, const std::string& video, CRenderTexture& texture,
                           const std::string& soundTrack)
{
    // The && chain stops at the first failure, so a failed Initialize skips targeting and playing.
    return player.Initialize(video, soundTrack, false) && player.SetTargetTexture(&texture) && player.Play();
}
