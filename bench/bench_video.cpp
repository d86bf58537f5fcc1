/*
 * Times the conversion of one 4:2:0 frame into 4-byte pixels in three ways, all on the same
 * tFrame. The first goes through ConvertYCbCrToBgra, the second through a per-pixel floating-point
 * formula, and the third is a plain row copy of finished pixels. Each benchmark builds its own
 * frame outside the timed loop and writes into the frame's padded out rows. main then prints the
 * table conversion's absolute time and its ratio to each of the other two.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/video/VideoConvert.h"

namespace {

// A 1024 x 1024 4:2:0 frame (the video component's default target) with
// varied samples, converted into rows with a padded pitch.
struct tFrame
{
    static constexpr int kSide = 1024;
    // Each row holds 1024 pixels of 4 bytes, which is 4096 bytes, plus 64 bytes of padding, so
    // rows start 4160 bytes apart.
    static constexpr int kPitch = kSide * 4 + 64;
    std::vector<uint8_t> y, cb, cr, out;
    tYCbCrPlanes         planes;

    // The chroma planes hold a quarter of the luma samples, 512 x 512, one for each 2 x 2 block of
    // pixels.
    tFrame() : y(kSide * kSide), cb(kSide * kSide / 4), cr(kSide * kSide / 4), out(size_t(kPitch) * kSide)
    {
        for (size_t i = 0; i < y.size(); ++i) {
            y[i] = static_cast<uint8_t>(i * 7 + i / kSide);
        }
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = static_cast<uint8_t>(i * 3);
            cr[i] = static_cast<uint8_t>(255 - i * 5);
        }
        planes = {y.data(), cb.data(), cr.data(), kSide, kSide, kSide, kSide / 2, kSide / 2, kSide / 2};
    }
};

void BM_ConvertFrameTables(benchmark::State& state)
{
    tFrame frame;
    for (auto _ : state) {
        ConvertYCbCrToBgra(frame.planes, 0, 0, tFrame::kSide, tFrame::kSide, frame.out.data(), tFrame::kPitch);
        benchmark::DoNotOptimize(frame.out.data());
    }
}
BENCHMARK(BM_ConvertFrameTables);

// The straightforward conversion: the same factors multiplied per pixel in
// floating point.
void BM_ConvertFrameFloat(benchmark::State& state)
{
    tFrame frame;
    // Clamping before the cast makes out-of-range sums saturate, and the cast then truncates: luma
    // 235 with neutral chroma gives 1.164 * 219 = 254.9, stored as 254.
    const auto channel = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
    for (auto _ : state) {
        for (int row = 0; row < tFrame::kSide; ++row) {
            uint8_t* out = frame.out.data() + size_t(row) * tFrame::kPitch;
            for (int column = 0; column < tFrame::kSide; ++column) {
                // Each chroma sample serves a 2 x 2 block, so row 3, column 5 reads index 1 * 512
                // + 2 = 514.
                const size_t chroma = size_t(row / 2) * (tFrame::kSide / 2) + column / 2;
                const double l = 1.164 * (std::clamp<int>(frame.y[size_t(row) * tFrame::kSide + column], 16, 235) - 16);
                const double b = std::clamp<int>(frame.cb[chroma], 16, 235) - 128;
                const double r = std::clamp<int>(frame.cr[chroma], 16, 235) - 128;
                // Bytes are written as blue, green, red, then opaque alpha, the same order the
                // table conversion is timed against.
                out[0] = channel(l + 2.018 * b);
                out[1] = channel(l - 0.391 * b - 0.813 * r);
                out[2] = channel(l + 1.596 * r);
                out[3] = 255;
                out += 4;
            }
        }
        benchmark::DoNotOptimize(frame.out.data());
    }
}
BENCHMARK(BM_ConvertFrameFloat);

// The floor: copying the finished pixels into the same rows.
void BM_CopyFrame(benchmark::State& state)
{
    tFrame frame;
    const std::vector<uint8_t> pixels(size_t(tFrame::kSide) * tFrame::kSide * 4, 0x7f);
    for (auto _ : state) {
        for (int row = 0; row < tFrame::kSide; ++row) {
            // Source rows are packed 4096 bytes apart while destination rows step by the 4160-byte
            // pitch, so each row needs its own copy and the 64 padding bytes are left untouched.
            std::memcpy(frame.out.data() + size_t(row) * tFrame::kPitch, pixels.data() + size_t(row) * tFrame::kSide * 4,
                        tFrame::kSide * 4);
        }
        benchmark::DoNotOptimize(frame.out.data());
    }
}
BENCHMARK(BM_CopyFrame);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("one 1024x1024 frame through the tables", "BM_ConvertFrameTables");
        r.PrintRatio("tables / floating point", "BM_ConvertFrameTables", "BM_ConvertFrameFloat");
        r.PrintRatio("tables / plain copy", "BM_ConvertFrameTables", "BM_CopyFrame");
    });
}
