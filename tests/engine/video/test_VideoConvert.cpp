/*
 * Checks that ConvertYCbCrToBgra turns planar Y, Cb and Cr samples into 4-byte pixels. It clamps
 * to the studio range, covers odd sizes and offsets, and follows a pitch without touching row
 * padding. tPlaneSet owns three sample vectors and fills a tYCbCrPlanes that points into them.
 * PixelAt reads one converted pixel back from the output buffer. Each test fills a tPlaneSet,
 * converts a region, and compares pixels against fixed constants or ExpectedPixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/video/VideoConvert.h"
#include "tools/videogen/TheoraClipWriter.h"

namespace {

// Planes of one size filled by functions of the sample position.
struct tPlaneSet
{
    // Owning storage for the samples; planes points into these buffers, so they must not be
    // reallocated after construction.
    std::vector<uint8_t> y, cb, cr;
    tYCbCrPlanes         planes;

    // Strides equal the widths, so every plane is packed with no row padding.
    tPlaneSet(int width, int height, int chromaWidth, int chromaHeight)
        : y(width * height), cb(chromaWidth * chromaHeight), cr(chromaWidth * chromaHeight)
    {
        planes.pY = y.data();
        planes.pCb = cb.data();
        planes.pCr = cr.data();
        planes.iYWidth = width;
        planes.iYHeight = height;
        planes.iYStride = width;
        planes.iCWidth = chromaWidth;
        planes.iCHeight = chromaHeight;
        planes.iCStride = chromaWidth;
    }
};

// Reads four bytes at row y (y * pitch) and column x (x * 4) and assembles them little-endian, so
// byte 3 becomes the top byte of the result.
uint32_t PixelAt(const std::vector<uint8_t>& memory, int pitch, int x, int y)
{
    const uint8_t* p = memory.data() + y * pitch + x * 4;
    // p[3] is cast before the shift because an int-promoted byte of 128 or more shifted by 24
    // would overflow int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

TEST(VideoConvert, KnownColoursAndTheStudioRange)
{
    // Luma 235 gives 0xfe per channel, not 0xff, which follows from the tables' rounding checked
    // at the end of this test.
    const struct { const char* name; uint8_t y, cb, cr; uint32_t pixel; } cases[] = {
        {"white is not quite white", 235, 128, 128, 0xfffefefe},
        {"black", 16, 128, 128, 0xff000000},
        {"luma below 16 reads as 16", 3, 128, 128, 0xff000000},
        {"luma above 235 reads as 235", 250, 128, 128, 0xfffefefe},
        {"chroma outside the range is limited too", 128, 0, 255, ExpectedPixel(128, 16, 235)},
        {"blue saturates", 200, 240, 128, ExpectedPixel(200, 240, 128)},
        {"green goes below zero and saturates", 30, 240, 240, ExpectedPixel(30, 240, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2 x 2 luma block with a single chroma sample, so all four pixels share one chroma pair
        // and must come out identical.
        tPlaneSet set(2, 2, 1, 1);
        std::fill(set.y.begin(), set.y.end(), c.y);
        set.cb[0] = c.cb;
        set.cr[0] = c.cr;
        std::vector<uint8_t> out(16);
        // Pitch 8 is exactly two pixels of 4 bytes, so there is no padding here.
        ConvertYCbCrToBgra(set.planes, 0, 0, 2, 2, out.data(), 8);
        for (int i = 0; i < 4; ++i) {
            // i % 2 and i / 2 visit (0,0), (1,0), (0,1) and (1,1).
            EXPECT_EQ(PixelAt(out, 8, i % 2, i / 2), c.pixel);
        }
    }
    // The tables keep the historic rounding: x + 0.5 truncated toward zero.
    EXPECT_EQ(YCbCrTables().cb[16][0], -14464);   // -14465.02 + 0.5
    // Reading table entries directly pins the integer rounding apart from the pixel path.
    EXPECT_EQ(YCbCrTables().luma[235][3], 16315);
}

TEST(VideoConvert, OddSizesConvertTheLastColumnAndRowAndRowsFollowThePitch)
{
    // 4:2:0 planes of a 16 x 16 frame: every luma sample its own value, the
    // chroma sample of each 2 x 2 block its own pair.
    tPlaneSet set(16, 16, 8, 8);
    // (i * 7) % 220 keeps luma within 16..235, so nothing is clamped; e.g. i = 32 gives 16 + 224 %
    // 220 = 20.
    for (int i = 0; i < 256; ++i) {
        set.y[i] = static_cast<uint8_t>(16 + (i * 7) % 220);
    }
    // Cb runs 40..229 and Cr 220..94 over the 64 blocks, so a wrong chroma index changes the
    // pixel.
    for (int i = 0; i < 64; ++i) {
        set.cb[i] = static_cast<uint8_t>(40 + i * 3);
        set.cr[i] = static_cast<uint8_t>(220 - i * 2);
    }
    // Width 15 is odd with pitch 60 (no padding) and 76 (16 bytes of padding); 1x1 is the
    // smallest; 16x3 has an odd height and 36 bytes of padding.
    const struct { int width, height, pitch; } cases[] = {{15, 15, 60}, {15, 15, 64 + 12}, {1, 1, 4}, {16, 3, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pitch " << c.pitch);
        // The 0xab sentinel, plus 8 spare bytes past the last row, exposes any write into padding
        // or beyond the frame.
        std::vector<uint8_t> out(c.pitch * c.height + 8, 0xab);
        ConvertYCbCrToBgra(set.planes, 0, 0, c.width, c.height, out.data(), c.pitch);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // One chroma sample per 2 x 2 block: e.g. x = 5, y = 3 gives 1 * 8 + 2 = 10.
                const int chroma = (y / 2) * 8 + x / 2;
                ASSERT_EQ(PixelAt(out, c.pitch, x, y), ExpectedPixel(set.y[y * 16 + x], set.cb[chroma], set.cr[chroma]))
                    << "at " << x << "," << y;
            }
            // Bytes from width * 4 up to the pitch are row padding and must keep the sentinel.
            for (int b = c.width * 4; b < c.pitch; ++b) {
                ASSERT_EQ(out[y * c.pitch + b], 0xab) << "padding of row " << y << " written";
            }
        }
        // First byte after the last row.
        EXPECT_EQ(out[c.pitch * c.height], 0xab);
    }
}

TEST(VideoConvert, OddOffsetsTakeTheirOwnChromaSampleAndFullChromaIsRead)
{
    // 4:2:0 planes: four luma rows and columns over two chroma rows and columns.
    tPlaneSet half(4, 4, 2, 2);
    half.y.assign(16, 120);
    half.cb = {60, 200, 90, 128};
    half.cr = {200, 60, 128, 90};
    std::vector<uint8_t> out(3 * 3 * 4);
    // The region starts at (1,1), so the expected chroma comes from the absolute luma position,
    // not the output position.
    ConvertYCbCrToBgra(half.planes, 1, 1, 3, 3, out.data(), 12);
    EXPECT_EQ(PixelAt(out, 12, 0, 0), ExpectedPixel(120, 60, 200));    // luma (1,1): chroma (0,0)
    EXPECT_EQ(PixelAt(out, 12, 1, 0), ExpectedPixel(120, 200, 60));    // luma (2,1): chroma (1,0)
    EXPECT_EQ(PixelAt(out, 12, 0, 1), ExpectedPixel(120, 90, 128));    // luma (1,2): chroma (0,1)
    EXPECT_EQ(PixelAt(out, 12, 2, 2), ExpectedPixel(120, 128, 90));    // luma (3,3): chroma (1,1)

    // Chroma as wide as luma, so each pixel reads its own chroma sample.
    tPlaneSet full(2, 1, 2, 1);
    full.y = {100, 100};
    full.cb = {60, 200};
    full.cr = {128, 128};
    std::vector<uint8_t> row(8);
    ConvertYCbCrToBgra(full.planes, 0, 0, 2, 1, row.data(), 8);
    // Pixel 1 must take Cb 200, not the 60 of pixel 0 that a halved index would pick.
    EXPECT_EQ(PixelAt(row, 8, 1, 0), ExpectedPixel(100, 200, 128));
}
