/*
 * Checks ImageReader in four areas: reading images into a tImage made of levels, decoding DXT and
 * packed DDS formats to A8R8G8B8, building mip chains, and refusing damaged input. Test files are
 * made in memory. stb_image_write writes PNG, TGA, BMP and JPEG through AppendTo into a string,
 * and MakeDds writes a DDS header with the chosen size, mip count and pixel format ahead of raw
 * data. Every refused input must leave the image without levels and log exactly one line, which
 * CLogCapture collects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "engine/platform/image/ImageConvert.h"
#include "engine/platform/image/ImageReader.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// The name "test" is what appears in the logged messages, as in "ReadImage: 'test' is damaged".
bool Read(const std::string& bytes, tImage& image)
{
    return ReadImageMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test", image);
}

// Write callback for stbi_write_*_to_func. The context is the std::string that collects the file.
void AppendTo(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Pixels of a w x h test picture with `channels` channels: each channel
// value depends on its position, so swaps and offsets show.
std::vector<uint8_t> Picture(int w, int h, int channels)
{
    // The uint8_t cast keeps (i*37 + 11) mod 256, so the first bytes are 11, 48, 85 and
    // neighbouring channels always differ.
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * channels));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return pixels;
}

// The B, G, R, A bytes the reader should give for RGB(A) input.
std::vector<uint8_t> Swizzled(const std::vector<uint8_t>& rgba, int channels)
{
    // Produces B, G, R, A order. RGB input gives B, G, R; grey is copied into all three. Alpha
    // comes from the fourth channel, or from the second for grey with alpha, and is 0xFF
    // otherwise. For example, a grey-alpha pair (g, a) gives g, g, g, a.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < rgba.size(); i += static_cast<size_t>(channels)) {
        if (channels >= 3) {
            out.insert(out.end(), {rgba[i + 2], rgba[i + 1], rgba[i]});
        } else {
            out.insert(out.end(), {rgba[i], rgba[i], rgba[i]});
        }
        out.push_back(channels == 4 ? rgba[i + 3] : channels == 2 ? rgba[i + 1] : 0xFF);
    }
    return out;
}

void PutU32(std::string& s, size_t at, uint32_t v)
{
    // Writes the lowest byte first, the little-endian layout MakeDds uses for every header field.
    for (int i = 0; i < 4; ++i) {
        s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

struct tPixelFormat
{
    // The seven pixel-format fields in the order MakeDds writes them: flags, four-character code,
    // bit count, then the red, green, blue and alpha masks.
    uint32_t dwFlags, dwFourCC, dwBitCount, dwR, dwG, dwB, dwA;
};

// Compressed formats set only the flags and the code, leaving the bit count and the masks at zero.
const tPixelFormat kDxt1 = {0x4, 0x31545844, 0, 0, 0, 0, 0};
const tPixelFormat kDxt3 = {0x4, 0x33545844, 0, 0, 0, 0, 0};
const tPixelFormat kDxt5 = {0x4, 0x35545844, 0, 0, 0, 0, 0};
// A 32-bit format with four masks: alpha in the top byte and blue in the lowest.
const tPixelFormat kArgb = {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};

std::string MakeDds(uint32_t width, uint32_t height, uint32_t mips, const tPixelFormat& pf,
                    const std::string& data, uint32_t caps2 = 0)
{
    // The four-byte magic followed by a zeroed 124-byte header. Any field not written below stays
    // zero.
    std::string dds = "DDS ";
    dds.append(124, '\0');
    // Header offsets are counted from h, just past the magic.
    const size_t h = 4;
    PutU32(dds, h + 0, 124);
    // Adds one more flag bit when there is more than one mip level.
    PutU32(dds, h + 4, 0x1007 | (mips > 1 ? 0x20000 : 0));
    // Height comes before width in the header.
    PutU32(dds, h + 8, height);
    PutU32(dds, h + 12, width);
    PutU32(dds, h + 24, mips);
    // The size of the pixel-format block, whose seven fields start at h + 76.
    PutU32(dds, h + 72, 32);
    const uint32_t fields[7] = {pf.dwFlags, pf.dwFourCC, pf.dwBitCount, pf.dwR, pf.dwG, pf.dwB, pf.dwA};
    for (size_t i = 0; i < 7; ++i) {
        PutU32(dds, h + 76 + i * 4, fields[i]);
    }
    PutU32(dds, h + 104, 0x1000);
    // caps2 defaults to 0. Only the cube map case passes a nonzero value.
    PutU32(dds, h + 108, caps2);
    // Image data follows the header directly, with no padding.
    return dds + data;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (const int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

std::vector<uint8_t> Texel(const tImageLevel& level, uint32_t x, uint32_t y)
{
    // Valid only for 4-byte pixels: rows are iPitch bytes apart and each texel takes 4 bytes.
    const uint8_t* p = level.bytes.data() + y * level.iPitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<uint8_t> Bgra(int b, int g, int r, int a)
{
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), static_cast<uint8_t>(a)};
}

} // namespace

TEST(ImageReader, StbFormatsGiveExactPixelsAndTheRightFormat)
{
    const int w = 5, h = 3;
    // Grey with alpha widens to A8R8G8B8 and plain grey to X8R8G8B8. The row pitch is 5 texels × 4
    // bytes = 20 for every input.
    const struct { const char* name; int channels; bool lossy; ePixelFormat format; } cases[] = {
        {"png rgb", 3, false, PIXELFORMAT_X8R8G8B8},
        {"png rgba", 4, false, PIXELFORMAT_A8R8G8B8},
        {"png grey with alpha", 2, false, PIXELFORMAT_A8R8G8B8},
        {"png grey", 1, false, PIXELFORMAT_X8R8G8B8},
        {"tga rgba", 4, false, PIXELFORMAT_A8R8G8B8},
        {"bmp rgb", 3, false, PIXELFORMAT_X8R8G8B8},
        {"jpg rgb", 3, true, PIXELFORMAT_X8R8G8B8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = Picture(w, h, c.channels);
        std::string file;
        // The first three letters of the case name choose the writer.
        const std::string kind(c.name, 3);
        if (kind == "png") {
            stbi_write_png_to_func(AppendTo, &file, w, h, c.channels, pixels.data(), w * c.channels);
        } else if (kind == "tga") {
            stbi_write_tga_to_func(AppendTo, &file, w, h, c.channels, pixels.data());
        } else if (kind == "bmp") {
            stbi_write_bmp_to_func(AppendTo, &file, w, h, c.channels, pixels.data());
        } else {
            // JPEG at quality 100 is still lossy, so only the decoded size is compared: 5 × 3 × 4
            // = 60 bytes.
            stbi_write_jpg_to_func(AppendTo, &file, w, h, c.channels, pixels.data(), 100);
        }
        tImage image;
        ASSERT_TRUE(Read(file, image));
        EXPECT_EQ(image.eFormat, c.format);
        EXPECT_EQ(image.iWidth, 5u);
        EXPECT_EQ(image.iHeight, 3u);
        ASSERT_EQ(image.GetLevelCount(), 1u);
        EXPECT_EQ(image.levels[0].iPitch, 20u);
        if (!c.lossy) {
            EXPECT_EQ(image.levels[0].bytes, Swizzled(pixels, c.channels));
        } else {
            EXPECT_EQ(image.levels[0].bytes.size(), 60u);
        }
    }
}

TEST(ImageReader, ReadsFilesFromDisk)
{
    CTempFolder folder;
    const std::vector<uint8_t> pixels = Picture(2, 2, 4);
    std::string png;
    stbi_write_png_to_func(AppendTo, &png, 2, 2, 4, pixels.data(), 8);
    const std::string path = folder.WriteFile("Textures/leaf.png", png);
    tImage image;
    ASSERT_TRUE(ReadImageFile(path, image));
    EXPECT_EQ(image.levels[0].bytes, Swizzled(pixels, 4));

    // A failed read must log "cannot read" and leave the image, which the earlier read filled,
    // with no levels.
    CLogCapture capture;
    EXPECT_FALSE(ReadImageFile(folder.Path() + "/Textures/none.png", image));
    EXPECT_TRUE(capture.Contains("ReadImage: cannot read"));
    EXPECT_TRUE(image.levels.empty());
}

TEST(ImageReader, DxtBlocksDecodeToKnownTexels)
{
    // White and black end points, texel i using index i % 4.
    const std::string white2black = Bytes({0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    // End points black then red: the three-colour mode with transparency.
    const std::string threeColor = Bytes({0x00, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4});
    // Byte i holds the 4-bit alphas of texels 2i (low nibble) and 2i+1 (high nibble). Texel j
    // therefore gets alpha j, expanded by 17: texel 1 gives 17 and texel 4 gives 68.
    std::string dxt3Alpha;
    for (int i = 0; i < 8; ++i) {
        dxt3Alpha.push_back(static_cast<char>((2 * i) | ((2 * i + 1) << 4)));
    }
    // The two end points are followed by 16 three-bit indices, texel i using index i % 8, packed
    // low bit first into six bytes.
    auto dxt5Alpha = [](int a0, int a1) {
        std::string block = Bytes({a0, a1});
        uint64_t bits = 0;
        for (int i = 0; i < 16; ++i) {
            bits |= static_cast<uint64_t>(i % 8) << (3 * i);
        }
        for (int i = 0; i < 6; ++i) {
            block.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
        }
        return block;
    };
    // In four-colour DXT1 the middle colours are 2/3 and 1/3 blends, so 255 becomes 170, then 85.
    // In three-colour mode texel 2 is the midpoint of black and red (128) and texel 3 is
    // transparent black. DXT5 with a0 > a1 gives (6·255 + 0)/7 ≈ 219 for index 2. With a0 ≤ a1,
    // index 2 is 255/5 = 51, and indices 6 and 7 are 0 and 255.
    const struct { const char* name; tPixelFormat pf; std::string block; std::vector<std::vector<uint8_t>> texels; } cases[] = {
        {"dxt1 four colours", kDxt1, white2black,
         {Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 255), Bgra(170, 170, 170, 255), Bgra(85, 85, 85, 255)}},
        {"dxt1 three colours", kDxt1, threeColor,
         {Bgra(0, 0, 0, 255), Bgra(0, 0, 255, 255), Bgra(0, 0, 128, 255), Bgra(0, 0, 0, 0)}},
        {"dxt3 explicit alpha", kDxt3, dxt3Alpha + threeColor,
         // DXT3 colours always use four colours, even with c0 <= c1.
         {Bgra(0, 0, 0, 0), Bgra(0, 0, 255, 17), Bgra(0, 0, 85, 34), Bgra(0, 0, 170, 51),
          Bgra(0, 0, 0, 68)}},
        {"dxt5 eight alphas", kDxt5, dxt5Alpha(255, 0) + white2black,
         {Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 0), Bgra(170, 170, 170, 219), Bgra(85, 85, 85, 182),
          Bgra(255, 255, 255, 146), Bgra(0, 0, 0, 109), Bgra(170, 170, 170, 73), Bgra(85, 85, 85, 36)}},
        {"dxt5 six alphas", kDxt5, dxt5Alpha(0, 255) + white2black,
         {Bgra(255, 255, 255, 0), Bgra(0, 0, 0, 255), Bgra(170, 170, 170, 51), Bgra(85, 85, 85, 102),
          Bgra(255, 255, 255, 153), Bgra(0, 0, 0, 204), Bgra(170, 170, 170, 0), Bgra(85, 85, 85, 255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tImage image;
        ASSERT_TRUE(Read(MakeDds(4, 4, 1, c.pf, c.block), image));
        // A compressed image keeps its four-character code as its format value.
        EXPECT_EQ(image.eFormat, static_cast<ePixelFormat>(c.pf.dwFourCC));
        EXPECT_EQ(image.levels[0].bytes.size(), c.block.size());  // kept compressed
        tImageLevel decoded;
        ASSERT_TRUE(DecodeLevelToA8R8G8B8(image, 0, decoded));
        // Four texels × 4 bytes.
        EXPECT_EQ(decoded.iPitch, 16u);
        for (uint32_t i = 0; i < c.texels.size(); ++i) {
            SCOPED_TRACE(i);
            // Texel i sits at column i % 4, row i / 4.
            EXPECT_EQ(Texel(decoded, i % 4, i / 4), c.texels[i]);
        }
    }
}

TEST(ImageReader, DdsLevelsAndPartialBlocks)
{
    // 5x3 DXT1 with its full chain: 5x3 (2x1 blocks), 2x1, 1x1.
    std::string blocks;
    // Level 0 at 5x3 needs 2 × 1 blocks of 8 bytes, then 2x1 and 1x1 need one block each. That
    // makes 16 + 8 + 8 = 32 bytes, four blocks in all.
    for (int i = 0; i < 4; ++i) {
        blocks += Bytes({0xFF, 0xFF, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    }
    tImage image;
    ASSERT_TRUE(Read(MakeDds(5, 3, 3, kDxt1, blocks), image));
    ASSERT_EQ(image.GetLevelCount(), 3u);
    // The pitch is one row of blocks: 2 blocks × 8 bytes.
    EXPECT_EQ(image.levels[0].iPitch, 16u);
    EXPECT_EQ(image.levels[0].bytes.size(), 16u);
    EXPECT_EQ(image.levels[1].iWidth, 2u);
    EXPECT_EQ(image.levels[1].iHeight, 1u);
    EXPECT_EQ(image.levels[2].bytes.size(), 8u);
    tImageLevel decoded;
    ASSERT_TRUE(DecodeLevelToA8R8G8B8(image, 0, decoded));
    // Decoding keeps the real 5x3 size, not the size padded out to whole blocks.
    EXPECT_EQ(decoded.bytes.size(), 5u * 3u * 4u);
    // Column 3 of the first block uses index 3, the 1/3 blend of white into black.
    EXPECT_EQ(Texel(decoded, 3, 1), Bgra(85, 85, 85, 255));
    EXPECT_EQ(Texel(decoded, 4, 2), Bgra(255, 255, 255, 255));  // second block, texel (0, 2)
    // There is no level 3, so decoding fails.
    EXPECT_FALSE(DecodeLevelToA8R8G8B8(image, 3, decoded));
}

TEST(ImageReader, UncompressedDdsFormats)
{
    // Every case is 2x1, and the pitch follows the stored format, so 24-bit input widened to
    // X8R8G8B8 is checked at its widened size. Packed values are little-endian. The R5G6B5 bytes
    // 00 F8 form 0xF800, which is full red. The A4R4G4B4 value 0x1234 gives alpha 1, red 2, green
    // 3 and blue 4, each multiplied by 17.
    const struct { const char* name; tPixelFormat pf; std::string pixels; ePixelFormat format;
                   std::vector<uint8_t> first, second; } cases[] = {
        {"A8R8G8B8", kArgb, Bytes({10, 20, 30, 40, 50, 60, 70, 80}), PIXELFORMAT_A8R8G8B8,
         Bgra(10, 20, 30, 40), Bgra(50, 60, 70, 80)},
        {"X8R8G8B8", {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, Bytes({10, 20, 30, 0, 50, 60, 70, 0}),
         PIXELFORMAT_X8R8G8B8, Bgra(10, 20, 30, 255), Bgra(50, 60, 70, 255)},
        {"R8G8B8 widened", {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, Bytes({1, 2, 3, 4, 5, 6}),
         PIXELFORMAT_X8R8G8B8, Bgra(1, 2, 3, 255), Bgra(4, 5, 6, 255)},
        {"R5G6B5", {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, Bytes({0x00, 0xF8, 0xE0, 0x07}),
         PIXELFORMAT_R5G6B5, Bgra(0, 0, 255, 255), Bgra(0, 255, 0, 255)},
        {"A1R5G5B5", {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, Bytes({0x00, 0x7C, 0x1F, 0x80}),
         PIXELFORMAT_A1R5G5B5, Bgra(0, 0, 255, 0), Bgra(255, 0, 0, 255)},
        {"X1R5G5B5", {0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0}, Bytes({0xE0, 0x03, 0x00, 0x00}),
         PIXELFORMAT_X1R5G5B5, Bgra(0, 255, 0, 255), Bgra(0, 0, 0, 255)},
        {"A4R4G4B4", {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000}, Bytes({0x0F, 0xF0, 0x34, 0x12}),
         PIXELFORMAT_A4R4G4B4, Bgra(255, 0, 0, 255), Bgra(68, 51, 34, 17)},
        {"A8", {0x2, 0, 8, 0, 0, 0, 0xFF}, Bytes({0x80, 0x01}), PIXELFORMAT_A8,
         Bgra(0, 0, 0, 128), Bgra(0, 0, 0, 1)},
        {"L8", {0x20000, 0, 8, 0xFF, 0, 0, 0}, Bytes({0x40, 0xFF}), PIXELFORMAT_L8,
         Bgra(64, 64, 64, 255), Bgra(255, 255, 255, 255)},
        {"format number as code", {0x4, 21, 0, 0, 0, 0, 0}, Bytes({1, 2, 3, 4, 5, 6, 7, 8}),
         PIXELFORMAT_A8R8G8B8, Bgra(1, 2, 3, 4), Bgra(5, 6, 7, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tImage image;
        ASSERT_TRUE(Read(MakeDds(2, 1, 1, c.pf, c.pixels), image));
        EXPECT_EQ(image.eFormat, c.format);
        EXPECT_EQ(image.levels[0].iPitch, 2 * BytesPerPixel(c.format));
        tImageLevel decoded;
        ASSERT_TRUE(DecodeLevelToA8R8G8B8(image, 0, decoded));
        EXPECT_EQ(Texel(decoded, 0, 0), c.first);
        EXPECT_EQ(Texel(decoded, 1, 0), c.second);
    }
}

TEST(ImageReader, MipGeneration)
{
    // 4x2 A8R8G8B8 grows to 4x2, 2x1, 1x1 by 2x2 averages.
    std::string pixels;
    // Pixel i has blue 10i, green 100, red 200 − 20i and alpha 255 − i, stored as B, G, R, A
    // bytes.
    for (int i = 0; i < 8; ++i) {
        pixels += Bytes({i * 10, 100, 200 - i * 20, 255 - i});
    }
    tImage image;
    ASSERT_TRUE(Read(MakeDds(4, 2, 1, kArgb, pixels), image));
    // A count of 0 asks for the full chain: 4x2, 2x1, 1x1.
    ASSERT_TRUE(BuildMipLevels(image, 0));
    ASSERT_EQ(image.GetLevelCount(), 3u);
    EXPECT_EQ(image.levels[1].iWidth, 2u);
    EXPECT_EQ(image.levels[1].iHeight, 1u);
    // Pixels 0, 1, 4, 5: blue (0 + 10 + 40 + 50) / 4 = 25, red 150, alpha 252.5 -> 253.
    EXPECT_EQ(Texel(image.levels[1], 0, 0), Bgra(25, 100, 150, 253));
    // The 1x1 level is a single 4-byte texel.
    EXPECT_EQ(image.levels[2].bytes.size(), 4u);
    // A count of 1 cuts the chain back to the base level.
    ASSERT_TRUE(BuildMipLevels(image, 1));
    EXPECT_EQ(image.GetLevelCount(), 1u);

    // A 16-bit format stays in its format.
    tImage rgb565;
    // Every pixel is 0xF800, so the average stays full red and packs back to the bytes 00 F8.
    ASSERT_TRUE(Read(MakeDds(2, 2, 1, {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, Bytes({0, 0xF8, 0, 0xF8, 0, 0xF8, 0, 0xF8})),
                     rgb565));
    ASSERT_TRUE(BuildMipLevels(rgb565, 2));
    EXPECT_EQ(rgb565.eFormat, PIXELFORMAT_R5G6B5);
    EXPECT_EQ(rgb565.levels[1].bytes, (std::vector<uint8_t>{0x00, 0xF8}));

    // A compressed image that must grow is decoded first.
    tImage dxt;
    // A three-colour block with every index set to 3, so all 16 texels are transparent black.
    ASSERT_TRUE(Read(MakeDds(4, 4, 1, kDxt1, Bytes({0x00, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF})), dxt));
    ASSERT_TRUE(BuildMipLevels(dxt, 0));
    EXPECT_EQ(dxt.eFormat, PIXELFORMAT_A8R8G8B8);
    ASSERT_EQ(dxt.GetLevelCount(), 3u);
    EXPECT_EQ(Texel(dxt.levels[2], 0, 0), Bgra(0, 0, 0, 0));  // transparency survives

    tImage empty;
    // An image with no levels cannot grow a chain.
    EXPECT_FALSE(BuildMipLevels(empty, 0));
}

TEST(ImageDamaged, EveryTruncatedDdsIsRefused)
{
    // Level 0 needs 2x2 blocks of 8 bytes (32), then the 4x4, 2x2 and 1x1 levels need 8 each, for
    // 56 bytes.
    std::string blocks(8 * 4 + 8 + 8 + 8, '\x5A');  // 8x8 DXT1, four levels
    const std::string dds = MakeDds(8, 8, 4, kDxt1, blocks);
    // Every cut, from zero bytes up to one short of the end and including cuts inside the header,
    // must fail with one log line and no levels.
    for (size_t length = 0; length < dds.size(); ++length) {
        CLogCapture capture;
        tImage image;
        EXPECT_FALSE(Read(dds.substr(0, length), image)) << length;
        EXPECT_TRUE(image.levels.empty());
        EXPECT_EQ(capture.Lines().size(), 1u) << length;
    }
    tImage whole;
    EXPECT_TRUE(Read(dds, whole));
}

// The decoder would read the missing rest of these as zeros.
TEST(ImageDamaged, EveryTruncatedTgaAndBmpIsRefused)
{
    const std::vector<uint8_t> rgba = Picture(7, 5, 4);
    std::vector<uint8_t> runs = Picture(7, 5, 3);
    std::fill(runs.begin(), runs.begin() + 30, uint8_t(200));   // a run the RLE writer packs
    std::string tgaRle, tgaPlain, bmp24, bmp32;
    stbi_write_tga_to_func(AppendTo, &tgaRle, 7, 5, 3, runs.data());
    // The RLE flag is a global in stb_image_write. It is switched off for the plain TGA and
    // switched back on afterwards.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(AppendTo, &tgaPlain, 7, 5, 4, rgba.data());
    stbi_write_tga_with_rle = 1;
    stbi_write_bmp_to_func(AppendTo, &bmp24, 7, 5, 3, runs.data());
    stbi_write_bmp_to_func(AppendTo, &bmp32, 7, 5, 4, rgba.data());
    // Checks the image-type byte of each TGA header, so that both the RLE path and the
    // uncompressed path are really tested.
    ASSERT_EQ(tgaRle[2], 10);
    ASSERT_EQ(tgaPlain[2], 2);
    for (const std::string* file : {&tgaRle, &tgaPlain, &bmp24, &bmp32}) {
        SCOPED_TRACE(file == &tgaRle ? "tga rle" : file == &tgaPlain ? "tga" : file == &bmp24 ? "bmp 24" : "bmp 32");
        tImage whole;
        ASSERT_TRUE(Read(*file, whole));
        // Extra bytes after a complete file are accepted.
        ASSERT_TRUE(Read(*file + "trailing bytes", whole));
        // The loop starts at 1 because zero bytes is the empty case, which is checked among the
        // bad headers.
        for (size_t length = 1; length < file->size(); ++length) {
            CLogCapture capture;
            tImage image;
            EXPECT_FALSE(Read(file->substr(0, length), image)) << length;
            EXPECT_TRUE(image.levels.empty());
            EXPECT_EQ(capture.Lines().size(), 1u) << length;
        }
    }
}

// The decoder would fill the missing rest of a JPEG with grey: every file
// that ends before its end-of-image marker is refused, wherever the cut
// falls (in a segment, in the scan's stuffed bytes, before the marker).
TEST(ImageDamaged, EveryTruncatedJpegIsRefused)
{
    const std::vector<uint8_t> rgb = Picture(19, 13, 3);
    std::string jpeg;
    stbi_write_jpg_to_func(AppendTo, &jpeg, 19, 13, 3, rgb.data(), 90);
    // The encoder must end the file with the FF D9 marker, or the cut test would prove nothing.
    ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    tImage whole;
    ASSERT_TRUE(Read(jpeg, whole));
    ASSERT_TRUE(Read(jpeg + "trailing bytes", whole));
    for (size_t length = 2; length < jpeg.size(); ++length) {
        CLogCapture capture;
        tImage image;
        EXPECT_FALSE(Read(jpeg.substr(0, length), image)) << length;
        EXPECT_TRUE(image.levels.empty());
        EXPECT_EQ(capture.Lines().size(), 1u) << length;
        // Only cuts past the middle must give the "cut short" message. Earlier cuts may fail with
        // a different one.
        if (length > jpeg.size() / 2) {
            EXPECT_TRUE(capture.Contains("ReadImage: 'test' is damaged (cut short).")) << length;
        }
    }
}

TEST(ImageDamaged, BadHeadersAndImagesAreRefused)
{
    const std::string block(8, '\0');
    std::string wrongSize = MakeDds(4, 4, 1, kDxt1, block);
    // Offset 4 is the header size field, so the reader sees 100 instead of 124.
    PutU32(wrongSize, 4, 100);
    std::vector<uint8_t> rgba = Picture(4, 4, 4);
    std::string png;
    stbi_write_png_to_func(AppendTo, &png, 4, 4, 4, rgba.data(), 16);
    // A copy of the PNG whose width is raised to 0x4E20 = 20000 texels.
    std::string hugePng = png;
    // The IHDR width, big-endian, just past the 8-byte signature and chunk head.
    hugePng[16] = 0; hugePng[17] = 0; hugePng[18] = 0x4E; hugePng[19] = 0x20;

    // The too-wide case carries 64 KB of data, so the size check refuses it and not a short file.
    // A 4x4 chain has three levels, so a mip count of four is one too many. The unknown masks are
    // 16-bit masks that match no supported format.
    const struct { const char* name; std::string bytes; const char* reason; } cases[] = {
        {"empty", "", "is empty"},
        {"wrong header size", wrongSize, "wrong header size"},
        {"zero width", MakeDds(0, 4, 1, kDxt1, block), "size out of range"},
        {"too wide", MakeDds(kMaxImageDimension + 1, 4, 1, kDxt1, std::string(1 << 16, '\0')), "size out of range"},
        {"mip count past a full chain", MakeDds(4, 4, 4, kDxt1, std::string(64, '\0')), "more mip levels"},
        {"unknown code", MakeDds(4, 4, 1, {0x4, 0x30315844, 0, 0, 0, 0, 0}, block), "pixel format not supported"},
        {"unknown masks", MakeDds(2, 1, 1, {0x40, 0, 16, 0xF, 0xF0, 0xF00, 0}, "abcd"), "pixel format not supported"},
        {"cube map", MakeDds(4, 4, 1, kDxt1, std::string(48, '\0'), 0x200), "cube and volume"},
        {"truncated png", png.substr(0, png.size() / 2), "ReadImage: 'test'"},
        {"png too wide", hugePng, "unsupported size"},
        {"not an image", "just some text that is no image", "not a readable image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture capture;
        tImage image;
        EXPECT_FALSE(Read(c.bytes, image));
        EXPECT_TRUE(image.levels.empty());
        ASSERT_EQ(capture.Lines().size(), 1u);
        // Each refusal logs exactly one line, and that line must name the reason.
        EXPECT_TRUE(capture.Contains(c.reason)) << capture.Lines()[0];
    }
}
