#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <ogg/ogg.h>

#include "engine/platform/render/CRenderDevice.h"
#include "engine/video/enTheoraPlayer.h"

namespace {

// An odd-sized target whose rows lie further apart than its width, so that
// clipping, odd columns and the pitch are all exercised.
class CFuzzTexture final : public CRenderTexture
{
public:
    static constexpr uint32_t kWidth = 33, kHeight = 17;
    static constexpr int      kPitch = kWidth * 4 + 12;

    uint32_t GetLevelCount() const override { return 1; }
    tStatus  GetLevelDesc(uint32_t level, tSurfaceDesc& desc) const override
    {
        if (level != 0) {
            return STATUS_INVALIDCALL;
        }
        desc.format = PIXELFORMAT_A8R8G8B8;
        desc.width = kWidth;
        desc.height = kHeight;
        return STATUS_OK;
    }
    tStatus LockRect(uint32_t, tLockedRect& locked, uint32_t) override
    {
        locked.bits = m_memory.data();
        locked.pitch = kPitch;
        return STATUS_OK;
    }
    tStatus         UnlockRect(uint32_t) override { return STATUS_OK; }
    CRenderSurface* GetSurfaceLevel(uint32_t) override { return nullptr; }

private:
    std::vector<uint8_t> m_memory = std::vector<uint8_t>(kPitch * kHeight);
};

// Most mutations break a page's checksum, and libogg drops such pages before
// the decoder sees them. Inputs whose first byte is odd get every page's
// checksum recomputed, so damage reaches the headers and the picture
// packets too. (Valid files begin with "O", an odd byte.)
std::vector<uint8_t> WithRepairedPages(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    size_t               at = 0;
    while (at + 27 <= bytes.size()) {
        if (std::memcmp(&bytes[at], "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t segments = bytes[at + 26];
        size_t       body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i) {
            body += bytes[at + 27 + i];
        }
        const size_t header = 27 + segments;
        if (at + header + body > bytes.size()) {
            break;
        }
        ogg_page page;
        page.header     = &bytes[at];
        page.header_len = static_cast<long>(header);
        page.body       = bytes.data() + at + header;
        page.body_len   = static_cast<long>(body);
        ogg_page_checksum_set(&page);
        at += header + body;
    }
    return bytes;
}

}  // namespace

// Damaged Ogg Theora files: the headers are refused or the video plays to
// its end or to a decoding error, never reading or writing out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTexture texture;
    enTheoraPlayer      player;
    std::unique_ptr<CVideoSource> source;
    if (size != 0 && (data[0] & 1) != 0) {
        const std::vector<uint8_t> repaired = WithRepairedPages(data, size);
        source = CreateMemoryVideoSource(repaired.data(), repaired.size());
    } else {
        source = CreateMemoryVideoSource(data, size);
    }
    if (!player.Initialize(std::move(source), "", true)) {
        return 0;
    }
    player.SetTargetTexture(&texture);
    player.Play();
    for (int update = 0; update < 64 && player.Update(0.25f); ++update) {
    }
    return 0;
}
