/*
 * Times the engine's readers on data built in memory. The data is a 224 × 224 text .x grid and its
 * binary conversion, a 1024 × 1024 DDS with a header and filled block data, and a 512 × 512 PNG
 * written with stb_image_write. Each input is built lazily in a function-local static, so
 * generation cost falls outside the timed loops. Baselines are a plain byte copy of the DDS blocks
 * and a direct stb_image decode of the same PNG. main prints the ratios and absolute lines.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/platform/image/ImageConvert.h"
#include "engine/platform/image/ImageReader.h"
#include "engine/platform/xfile/XFileReader.h"
#include "tests/engine/platform/xfile/XFileTestWriter.h"

// The readers against their targets: a 50,000-vertex text .x under 100 ms,
// its binary twin at least 3x faster, a 1024x1024 DXT5 DDS under 5 ms (the
// baseline is copying its bytes once), the PNG path within 1.1x of calling
// stb_image directly. Ratios are printed after the table.

namespace {

// A grid of side x side vertices with normals, texture coordinates and one
// textured material, written the way exporters write text files.
std::string MakeGridText(int side)
{
    // For side 224 the grid has 50,176 vertices and 223² × 2 = 99,458 triangles. Vertex i lies at
    // x = (i % side) × 0.5, z = (i / side) × 0.5, with a height that cycles through 13 steps.
    std::string text = "xof 0303txt 0032\nFrame Grid {\n Mesh GridMesh {\n";
    const int vertices = side * side;
    const int faces    = (side - 1) * (side - 1) * 2;
    text += FormatString("  %d;\n", vertices);
    for (int i = 0; i < vertices; ++i) {
        text += FormatString("  %f;%f;%f;%s\n", (i % side) * 0.5f, 0.25f * ((i * 7) % 13), (i / side) * 0.5f,
                             i + 1 < vertices ? "," : ";");
    }
    std::string faceList = FormatString("  %d;\n", faces);
    int written = 0;
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            // b is right of a, c below it, d diagonal. For side 3, the quad at x = y = 0 gives (0,
            // 3, 1) and (1, 3, 4).
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            written += 2;
            // Each quad adds two faces. When written reaches faces, the last face line ends with
            // ";" instead of ",", which closes the list.
            faceList += FormatString("  3;%d,%d,%d;,\n  3;%d,%d,%d;%s\n", a, c, b, b, c, d,
                                     written < faces ? "," : ";");
        }
    }
    text += faceList;
    text += FormatString("  MeshNormals {\n   %d;\n", vertices);
    for (int i = 0; i < vertices; ++i) {
        text += FormatString("   %f;%f;%f;%s\n", 0.0f, 1.0f, 0.0f, i + 1 < vertices ? "," : ";");
    }
    // The normals are per vertex, so MeshNormals repeats the mesh's own face list.
    text += faceList + "  }\n";
    text += FormatString("  MeshTextureCoords {\n   %d;\n", vertices);
    for (int i = 0; i < vertices; ++i) {
        text += FormatString("   %f;%f;%s\n", (i % side) / float(side), (i / side) / float(side),
                             i + 1 < vertices ? "," : ";");
    }
    text += "  }\n  MeshMaterialList {\n   1;\n   1;\n   0;;\n   Material {\n    1.0;1.0;1.0;1.0;;\n"
            "    0.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n    TextureFilename {\n     \"grass.dds\";\n"
            "    }\n   }\n  }\n }\n}\n";
    return text;
}

const std::string& GridText()
{
    static const std::string text = MakeGridText(224);   // 50,176 vertices
    return text;
}

const std::string& GridBinary()
{
    // Built from the text grid, so both benchmarks parse the same mesh.
    static const std::string binary = XTextToBinary(GridText(), false);
    return binary;
}

void ReadX(benchmark::State& state, const std::string& bytes)
{
    for (auto _ : state) {
        tXFile file;
        // Any failed load or wrong vertex count stops the run with an error instead of timing a
        // partial parse.
        if (!ReadXFileMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "grid.x", file) ||
            file.root.children[0].meshes[0].vertices.size() != 224 * 224) {
            state.SkipWithError("the grid did not load");
            break;
        }
        benchmark::DoNotOptimize(file);
    }
    // Reports throughput from the input size, which differs between the text and binary forms.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_XText(benchmark::State& state)   { ReadX(state, GridText()); }
void BM_XBinary(benchmark::State& state) { ReadX(state, GridBinary()); }
BENCHMARK(BM_XText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBinary)->Unit(benchmark::kMillisecond);

const std::string& Dxt5Dds()
{
    static const std::string dds = [] {
        std::string file = "DDS ";
        // A 4-byte tag plus 124 header bytes, 128 in total; the copy baseline skips exactly these.
        file.append(124, '\0');
        auto put = [&file](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
        put(4, 124);
        put(8, 0x1007);
        put(12, 1024);
        put(16, 1024);
        put(76, 32);
        put(80, 0x4);
        put(84, 0x35545844);
        put(108, 0x1000);
        // 1024 / 4 = 256 blocks per side at 16 bytes each, which makes 1,048,576 bytes of block
        // data.
        std::string blocks(256 * 256 * 16, '\0');
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Fills the blocks with bytes that change from one to the next.
            blocks[i] = static_cast<char>(i * 131 + (i >> 7));
        }
        return file + blocks;
    }();
    return dds;
}

void BM_DdsDxt5Read(benchmark::State& state)
{
    const std::string& dds = Dxt5Dds();
    for (auto _ : state) {
        tImage image;
        // The return value is not checked; the image is kept alive through DoNotOptimize.
        ReadImageMemory(reinterpret_cast<const uint8_t*>(dds.data()), dds.size(), "big.dds", image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DdsDxt5Read)->Unit(benchmark::kMillisecond);

void BM_DdsCopyBaseline(benchmark::State& state)
{
    const std::string& dds = Dxt5Dds();
    for (auto _ : state) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(dds.data());
        // Copies only the block data after the 128-byte header, once per iteration.
        std::vector<uint8_t> copy(bytes + 128, bytes + dds.size());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DdsCopyBaseline)->Unit(benchmark::kMillisecond);

void BM_DdsDxt5Decode(benchmark::State& state)
{
    const std::string& dds = Dxt5Dds();
    tImage image;
    // Read once before the loop, so only the conversion of level 0 to A8R8G8B8 is timed.
    ReadImageMemory(reinterpret_cast<const uint8_t*>(dds.data()), dds.size(), "big.dds", image);
    for (auto _ : state) {
        tImageLevel level;
        DecodeLevelToA8R8G8B8(image, 0, level);
        benchmark::DoNotOptimize(level);
    }
}
BENCHMARK(BM_DdsDxt5Decode)->Unit(benchmark::kMillisecond);

// stb_image_write's output callback: context is the std::string being filled, and each chunk is
// appended in order.
void AppendTo(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

const std::string& Png()
{
    static const std::string png = [] {
        const int side = 512;
        std::vector<uint8_t> pixels(side * side * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Pixel values mix position, channel and a hashed index.
            pixels[i] = static_cast<uint8_t>((i / 4 % side) ^ (i / 4 / side) ^ (i % 4 * 50) ^ ((i * 2654435761u) >> 28));
        }
        std::string file;
        stbi_write_png_to_func(AppendTo, &file, side, side, 4, pixels.data(), side * 4);
        return file;
    }();
    return png;
}

void BM_PngReader(benchmark::State& state)
{
    const std::string& png = Png();
    for (auto _ : state) {
        tImage image;
        ReadImageMemory(reinterpret_cast<const uint8_t*>(png.data()), png.size(), "leaf.png", image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PngReader)->Unit(benchmark::kMillisecond);

void BM_PngStbDirect(benchmark::State& state)
{
    const std::string& png = Png();
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // Asks for 4 channels. The buffer is freed each iteration, so the baseline includes the
        // release.
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_PngStbDirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        // Each ratio divides the first benchmark's time by the second's.
        r.PrintRatio("text .x / binary .x (target >= 3)", "BM_XText", "BM_XBinary");
        r.PrintRatio("DXT5 DDS read / copy of its bytes", "BM_DdsDxt5Read", "BM_DdsCopyBaseline");
        r.PrintRatio("PNG reader / stb_image direct (target <= 1.1)", "BM_PngReader", "BM_PngStbDirect");
        r.PrintAbsolute("text .x, 50,176 vertices (target < 100 ms)", "BM_XText");
        r.PrintAbsolute("DXT5 DDS 1024x1024 read (target < 5 ms)", "BM_DdsDxt5Read");
    });
}
