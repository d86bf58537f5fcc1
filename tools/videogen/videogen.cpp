// videogen KIND OUT.ogv: writes one of the demo's generated videos.
//   intro   3 s at 25 frames per second, 128 x 64: soft colour bands that
//           drift across the picture and a bright bar sweeping over it; the
//           picture flashes white on the frames of IntroTimeline, where its
//           sound track (soundgen track) ticks.
// The same command always writes the same file. The file is written under a
// temporary name and renamed at the end, so a failed run leaves nothing half
// written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/videogen/IntroTimeline.h"
#include "tools/videogen/TheoraClipWriter.h"

namespace {

// How white frame `index` is: 1 on a flash frame, fading over the next two.
double FlashLevel(int index)
{
    double level = 0.0;
    for (const int flash : IntroTimeline::kFlashFrames) {
        const int since = index - flash;
        if (since >= 0 && since < 3) {
            level = std::max(level, 1.0 - since / 3.0);
        }
    }
    return level;
}

uint8_t Mix(double value, double target, double level)
{
    return static_cast<uint8_t>(std::lround(value + (target - value) * level));
}

void PaintIntro(int index, tTheoraPlanes& planes)
{
    const double t     = IntroTimeline::FrameSeconds(index);
    const double flash = FlashLevel(index);
    for (int y = 0; y < planes.iFrameHeight; ++y) {
        for (int x = 0; x < planes.iFrameWidth; ++x) {
            const double band = 0.5 + 0.5 * std::sin((x + 40.0 * t) / 14.0 + y / 23.0);
            const bool   bar  = std::abs(x - std::fmod(t * 60.0, planes.iFrameWidth + 20.0) + 10.0) < 4.0;
            planes.y[static_cast<size_t>(y * planes.iFrameWidth + x)] =
                Mix(bar ? 220 : 60 + 100 * band, 235, flash);
        }
    }
    const int chromaWidth = planes.iFrameWidth / 2;
    for (int y = 0; y < planes.iFrameHeight / 2; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            const double hue = 0.5 + 0.5 * std::sin(x / 9.0 - t * 1.7);
            planes.cb[static_cast<size_t>(y * chromaWidth + x)] = Mix(100 + 60 * hue, 128, flash);
            planes.cr[static_cast<size_t>(y * chromaWidth + x)] = Mix(150 - 40 * hue, 128, flash);
        }
    }
}

bool WriteAll(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed  = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "intro") {
        std::fprintf(stderr, "usage: videogen intro OUT.ogv\n");
        return 2;
    }
    tTheoraClip clip;
    clip.iWidth  = 128;
    clip.iHeight = 64;
    clip.iFrames = IntroTimeline::kFrames;
    clip.iFpsNumerator = IntroTimeline::kFramesPerSecond;
    clip.paint   = PaintIntro;
    const tWrittenClip written = WriteTheoraClip(clip);
    if (written.bytes.empty() || !WriteAll(argv[2], written.bytes)) {
        std::fprintf(stderr, "videogen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
