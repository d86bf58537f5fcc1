#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/render/CRenderDevice.h"
#include "engine/video/enTheoraPlayer.h"
#include "tests/engine/sound/SoundTestWorld.h"
#include "tools/videogen/TheoraClipWriter.h"

// A texture in plain memory whose rows may lie further apart than the
// width, and whose lock can be made to fail. Bytes outside the pixels keep
// the fill value 0xab, so stray writes show.
class CTestVideoTexture : public CRenderTexture
{
public:
    CTestVideoTexture(uint32_t width, uint32_t height, int pitch, ePixelFormat format = PIXELFORMAT_A8R8G8B8);

    uint32_t GetLevelCount() const override { return 1; }
    tStatus  GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const override;
    tStatus  LockRect(uint32_t level, tLockedRect& locked, uint32_t lockFlags) override;
    tStatus  UnlockRect(uint32_t level) override;
    CRenderSurface* GetSurfaceLevel(uint32_t) override { return nullptr; }

    uint32_t Pixel(uint32_t x, uint32_t y) const;
    bool     PaddingUntouched() const;
    bool     bFailLocks = false;
    int      iLocks = 0;
    bool     bLocked = false;

private:
    tSurfaceDesc         m_desc;
    int                  m_iPitch;
    std::vector<uint8_t> m_memory;
};

// The sound world (silent output on a virtual clock, a program folder) with
// videos written into it.
class VideoTestWorld : public SoundTestWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the clip to the program folder; its engine path.
    std::string WriteClip(const std::string& relative, const std::string& bytes);
    std::string WriteClip(const std::string& relative, const tTheoraClip& clip)
    {
        return WriteClip(relative, WriteTheoraClip(clip).bytes);
    }
    // Writes "Data.grp" into the program folder from `root` and opens it as
    // the program's group file (closed again at the end of the test).
    void        OpenArchive(const struct tGroupWriterFolder& root);
    // A mono tone as a sound track; its engine path.
    std::string WriteSoundTrack(const std::string& relative, double seconds);

    // Initialises, targets `texture` and plays; false at the first failure.
    bool Start(enTheoraPlayer& player, const std::string& video, CRenderTexture& texture,
               const std::string& soundTrack = "");
};
