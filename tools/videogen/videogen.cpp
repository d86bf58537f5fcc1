// videogen KIND OUT.ogv: writes one of the demo's generated videos.
//   intro   3 s at 25 frames per second, 128 x 64: soft colour bands that
//           drift across the picture and a bright bar sweeping over it.
// The same command always writes the same file. The file is written under a
// temporary name and renamed at the end, so a failed run leaves nothing half
// written.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/videogen/TheoraClipWriter.h"

namespace {

void PaintIntro(int index, tTheoraPlanes& planes)
{
    const double t = index / 25.0;
    for (int y = 0; y < planes.iFrameHeight; ++y) {
        for (int x = 0; x < planes.iFrameWidth; ++x) {
            const double band = 0.5 + 0.5 * std::sin((x + 40.0 * t) / 14.0 + y / 23.0);
            const bool   bar  = std::abs(x - std::fmod(t * 60.0, planes.iFrameWidth + 20.0) + 10.0) < 4.0;
            planes.y[static_cast<size_t>(y * planes.iFrameWidth + x)] =
                static_cast<uint8_t>(bar ? 220 : 60 + 100 * band);
        }
    }
    const int chromaWidth = planes.iFrameWidth / 2;
    for (int y = 0; y < planes.iFrameHeight / 2; ++y) {
        for (int x = 0; x < chromaWidth; ++x) {
            const double hue = 0.5 + 0.5 * std::sin(x / 9.0 - t * 1.7);
            planes.cb[static_cast<size_t>(y * chromaWidth + x)] = static_cast<uint8_t>(100 + 60 * hue);
            planes.cr[static_cast<size_t>(y * chromaWidth + x)] = static_cast<uint8_t>(150 - 40 * hue);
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
    clip.iFrames = 75;
    clip.paint   = PaintIntro;
    const tWrittenClip written = WriteTheoraClip(clip);
    if (written.bytes.empty() || !WriteAll(argv[2], written.bytes)) {
        std::fprintf(stderr, "videogen: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
