/*
 * Tests the function that turns an image file held in memory into a device texture on the
 * fixture's null device. Make passes the bytes under a fixed name with a requested description and
 * stores the result in m_texture; each call replaces the previous texture. Pixel then locks one
 * level read-only and copies out one pixel. The tests cover the default description, requested
 * size, format, levels and pool, colour keys, and how failures report their cause.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/TextureLoader.h"
#include "tests/engine/texture/ResourceTestWorld.h"

namespace {

class TextureLoader : public ResourceTestWorld
{
protected:
    tStatus Make(const std::string& bytes, const tTextureDesc& desc)
    {
        return CreateTextureFromFileInMemoryEx(*m_device, reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), "test image", desc, m_texture);
    }
    // The pixel's address is y times the lock's pitch plus x times BytesPerPixel. Only that many
    // bytes are copied into the zeroed value, so a 2-byte format fills just two of its four bytes.
    uint32_t Pixel(uint32_t level, uint32_t x, uint32_t y)
    {
        tSurfaceDesc desc;
        m_texture->GetLevelDesc(level, desc);
        tLockedRect locked;
        EXPECT_EQ(m_texture->LockRect(level, locked, LOCK_READONLY), STATUS_OK);
        const uint32_t bpp = BytesPerPixel(desc.format);
        uint32_t       value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * bpp, bpp);
        m_texture->UnlockRect(level);
        return value;
    }
    std::unique_ptr<CRenderTexture> m_texture;
};

TEST_F(TextureLoader, FileFormImageByDefault)
{
    // The default description keeps the file's size and a 32-bit format, places the texture in the
    // managed pool and builds a full chain.
    ASSERT_EQ(Make(MakeTga(4, 2, 0x80FF0000), tTextureDesc{}), STATUS_OK);
    tSurfaceDesc desc;
    ASSERT_EQ(m_texture->GetLevelDesc(0, desc), STATUS_OK);
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.height, 2u);
    EXPECT_EQ(desc.format, PIXELFORMAT_A8R8G8B8);
    EXPECT_EQ(desc.pool, POOL_MANAGED);
    EXPECT_EQ(m_texture->GetLevelCount(), 3u);   // 4x2, 2x1, 1x1
    // Alpha 0x80 survives the load unchanged.
    EXPECT_EQ(Pixel(0, 3, 1), 0x80FF0000u);
}

TEST_F(TextureLoader, RequestedSizeFormatAndLevels)
{
    tTextureDesc desc;
    desc.iWidth     = 8;
    desc.iHeight    = 8;
    desc.iMipLevels = 1;
    desc.iFormat    = PIXELFORMAT_R5G6B5;
    // The 2x2 red image is stretched to 8x8 without filtering and converted to R5G6B5. Red's top
    // five bits land in bits 11 to 15, giving 0xF800 at the far corner.
    desc.iFilter    = TEXLOAD_FILTER_NONE;
    ASSERT_EQ(Make(MakeTga(2, 2, 0xFFFF0000), desc), STATUS_OK);
    tSurfaceDesc level;
    m_texture->GetLevelDesc(0, level);
    EXPECT_EQ(level.width, 8u);
    EXPECT_EQ(level.format, PIXELFORMAT_R5G6B5);
    EXPECT_EQ(m_texture->GetLevelCount(), 1u);
    EXPECT_EQ(Pixel(0, 7, 7), 0xF800u);

    desc = tTextureDesc{};
    // Asking for the default pool still yields a managed texture.
    desc.iPool = POOL_DEFAULT;
    ASSERT_EQ(Make(MakeTga(2, 2, 0xFFFF0000), desc), STATUS_OK);
    m_texture->GetLevelDesc(0, level);
    EXPECT_EQ(level.pool, POOL_MANAGED);

    // A block format the file does not have: full colour instead.
    desc = tTextureDesc{};
    desc.iFormat = PIXELFORMAT_DXT1;
    ASSERT_EQ(Make(MakeTga(4, 4, 0xFF00FF00), desc), STATUS_OK);
    m_texture->GetLevelDesc(0, level);
    EXPECT_EQ(level.format, PIXELFORMAT_A8R8G8B8);
}

TEST_F(TextureLoader, ColourKeyBecomesTransparentBlack)
{
    tTextureDesc desc;
    // The key equals the image's only colour, so every pixel, here (1,1), becomes zero, alpha
    // included.
    desc.dwColorKey = 0xFFFF00FF;
    ASSERT_EQ(Make(MakeTga(2, 2, 0xFFFF00FF), desc), STATUS_OK);
    EXPECT_EQ(Pixel(0, 1, 1), 0u);
}

TEST_F(TextureLoader, FailuresKeepTheirCause)
{
    // Garbage and empty input both give a plain failure and leave m_texture null.
    EXPECT_EQ(Make("not an image", tTextureDesc{}), STATUS_FAIL);
    EXPECT_EQ(m_texture, nullptr);
    EXPECT_EQ(Make("", tTextureDesc{}), STATUS_FAIL);
    m_device->ScriptOutOfVideoMemory(1);
    // An out-of-video-memory failure from the device comes back as its own status, not as
    // STATUS_FAIL.
    EXPECT_EQ(Make(MakeTga(2, 2, 0xFFFFFFFF), tTextureDesc{}), STATUS_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_texture, nullptr);
    std::unique_ptr<CRenderTexture> none;
    // The path-based variant fails the same way when the file is missing.
    EXPECT_EQ(CreateTextureFromFileEx(*m_device, EnginePath("missing.tga"), tTextureDesc{}, none), STATUS_FAIL);
}

}  // namespace
