/*
 * Builds, once per process, a temporary module folder holding a copy of the DejaVu Sans file, a
 * font list and a font definition. It then loads that font through the font manager on a null
 * device. Drawing and measuring are timed against baselines: drawing against raw vertex-buffer
 * writes, and measuring against UTF-8 conversion alone. main prints ratios and absolute times. It
 * then shuts down the font manager and clears the render device before returning the benchmark
 * result.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/base/Utf.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/platform/core/CPlatformDisk.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"

// Targets on the null device: 2,000 glyphs drawn per frame in under 0.5 ms
// (40 texts of 50 glyphs in DejaVu Sans), and 10,000 text measurements in
// under 5 ms. Baselines: the same quads written straight into a locked
// vertex buffer and drawn 50 at a time (the least any text drawing must
// do), and the UTF-8 conversion of the measured texts alone.

namespace {

constexpr int kTexts = 40;
// 40 texts of 50 glyphs each give the 2,000 glyphs drawn per frame.
constexpr int kGlyphsPerText = 50;
constexpr int kMeasurements = 10000;

struct tWorld
{
    std::string                        folder;
    std::unique_ptr<CNullRenderDevice> device;
    CD3DFont*                          font = nullptr;
    std::vector<std::string>           texts;
};

tWorld& World()
{
    // The lambda initialiser runs once. Every benchmark then shares the folder, the device, the
    // font and the texts.
    static tWorld world = [] {
        tWorld w;
        char   pattern[] = "/tmp/bench_font_XXXXXX";
        // mkdtemp overwrites the Xs in place, so pattern holds the folder it made. If it fails,
        // /tmp is used instead.
        w.folder = mkdtemp(pattern) ? pattern : "/tmp";
        CPlatformFolders::SetTestProgramFolder(w.folder);
        CreateDirectories(GetModuleDirectory() + "Fonts");
        std::vector<uint8_t> bytes;
        // The font comes from the system path, and the benchmark cannot run without it.
        if (!ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", bytes)) {
            std::fprintf(stderr, "fonts-dejavu-core is not installed\n");
            std::exit(1);
        }
        std::string disk;
        // GetDiskPath turns the backslash module path into the real file path to write to.
        GetDiskPath(GetModuleDirectory() + "Fonts\\DejaVuSans.ttf", disk);
        WriteFileAtomic(disk, bytes.data(), bytes.size());
        enXml list(hashstring("AllFonts"));
        enXml* entry = list.AddChild(hashstring("Font"));
        // The list maps the name "Sans", which GetFont asks for below, to the definition file
        // Sans.xml.
        entry->SetStringAttribute(hashstring("Name"), "Sans");
        entry->SetStringAttribute(hashstring("FileName"), "Sans.xml");
        list.Save(GetModuleDirectory() + "Fonts\\AllFonts.xml");
        enXml sans(hashstring("Font"));
        sans.AddChild(hashstring("Image"))->SetStringAttribute(hashstring("FileName"), "DejaVuSans.ttf");
        // The height of 16 matches the 16-unit line spacing in BM_DrawGlyphs.
        sans.SetIntSubParameter(hashstring("iFontHeight"), 16);
        sans.Save(GetModuleDirectory() + "Fonts\\Sans.xml");
        // This is called only after every font file exists, and before the font manager first
        // looks for them.
        CPlatformDisk::ForgetListings();

        tPresentParams params;
        params.backBufferWidth = 1024;
        params.backBufferHeight = 768;
        w.device = std::make_unique<CNullRenderDevice>(params);
        // The scene is begun once, before any drawing call.
        w.device->BeginScene();
        CRenderServices::SetDevice(w.device.get());
        w.font = CFontManager::Instance().GetFont(hashstring("Sans"));
        // A font without a device did not load, and every benchmark would then be measuring
        // nothing.
        if (!w.font->HasDevice()) {
            std::fprintf(stderr, "the benchmark font did not load\n");
            std::exit(1);
        }
        const std::string letters = "The quick brown fox jumps over the lazy dog 0123456789 ";
        for (int i = 0; i < kTexts; ++i) {
            std::string text;
            for (int c = 0; c < kGlyphsPerText; ++c) {
                // The letters string has 55 characters, and each text starts 7 characters further
                // along. Text 0 begins at "The quick"; text 1 begins at index 7, "ck brown".
                text += letters[(i * 7 + c) % letters.size()];
            }
            w.texts.push_back(text);
        }
        // Asking whether the whole letters string can be rendered rasterises every glyph the texts
        // use, before timing begins.
        w.font->CanRenderText(letters.c_str());   // glyphs rasterised before timing
        return w;
    }();
    return world;
}

void BM_DrawGlyphs(benchmark::State& state)
{
    tWorld& w = World();
    for (auto _ : state) {
        for (int i = 0; i < kTexts; ++i) {
            w.font->DrawTextScaled(10.0f, 20.0f + 16.0f * static_cast<float>(i), 0.5f, 1.0f, 1.0f,
                                   w.texts[i].c_str(), 0xFFFFFFFFu, 0);
        }
    }
}
BENCHMARK(BM_DrawGlyphs);

struct tQuadVertex
{
    // The field order and sizes follow FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, which gives a 24-byte
    // stride.
    float    x, y, z;
    uint32_t color;
    float    u, v;
};

void BM_DrawGlyphsBaseline(benchmark::State& state)
{
    tWorld&                        w = World();
    std::unique_ptr<CVertexBuffer> buffer;
    // A draw of 50 glyphs needs 300 vertices, which fits in the 400 the buffer holds.
    w.device->CreateVertexBuffer(400 * sizeof(tQuadVertex), USAGE_WRITEONLY | USAGE_DYNAMIC, 0, POOL_DEFAULT, buffer);
    w.device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    w.device->SetStreamSource(buffer.get(), sizeof(tQuadVertex));
    for (auto _ : state) {
        for (int i = 0; i < kTexts; ++i) {
            void* data = nullptr;
            // Discarding on lock rewrites the whole buffer for each text, as a dynamic text buffer
            // would.
            buffer->Lock(0, 0, data, LOCK_DISCARD);
            auto* v = static_cast<tQuadVertex*>(data);
            for (int c = 0; c < kGlyphsPerText; ++c) {
                const float x = static_cast<float>(c * 8);
                for (int k = 0; k < 6; ++k) {
                    // Only the cost of the writes matters here. The x offset alternates between 0
                    // and 8, and every vertex has uv 0.
                    v[c * 6 + k] = {x + static_cast<float>(k & 1) * 8.0f, 20.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
                }
            }
            buffer->Unlock();
            // Fifty glyphs of two triangles each are 100 triangles from the 300 vertices written.
            w.device->DrawPrimitive(PT_TRIANGLELIST, 0, kGlyphsPerText * 2);
        }
    }
}
BENCHMARK(BM_DrawGlyphsBaseline);

void BM_MeasureTexts(benchmark::State& state)
{
    tWorld& w = World();
    for (auto _ : state) {
        float total = 0.0f;
        for (int i = 0; i < kMeasurements; ++i) {
            // Starting i % 30 characters in gives measured lengths from 50 down to 21. For
            // example, i = 12345 measures text 25 from offset 15, which is 35 characters.
            total += w.font->MeasureTextScaled(w.texts[i % kTexts].c_str() + (i % 30), 1.0f, 1.0f).x;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_MeasureTexts);

void BM_MeasureTextsBaseline(benchmark::State& state)
{
    tWorld&        w = World();
    std::u16string converted;
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < kMeasurements; ++i) {
            (void)Utf8ToUtf16String(w.texts[i % kTexts].c_str() + (i % 30), converted);
            total += converted.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_MeasureTextsBaseline);

}  // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("2,000 glyphs drawn", "BM_DrawGlyphs", "BM_DrawGlyphsBaseline");
        r.PrintAbsolute("2,000 glyphs drawn (target < 0.5 ms)", "BM_DrawGlyphs");
        r.PrintRatio("10,000 measurements", "BM_MeasureTexts", "BM_MeasureTextsBaseline");
        r.PrintAbsolute("10,000 measurements (target < 5 ms)", "BM_MeasureTexts");
    });
    // This runs after all benchmarks. The font manager is shut down before the device it used is
    // cleared.
    CFontManager::Shutdown();
    CRenderServices::SetDevice(nullptr);
    return result;
}
