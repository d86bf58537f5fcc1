/*
 * Turns image-file bytes into a device texture: the file is read whole, decoded by the image
 * reader, brought to the requested size, format, colour key and mip count, then copied level by
 * level into a locked texture. CreateTextureFromFileEx only resolves the path and reads the file,
 * then hands the bytes to CreateTextureFromFileInMemoryEx, which decodes them and calls Upload.
 * Upload runs PrepareImage, creates the texture from the prepared image and copies rows.
 * PrepareImage keeps the file's bytes when only the level count changes; otherwise Resample and
 * the colour-key pass work on A8R8G8B8, and EncodeLevel converts each level at the end.
 */
#include "engine/texture/TextureLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/image/ImageConvert.h"
#include "engine/platform/image/ImageReader.h"
#include "engine/platform/render/CRenderDevice.h"

namespace {

bool IsDefault(uint32_t value)
{
    // Both 0 and TEXTURE_DEFAULT mean "take it from the file", so a zeroed request and the
    // header's defaults behave alike.
    return value == 0 || value == TEXTURE_DEFAULT;
}

uint32_t LoadPixel(const uint8_t* p)
{
    // Reads four bytes little-endian, so byte 0 is blue and byte 3 alpha of an A8R8G8B8 pixel;
    // StorePixel writes them back in the same order.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void StorePixel(uint8_t* p, uint32_t argb)
{
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

// Level 0 of an A8R8G8B8 image at a new size. Bilinear between texel
// centres, or the nearest texel.
tImageLevel Resample(const tImageLevel& source, uint32_t width, uint32_t height, bool nearest)
{
    tImageLevel out;
    out.iWidth  = width;
    out.iHeight = height;
    out.iPitch  = width * 4;
    out.bytes.resize(static_cast<size_t>(out.iPitch) * height);
    const auto texel = [&](uint32_t x, uint32_t y) {
        return LoadPixel(&source.bytes[static_cast<size_t>(y) * source.iPitch + x * 4]);
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Maps the destination texel centre into source coordinates: halving a 4-wide row to 2
            // gives sx = 0.5 * 4 / 2 - 0.5 = 0.5 for x = 0, halfway between source texels 0 and 1.
            const float sx = (x + 0.5f) * source.iWidth / width - 0.5f;
            const float sy = (y + 0.5f) * source.iHeight / height - 0.5f;
            uint32_t    argb = 0;
            if (nearest) {
                // Adding 0.5 before truncating picks the nearest texel; the clamps keep edge
                // texels in range when sx is negative or lies past the last column.
                const uint32_t nx = std::min(source.iWidth - 1, static_cast<uint32_t>(std::max(0.0f, sx + 0.5f)));
                const uint32_t ny = std::min(source.iHeight - 1, static_cast<uint32_t>(std::max(0.0f, sy + 0.5f)));
                argb = texel(nx, ny);
            } else {
                // Negative coordinates, which occur at the first half-texel of an enlarged image,
                // clamp to texel 0, and x1 and y1 repeat the last texel at the right and bottom
                // edges, so no out-of-range texel is ever read.
                const float    cx = std::max(0.0f, sx), cy = std::max(0.0f, sy);
                const uint32_t x0 = std::min(source.iWidth - 1, static_cast<uint32_t>(cx));
                const uint32_t y0 = std::min(source.iHeight - 1, static_cast<uint32_t>(cy));
                const uint32_t x1 = std::min(source.iWidth - 1, x0 + 1), y1 = std::min(source.iHeight - 1, y0 + 1);
                const float    fx = cx - x0, fy = cy - y0;
                const uint32_t c[4] = {texel(x0, y0), texel(x1, y0), texel(x0, y1), texel(x1, y1)};
                // Each 8-bit channel is interpolated on its own, first along x on the top and
                // bottom rows, then along y; the final 0.5 rounds to the nearest value.
                for (int shift = 0; shift < 32; shift += 8) {
                    const auto ch = [&](int i) { return static_cast<float>((c[i] >> shift) & 0xFF); };
                    const float top = ch(0) + (ch(1) - ch(0)) * fx, bottom = ch(2) + (ch(3) - ch(2)) * fx;
                    argb |= static_cast<uint32_t>(top + (bottom - top) * fy + 0.5f) << shift;
                }
            }
            StorePixel(&out.bytes[static_cast<size_t>(y) * out.iPitch + x * 4], argb);
        }
    }
    return out;
}

uint32_t Scale(uint32_t channel, uint32_t bits)
{
    // Rescales 0..255 to 0..2^bits-1 with rounding: for 5 bits, 255 gives (255*31+127)/255 = 31
    // and 128 gives (3968+127)/255 = 16.
    return (channel * ((1u << bits) - 1) + 127) / 255;
}

// One A8R8G8B8 level in an uncompressed format.
tImageLevel EncodeLevel(const tImageLevel& argbLevel, ePixelFormat format)
{
    const uint32_t bpp = BytesPerPixel(format);
    tImageLevel    out;
    out.iWidth  = argbLevel.iWidth;
    out.iHeight = argbLevel.iHeight;
    out.iPitch  = out.iWidth * bpp;
    out.bytes.resize(static_cast<size_t>(out.iPitch) * out.iHeight);
    for (uint32_t y = 0; y < out.iHeight; ++y) {
        for (uint32_t x = 0; x < out.iWidth; ++x) {
            const uint32_t c = LoadPixel(&argbLevel.bytes[static_cast<size_t>(y) * argbLevel.iPitch + x * 4]);
            const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            uint8_t*       p = &out.bytes[static_cast<size_t>(y) * out.iPitch + x * bpp];
            uint32_t       word = 0;
            switch (format) {
            case PIXELFORMAT_X8R8G8B8: word = c | 0xFF000000u; break;
            case PIXELFORMAT_R5G6B5:   word = (Scale(r, 5) << 11) | (Scale(g, 6) << 5) | Scale(b, 5); break;
            // The X bit is set to 1; in A1R5G5B5, just below, alpha from 128 up counts as opaque.
            case PIXELFORMAT_X1R5G5B5: word = 0x8000 | (Scale(r, 5) << 10) | (Scale(g, 5) << 5) | Scale(b, 5); break;
            case PIXELFORMAT_A1R5G5B5:
                word = (a >= 128 ? 0x8000 : 0) | (Scale(r, 5) << 10) | (Scale(g, 5) << 5) | Scale(b, 5);
                break;
            case PIXELFORMAT_A4R4G4B4:
                word = (Scale(a, 4) << 12) | (Scale(r, 4) << 8) | (Scale(g, 4) << 4) | Scale(b, 4);
                break;
            case PIXELFORMAT_A8: word = a; break;
            // The weights 77, 150 and 29 sum to 256, so shifting by 8 divides by 256 and white
            // stays white: (255*256+128)>>8 = 255.
            case PIXELFORMAT_L8: word = (r * 77 + g * 150 + b * 29 + 128) >> 8; break;
            // Any other format, A8R8G8B8 included, keeps the pixel unchanged; bpp decides how many
            // of its low bytes are written.
            default:             word = c; break;
            }
            // The word is written little-endian, bpp bytes per pixel, so 16-bit formats take its
            // low two bytes.
            for (uint32_t i = 0; i < bpp; ++i) {
                p[i] = static_cast<uint8_t>(word >> (8 * i));
            }
        }
    }
    return out;
}

// Brings the image to the request's size, format, colour key and levels.
bool PrepareImage(tImage& image, const tTextureDesc& desc)
{
    const uint32_t width  = IsDefault(desc.iWidth) ? image.iWidth : desc.iWidth;
    const uint32_t height = IsDefault(desc.iHeight) ? image.iHeight : desc.iHeight;
    ePixelFormat   format = desc.iFormat == PIXELFORMAT_UNKNOWN ? image.eFormat : static_cast<ePixelFormat>(desc.iFormat);
    // A compressed target that differs from the file's format falls back to A8R8G8B8, because
    // nothing here encodes blocks; a file already in that format keeps it.
    if (IsCompressedFormat(format) && format != image.eFormat) {
        format = PIXELFORMAT_A8R8G8B8;
    }
    const uint32_t levels = IsDefault(desc.iMipLevels) ? 0 : desc.iMipLevels;

    const bool sameShape = width == image.iWidth && height == image.iHeight && format == image.eFormat;
    // Only with size, format and key all unchanged are the file's own bytes kept, compressed ones
    // included; BuildMipLevels then only adjusts the chain, and a levels value of 0 asks for a
    // full chain.
    if (sameShape && desc.dwColorKey == 0) {
        return BuildMipLevels(image, levels);
    }
    // Everything else works on A8R8G8B8 level 0, then encodes each level.
    tImageLevel top;
    if (!DecodeLevelToA8R8G8B8(image, 0, top)) {
        return false;
    }
    if (width != image.iWidth || height != image.iHeight) {
        const uint32_t filter = desc.iFilter & TEXLOAD_FILTER_MASK;
        top = Resample(top, width, height, filter == TEXLOAD_FILTER_NONE || filter == TEXLOAD_FILTER_POINT);
    }
    if (desc.dwColorKey != 0) {
        for (size_t i = 0; i + 4 <= top.bytes.size(); i += 4) {
            // Alpha is forced to 0xFF on both sides, so the key matches on red, green and blue
            // whatever alpha the pixel or key carries; a match becomes transparent black.
            if ((LoadPixel(&top.bytes[i]) | 0xFF000000u) == (desc.dwColorKey | 0xFF000000u)) {
                StorePixel(&top.bytes[i], 0);
            }
        }
    }
    tImage working;
    working.eFormat = PIXELFORMAT_A8R8G8B8;
    working.iWidth  = width;
    working.iHeight = height;
    working.levels.push_back(std::move(top));
    // Mip levels are built from the resampled, keyed level 0 while it is still A8R8G8B8, so
    // averaging never sees packed 16-bit or 8-bit data.
    if (!BuildMipLevels(working, levels)) {
        return false;
    }
    // A compressed format reaching this point is the file's own; its levels stay A8R8G8B8, since
    // nothing here encodes blocks.
    if (format != PIXELFORMAT_A8R8G8B8 && !IsCompressedFormat(format)) {
        for (tImageLevel& level : working.levels) {
            level = EncodeLevel(level, format);
        }
        working.eFormat = format;
    }
    image = std::move(working);
    return true;
}

tStatus Upload(CRenderDevice& device, tImage& image, const tTextureDesc& desc, const std::string& name,
               std::unique_ptr<CRenderTexture>& texture)
{
    // An image without levels is refused before PrepareImage is called.
    if (image.levels.empty() || !PrepareImage(image, desc)) {
        CDebugLog::Instance().LogLevel(1, "Texture '%s': the image cannot be brought to the requested form",
                                       name.c_str());
        return STATUS_FAIL;
    }
    // Default-pool textures cannot be locked to receive the pixels; the
    // managed pool holds the same texture and survives a reset besides.
    const ePool pool = desc.iPool == POOL_SYSTEMMEM ? POOL_SYSTEMMEM : POOL_MANAGED;
    std::unique_ptr<CRenderTexture> made;
    // Size, level count and format come from the prepared image rather than the request, so the
    // texture matches the bytes copied below.
    const tStatus created = device.CreateTexture(image.iWidth, image.iHeight, image.GetLevelCount(), desc.iUsage,
                                                 image.eFormat, pool, made);
    if (StatusFailed(created) || !made) {
        // A reported success that yields no texture still becomes STATUS_FAIL; a device failure
        // passes through unchanged.
        return StatusFailed(created) ? created : STATUS_FAIL;
    }
    for (uint32_t i = 0; i < image.GetLevelCount(); ++i) {
        const tImageLevel& level = image.levels[i];
        tLockedRect        locked;
        const tStatus      lock = made->LockRect(i, locked, 0);
        if (StatusFailed(lock)) {
            // On this return, made releases the texture as it goes out of scope; the caller's
            // texture is still empty.
            return lock;
        }
        uint32_t pitch = 0, rows = 0;
        // The device's row size and row count for the format decide the copy; copy takes the
        // smaller of that row size and the image pitch, and the loop stops before any row that
        // would read past the level's bytes.
        GetLevelLayout(image.eFormat, level.iWidth, level.iHeight, pitch, rows);
        const uint32_t copy = std::min<uint32_t>(pitch, level.iPitch);
        for (uint32_t row = 0; row < rows && static_cast<size_t>(row) * level.iPitch + copy <= level.bytes.size();
             ++row) {
            // Destination rows are locked.pitch apart, which can differ from the image pitch.
            std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                        &level.bytes[static_cast<size_t>(row) * level.iPitch], copy);
        }
        made->UnlockRect(i);
    }
    // The texture is handed out only here, after every level was written.
    texture = std::move(made);
    return STATUS_OK;
}

}  // namespace

tStatus CreateTextureFromFileEx(CRenderDevice& device, const std::string& path, const tTextureDesc& desc,
                                std::unique_ptr<CRenderTexture>& texture)
{
    // Cleared first, so every failure returns with no texture.
    texture.reset();
    std::string          diskPath;
    std::vector<uint8_t> bytes;
    if (!GetDiskPath(path, diskPath) || !ReadWholeFile(diskPath, bytes)) {
        CDebugLog::Instance().LogLevel(1, "Texture '%s' cannot be read", path.c_str());
        return STATUS_FAIL;
    }
    // The path also serves as the name in log lines.
    return CreateTextureFromFileInMemoryEx(device, bytes.data(), bytes.size(), path, desc, texture);
}

tStatus CreateTextureFromFileInMemoryEx(CRenderDevice& device, const uint8_t* data, size_t size,
                                        const std::string& name, const tTextureDesc& desc,
                                        std::unique_ptr<CRenderTexture>& texture)
{
    texture.reset();
    tImage image;
    // Null or empty data fails without calling the reader.
    if (!data || size == 0 || !ReadImageMemory(data, size, name, image)) {
        return STATUS_FAIL;
    }
    return Upload(device, image, desc, name, texture);
}
