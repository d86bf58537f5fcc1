/*
 * Times a darkness cover's Tick on a 40 x 30 grid, first with 20 plain lights and one light masked
 * by a generated 50-triangle model, then with no lights at all. It also times a light source's
 * squared-distance query on a generated 200-node path against a brute walk over the same nodes,
 * links and loops. tCoverWorld sets up a temporary folder, a null render device, the mask file, an
 * owner model and the cover, and registers lights in the shared light manager; its destructor
 * clears them again. tPathWorld builds the path light and 4,096 query points inside the light's
 * bounds. main reports absolute times, the lit-to-black ratio, queries per second and the
 * brute-to-cells ratio.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Source/LightSources/CAIDarknessCover.h"
#include "Source/LightSources/CLightSource.h"
#include "Source/LightSources/CLightSourcesManager.h"
#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/entity/CEntity.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CD3DFile.h"
#include "engine/model/CModel.h"
#include "engine/model/CXModelManager.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"

// The darkness cover lighting a 40 x 30 grid with 20 plain lights and one
// masked light of 50 triangles (target < 0.5 ms a tick), against the same
// grid painted black with no light; the light's cell lists answering
// distances on a 200-node path with loops (target >= 10^6 queries a second
// and >= 5x a walk over every node, segment and loop).

namespace {

// A flat x-z mask of 5 x 5 quads (50 triangles), 200 units a side.
std::string MaskFile()
{
    // The text is a DirectX .x text mesh: list entries are separated by commas, and the last entry
    // ends with a semicolon.
    std::string vertices, faces, uvs;
    const int n = 5;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            // Vertex (i, j) lies at x = -100 + 40i, z = -100 + 40j, with y = 0, so i = 5 gives 100
            // and the mask spans 200 units.
            vertices += FormatString("%g;0;%g;%s", -100.0 + 40.0 * i, -100.0 + 40.0 * j,
                                     i == n && j == n ? ";\n" : ",\n");
            // The UVs run from 0 to 1 in steps of 0.2.
            uvs += FormatString("%g;%g;%s", double(i) / n, double(j) / n, i == n && j == n ? ";\n" : ",\n");
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // e is the quad's lower corner, and the quad splits into (e, e+6, e+1) and (e+1, e+6,
            // e+7): i = 2, j = 1 gives e = 8, so the triangles are (8,14,9) and (9,14,15).
            const int e = j * (n + 1) + i;
            const bool last = i == n - 1 && j == n - 1;
            faces += FormatString("3;%d,%d,%d;,3;%d,%d,%d;%s", e, e + n + 1, e + 1, e + 1, e + n + 1, e + n + 2,
                                  last ? ";\n" : ",\n");
        }
    }
    std::string normals;
    for (int k = 0; k < 2 * n * n; ++k) {
        // All 50 faces point at the single normal declared below.
        normals += k == 2 * n * n - 1 ? "3;0,0,0;;\n" : "3;0,0,0;,\n";
    }
    const int count = (n + 1) * (n + 1);
    // The vertex count is 36. The face count is written as a fixed "50", which equals 2·n·n only
    // while n is 5.
    return "xof 0303txt 0032\nMesh Mask {\n" + std::to_string(count) + ";\n" + vertices + "50;\n" + faces +
           "MeshNormals { 1; 0;1;0;; 50;\n" + normals + "}\nMeshTextureCoords { " + std::to_string(count) + ";\n" +
           uvs + "}\n}\n";
}

struct tCoverWorld
{
    CTempFolder                        folder;
    std::unique_ptr<CNullRenderDevice> device;
    std::shared_ptr<CTexture>          texture;
    CEntity                            owner;
    // Kept so the benchmarks can reach the custom mesh's vertices through the model.
    CModel*                            model = nullptr;
    std::unique_ptr<CAIDarknessCover>  cover;

    explicit tCoverWorld(bool withLights)
    {
        // Set first, so "Models/Mask.x" is written into, and later loaded from, the temporary
        // folder.
        CPlatformFolders::SetTestProgramFolder(folder.Path());
        tPresentParams params;
        params.backBufferWidth = params.backBufferHeight = 64;
        device = std::make_unique<CNullRenderDevice>(params);
        // The device is registered before the texture is created below.
        CRenderServices::SetDevice(device.get());
        folder.WriteFile("Models/Mask.x", MaskFile());

        model = new CModel();
        model->SetCustomMesh(std::make_unique<CCustomD3DMesh>());
        owner.SetModel(model);
        enXml element(hashstring("AI"));
        element.SetIntSubParameter("iNumCellsX", 40);
        element.SetIntSubParameter("iNumCellsY", 30);
        element.SetBoolSubParameter("bCorrectPositioning", false);
        cover = std::make_unique<CAIDarknessCover>(element);
        cover->SetOwner(&owner);

        CLightSourcesManager& lights = CLightSourcesManager::Instance();
        // The manager is a singleton shared by both worlds, so each world starts from an empty
        // light list.
        lights.Clear(true, false);
        // Without lights the cover ticks over an empty list, which is the "painted black" baseline
        // that main compares against.
        if (!withLights) {
            return;
        }
        // The fixed seed gives the same positions on every run, with x in 0..1023 and y in 0..767.
        std::mt19937 random(3);
        for (int k = 0; k < 20; ++k) {
            LightSourceOptions options;
            options.fInnerRadius = 40.0f;
            options.fOuterRadius = 140.0f;
            options.dwLightColor = 0xFFFFC080u;
            hashstring id;
            lights.CreateEntityLightSource(id, options);
            // back() is taken to be the light just created.
            lights.GetLights().back().SetPosition(float(random() % 1024), float(random() % 768));
        }
        LightSourceOptions masked;
        masked.sMaskXFilePath = "Models\\Mask.x";
        hashstring id;
        lights.CreateEntityLightSource(id, masked);
        lights.GetLights().back().SetPosition(512.0f, 384.0f);

        // A 64 x 64 grey ramp on the mask.
        texture = CTexture::CreateTexture(64, 64, 1, 0, PIXELFORMAT_L8, POOL_MANAGED, false);
        CRenderTexture* level = texture->GetD3DTexture();
        tLockedRect     locked;
        // Row y is filled with the value 4y, so row 0 is 0, row 10 is 40 and row 63 is 252. Rows
        // are addressed by pitch, which can exceed the 64-byte width. If the lock fails, the
        // texture is left unfilled without an error.
        if (level->LockRect(0, locked, 0) == STATUS_OK) {
            for (int y = 0; y < 64; ++y) {
                std::memset(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 4 * y, 64);
            }
            level->UnlockRect(0);
        }
        CD3DFile*               file = CXModelManager::Instance().GetModelByFileName("Models\\Mask.x", true);
        tMaterial               material;
        std::weak_ptr<CTexture> old;
        // The texture is set only when the model loads and GetDeferralInfo succeeds. Otherwise a
        // message goes to stderr and the benchmark still runs.
        if (file && file->GetDeferralInfo(material, old)) {
            file->SetTexture(texture);
        } else {
            std::fprintf(stderr, "the mask model did not load\n");
        }
    }
    // The destructor body unregisters the device before the members are destroyed. After the body
    // runs, cover, owner, the already-empty texture, device and folder are destroyed in that
    // order.
    ~tCoverWorld()
    {
        CLightSourcesManager::Instance().Clear(true, false);
        CXModelManager::DestroyInstance();
        texture.reset();
        CRenderServices::SetDevice(nullptr);
        CPlatformFolders::ResetTestFolders();
    }
};

void BM_CoverLit(benchmark::State& state)
{
    tCoverWorld world(true);
    for (auto _ : state) {
        world.cover->Tick();
        // Taking the vertex buffer's address stops the Tick's results from being treated as
        // unused.
        benchmark::DoNotOptimize(world.model->GetCustomMesh()->vertices.data());
    }
}
BENCHMARK(BM_CoverLit)->Unit(benchmark::kMicrosecond);

void BM_CoverBlackOnly(benchmark::State& state)
{
    tCoverWorld world(false);
    for (auto _ : state) {
        world.cover->Tick();
        benchmark::DoNotOptimize(world.model->GetCustomMesh()->vertices.data());
    }
}
BENCHMARK(BM_CoverBlackOnly)->Unit(benchmark::kMicrosecond);

// ---- distances ----

// A winding path of 200 nodes; every 20th node closes a loop with the node
// five before it.
struct tPathWorld
{
    CLightSource          light;
    std::vector<CVector2> queries;

    tPathWorld()
    {
        enXml element(hashstring("LightSource"));
        element.SetStringAttribute("sName", "Path");
        enXml* nodes = element.AddChild("Nodes");
        enXml* links = element.AddChild("Links");
        std::mt19937 random(5);
        float        x = 0.0f, y = 0.0f, heading = 0.0f;
        for (int k = 0; k < 200; ++k) {
            nodes->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(x, y, 0.0f));
            // The heading turns by -45 to 45 degrees per node, in radians, and each step covers 60
            // units.
            heading += float(int(random() % 91) - 45) * 0.0174533f;
            x += 60.0f * std::cos(heading);
            y += 60.0f * std::sin(heading);
            // The chain links give 199 links from k-1 to k.
            if (k > 0) {
                enXml* link = links->AddChild("Link");
                link->SetIntAttribute("iFrom", k - 1);
                link->SetIntAttribute("iTo", k);
            }
            // Nodes 19, 39, … 199 each link back five nodes, which gives 10 loops: node 39 links
            // to 34 and closes the ring 34..39.
            if (k % 20 == 19) {
                enXml* link = links->AddChild("Link");
                link->SetIntAttribute("iFrom", k);
                link->SetIntAttribute("iTo", k - 5);
            }
        }
        enXml* options = element.AddChild("Options");
        options->SetFloatSubParameter("fInnerRadius", 30.0f);
        options->SetFloatSubParameter("fOuterRadius", 120.0f);
        light.InitFromXml(element);
        const float* r = light.GetBoundsRect();
        // The rect is read as x range [r0, r2] and y range [r1, r3]. The 4,096 points are a power
        // of two, so k & 4095 wraps them.
        std::uniform_real_distribution<float> rx(r[0], r[2]), ry(r[1], r[3]);
        for (int k = 0; k < 4096; ++k) {
            queries.emplace_back(rx(random), ry(random));
        }
    }
};

// Every node, segment and loop, with the same rules as the light.
float BruteSquaredDistance(const CLightSource& light, const CVector2& p)
{
    // A point inside any loop of three or more points is at distance 0.
    for (const std::vector<CVector2>& loop : light.GetLoops()) {
        if (loop.size() <= 2) {
            continue;
        }
        // This is an even-odd test. Each edge that straddles p.x is evaluated at p.x and counted
        // as above or below p. For the square (0,0),(10,0),(10,10),(0,10) and p = (5,5), the
        // bottom edge counts one below and the top edge one above, so p is inside. Edges closer to
        // vertical than kFloatEpsilon are skipped, which avoids the division.
        int above = 0, below = 0;
        // Starting from the last point makes the first edge the one that closes the loop.
        const CVector2* q = &loop.back();
        for (const CVector2& r : loop) {
            if ((p.x < q->x) != (p.x < r.x) && std::fabs(q->x - r.x) >= kFloatEpsilon) {
                const float y = (r.y - q->y) * (p.x - q->x) / (r.x - q->x) + q->y;
                ++(y >= p.y ? above : below);
            }
            q = &r;
        }
        if ((above & 1) || (below & 1)) {
            return 0.0f;
        }
    }
    float best = FLT_MAX;
    const std::vector<CVector2>& nodes = light.GetNodes();
    for (const CVector2& n : nodes) {
        best = std::min(best, (p.x - n.x) * (p.x - n.x) + (p.y - n.y) * (p.y - n.y));
    }
    for (const auto& link : light.GetLinks()) {
        const CSegment2D s(nodes[size_t(link.first)], nodes[size_t(link.second)]);
        // t is the projection onto the segment's direction from its start, and it is used only
        // when it falls within the segment. h is the offset along (a, b), and its square is taken
        // as the distance.
        const float      t = (p.x - s.x1) * s.ux + (p.y - s.y1) * s.uy;
        if (t >= 0.0f && t <= s.fLength) {
            const float h = (p.x - s.x1) * s.a + (p.y - s.y1) * s.b;
            best = std::min(best, h * h);
        }
    }
    return best;
}

void BM_DistanceCells(benchmark::State& state)
{
    // Each benchmark keeps its own static world, but both are seeded with 5, so the paths and
    // queries are identical.
    static const tPathWorld world;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.light.GetSquaredDistance(world.queries[k++ & 4095]));
    }
    // With one query per iteration, the reporter can show queries per second.
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DistanceCells);

void BM_DistanceWalkAll(benchmark::State& state)
{
    static const tPathWorld world;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BruteSquaredDistance(world.light, world.queries[k++ & 4095]));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DistanceWalkAll);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintAbsolute("darkness cover, 40 x 30, 20 plain + 1 masked light (target < 0.5 ms)", "BM_CoverLit");
        r.PrintRatio("darkness cover lit / painted black", "BM_CoverLit", "BM_CoverBlackOnly");
        // With n nanoseconds a query, the rate is 1000/n million a second: 400 ns gives 2.5
        // million.
        const double cells = r.Nanoseconds("BM_DistanceCells");
        // This skips the division when the result is zero or negative.
        if (cells > 0.0) {
            std::printf("distance queries on a 200-node path: %.2f million a second (target >= 1)\n", 1000.0 / cells);
        }
        r.PrintRatio("distance, walk over everything / cell lists (target >= 5)", "BM_DistanceWalkAll",
                     "BM_DistanceCells");
    });
}
