#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Ogg Theora clips made with libtheora's encoder: the demo's videos and the
// test clips.

// One frame's coded planes: luma frameWidth x frameHeight, chroma half each
// way (4:2:0), top row first, no padding between rows.
struct tTheoraPlanes
{
    int                  iFrameWidth = 0, iFrameHeight = 0;
    std::vector<uint8_t> y, cb, cr;
    void Fill(uint8_t luma, uint8_t blue, uint8_t red);
};

// A flat colour.
struct tTheoraColour
{
    uint8_t y = 16, cb = 128, cr = 128;
};

struct tTheoraClip
{
    uint32_t iWidth = 16, iHeight = 16;       // the picture
    uint32_t iPictureX = 0, iPictureY = 0;    // its place in the coded frame
    uint32_t iFpsNumerator = 25, iFpsDenominator = 1;
    int      iFrames = 4;
    int      iSerial = 4711;
    std::vector<std::string> comments;        // "TAG=value"
    // A foreign logical stream whose first page comes before the Theora
    // stream's, with one data page among the frames.
    bool bForeignStream = false;
    // Paints frame `index`; unset: the whole frame in FrameColour(index).
    std::function<void(int index, tTheoraPlanes& planes)> paint;
};

// The colour of frame `index` of the default painting: luma 20 + 8 × index
// (frames up to 26 stay apart), chroma fixed.
tTheoraColour FrameColour(int index);

struct tWrittenClip
{
    std::string         bytes;
    size_t              iHeaderEnd = 0;   // the first byte after the header pages
    std::vector<size_t> frameEnds;        // after each frame's page (one page per frame)
};

tWrittenClip WriteTheoraClip(const tTheoraClip& clip);

// The pixel (bytes blue, green, red, alpha) that Y'CbCr samples convert to:
// studio range 16..235, the rounded factors × 64, sums shifted by 6 and
// saturated.
uint32_t ExpectedPixel(uint8_t y, uint8_t cb, uint8_t cr);
inline uint32_t ExpectedPixel(const tTheoraColour& c) { return ExpectedPixel(c.y, c.cb, c.cr); }
