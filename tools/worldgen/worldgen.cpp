// worldgen: the world scene's art, made from code so the demo carries no
// image or model from elsewhere. Writes small 32-bit TGA textures into
// OUT/Textures and text X files into OUT/Models. Deterministic: the same
// build always writes the same bytes.
//
//   worldgen OUT
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/TgaFile.h"

namespace
{

constexpr float kPi = 3.14159265358979f;

struct tRGBA
{
    float r = 0, g = 0, b = 0, a = 1;
};

// ---- value noise, seeded ----

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float>(Hash(x, y, seed) & 0xFFFF) / 65535.0f;
}

// Smooth noise that tiles with the given period (in lattice cells).
float Noise(float x, float y, int32_t period, uint32_t seed)
{
    const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
    const float   fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const auto    wrap = [period](int32_t v) { return ((v % period) + period) % period; };
    const float   sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float   a = Lattice(wrap(x0), wrap(y0), seed), b = Lattice(wrap(x0 + 1), wrap(y0), seed);
    const float   c = Lattice(wrap(x0), wrap(y0 + 1), seed), d = Lattice(wrap(x0 + 1), wrap(y0 + 1), seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Three octaves in 0..1 over a texture of `size` texels that tiles.
float Fractal(int x, int y, int size, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int octave = 0, cells = 4; octave < 3; ++octave, cells *= 2, amplitude *= 0.5f) {
        const float scale = static_cast<float>(cells) / static_cast<float>(size);
        sum += amplitude * Noise(static_cast<float>(x) * scale, static_cast<float>(y) * scale, cells, seed + octave);
        weight += amplitude;
    }
    return sum / weight;
}

tRGBA Mix(const tRGBA& a, const tRGBA& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ---- textures ----

bool WriteTga(const std::string& path, int width, int height, const std::function<tRGBA(int, int)>& texel)
{
    const auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255));
    };
    std::vector<uint32_t> argb;
    argb.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const tRGBA c = texel(x, y);
            argb.push_back(byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
        }
    }
    return WriteTgaFile(path, width, height, argb);
}

tRGBA GrassTexels(int x, int y)
{
    const float n = Fractal(x, y, 128, 11);
    const float blade = Lattice(x, y, 12) > 0.86f ? 0.12f : 0.0f;
    return Mix({0.22f, 0.42f, 0.12f}, {0.38f, 0.60f, 0.20f}, n + blade);
}

// Left half bark, right half leaves.
tRGBA TreeTexels(int x, int y)
{
    if (x < 64) {
        const float stripes = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 0.9f + 3 * Fractal(x, y, 128, 21));
        return Mix({0.30f, 0.19f, 0.10f}, {0.48f, 0.33f, 0.18f}, 0.6f * stripes + 0.4f * Fractal(x, y, 128, 22));
    }
    const float n = Fractal(x, y, 128, 23);
    return Mix({0.08f, 0.30f, 0.10f}, {0.24f, 0.55f, 0.18f}, n * n * 1.4f);
}

tRGBA RockTexels(int x, int y)
{
    const float n    = Fractal(x, y, 64, 31);
    const float fleck = Lattice(x, y, 32) > 0.9f ? 0.1f : 0.0f;
    return Mix({0.36f, 0.36f, 0.38f}, {0.66f, 0.64f, 0.60f}, n + fleck);
}

// Left half wall planks, right half thatch.
tRGBA HutTexels(int x, int y)
{
    if (x < 64) {
        const bool  seam  = y % 16 == 0;
        const float grain = Fractal(x * 4, y, 128, 41);
        const tRGBA wood  = Mix({0.55f, 0.38f, 0.22f}, {0.75f, 0.56f, 0.34f}, grain);
        const bool  door  = x >= 24 && x < 40 && y >= 64;
        return seam ? tRGBA{0.25f, 0.16f, 0.08f} : door ? Mix(wood, {0.15f, 0.09f, 0.04f}, 0.7f) : wood;
    }
    const float straw = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 2.1f + 6 * Fractal(x, y, 128, 42));
    return Mix({0.60f, 0.48f, 0.20f}, {0.85f, 0.72f, 0.36f}, straw);
}

// Planks inside a frame of darker boards, with a cross brace.
tRGBA CrateTexels(int x, int y)
{
    const float grain = Fractal(x * 3, y, 64, 51);
    const tRGBA wood  = Mix({0.50f, 0.33f, 0.17f}, {0.70f, 0.50f, 0.28f}, grain);
    const bool  frame = x < 6 || x >= 58 || y < 6 || y >= 58;
    const bool  brace = std::abs(x - y) < 4;
    const bool  seam  = y % 13 == 0;
    if (frame || brace) {
        return Mix(wood, {0.28f, 0.17f, 0.08f}, 0.55f);
    }
    return seam ? Mix(wood, {0.2f, 0.12f, 0.05f}, 0.6f) : wood;
}

tRGBA WispTexels(int x, int y)
{
    const float dx = (static_cast<float>(x) - 31.5f) / 32, dy = (static_cast<float>(y) - 31.5f) / 32;
    const float t  = std::fmin(1.0f, std::sqrt(dx * dx + dy * dy));
    return Mix({1.0f, 0.95f, 0.70f}, {1.0f, 0.60f, 0.15f}, t);
}

// White, opaque inside the disc: the mouse picks only where alpha is set.
tRGBA HitMaskTexels(int x, int y)
{
    const float dx = (static_cast<float>(x) - 31.5f) / 32, dy = (static_cast<float>(y) - 31.5f) / 32;
    return {1, 1, 1, dx * dx + dy * dy <= 1.0f ? 1.0f : 0.0f};
}

// The hut's flag as a sheet of 4 x 2 frames of 32 x 32 texels, a wave
// running along the cloth from frame to frame; transparent around it.
tRGBA FlagTexels(int x, int y)
{
    const int   frame = (y / 32) * 4 + x / 32;
    const float cx = static_cast<float>(x % 32), cy = static_cast<float>(y % 32);
    if (cx < 2.0f) {
        return {0.30f, 0.20f, 0.10f, 1.0f};   // the pole
    }
    const float along = (cx - 2.0f) / 29.0f;  // 0 at the pole, 1 at the free end
    const float phase = static_cast<float>(frame) * 2.0f * kPi / 8.0f;
    const float wave  = 3.0f * along * std::sin(phase - cx * 0.3f);
    const float top = 3.0f + wave, bottom = 17.0f + wave;
    if (cy < top || cy >= bottom) {
        return {0, 0, 0, 0};
    }
    const float shade = 0.8f + 0.2f * std::cos(phase - cx * 0.3f);
    const bool  stripe = cy >= top + 5.0f && cy < top + 9.0f;
    return stripe ? tRGBA{0.95f * shade, 0.90f * shade, 0.70f * shade, 1.0f}
                  : tRGBA{0.75f * shade, 0.12f * shade, 0.10f * shade, 1.0f};
}

// ---- meshes ----

struct tVec3
{
    float x = 0, y = 0, z = 0;
};

tVec3 Normalised(const tVec3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? tVec3{v.x / l, v.y / l, v.z / l} : tVec3{0, 0, 1};
}

tVec3 Cross(const tVec3& a, const tVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

tVec3 Sub(const tVec3& a, const tVec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// One mesh with one material, per-vertex normals and texture coordinates.
// Triangles are counter-clockwise seen from outside, z up.
struct tMesh
{
    std::vector<tVec3>    positions;
    std::vector<tVec3>    normals;
    std::vector<float>    uvs;   // u, v pairs
    std::vector<uint32_t> indices;

    uint32_t Add(const tVec3& p, const tVec3& n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(Normalised(n));
        uvs.push_back(u);
        uvs.push_back(v);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat quad of its own vertices; corners counter-clockwise from outside.
    void FlatQuad(const tVec3 p[4], const float uv[8])
    {
        const tVec3    n    = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        const uint32_t base = Add(p[0], n, uv[0], uv[1]);
        for (int i = 1; i < 4; ++i) {
            Add(p[i], n, uv[2 * i], uv[2 * i + 1]);
        }
        Quad(base, base + 1, base + 2, base + 3);
    }
};

struct tMaterialDesc
{
    tRGBA       diffuse{1, 1, 1, 1};
    tVec3       emissive;
    std::string texture;   // program-folder relative
};

bool WriteX(const std::string& path, const std::string& name, const tMesh& mesh, const tMaterialDesc& material)
{
    std::ostringstream x;
    x << "xof 0303txt 0032\n\n";
    x << "// Generated by worldgen.\n";
    x << "Frame " << name << " {\n  FrameTransformMatrix {\n"
      << "    1.0,0.0,0.0,0.0,\n    0.0,1.0,0.0,0.0,\n    0.0,0.0,1.0,0.0,\n    0.0,0.0,0.0,1.0;;\n  }\n";
    x << "  Mesh " << name << "Mesh {\n    " << mesh.positions.size() << ";\n";
    char line[160];
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const tVec3& p = mesh.positions[i];
        std::snprintf(line, sizeof(line), "    %.4f;%.4f;%.4f;%s\n", p.x, p.y, p.z,
                      i + 1 == mesh.positions.size() ? ";" : ",");
        x << line;
    }
    const size_t faces = mesh.indices.size() / 3;
    x << "    " << faces << ";\n";
    for (size_t f = 0; f < faces; ++f) {
        x << "    3;" << mesh.indices[3 * f] << "," << mesh.indices[3 * f + 1] << "," << mesh.indices[3 * f + 2] << ";"
          << (f + 1 == faces ? ";" : ",") << "\n";
    }
    x << "    MeshNormals {\n      " << mesh.normals.size() << ";\n";
    for (size_t i = 0; i < mesh.normals.size(); ++i) {
        const tVec3& n = mesh.normals[i];
        std::snprintf(line, sizeof(line), "      %.4f;%.4f;%.4f;%s\n", n.x, n.y, n.z,
                      i + 1 == mesh.normals.size() ? ";" : ",");
        x << line;
    }
    x << "      " << faces << ";\n";
    for (size_t f = 0; f < faces; ++f) {
        x << "      3;" << mesh.indices[3 * f] << "," << mesh.indices[3 * f + 1] << "," << mesh.indices[3 * f + 2]
          << ";" << (f + 1 == faces ? ";" : ",") << "\n";
    }
    x << "    }\n";
    x << "    MeshTextureCoords {\n      " << mesh.positions.size() << ";\n";
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        std::snprintf(line, sizeof(line), "      %.4f;%.4f;%s\n", mesh.uvs[2 * i], mesh.uvs[2 * i + 1],
                      i + 1 == mesh.positions.size() ? ";" : ",");
        x << line;
    }
    x << "    }\n";
    x << "    MeshMaterialList {\n      1;\n      " << faces << ";\n";
    for (size_t f = 0; f < faces; ++f) {
        x << "      0" << (f + 1 == faces ? ";;" : ",") << "\n";
    }
    std::snprintf(line, sizeof(line), "      Material {\n        %.3f;%.3f;%.3f;%.3f;;\n        0.0;\n"
                                      "        0.0;0.0;0.0;;\n        %.3f;%.3f;%.3f;;\n",
                  material.diffuse.r, material.diffuse.g, material.diffuse.b, material.diffuse.a, material.emissive.x,
                  material.emissive.y, material.emissive.z);
    x << line;
    if (!material.texture.empty()) {
        x << "        TextureFilename {\n          \"" << material.texture << "\";\n        }\n";
    }
    x << "      }\n    }\n  }\n}\n";
    std::ofstream out(path, std::ios::binary);
    out << x.str();
    return static_cast<bool>(out);
}

// The ground: a grid, so that point lights (lit per vertex) show on it.
tMesh Ground()
{
    tMesh         mesh;
    constexpr int kCellsX = 32, kCellsY = 24;
    const float   x0 = -32, y0 = -42, cell = 2;
    for (int j = 0; j <= kCellsY; ++j) {
        for (int i = 0; i <= kCellsX; ++i) {
            mesh.Add({x0 + i * cell, y0 + j * cell, 0}, {0, 0, 1}, i * 0.25f, j * 0.25f);
        }
    }
    for (int j = 0; j < kCellsY; ++j) {
        for (int i = 0; i < kCellsX; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * (kCellsX + 1) + i);
            mesh.Quad(a, a + 1, a + kCellsX + 2, a + kCellsX + 1);
        }
    }
    return mesh;
}

// A ring of smooth side faces from (r0, z0) to (r1, z1); u spans [u0, u1].
void Frustum(tMesh& mesh, int sides, float r0, float z0, float r1, float z1, float u0, float u1)
{
    const float    slope = (r0 - r1) / (z1 - z0);
    const uint32_t base  = static_cast<uint32_t>(mesh.positions.size());
    for (int i = 0; i <= sides; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float c = std::cos(a), s = std::sin(a);
        const float u = u0 + (u1 - u0) * static_cast<float>(i) / static_cast<float>(sides);
        mesh.Add({r0 * c, r0 * s, z0}, {c, s, slope}, u, 1.0f);
        mesh.Add({r1 * c, r1 * s, z1}, {c, s, slope}, u, 0.0f);
    }
    for (int i = 0; i < sides; ++i) {
        const uint32_t a = base + 2 * static_cast<uint32_t>(i);
        mesh.Quad(a, a + 2, a + 3, a + 1);
    }
}

// A disc facing down at height z (the underside of the crown).
void Disc(tMesh& mesh, int sides, float r, float z, float u)
{
    const uint32_t centre = mesh.Add({0, 0, z}, {0, 0, -1}, u, 0.5f);
    for (int i = 0; i <= sides; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
        mesh.Add({r * std::cos(a), r * std::sin(a), z}, {0, 0, -1}, u, 0.9f);
    }
    for (int i = 0; i < sides; ++i) {
        mesh.Triangle(centre, centre + 2 + static_cast<uint32_t>(i), centre + 1 + static_cast<uint32_t>(i));
    }
}

tMesh Tree()
{
    tMesh mesh;
    Frustum(mesh, 8, 0.35f, 0.0f, 0.25f, 1.8f, 0.0f, 0.48f);
    Frustum(mesh, 12, 1.7f, 1.4f, 0.9f, 3.4f, 0.52f, 1.0f);
    Frustum(mesh, 12, 0.9f, 3.4f, 0.0f, 5.2f, 0.52f, 1.0f);
    Disc(mesh, 12, 1.7f, 1.4f, 0.75f);
    return mesh;
}

// A lumpy, flattened sphere with smooth normals.
tMesh Rock()
{
    tMesh         mesh;
    constexpr int kSlices = 12, kStacks = 8;
    std::vector<float> radius((kSlices + 1) * (kStacks + 1));
    for (int j = 0; j <= kStacks; ++j) {
        for (int i = 0; i <= kSlices; ++i) {
            const int wrapped = i % kSlices;
            radius[j * (kSlices + 1) + i] = 0.85f + 0.3f * Lattice(j == 0 || j == kStacks ? 0 : wrapped, j, 33);
        }
    }
    for (int j = 0; j <= kStacks; ++j) {
        const float theta = kPi * static_cast<float>(j) / kStacks;   // 0 at the top
        for (int i = 0; i <= kSlices; ++i) {
            const float phi = 2 * kPi * static_cast<float>(i) / kSlices;
            const float r   = radius[j * (kSlices + 1) + i];
            const tVec3 d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float squash = 0.65f;
            mesh.Add({r * d.x, r * d.y, r * d.z * squash + 0.3f}, {d.x * squash, d.y * squash, d.z},
                     static_cast<float>(i) / kSlices, static_cast<float>(j) / kStacks);
        }
    }
    for (int j = 0; j < kStacks; ++j) {
        for (int i = 0; i < kSlices; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * (kSlices + 1) + i);
            const uint32_t b = a + kSlices + 1;
            mesh.Quad(a, b, b + 1, a + 1);
        }
    }
    return mesh;
}

tMesh Hut()
{
    tMesh       mesh;
    const float w = 1.6f, h = 2.0f, eave = 2.1f, top = 3.9f;
    // Walls: u 0..0.5 of the atlas; the door is on the front (-y) wall.
    const tVec3 corners[4] = {{-w, -w, 0}, {w, -w, 0}, {w, w, 0}, {-w, w, 0}};
    for (int i = 0; i < 4; ++i) {
        const tVec3& a = corners[i];
        const tVec3& b = corners[(i + 1) % 4];
        const tVec3  quad[4] = {a, b, {b.x, b.y, h}, {a.x, a.y, h}};
        const float  uv[8] = {0.0f, 1.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
        mesh.FlatQuad(quad, uv);
    }
    // Roof: four sloping triangles, u 0.5..1.
    const tVec3 eaves[4] = {{-eave, -eave, h - 0.2f}, {eave, -eave, h - 0.2f}, {eave, eave, h - 0.2f}, {-eave, eave, h - 0.2f}};
    const tVec3 apex{0, 0, top};
    for (int i = 0; i < 4; ++i) {
        const tVec3&   a    = eaves[i];
        const tVec3&   b    = eaves[(i + 1) % 4];
        const tVec3    n    = Cross(Sub(b, a), Sub(apex, a));
        const uint32_t base = mesh.Add(a, n, 0.5f, 1.0f);
        mesh.Add(b, n, 1.0f, 1.0f);
        mesh.Add(apex, n, 0.75f, 0.0f);
        mesh.Triangle(base, base + 1, base + 2);
    }
    // The roof's underside, so the overhang is not see-through from below.
    const tVec3 under[4] = {eaves[3], eaves[2], eaves[1], eaves[0]};
    const float uv[8] = {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.5f, 0.8f};
    mesh.FlatQuad(under, uv);
    return mesh;
}

// A crate: a unit box standing on the ground (no bottom face).
tMesh WoodCrate()
{
    tMesh       mesh;
    const float h = 0.5f;
    const tVec3 c[8] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0},
                        {-h, -h, 2 * h}, {h, -h, 2 * h}, {h, h, 2 * h}, {-h, h, 2 * h}};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    const int   faces[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    for (const auto& f : faces) {
        const tVec3 quad[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        mesh.FlatQuad(quad, uv);
    }
    return mesh;
}

// An octahedron, stretched upwards: the wandering light.
tMesh Wisp()
{
    tMesh       mesh;
    const tVec3 ring[4] = {{0.5f, 0, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}, {0, -0.5f, 0}};
    const tVec3 top{0, 0, 0.8f}, bottom{0, 0, -0.8f};
    for (int i = 0; i < 4; ++i) {
        const tVec3& a = ring[i];
        const tVec3& b = ring[(i + 1) % 4];
        for (const bool upper : {true, false}) {
            const tVec3    tip = upper ? top : bottom;
            const tVec3    p0 = upper ? a : b, p1 = upper ? b : a;
            const tVec3    n    = Cross(Sub(p1, p0), Sub(tip, p0));
            const uint32_t base = mesh.Add(p0, n, 0.0f, 1.0f);
            mesh.Add(p1, n, 1.0f, 1.0f);
            mesh.Add(tip, n, 0.5f, 0.5f);
            mesh.Triangle(base, base + 1, base + 2);
        }
    }
    return mesh;
}

// The pick mask: a unit quad in the x-z plane, as every flat (2D) model
// of the game lies in its file; the model turns it to face the screen.
tMesh PickMask()
{
    tMesh       mesh;
    const tVec3 quad[4] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    mesh.FlatQuad(quad, uv);
    return mesh;
}

// The flag: an upright unit quad in the x-z plane from its pole (x 0) to
// its free end (x 1), bottom at z 0; seen from both sides.
tMesh Flag()
{
    tMesh       mesh;
    const tVec3 quad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    mesh.FlatQuad(quad, uv);
    return mesh;
}


// ---- the level's art: ground patterns, masks and sprites (level units) ----

// Ground patterns tile in both directions (the terrain repeats them).
tRGBA GroundGrass(int x, int y)
{
    const float n     = Fractal(x, y, 128, 61);
    const float blade = Lattice(x, y, 62) > 0.88f ? 0.10f : 0.0f;
    return Mix({0.24f, 0.44f, 0.14f}, {0.40f, 0.62f, 0.22f}, n + blade);
}

tRGBA GroundMud(int x, int y)
{
    const float n = Fractal(x, y, 128, 63);
    return Mix({0.26f, 0.20f, 0.12f}, {0.44f, 0.34f, 0.20f}, n * n * 1.3f);
}

tRGBA GroundSand(int x, int y)
{
    const float n     = Fractal(x, y, 128, 64);
    const float grain = Lattice(x, y, 65) > 0.9f ? -0.08f : 0.0f;
    return Mix({0.78f, 0.70f, 0.48f}, {0.92f, 0.85f, 0.62f}, n + grain);
}

// Deep water: dark blue with long swells, no ground showing through.
tRGBA GroundWater(int x, int y)
{
    const float n    = Fractal(x, y, 128, 66);
    const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(y) * 2 * kPi / 16.0f + 4 * n);
    return Mix({0.06f, 0.20f, 0.42f}, {0.18f, 0.40f, 0.64f}, 0.6f * n + 0.4f * wave * wave);
}

// Shallows: clear, light water over a sandy bed strewn with pebbles, the
// stones a float runs onto. One pebble at most in each 16 x 16 block, kept
// inside it, so the pattern tiles.
tRGBA GroundShallows(int x, int y)
{
    const float n   = Fractal(x, y, 128, 86);
    const tRGBA bed = Mix({0.42f, 0.64f, 0.68f}, {0.60f, 0.80f, 0.80f}, n);
    const int   bx = x / 16, by = y / 16;
    if (Lattice(bx, by, 87) > 0.25f) {
        const float cx = 16.0f * bx + 4.0f + 8.0f * Lattice(bx, by, 88);
        const float cy = 16.0f * by + 4.0f + 8.0f * Lattice(bx, by, 89);
        const float r  = 2.5f + 2.0f * Lattice(bx, by, 90);
        const float dx = (static_cast<float>(x) - cx) / r, dy = (static_cast<float>(y) - cy) / (r * 0.7f);
        if (dx * dx + dy * dy <= 1.0f) {
            const float light = 0.5f - 0.4f * (dx + dy);
            return Mix({0.36f, 0.38f, 0.36f}, {0.70f, 0.70f, 0.64f}, light);
        }
    }
    const float glint = Lattice(x / 2, y / 2, 91) > 0.97f ? 0.25f : 0.0f;
    return Mix(bed, {0.92f, 0.98f, 1.0f}, glint);
}

tRGBA GroundForestFloor(int x, int y)
{
    const float n    = Fractal(x, y, 128, 67);
    const float leaf = Lattice(x / 3, y / 3, 68) > 0.8f ? 0.25f : 0.0f;
    return Mix({0.20f, 0.24f, 0.10f}, {0.48f, 0.34f, 0.14f}, n * 0.8f + leaf);
}

// A hedge's top seen from above: dense dark leaves, lit clusters.
tRGBA GroundHedge(int x, int y)
{
    const float n     = Fractal(x, y, 128, 69);
    const float leaf  = Lattice(x / 2, y / 2, 70) > 0.7f ? 0.3f : 0.0f;
    const float shade = Lattice(x / 5, y / 5, 71) > 0.85f ? -0.3f : 0.0f;
    return Mix({0.05f, 0.16f, 0.05f}, {0.16f, 0.36f, 0.12f}, n * 0.7f + leaf + shade);
}

// Dry stone walling from above: stones in courses, dark joints between.
tRGBA GroundStoneWall(int x, int y)
{
    const int   row   = y / 16;
    const int   shift = (row % 2) * 12;
    const int   sx = (x + shift) % 24, sy = y % 16;
    const float n     = Fractal(x, y, 128, 72);
    if (sx < 2 || sy < 2) {
        return Mix({0.12f, 0.12f, 0.11f}, {0.22f, 0.21f, 0.19f}, n);
    }
    const float stone = Lattice((x + shift) / 24, row, 73);
    return Mix({0.38f, 0.37f, 0.34f}, {0.66f, 0.64f, 0.58f}, 0.5f * n + 0.5f * stone);
}

// The same floor by night: pale and bluish.
tRGBA GroundForestFloorGhost(int x, int y)
{
    const float n = Fractal(x, y, 128, 67);
    return Mix({0.36f, 0.40f, 0.58f}, {0.72f, 0.76f, 0.92f}, n);
}

float Smooth(float t)
{
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

// The mask atlas: 24 cells of 102 x 51 (4 a row) over a map cell's diamond,
// and the full cell at (408, 0). Mask m blends towards side m % 8 of the
// diamond (0 the lower right edge, 1 the upper left, 2 the lower left, 3 the
// upper right, then rounded about the corners bottom, top, right, left), softly for
// m / 8 = 0, with a ragged edge for 1 and narrowly for 2. White; the alpha
// says how much of the layer shows.
tRGBA MaskTexels(int x, int y)
{
    if (x >= 408 && x < 510 && y < 51) {
        return {1, 1, 1, 1};
    }
    const int column = x / 102, row = y / 51;
    if (column >= 4 || row >= 6) {
        return {1, 1, 1, 0};
    }
    const int   m  = row * 4 + column;
    const float px = static_cast<float>(x - column * 102), py = static_cast<float>(y - row * 51);
    // Diamond axes: u along the map columns, v along the rows, 0..1 inside.
    const float a = (px - 50.0f) / 50.0f, b = py / 24.5f;
    const float u = (a + b) * 0.5f, v = (b - a) * 0.5f;
    float t = 0;
    switch (m % 8) {
    case 0: t = u; break;
    case 1: t = 1 - u; break;
    case 2: t = v; break;
    case 3: t = 1 - v; break;
    // Round about a corner: along each edge that meets the corner the mask
    // equals the edge mask of the cell beside it, so the ground's edge runs
    // on without a notch.
    case 4: t = 1 - std::hypot(1 - u, 1 - v); break;
    case 5: t = 1 - std::hypot(u, v); break;
    case 6: t = 1 - std::hypot(1 - u, v); break;
    default: t = 1 - std::hypot(u, 1 - v); break;
    }
    float alpha = 0;
    switch (m / 8) {
    case 0: alpha = Smooth(t * 1.4f - 0.2f); break;
    case 1: alpha = Smooth((t + 0.35f * (Fractal(x, y, 512, 69) - 0.5f)) * 2.0f - 0.5f); break;
    default: alpha = Smooth((t - 0.5f) * 5.0f + 0.5f); break;
    }
    return {1, 1, 1, alpha};
}

// Sprites: pictures with alpha, standing on the bottom middle.
tRGBA SpriteTree(int x, int y)
{
    const float cx = static_cast<float>(x) - 63.5f, fy = static_cast<float>(y);
    const float crownY = 70.0f, rx = 58.0f, ry = 66.0f;
    const float d = (cx * cx) / (rx * rx) + (fy - crownY) * (fy - crownY) / (ry * ry);
    if (d <= 1.0f + 0.25f * (Fractal(x, y, 128, 71) - 0.5f)) {
        const float light = 0.5f - 0.5f * (cx / rx + (fy - crownY) / ry) * 0.5f;
        return Mix({0.06f, 0.24f, 0.08f}, {0.30f, 0.60f, 0.20f}, 0.6f * light + 0.5f * Fractal(x, y, 128, 72));
    }
    if (std::fabs(cx) < 9.0f && fy > 110.0f) {
        return Mix({0.28f, 0.17f, 0.08f}, {0.46f, 0.31f, 0.16f}, Fractal(x * 3, y, 128, 73));
    }
    return {0, 0, 0, 0};
}

tRGBA SpriteRock(int x, int y)
{
    const float cx = (static_cast<float>(x) - 31.5f) / 30.0f, cy = (static_cast<float>(y) - 28.0f) / 19.0f;
    if (cx * cx + cy * cy > 1.0f || y > 47) {
        return {0, 0, 0, 0};
    }
    const float light = 0.5f - 0.35f * (cx + cy);
    return Mix({0.30f, 0.30f, 0.32f}, {0.72f, 0.70f, 0.66f}, 0.6f * light + 0.4f * Fractal(x, y, 64, 74));
}

tRGBA SpriteBush(int x, int y)
{
    const float cx = (static_cast<float>(x) - 31.5f) / 30.0f, cy = (static_cast<float>(y) - 26.0f) / 21.0f;
    const float edge = 1.0f + 0.3f * (Fractal(x, y, 64, 75) - 0.5f);
    if (cx * cx + cy * cy > edge || y > 47) {
        return {0, 0, 0, 0};
    }
    const float berry = Lattice(x / 3, y / 3, 76) > 0.93f ? 1.0f : 0.0f;
    const tRGBA leaf  = Mix({0.10f, 0.32f, 0.10f}, {0.32f, 0.58f, 0.20f}, Fractal(x, y, 64, 77));
    return Mix(leaf, {0.75f, 0.12f, 0.15f}, berry);
}

// A hut seen from the front: plank walls, a door, a thatched roof.
tRGBA SpriteHut(int x, int y)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float roofTop = 8.0f, eaves = 96.0f;
    const float half = (fy - roofTop) / (eaves - roofTop) * 92.0f;
    if (fy >= roofTop && fy < eaves && std::fabs(fx - 95.5f) <= half) {
        const float straw = 0.5f + 0.5f * std::sin(fx * 1.7f + 5 * Fractal(x, y, 192, 78));
        const float shade = fx < 95.5f ? 1.0f : 0.8f;
        const tRGBA thatch = Mix({0.62f, 0.48f, 0.18f}, {0.88f, 0.74f, 0.36f}, straw);
        return {thatch.r * shade, thatch.g * shade, thatch.b * shade, 1};
    }
    if (fy >= eaves && fy < 190.0f && fx >= 22.0f && fx < 170.0f) {
        const bool  door  = fx >= 80.0f && fx < 112.0f && fy >= 124.0f;
        const bool  seam  = static_cast<int>(fy) % 12 == 0;
        const tRGBA wood  = Mix({0.50f, 0.34f, 0.18f}, {0.72f, 0.52f, 0.30f}, Fractal(x * 4, y, 192, 79));
        return door ? Mix(wood, {0.16f, 0.09f, 0.04f}, 0.75f) : seam ? Mix(wood, {0.22f, 0.14f, 0.06f}, 0.7f) : wood;
    }
    return {0, 0, 0, 0};
}

tRGBA SpriteCrate(int x, int y)
{
    return CrateTexels(x * 64 / 48, y * 64 / 48);
}

// A ferry raft seen from the front: a deck of planks on the water, a post
// at its stern with a red pennant, so it reads as a boat from afar.
tRGBA SpriteFerry(int x, int y)
{
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (fy >= 40.0f && fy < 60.0f && std::fabs(fx - 47.5f) <= 46.0f - (fy - 40.0f) * 0.6f) {
        const bool  seam = static_cast<int>(fx) % 10 == 0 || fy < 42.0f;
        const tRGBA wood = Mix({0.42f, 0.27f, 0.13f}, {0.66f, 0.47f, 0.25f}, Fractal(x, y * 3, 96, 84));
        return seam ? Mix(wood, {0.18f, 0.10f, 0.04f}, 0.7f) : wood;
    }
    if (fx >= 74.0f && fx < 78.0f && fy >= 4.0f && fy < 40.0f) {
        return {0.30f, 0.20f, 0.10f, 1};
    }
    if (fx >= 54.0f && fx < 74.0f && fy >= 6.0f && fy < 18.0f && fy - 6.0f < (fx - 54.0f) * 0.6f) {
        return {0.82f, 0.16f, 0.14f, 1};
    }
    return {0, 0, 0, 0};
}

// Bark of the dead wood: weathered grey-brown, streaked along the grain,
// darker on the side `side` (-1 .. 1 across the limb) turned from the light.
tRGBA Bark(int x, int y, float side)
{
    const tRGBA grain = Mix({0.26f, 0.22f, 0.18f}, {0.58f, 0.53f, 0.46f}, Fractal(x * 4, y, 128, 85));
    const float shade = 1.0f - 0.35f * std::max(0.0f, side);
    return {grain.r * shade, grain.g * shade, grain.b * shade, 1};
}

// A dead tree: a bare trunk forking into crooked, leafless branches. Each
// limb is a tapering segment; the texel takes the bark of the first limb
// it lies on.
tRGBA SpriteDeadTree(int x, int y)
{
    const struct
    {
        float x0, y0, x1, y1, w0, w1;
    } limbs[] = {
        {64, 191, 62, 58, 12, 5},   {63, 118, 30, 62, 5, 2},    {62, 96, 98, 46, 5, 2},
        {62, 62, 52, 14, 4, 1.5f},  {40, 78, 16, 52, 2.5f, 1},  {88, 60, 110, 34, 2.5f, 1},
        {96, 48, 116, 54, 2, 1},    {55, 34, 70, 20, 2, 1},     {48, 191, 64, 176, 5, 3},
        {80, 191, 64, 176, 5, 3},
    };
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    for (const auto& l : limbs) {
        const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        const float t = std::clamp(((fx - l.x0) * dx + (fy - l.y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        const float half = l.w0 + (l.w1 - l.w0) * t;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Signed distance across the limb: positive on its right-hand side.
        const float across = ((fx - l.x0) * dy - (fy - l.y0) * dx) / length;
        const float ex = fx - (l.x0 + dx * t), ey = fy - (l.y0 + dy * t);
        if (ex * ex + ey * ey <= half * half) {
            return Bark(x, y, -across / half);
        }
    }
    return {0, 0, 0, 0};
}

// A stump: the sawn top with its year rings, bark sides, roots at the foot.
tRGBA SpriteStump(int x, int y)
{
    const float cx = static_cast<float>(x) - 31.5f, fy = static_cast<float>(y);
    const float topY = 14.0f, rx = 20.0f, ry = 7.0f;
    const float top = (cx * cx) / (rx * rx) + (fy - topY) * (fy - topY) / (ry * ry);
    if (top <= 1.0f) {
        const float ring = 0.5f + 0.5f * std::sin(std::sqrt(top) * 22.0f + 2.0f * Fractal(x, y, 64, 86));
        const tRGBA wood = Mix({0.62f, 0.46f, 0.26f}, {0.86f, 0.70f, 0.46f}, ring);
        return std::sqrt(top) > 0.86f ? Mix(wood, {0.30f, 0.22f, 0.14f}, 0.7f) : wood;
    }
    const float flare = fy > 34.0f ? (fy - 34.0f) * 0.9f : 0.0f;
    const float bottom = 40.0f + 2.0f * std::cos(cx / rx * kPi * 0.5f);
    if (fy > topY && fy < bottom && std::fabs(cx) <= rx + flare) {
        return Bark(x, y, cx / (rx + flare));
    }
    return {0, 0, 0, 0};
}

// Lumber: two sawn logs lying side by side, their cut ends towards the
// viewer's left.
tRGBA SpriteLumber(int x, int y)
{
    const struct
    {
        float y0, y1, x0, x1;
    } logs[] = {{4, 17, 14, 58}, {15, 29, 4, 52}};
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    for (int i = 1; i >= 0; --i) {   // the front log covers the back one
        const auto& l = logs[i];
        const float cy = (l.y0 + l.y1) * 0.5f, r = (l.y1 - l.y0) * 0.5f;
        const float endX = l.x0 + r * 0.45f;
        const float ex = (fx - endX) / (r * 0.45f), ey = (fy - cy) / r;
        if (ex * ex + ey * ey <= 1.0f) {
            const float rings = std::sqrt(ex * ex + ey * ey);
            const float ring = 0.5f + 0.5f * std::sin(rings * 14.0f + 2.0f * Fractal(x, y, 64, 87));
            const tRGBA wood = Mix({0.64f, 0.48f, 0.28f}, {0.88f, 0.72f, 0.48f}, ring);
            return rings > 0.82f ? Mix(wood, {0.32f, 0.24f, 0.16f}, 0.7f) : wood;
        }
        // The body, its far end rounded like the near one.
        const float farX = l.x1 - r * 0.45f;
        const float fx2 = fx > farX ? (fx - farX) / (r * 0.45f) : 0.0f;
        if (fx > endX && fx2 * fx2 + ey * ey <= 1.0f) {
            return Bark(x * 2, y + i * 40, ey);
        }
    }
    return {0, 0, 0, 0};
}

// A banana lying on the ground: a yellow crescent with brown tips.
tRGBA SpriteBanana(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float outer = std::hypot(fx - 24.0f, fy + 10.0f), inner = std::hypot(fx - 24.0f, fy + 22.0f);
    if (outer > 36.0f || inner < 38.0f || fy < 6.0f) {
        return {0, 0, 0, 0};
    }
    if (std::fabs(fx - 24.0f) > 17.0f) {
        return {0.36f, 0.24f, 0.10f, 1};
    }
    const float light = (36.0f - outer) / 8.0f;
    return Mix({0.80f, 0.62f, 0.08f}, {0.98f, 0.88f, 0.30f}, std::clamp(light, 0.0f, 1.0f));
}

// A camp fire: two crossed logs on a bed of embers under a flame.
tRGBA SpriteCampFire(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    // The flame: a drop pointing up, white-yellow inside, red at the rim.
    const float flameX = (fx - 24.0f) / (9.0f * std::min(1.0f, (fy - 2.0f) / 22.0f + 0.05f));
    const float flameY = (fy - 26.0f) / 24.0f;
    const float flame = flameX * flameX + flameY * flameY * (fy < 26.0f ? 1.0f : 4.0f);
    const float flicker = 0.25f * (Fractal(x, y, 48, 88) - 0.5f);
    if (fy < 34.0f && flame <= 1.0f + flicker) {
        const float heat = std::clamp(1.0f - flame, 0.0f, 1.0f);
        return Mix({0.85f, 0.18f, 0.04f}, {1.0f, 0.92f, 0.55f}, heat);
    }
    // The logs, crossed under the flame.
    for (const float slope : {0.35f, -0.35f}) {
        const float across = (fy - 33.0f) - slope * (fx - 24.0f);
        if (std::fabs(across) <= 3.0f && std::fabs(fx - 24.0f) <= 20.0f) {
            return Bark(x * 2, y * 2, across / 3.0f);
        }
    }
    // Glowing embers between the logs.
    const float ex = (fx - 24.0f) / 16.0f, ey = (fy - 34.0f) / 4.0f;
    if (ex * ex + ey * ey <= 1.0f) {
        return Mix({0.45f, 0.06f, 0.02f}, {1.0f, 0.45f, 0.08f}, Fractal(x * 2, y * 2, 48, 89));
    }
    return {0, 0, 0, 0};
}

// ---- the story's objects: each its own picture, so a player finds it by eye ----

constexpr tRGBA kClear{0, 0, 0, 0};

// Inside the ellipse centred on (cx, cy) with radii (rx, ry); `d` gets the
// normalised distance (1 at the rim).
bool InEllipse(float x, float y, float cx, float cy, float rx, float ry, float* d = nullptr)
{
    const float ex = (x - cx) / rx, ey = (y - cy) / ry;
    const float dd = ex * ex + ey * ey;
    if (d) {
        *d = std::sqrt(dd);
    }
    return dd <= 1.0f;
}

// Within `half` of the segment from (x0, y0) to (x1, y1).
bool OnSegment(float x, float y, float x0, float y0, float x1, float y1, float half)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float t  = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = x - (x0 + dx * t), ey = y - (y0 + dy * t);
    return ex * ex + ey * ey <= half * half;
}

tRGBA Shaded(const tRGBA& c, float light)
{
    return {c.r * light, c.g * light, c.b * light, c.a};
}

// Sawn planks, the grain running across (`across` true) or down.
tRGBA Planks(int x, int y, bool across, uint32_t seed)
{
    const tRGBA wood = Mix({0.52f, 0.34f, 0.17f}, {0.74f, 0.54f, 0.30f},
                           across ? Fractal(x, y * 4, 128, seed) : Fractal(x * 4, y, 128, seed));
    return wood;
}

// An apple: a red round fruit, lit from the upper left, with a stem and a leaf.
tRGBA SpriteApple(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (OnSegment(fx, fy, 16, 9, 18, 2, 1.2f)) {
        return {0.30f, 0.18f, 0.08f, 1};
    }
    if (InEllipse(fx, fy, 22.5f, 5, 5, 2.5f)) {
        return {0.22f, 0.55f, 0.16f, 1};
    }
    float d = 0;
    // Two lobes at the top make the apple's dimple.
    const bool body = InEllipse(fx, fy, 16, 19, 13, 12, &d) && !InEllipse(fx, fy, 16, 7, 3, 3);
    if (!body) {
        return kClear;
    }
    const float highlight = InEllipse(fx, fy, 11, 14, 3.5f, 3) ? 0.6f : 0.0f;
    const float light     = 1.05f - 0.45f * d * d - 0.02f * (fx - 16.0f);
    const tRGBA red       = Mix({0.62f, 0.06f, 0.05f}, {0.90f, 0.16f, 0.10f}, Fractal(x, y, 32, 101));
    return Mix(Shaded(red, light), {1, 0.9f, 0.85f, 1}, highlight);
}

// Tilled soil: dark brown with lighter furrow ridges running across.
tRGBA Soil(int x, int y, float fy)
{
    const float ridge = 0.5f + 0.5f * std::sin(fy * 1.1f);
    return Mix({0.20f, 0.12f, 0.06f}, {0.46f, 0.30f, 0.16f}, 0.65f * ridge + 0.35f * Fractal(x, y, 96, 102));
}

// A seedbed: a raised oval of tilled soil inside a rim of grassy turf.
tRGBA SpriteSeedbed(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (!InEllipse(fx, fy, 48, 17, 46, 14, &d)) {
        return kClear;
    }
    if (d > 0.86f) {
        return Mix({0.24f, 0.42f, 0.14f}, {0.36f, 0.56f, 0.20f}, Fractal(x, y, 96, 103));
    }
    return Soil(x, y, fy);
}

// The dug bed: the soil thrown up round a dark hole ready for a seed.
tRGBA SpriteSeedbedHole(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float hole = 0;
    if (InEllipse(fx, fy, 48, 17, 15, 6, &hole)) {
        return Mix({0.05f, 0.03f, 0.02f}, {0.18f, 0.11f, 0.06f}, hole);
    }
    const tRGBA bed = SpriteSeedbed(x, y);
    if (bed.a == 0.0f) {
        return bed;
    }
    // The heap of fresh earth around the hole is lighter.
    return InEllipse(fx, fy, 48, 16, 26, 10) ? Mix(bed, {0.55f, 0.38f, 0.22f, 1}, 0.45f) : bed;
}

// Leaves: a pointed oval from the base (x0, y0) to the tip (x1, y1).
bool OnLeaf(float x, float y, float x0, float y0, float x1, float y1, float width)
{
    const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
    const float t = ((x - x0) * dx + (y - y0) * dy) / (length * length);
    if (t < 0.0f || t > 1.0f) {
        return false;
    }
    const float across = std::fabs((x - x0) * dy - (y - y0) * dx) / length;
    return across <= width * std::sin(t * kPi);
}

tRGBA LeafGreen(int x, int y)
{
    return Mix({0.16f, 0.46f, 0.10f}, {0.40f, 0.74f, 0.22f}, Fractal(x, y, 64, 104));
}

// A sprout: a thin stem and two round seed leaves, pale and new.
tRGBA SpriteSprout(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (OnLeaf(fx, fy, 16, 16, 4, 9, 4.5f) || OnLeaf(fx, fy, 16, 14, 28, 6, 4.5f)) {
        return Mix(LeafGreen(x, y), {0.70f, 0.90f, 0.40f, 1}, 0.35f);
    }
    if (OnSegment(fx, fy, 16, 30, 16, 14, 1.3f)) {
        return {0.36f, 0.62f, 0.20f, 1};
    }
    return kClear;
}

// A carrot's feathery top over its orange shoulder; `ripe` gives the full
// root standing out of the soil, else only its shoulder shows.
tRGBA Carrot(int x, int y, float w, float h, bool ripe)
{
    const float fx = (static_cast<float>(x) + 0.5f) / w * 48.0f, fy = (static_cast<float>(y) + 0.5f) / h * 64.0f;
    const float rootTop = ripe ? 30.0f : 48.0f;
    // The root: a cone narrowing downwards, ridged across.
    if (fy >= rootTop && fy < 62.0f) {
        const float half = (ripe ? 10.0f : 9.0f) * (1.0f - (fy - rootTop) / (ripe ? 38.0f : 24.0f));
        if (std::fabs(fx - 24.0f) <= half) {
            const float ridge = static_cast<int>(fy) % 5 == 0 ? 0.75f : 1.0f;
            const float light = 1.0f - 0.3f * (fx - 24.0f) / std::max(half, 1.0f);
            return Shaded({0.95f, 0.48f, 0.08f, 1}, ridge * light);
        }
    }
    // The fronds: five leaves fanning up from the root's top.
    const float fronds[5][2] = {{6, 8}, {14, 2}, {24, 0}, {34, 2}, {42, 8}};
    for (const auto& f : fronds) {
        if (OnLeaf(fx, fy, 24, rootTop + 2, f[0], f[1] + (ripe ? 0.0f : 14.0f), 4.0f)) {
            return LeafGreen(x, y);
        }
    }
    return kClear;
}

tRGBA SpriteCarrotSmall(int x, int y) { return Carrot(x, y, 32, 48, false); }
tRGBA SpriteCarrot(int x, int y) { return Carrot(x, y, 48, 64, true); }

// A signpost: a post and a pointed board, planks with a dark rim.
tRGBA SpriteSignpost(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const bool  board = fy >= 10 && fy < 34 && fx >= 4 && fx < 38 + std::min(fy - 10, 34 - fy) * 0.4f;
    if (board) {
        const bool rim   = fy < 12.5f || fy >= 31.5f || fx < 6.5f;
        const bool glyph = fy >= 19 && fy < 25 && fx >= 11 && fx < 34 && static_cast<int>(fx) % 4 != 0;
        const tRGBA wood = Planks(x, y, true, 105);
        return rim ? Shaded(wood, 0.45f) : glyph ? Shaded(wood, 0.55f) : wood;
    }
    if (fx >= 18 && fx < 25 && fy >= 4 && fy < 96) {
        return Shaded(Planks(x, y, false, 106), fx < 21 ? 1.0f : 0.75f);
    }
    return kClear;
}

// A workbench: a thick plank top on four legs, a saw and a log on it.
tRGBA SpriteWorkbench(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    // The saw: a grey blade with teeth and a wooden handle.
    if (fx >= 18 && fx < 50 && fy >= 16 && fy < 24 - (fx - 18) * 0.12f) {
        return static_cast<int>(fx) % 3 == 0 && fy > 21 ? tRGBA{0.40f, 0.42f, 0.45f, 1} : tRGBA{0.72f, 0.74f, 0.78f, 1};
    }
    if (fx >= 50 && fx < 58 && fy >= 14 && fy < 24) {
        return {0.45f, 0.22f, 0.10f, 1};
    }
    // The log to be sawn, its cut end towards the viewer.
    float d = 0;
    if (InEllipse(fx, fy, 72, 18, 7, 7, &d)) {
        return Mix({0.86f, 0.70f, 0.46f}, {0.50f, 0.34f, 0.18f}, d * d);
    }
    if (fx >= 72 && fx < 90 && fy >= 11 && fy < 25) {
        return Bark(x, y, (fy - 18) / 7);
    }
    // The top: a slab seen a little from above, its front edge darker.
    if (fy >= 24 && fy < 38 && fx >= 4 && fx < 92) {
        return Shaded(Planks(x, y, true, 107), fy >= 33 ? 0.6f : 1.0f);
    }
    // Legs, and a stretcher between them.
    const bool leg = fy >= 38 && fy < 64 && ((fx >= 8 && fx < 15) || (fx >= 81 && fx < 88));
    const bool backLeg = fy >= 38 && fy < 58 && ((fx >= 20 && fx < 25) || (fx >= 71 && fx < 76));
    const bool rail = fy >= 50 && fy < 54 && fx >= 8 && fx < 88;
    if (leg || rail) {
        return Shaded(Planks(x, y, false, 108), 0.8f);
    }
    if (backLeg) {
        return Shaded(Planks(x, y, false, 108), 0.55f);
    }
    return kClear;
}

// A tool rack: a wooden frame, a spade, an axe, a bow and a rod hanging on it.
tRGBA SpriteToolRack(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const tRGBA metal{0.70f, 0.72f, 0.76f, 1}, handle{0.55f, 0.36f, 0.16f, 1};
    // The spade: a handle and a blade.
    if (fx >= 12 && fx < 22 && fy >= 56 && fy < 74 && fy < 74 - std::fabs(fx - 17) * 0.6f) {
        return Shaded(metal, 1.05f - (fx - 12) * 0.03f);
    }
    if (OnSegment(fx, fy, 17, 18, 17, 58, 1.5f)) {
        return handle;
    }
    // The axe: a handle and a head.
    if (fx >= 30 && fx < 40 && fy >= 20 && fy < 32) {
        return Shaded(metal, 0.9f);
    }
    if (OnSegment(fx, fy, 29, 18, 29, 60, 1.5f)) {
        return handle;
    }
    // The bow: an arc and its string.
    const float bowR = std::hypot(fx - 34.0f, fy - 45.0f);
    if (fx > 40 && bowR >= 13.5f && bowR < 16 && fy > 32 && fy < 58) {
        return {0.45f, 0.26f, 0.10f, 1};
    }
    if (fx >= 42.5f && fx < 43.5f && fy > 33 && fy < 57) {
        return {0.92f, 0.90f, 0.82f, 1};
    }
    // The fishing rod, leaning, with its line.
    if (OnSegment(fx, fy, 54, 76, 60, 10, 1.2f)) {
        return {0.62f, 0.50f, 0.24f, 1};
    }
    // The frame: two posts, a top bar and a bottom bar.
    const bool post = fy >= 10 && fy < 96 && ((fx >= 4 && fx < 9) || (fx >= 47 && fx < 52));
    const bool bar  = fx >= 4 && fx < 52 && ((fy >= 12 && fy < 18) || (fy >= 76 && fy < 81));
    if (post || bar) {
        return Shaded(Planks(x, y, bar, 109), post ? 0.75f : 1.0f);
    }
    return kClear;
}

// A market stall: a striped awning on two posts over a counter with fruit
// and fish on it.
tRGBA SpriteStall(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    // The awning, its front edge scalloped.
    const float scallop = 4.0f * std::fabs(std::sin(fx * kPi / 16.0f));
    if (fy >= 8 && fy < 40 + scallop && fx >= 4 + (40 - fy) * 0.25f && fx < 124 - (40 - fy) * 0.25f) {
        const bool  red   = static_cast<int>(fx / 16.0f) % 2 == 0;
        const float shade = fy >= 34 ? 0.8f : 1.0f;
        return Shaded(red ? tRGBA{0.80f, 0.14f, 0.12f, 1} : tRGBA{0.95f, 0.92f, 0.82f, 1}, shade);
    }
    // Goods on the counter: apples, a melon and a fish.
    for (const float ax : {24.0f, 33.0f, 42.0f}) {
        if (InEllipse(fx, fy, ax, 80, 4.5f, 4.5f)) {
            return {0.85f, 0.14f, 0.10f, 1};
        }
    }
    if (InEllipse(fx, fy, 64, 77, 10, 8)) {
        return Mix({0.20f, 0.50f, 0.16f}, {0.50f, 0.75f, 0.30f}, 0.5f + 0.5f * std::sin(fx * 1.2f));
    }
    if (InEllipse(fx, fy, 96, 81, 12, 4) || (fx >= 106 && fx < 112 && std::fabs(fy - 81) < (fx - 104) * 0.8f)) {
        return {0.55f, 0.62f, 0.70f, 1};
    }
    // The counter: a top and a front of planks.
    if (fy >= 84 && fy < 90 && fx >= 10 && fx < 118) {
        return Planks(x, y, true, 110);
    }
    if (fy >= 90 && fy < 124 && fx >= 14 && fx < 114) {
        return Shaded(Planks(x, y, false, 111), static_cast<int>(fx) % 14 == 0 ? 0.5f : 0.8f);
    }
    // The posts holding the awning.
    if (fy >= 36 && fy < 90 && ((fx >= 12 && fx < 17) || (fx >= 111 && fx < 116))) {
        return Shaded(Planks(x, y, false, 112), 0.7f);
    }
    return kClear;
}

// An altar: a carved stone block on a wider step, a glowing rune on its face.
tRGBA SpriteAltar(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const tRGBA stone = Mix({0.42f, 0.42f, 0.46f}, {0.70f, 0.70f, 0.72f}, Fractal(x, y, 64, 113));
    const bool  top   = fy >= 12 && fy < 20 && fx >= 8 && fx < 56;
    const bool  block = fy >= 20 && fy < 50 && fx >= 12 && fx < 52;
    const bool  step  = fy >= 50 && fy < 62 && fx >= 3 && fx < 61;
    if (top) {
        return Shaded(stone, 1.15f);
    }
    if (block) {
        const float rune = std::hypot(fx - 32.0f, fy - 34.0f);
        if ((rune >= 7 && rune < 9.5f) || (std::fabs(fx - 32.0f) < 1.2f && std::fabs(fy - 34.0f) < 8)) {
            return {0.55f, 0.85f, 1.0f, 1};
        }
        return Shaded(stone, fx < 16 || fx >= 48 ? 0.7f : 0.9f);
    }
    if (step) {
        return Shaded(stone, fy < 53 ? 1.0f : 0.7f);
    }
    return kClear;
}

// An amulet: a golden ring on a chain with a blue gem in the middle.
tRGBA SpriteAmulet(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (InEllipse(fx, fy, 16, 20, 5, 5, &d)) {
        return Mix({0.45f, 0.75f, 1.0f}, {0.05f, 0.20f, 0.65f}, d);
    }
    const float ring = std::hypot(fx - 16.0f, fy - 20.0f);
    if (ring >= 5 && ring < 9) {
        return Shaded({0.95f, 0.76f, 0.20f, 1}, 1.1f - 0.03f * (fx - 10.0f));
    }
    // The chain: a loop of beads above the ring.
    const float chain = std::hypot((fx - 16.0f) / 12.0f, (fy - 11.0f) / 9.0f);
    if (fy < 14 && std::fabs(chain - 1.0f) < 0.12f && static_cast<int>(fx + fy) % 3 != 0) {
        return {0.85f, 0.66f, 0.18f, 1};
    }
    return kClear;
}

// The old gate: a stone arch with a violet shimmer inside it.
tRGBA SpritePortal(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float r = std::hypot(fx - 48.0f, (fy - 50.0f) * 1.0f);
    const bool  upper = fy < 50;
    const bool  stone = upper ? (r >= 30 && r < 44) : (std::fabs(fx - 48.0f) >= 30 && std::fabs(fx - 48.0f) < 44 && fy < 124);
    if (stone) {
        const float joint = upper ? std::fmod(std::atan2(fy - 50.0f, fx - 48.0f) * 6.0f / kPi + 12.0f, 1.0f)
                                  : std::fmod(fy / 14.0f, 1.0f);
        const tRGBA rock = Mix({0.34f, 0.34f, 0.38f}, {0.62f, 0.62f, 0.64f}, Fractal(x, y, 96, 114));
        return joint < 0.08f ? Shaded(rock, 0.5f) : rock;
    }
    const bool inside = upper ? r < 30 : (std::fabs(fx - 48.0f) < 30 && fy < 124);
    if (inside) {
        const float swirl = 0.5f + 0.5f * std::sin(r * 0.4f - std::atan2(fy - 60.0f, fx - 48.0f) * 3.0f);
        const tRGBA glow = Mix({0.30f, 0.10f, 0.50f}, {0.80f, 0.60f, 1.0f}, 0.6f * swirl + 0.4f * Fractal(x, y, 96, 115));
        return {glow.r, glow.g, glow.b, 0.85f};
    }
    return kClear;
}

// A mushroom: a spotted red cap on a pale stalk.
tRGBA SpriteMushroom(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (fy < 16 && InEllipse(fx, fy, 16, 16, 14, 12, &d)) {
        const bool spot = InEllipse(fx, fy, 10, 10, 2.5f, 2) || InEllipse(fx, fy, 19, 7, 2.5f, 2) ||
                          InEllipse(fx, fy, 23, 12, 2, 1.8f);
        return spot ? tRGBA{0.96f, 0.94f, 0.88f, 1} : Shaded({0.82f, 0.14f, 0.10f, 1}, 1.1f - 0.4f * d);
    }
    if (fy >= 14 && fy < 30 && std::fabs(fx - 16.0f) < 4.0f + (fy - 14.0f) * 0.12f) {
        return Shaded({0.92f, 0.88f, 0.76f, 1}, fx < 16 ? 1.0f : 0.8f);
    }
    return kClear;
}

// A joint of meat: a red-brown piece on a white bone.
tRGBA SpriteMeat(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (InEllipse(fx, fy, 14, 14, 11, 9, &d)) {
        return Mix({0.78f, 0.26f, 0.20f}, {0.45f, 0.16f, 0.10f}, d * d);
    }
    if (OnSegment(fx, fy, 22, 18, 29, 25, 2.0f) || InEllipse(fx, fy, 29, 24, 2.8f, 2.8f) ||
        InEllipse(fx, fy, 27, 27, 2.8f, 2.8f)) {
        return {0.95f, 0.93f, 0.86f, 1};
    }
    return kClear;
}

// A firefly: a small yellow-green glow fading out at its rim.
tRGBA SpriteFirefly(int x, int y)
{
    float d = 0;
    InEllipse(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 8, 8, 8, 8, &d);
    return {0.95f, 1.0f, 0.55f, Smooth(1.0f - d) * (d < 0.35f ? 1.0f : 0.8f)};
}

// ---- the items' icons: small pictures of the things, 48 x 48 ----

// A sprite's picture fitted into the icon's square, its aspect kept.
std::function<tRGBA(int, int)> Fitted(tRGBA (*sprite)(int, int), int w, int h)
{
    return [=](int x, int y) {
        const float scale = static_cast<float>(std::max(w, h)) / 44.0f;
        const int   sx = static_cast<int>((static_cast<float>(x) - 24.0f) * scale + static_cast<float>(w) * 0.5f);
        const int   sy = static_cast<int>((static_cast<float>(y) - 24.0f) * scale + static_cast<float>(h) * 0.5f);
        return sx < 0 || sy < 0 || sx >= w || sy >= h ? kClear : sprite(sx, sy);
    };
}

tRGBA IconSeed(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float seeds[3][2] = {{16, 20}, {30, 16}, {24, 32}};
    for (const auto& s : seeds) {
        float d = 0;
        if (InEllipse(fx, fy, s[0], s[1], 6, 8, &d)) {
            return Mix({0.85f, 0.72f, 0.45f}, {0.50f, 0.36f, 0.18f}, d * d);
        }
    }
    return kClear;
}

// A worm for bait: a pink wavy band.
tRGBA IconBait(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float centre = 24.0f + 7.0f * std::sin((fx - 6.0f) * 0.33f);
    if (fx > 6 && fx < 42 && std::fabs(fy - centre) < 4.0f - std::fabs(fx - 24.0f) * 0.06f) {
        return static_cast<int>(fx) % 5 == 0 ? tRGBA{0.70f, 0.35f, 0.40f, 1} : tRGBA{0.92f, 0.55f, 0.60f, 1};
    }
    return kClear;
}

tRGBA IconFish(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (InEllipse(fx, fy, 33, 24, 2, 2)) {
        return {0.05f, 0.05f, 0.08f, 1};
    }
    float d = 0;
    if (InEllipse(fx, fy, 24, 24, 16, 9, &d)) {
        return Mix({0.75f, 0.82f, 0.90f}, {0.30f, 0.42f, 0.60f}, std::clamp((fy - 16.0f) / 16.0f, 0.0f, 1.0f) * 0.6f + d * 0.4f);
    }
    if (fx > 4 && fx < 12 && std::fabs(fy - 24.0f) < (12.0f - fx) * 1.1f + 1.0f) {
        return {0.35f, 0.48f, 0.66f, 1};
    }
    return kClear;
}

tRGBA IconArrows(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    for (const float off : {-6.0f, 0.0f, 6.0f}) {
        // Along the diagonal from the lower left to the upper right.
        const float a = (fx + fy) * 0.7071f, b = (fx - fy) * 0.7071f - off;
        if (std::fabs(b) < 1.2f && a > 14 && a < 58) {
            return {0.60f, 0.42f, 0.20f, 1};
        }
        if (a >= 58 && a < 66 && std::fabs(b) < (66 - a) * 0.5f) {
            return {0.62f, 0.64f, 0.70f, 1};
        }
        if (a > 14 && a < 22 && std::fabs(b) < 3.5f) {
            return {0.95f, 0.95f, 0.92f, 1};
        }
    }
    return kClear;
}

// A crab's claw of meat: red shell, white flesh.
tRGBA IconCrabMeat(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (InEllipse(fx, fy, 30, 19, 12, 10) && !InEllipse(fx, fy, 36, 14, 7, 5)) {
        return {0.85f, 0.25f, 0.15f, 1};
    }
    if (OnSegment(fx, fy, 22, 26, 10, 38, 5)) {
        return InEllipse(fx, fy, 10, 38, 5, 5) ? tRGBA{0.98f, 0.92f, 0.88f, 1} : tRGBA{0.80f, 0.22f, 0.14f, 1};
    }
    return kClear;
}

// A bowl of soup, steaming.
tRGBA IconFishSoup(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (InEllipse(fx, fy, 24, 24, 18, 5)) {
        return {0.90f, 0.62f, 0.25f, 1};
    }
    if (fy > 24 && InEllipse(fx, fy, 24, 24, 19, 16)) {
        return Mix({0.62f, 0.38f, 0.22f}, {0.36f, 0.20f, 0.10f}, (fy - 24.0f) / 16.0f);
    }
    for (const float sx : {17.0f, 25.0f, 33.0f}) {
        if (fy > 6 && fy < 18 && std::fabs(fx - sx - 2.0f * std::sin(fy * 0.6f)) < 1.0f) {
            return {0.92f, 0.92f, 0.95f, 0.8f};
        }
    }
    return kClear;
}

// A baked apple: the apple browned and glossy.
tRGBA IconBakedApple(int x, int y)
{
    const tRGBA apple = Fitted(SpriteApple, 32, 32)(x, y);
    return apple.a == 0.0f ? apple : Mix(apple, {0.55f, 0.28f, 0.10f, 1}, 0.45f);
}

// A sprig of the magic herb: violet-tipped leaves on a stem.
tRGBA IconMagicHerb(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float leaves[4][4] = {{24, 36, 10, 22}, {24, 30, 38, 18}, {24, 24, 14, 8}, {24, 20, 30, 4}};
    for (const auto& l : leaves) {
        if (OnLeaf(fx, fy, l[0], l[1], l[2], l[3], 4.5f)) {
            return Mix({0.20f, 0.55f, 0.25f}, {0.70f, 0.40f, 0.90f}, std::clamp((40.0f - fy) / 36.0f, 0.0f, 1.0f));
        }
    }
    if (OnSegment(fx, fy, 24, 44, 24, 16, 1.2f)) {
        return {0.25f, 0.50f, 0.20f, 1};
    }
    return kClear;
}

tRGBA IconPearl(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (!InEllipse(fx, fy, 24, 24, 13, 13, &d)) {
        return kClear;
    }
    const float glint = InEllipse(fx, fy, 19, 19, 4, 3) ? 1.0f : 0.0f;
    return Mix(Mix({0.98f, 0.96f, 0.94f}, {0.70f, 0.68f, 0.76f}, d * d), {1, 1, 1, 1}, glint);
}

// A potion: a round flask with a cork, the liquid in its own colour.
std::function<tRGBA(int, int)> IconPotion(const tRGBA& liquid)
{
    return [=](int x, int y) {
        const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
        if (fx >= 20 && fx < 28 && fy >= 4 && fy < 10) {
            return tRGBA{0.60f, 0.42f, 0.22f, 1};
        }
        if (fx >= 21 && fx < 27 && fy >= 10 && fy < 20) {
            return tRGBA{0.80f, 0.88f, 0.92f, 0.8f};
        }
        float d = 0;
        if (InEllipse(fx, fy, 24, 31, 14, 14, &d)) {
            const tRGBA glass{0.85f, 0.92f, 0.95f, 0.8f};
            if (d > 0.88f || fy < 24) {
                return glass;
            }
            return InEllipse(fx, fy, 19, 28, 3, 4) ? tRGBA{1, 1, 1, 1} : Shaded(liquid, 1.1f - 0.4f * d);
        }
        return kClear;
    };
}

tRGBA IconOldCoin(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float d = 0;
    if (!InEllipse(fx, fy, 24, 24, 16, 16, &d)) {
        return kClear;
    }
    const bool rim = d > 0.82f, mark = d < 0.45f && (std::fabs(fx - 24.0f) < 1.5f || std::fabs(fy - 24.0f) < 1.5f);
    const tRGBA gold{0.92f, 0.74f, 0.25f, 1};
    return rim ? Shaded(gold, 0.75f) : mark ? Shaded(gold, 0.6f) : Shaded(gold, 1.05f - 0.3f * d);
}

// Timber: three sawn boards stacked.
tRGBA IconTimber(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    for (int i = 2; i >= 0; --i) {
        const float top = 12.0f + 9.0f * static_cast<float>(i), left = 6.0f + 3.0f * static_cast<float>(i);
        if (fy >= top && fy < top + 8 && fx >= left && fx < left + 34) {
            const bool edge = fy >= top + 6 || fx < left + 1.5f;
            return Shaded(Planks(x, y, true, 116), edge ? 0.6f : 1.0f);
        }
    }
    return kClear;
}

// Flat objects: soft-edged patches lying on the ground.
// The tools' pictures, one per tool (every level shows the same tool).
tRGBA IconBag(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    float       d = 0;
    if (OnSegment(fx, fy, 18, 13, 30, 13, 2.0f)) {
        return {0.35f, 0.22f, 0.10f, 1};   // the cord
    }
    if (InEllipse(fx, fy, 24, 30, 15, 14, &d) || (fy > 12 && fy < 20 && std::fabs(fx - 24.0f) < 5.0f + (20.0f - fy) * 0.6f)) {
        return Mix({0.80f, 0.64f, 0.40f}, {0.48f, 0.34f, 0.18f}, std::clamp(d, 0.0f, 1.0f) * 0.8f);
    }
    return kClear;
}

tRGBA IconSpade(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (OnSegment(fx, fy, 12, 7, 20, 7, 2.0f)) {
        return {0.45f, 0.30f, 0.15f, 1};   // the grip
    }
    if (OnSegment(fx, fy, 16, 7, 24, 26, 1.8f)) {
        return {0.62f, 0.44f, 0.22f, 1};   // the shaft
    }
    const float a = (fx - 30.0f) * 0.92f - (fy - 36.0f) * 0.38f, b = (fx - 30.0f) * 0.38f + (fy - 36.0f) * 0.92f;
    if (std::fabs(a) < 8.0f && b > -10.0f && b < 8.0f - std::fabs(a) * 0.5f) {
        return Mix({0.82f, 0.84f, 0.88f}, {0.45f, 0.47f, 0.52f}, (a + 8.0f) / 16.0f);
    }
    return kClear;
}

tRGBA IconAxe(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (OnSegment(fx, fy, 14, 42, 32, 8, 2.0f)) {
        return {0.62f, 0.44f, 0.22f, 1};
    }
    // The head: a wedge across the handle's top, its edge to the right.
    if (fy > 6 && fy < 22 && fx > 28 && fx < 42 && std::fabs(fy - 14.0f) < 4.0f + (fx - 28.0f) * 0.35f) {
        return Mix({0.88f, 0.90f, 0.94f}, {0.42f, 0.44f, 0.50f}, (42.0f - fx) / 14.0f);
    }
    return kClear;
}

tRGBA IconBow(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float r = std::hypot(fx - 6.0f, fy - 24.0f);
    if (fx > 6 && std::fabs(r - 30.0f) < 2.2f && std::fabs(fy - 24.0f) < 19.0f) {
        return {0.58f, 0.36f, 0.16f, 1};   // the limbs
    }
    if (std::fabs(fx - 29.0f) < 0.8f && std::fabs(fy - 24.0f) < 19.0f) {
        return {0.92f, 0.90f, 0.82f, 1};   // the string
    }
    return kClear;
}

tRGBA IconFishingRod(int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    if (OnSegment(fx, fy, 8, 42, 38, 6, 1.6f)) {
        return fx < 16 ? tRGBA{0.30f, 0.20f, 0.10f, 1} : tRGBA{0.66f, 0.50f, 0.28f, 1};
    }
    if (std::fabs(fx - 38.0f) < 0.6f && fy > 6 && fy < 34) {
        return {0.90f, 0.90f, 0.90f, 1};   // the line
    }
    if (InEllipse(fx, fy, 38, 36, 3, 3)) {
        return fy < 36 ? tRGBA{0.90f, 0.15f, 0.12f, 1} : tRGBA{0.95f, 0.95f, 0.95f, 1};   // the float
    }
    return kClear;
}

tRGBA FlatPath(int x, int y)
{
    const float cx = (static_cast<float>(x) - 63.5f) / 64.0f, cy = (static_cast<float>(y) - 31.5f) / 32.0f;
    const float d = cx * cx + cy * cy + 0.3f * (Fractal(x, y, 128, 80) - 0.5f);
    const tRGBA dirt = Mix({0.46f, 0.36f, 0.22f}, {0.64f, 0.52f, 0.34f}, Fractal(x, y, 128, 81));
    return {dirt.r, dirt.g, dirt.b, Smooth((1.0f - d) * 4.0f)};
}

tRGBA FlatStones(int x, int y)
{
    const float centres[5][3] = {{14, 12, 9}, {34, 9, 7}, {50, 18, 10}, {24, 24, 6}, {42, 26, 5}};
    for (const auto& c : centres) {
        const float dx = static_cast<float>(x) - c[0], dy = (static_cast<float>(y) - c[1]) * 1.6f;
        if (dx * dx + dy * dy <= c[2] * c[2]) {
            const float light = 0.5f - 0.4f * (dx + dy) / c[2];
            return Mix({0.40f, 0.40f, 0.42f}, {0.78f, 0.76f, 0.72f}, light);
        }
    }
    return {0, 0, 0, 0};
}

// Mara's pier seen from above, in a 160 x 96 picture centred on its
// middle: a deck of planks along the map's columns (from the picture's upper
// left to its lower right, (135, 67.5) long) and about 30 wide across
// them, its near edge and posts darker, standing in the water.
tRGBA FlatPier(int x, int y)
{
    const float px = static_cast<float>(x) - 80.0f + 67.5f, py = static_cast<float>(y) - 48.0f + 33.75f;
    // p = s * (135, 67.5) + t * (-14, 7): s along the deck, t across it.
    const float det = 135.0f * 7.0f + 67.5f * 14.0f;
    const float s = (px * 7.0f + py * 14.0f) / det, t = (135.0f * py - 67.5f * px) / det;
    for (const float post : {0.05f, 0.5f, 0.97f}) {
        for (const float side : {-1.0f, 1.0f}) {
            const float ex = px - post * 135.0f + side * 14.0f, ey = py - post * 67.5f - side * 7.0f;
            if (std::fabs(ex) <= 2.5f && ey >= -2.0f && ey <= 9.0f) {
                return {0.22f, 0.14f, 0.07f, 1};
            }
        }
    }
    if (s < 0.0f || s > 1.0f || t < -1.0f || t > 1.45f) {
        return {0, 0, 0, 0};
    }
    if (t > 1.0f) {
        return {0.28f, 0.18f, 0.09f, 1};   // the deck's near side
    }
    const tRGBA wood = Mix({0.46f, 0.31f, 0.16f}, {0.70f, 0.52f, 0.30f}, Fractal(x * 2, y, 160, 92));
    const float plank = s * 18.0f;
    const bool  seam = plank - std::floor(plank) < 0.12f;
    return seam ? Mix(wood, {0.20f, 0.12f, 0.05f}, 0.7f) : wood;
}

tRGBA FlatPuddle(int x, int y)
{
    const float cx = (static_cast<float>(x) - 47.5f) / 48.0f, cy = (static_cast<float>(y) - 23.5f) / 24.0f;
    const float d = cx * cx + cy * cy + 0.25f * (Fractal(x, y, 96, 82) - 0.5f);
    const tRGBA water = Mix({0.16f, 0.24f, 0.30f}, {0.42f, 0.56f, 0.66f}, Fractal(x, y, 96, 83));
    return {water.r, water.g, water.b, Smooth((1.0f - d) * 3.0f) * 0.9f};
}

// A flat quad in the x-z plane of the file (the game turns 2D models to
// face the screen): x from -w/2 to w/2, z from z0 to z1 (z up is up on the
// screen). Sprites are unit quads sized by their model; hit masks and
// footprints are given in level units.
tMesh FileQuad(float w, float z0, float z1)
{
    tMesh       mesh;
    const tVec3 quad[4] = {{-w / 2, 0, z0}, {w / 2, 0, z0}, {w / 2, 0, z1}, {-w / 2, 0, z1}};
    const float uv[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    mesh.FlatQuad(quad, uv);
    return mesh;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: worldgen OUT\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = true;
    ok = WriteTga(out + "/Textures/Grass.tga", 128, 128, GrassTexels) && ok;
    ok = WriteTga(out + "/Textures/Tree.tga", 128, 128, TreeTexels) && ok;
    ok = WriteTga(out + "/Textures/Rock.tga", 64, 64, RockTexels) && ok;
    ok = WriteTga(out + "/Textures/Hut.tga", 128, 128, HutTexels) && ok;
    ok = WriteTga(out + "/Textures/Wisp.tga", 64, 64, WispTexels) && ok;
    ok = WriteTga(out + "/Textures/WoodCrate.tga", 64, 64, CrateTexels) && ok;
    ok = WriteTga(out + "/Textures/HitMask.tga", 64, 64, HitMaskTexels) && ok;
    ok = WriteTga(out + "/Textures/Flag.tga", 128, 64, FlagTexels) && ok;

    const tMaterialDesc white{{1, 1, 1, 1}, {}, ""};
    const auto textured = [&](const char* file) {
        tMaterialDesc m = white;
        m.texture = std::string("./Textures/") + file;
        return m;
    };
    tMaterialDesc glow = textured("Wisp.tga");
    glow.emissive = {0.9f, 0.8f, 0.5f};
    ok = WriteX(out + "/Models/Ground.x", "Ground", Ground(), textured("Grass.tga")) && ok;
    ok = WriteX(out + "/Models/Tree.x", "Tree", Tree(), textured("Tree.tga")) && ok;
    ok = WriteX(out + "/Models/Rock.x", "Rock", Rock(), textured("Rock.tga")) && ok;
    ok = WriteX(out + "/Models/Hut.x", "Hut", Hut(), textured("Hut.tga")) && ok;
    ok = WriteX(out + "/Models/Wisp.x", "Wisp", Wisp(), glow) && ok;
    ok = WriteX(out + "/Models/WoodCrate.x", "WoodCrate", WoodCrate(), textured("WoodCrate.tga")) && ok;
    ok = WriteX(out + "/Models/PickMask.x", "PickMask", PickMask(), textured("HitMask.tga")) && ok;
    ok = WriteX(out + "/Models/Flag.x", "Flag", Flag(), textured("Flag.tga")) && ok;

    // The level's ground (LEAssets/Terrain: Terrain.xml names them) and art.
    const std::string terrain = out + "/LEAssets/Terrain/";
    ok = WriteTga(terrain + "Grass.tga", 128, 128, GroundGrass) && ok;
    ok = WriteTga(terrain + "Mud.tga", 128, 128, GroundMud) && ok;
    ok = WriteTga(terrain + "Sand.tga", 128, 128, GroundSand) && ok;
    ok = WriteTga(terrain + "Water.tga", 128, 128, GroundWater) && ok;
    ok = WriteTga(terrain + "Shallows.tga", 128, 128, GroundShallows) && ok;
    ok = WriteTga(terrain + "ForestFloor.tga", 128, 128, GroundForestFloor) && ok;
    ok = WriteTga(terrain + "ForestFloorGhost.tga", 128, 128, GroundForestFloorGhost) && ok;
    ok = WriteTga(terrain + "Hedge.tga", 128, 128, GroundHedge) && ok;
    ok = WriteTga(terrain + "StoneWall.tga", 128, 128, GroundStoneWall) && ok;
    // The texture loader reads the image by its content, whatever the name.
    ok = WriteTga(terrain + "masks.dds", 512, 512, MaskTexels) && ok;
    ok = WriteTga(out + "/Textures/SpriteTree.tga", 128, 192, SpriteTree) && ok;
    ok = WriteTga(out + "/Textures/SpriteRock.tga", 64, 48, SpriteRock) && ok;
    ok = WriteTga(out + "/Textures/SpriteBush.tga", 64, 48, SpriteBush) && ok;
    ok = WriteTga(out + "/Textures/SpriteHut.tga", 192, 192, SpriteHut) && ok;
    ok = WriteTga(out + "/Textures/SpriteCrate.tga", 48, 48, SpriteCrate) && ok;
    ok = WriteTga(out + "/Textures/SpriteFerry.tga", 96, 64, SpriteFerry) && ok;
    ok = WriteTga(out + "/Textures/FlatPath.tga", 128, 64, FlatPath) && ok;
    ok = WriteTga(out + "/Textures/FlatStones.tga", 64, 32, FlatStones) && ok;
    ok = WriteTga(out + "/Textures/FlatPuddle.tga", 96, 48, FlatPuddle) && ok;
    ok = WriteTga(out + "/Textures/FlatPier.tga", 160, 96, FlatPier) && ok;
    ok = WriteTga(out + "/Textures/SpriteDeadTree.tga", 128, 192, SpriteDeadTree) && ok;
    ok = WriteTga(out + "/Textures/SpriteStump.tga", 64, 44, SpriteStump) && ok;
    ok = WriteTga(out + "/Textures/SpriteLumber.tga", 64, 32, SpriteLumber) && ok;
    ok = WriteTga(out + "/Textures/SpriteBanana.tga", 48, 32, SpriteBanana) && ok;
    ok = WriteTga(out + "/Textures/SpriteCampFire.tga", 48, 40, SpriteCampFire) && ok;
    ok = WriteTga(out + "/Textures/SpriteApple.tga", 32, 32, SpriteApple) && ok;
    ok = WriteTga(out + "/Textures/SpriteSeedbed.tga", 96, 32, SpriteSeedbed) && ok;
    ok = WriteTga(out + "/Textures/SpriteSeedbedHole.tga", 96, 32, SpriteSeedbedHole) && ok;
    ok = WriteTga(out + "/Textures/SpriteSprout.tga", 32, 32, SpriteSprout) && ok;
    ok = WriteTga(out + "/Textures/SpriteCarrotSmall.tga", 32, 48, SpriteCarrotSmall) && ok;
    ok = WriteTga(out + "/Textures/SpriteCarrot.tga", 48, 64, SpriteCarrot) && ok;
    ok = WriteTga(out + "/Textures/SpriteSignpost.tga", 48, 96, SpriteSignpost) && ok;
    ok = WriteTga(out + "/Textures/SpriteWorkbench.tga", 96, 64, SpriteWorkbench) && ok;
    ok = WriteTga(out + "/Textures/SpriteToolRack.tga", 64, 96, SpriteToolRack) && ok;
    ok = WriteTga(out + "/Textures/SpriteStall.tga", 128, 128, SpriteStall) && ok;
    ok = WriteTga(out + "/Textures/SpriteAltar.tga", 64, 64, SpriteAltar) && ok;
    ok = WriteTga(out + "/Textures/SpriteAmulet.tga", 32, 32, SpriteAmulet) && ok;
    ok = WriteTga(out + "/Textures/SpritePortal.tga", 96, 128, SpritePortal) && ok;
    ok = WriteTga(out + "/Textures/SpriteMushroom.tga", 32, 32, SpriteMushroom) && ok;
    ok = WriteTga(out + "/Textures/SpriteMeat.tga", 32, 32, SpriteMeat) && ok;
    ok = WriteTga(out + "/Textures/SpriteFirefly.tga", 16, 16, SpriteFirefly) && ok;
    // The items' icons: a picture each and its centred quad, sized by the
    // icon's entity.
    const struct
    {
        const char*                    name;
        std::function<tRGBA(int, int)> texels;
    } icons[] = {
        {"Apple", Fitted(SpriteApple, 32, 32)},        {"Banana", Fitted(SpriteBanana, 48, 32)},
        {"Carrot", Fitted(SpriteCarrot, 48, 64)},      {"Mushroom", Fitted(SpriteMushroom, 32, 32)},
        {"Lumber", Fitted(SpriteLumber, 64, 32)},      {"BoarMeat", Fitted(SpriteMeat, 32, 32)},
        {"Amulet", Fitted(SpriteAmulet, 32, 32)},      {"Seed", IconSeed},
        {"Bait", IconBait},                            {"Fish", IconFish},
        {"Arrows", IconArrows},                        {"CrabMeat", IconCrabMeat},
        {"FishSoup", IconFishSoup},                    {"BakedApple", IconBakedApple},
        {"MagicHerb", IconMagicHerb},                  {"Pearl", IconPearl},
        {"MagicPotion1", IconPotion({0.85f, 0.15f, 0.15f, 1})}, {"MagicPotion2", IconPotion({0.20f, 0.45f, 0.95f, 1})},
        {"MagicPotion3", IconPotion({0.25f, 0.80f, 0.30f, 1})}, {"MagicPotion4", IconPotion({0.95f, 0.80f, 0.15f, 1})},
        {"MagicPotion5", IconPotion({0.70f, 0.30f, 0.90f, 1})}, {"OldCoin", IconOldCoin},
        {"Timber", IconTimber},                        {"Bag", IconBag},
        {"Spade", IconSpade},                          {"Axe", IconAxe},
        {"Bow", IconBow},                              {"FishingRod", IconFishingRod},
        {"Fire", Fitted(SpriteCampFire, 48, 40)},
    };
    for (const auto& icon : icons) {
        const std::string name = std::string("IconPic") + icon.name;
        ok = WriteTga(out + "/Textures/" + name + ".tga", 48, 48, icon.texels) && ok;
        ok = WriteX(out + "/Models/" + name + ".x", name, FileQuad(1, -0.5f, 0.5f), textured((name + ".tga").c_str())) &&
             ok;
    }
    const struct
    {
        const char* name;
        const char* texture;
        float       w, z0, z1;
    } quads[] = {
        {"SpriteTree", "SpriteTree.tga", 1, 0, 1},      {"SpriteRock", "SpriteRock.tga", 1, 0, 1},
        {"SpriteBush", "SpriteBush.tga", 1, 0, 1},      {"SpriteHut", "SpriteHut.tga", 1, 0, 1},
        {"SpriteCrate", "SpriteCrate.tga", 1, 0, 1},    {"FlatPath", "FlatPath.tga", 1, -0.5f, 0.5f},
        {"FlatStones", "FlatStones.tga", 1, -0.5f, 0.5f}, {"FlatPuddle", "FlatPuddle.tga", 1, -0.5f, 0.5f},
        {"FlatPier", "FlatPier.tga", 1, -0.5f, 0.5f},
        // Hit masks are the pictures, in level units.
        {"HitHut", "SpriteHut.tga", 192, 0, 192},    {"HitRock", "SpriteRock.tga", 64, 0, 48},
        {"SpriteFerry", "SpriteFerry.tga", 1, 0, 1},    {"HitFerry", "SpriteFerry.tga", 96, 0, 64},
        // Footprints: discs on the ground, in level units.
        {"FootTree", "HitMask.tga", 36, -18, 18},       {"FootRock", "HitMask.tga", 56, -28, 28},
        {"FootHut", "HitMask.tga", 150, -60, 60},       {"FootPerson", "HitMask.tga", 112, -40, 40},
        {"SpriteDeadTree", "SpriteDeadTree.tga", 1, 0, 1}, {"SpriteStump", "SpriteStump.tga", 1, 0, 1},
        {"SpriteLumber", "SpriteLumber.tga", 1, 0, 1},     {"SpriteBanana", "SpriteBanana.tga", 1, 0, 1},
        {"SpriteCampFire", "SpriteCampFire.tga", 1, 0, 1},
        {"SpriteApple", "SpriteApple.tga", 1, 0, 1},       {"SpriteSeedbed", "SpriteSeedbed.tga", 1, 0, 1},
        {"SpriteSeedbedHole", "SpriteSeedbedHole.tga", 1, 0, 1}, {"SpriteSprout", "SpriteSprout.tga", 1, 0, 1},
        {"SpriteCarrotSmall", "SpriteCarrotSmall.tga", 1, 0, 1}, {"SpriteCarrot", "SpriteCarrot.tga", 1, 0, 1},
        {"SpriteSignpost", "SpriteSignpost.tga", 1, 0, 1}, {"SpriteWorkbench", "SpriteWorkbench.tga", 1, 0, 1},
        {"SpriteToolRack", "SpriteToolRack.tga", 1, 0, 1}, {"SpriteStall", "SpriteStall.tga", 1, 0, 1},
        {"SpriteAltar", "SpriteAltar.tga", 1, 0, 1},       {"SpriteAmulet", "SpriteAmulet.tga", 1, 0, 1},
        {"SpritePortal", "SpritePortal.tga", 1, 0, 1},     {"SpriteMushroom", "SpriteMushroom.tga", 1, 0, 1},
        {"SpriteMeat", "SpriteMeat.tga", 1, 0, 1},         {"SpriteFirefly", "SpriteFirefly.tga", 1, 0, 1},
        {"HitAltar", "SpriteAltar.tga", 64, 0, 64},
    };
    for (const auto& q : quads) {
        ok = WriteX(out + "/Models/" + q.name + ".x", q.name, FileQuad(q.w, q.z0, q.z1), textured(q.texture)) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "worldgen: cannot write below %s\n", out.c_str());
        return 1;
    }
    return 0;
}
