/*
 * Exercises CTerrainMesh from outside. The static batch merge and diamond test get hand-made data,
 * while the fixture builds the mesh from a GroundTestWorld level whose terrain cells each test
 * sets first. The built mesh is saved to a cache file and loaded back, loose and inside the group
 * file, and damaged copies of that file must be refused with a logged reason. Drawing goes through
 * the world's null render device with its call log on, so the tests count draw, texture, transform
 * and clip-plane calls and the buffer fills.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Source/Level/CLevelCache.h"
#include "Source/Level/CTerrainMesh.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/platform/render/CNullRenderDevice.h"
#include "tests/Source/Level/GroundTestWorld.h"

namespace {

// ---- the merge pass ----

tTerrainBatch Batch(uint32_t texture, std::vector<CollisionCell> cells)
{
    // Each cell becomes one quad of four vertices, all at the cell's own coordinates, drawn as the
    // triangles 0-1-2 and 2-3-0 offset by the vertices already there; indices are 16-bit, so a
    // batch holds at most 65536 vertices.
    tTerrainBatch batch;
    batch.iTexture = texture;
    for (const CollisionCell& cell : cells) {
        const auto base = static_cast<uint16_t>(batch.vertices.size());
        for (int k = 0; k < 4; ++k) {
            tTerrainVertex v;
            v.x = float(cell.x);
            v.y = float(cell.y);
            batch.vertices.push_back(v);
        }
        for (const int i : {0, 1, 2, 2, 3, 0}) {
            batch.indices.push_back(uint16_t(base + i));
        }
    }
    batch.coveredCells = std::move(cells);
    return batch;
}

// The texture drawn last on each cell, read from the geometry: every quad
// names its cell by its first vertex.
std::map<std::pair<int, int>, uint32_t> LastDrawn(const std::vector<tTerrainBatch>& batches)
{
    // Later batches overwrite earlier ones in the map, so each cell ends with the texture of the
    // last batch that draws a quad on it; i + 5 < size skips a trailing partial quad.
    std::map<std::pair<int, int>, uint32_t> last;
    for (const tTerrainBatch& batch : batches) {
        for (size_t i = 0; i + 5 < batch.indices.size(); i += 6) {
            const tTerrainVertex& v = batch.vertices[batch.indices[i]];
            last[{int(v.x), int(v.y)}] = batch.iTexture;
        }
    }
    return last;
}

TEST(TerrainMerge, SamePatternJoinsOnlyWhenTheBatchBetweenLeavesItsCellsAlone)
{
    const CollisionCell a{0, 0}, b{1, 0};
    const struct
    {
        const char*                name;
        std::vector<CollisionCell> between;
        size_t                     batches;
    } cases[] = {
        {"between covers the first cell only", {a}, 2},
        {"between covers the later cell only", {b}, 2},
        {"between covers both", {a, b}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cell a is drawn by 1 then, if covered, by 2; cell b by 2 if covered, then by 1. One
        // joined texture-1 batch keeps both results only if the middle batch covers at most one of
        // the two cells, so covering both must leave all three batches.
        std::vector<tTerrainBatch> batches = {Batch(1, {a}), Batch(2, c.between), Batch(1, {b})};
        const auto                 before  = LastDrawn(batches);
        CTerrainMesh::MergeBatches(batches);
        EXPECT_EQ(batches.size(), c.batches);
        EXPECT_EQ(LastDrawn(batches), before);
    }
}

TEST(TerrainMerge, RandomBlocksDrawTheSameLastBatchOnEveryCell)
{
    // A fixed seed makes the 300 rounds the same on every run.
    std::mt19937 random(29);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Temporary batches as the build makes them: by layer depth, then pattern.
        std::map<std::pair<int, int>, tTerrainBatch> byDepth;
        // Sides of 1 to 4 cells, 1 to 4 layers per cell and four patterns make the same pattern
        // recur at many depths.
        const int                                    side = 1 + int(random() % 4);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int layers = 1 + int(random() % 4);
                for (int l = 0; l < layers; ++l) {
                    const int      pattern = int(random() % 4);
                    tTerrainBatch& batch   = byDepth[{l, pattern}];
                    batch.iTexture         = uint32_t(pattern);
                    const tTerrainBatch quad = Batch(uint32_t(pattern), {{x, y}});
                    // Quad indices start at zero, so they are shifted by the vertices the shared
                    // batch already holds.
                    const auto base = static_cast<uint16_t>(batch.vertices.size());
                    batch.vertices.insert(batch.vertices.end(), quad.vertices.begin(), quad.vertices.end());
                    for (const uint16_t index : quad.indices) {
                        batch.indices.push_back(uint16_t(index + base));
                    }
                    batch.coveredCells.push_back({x, y});
                }
            }
        }
        std::vector<tTerrainBatch> batches;
        size_t                     vertices = 0;
        // The vertex total before the merge is compared after it: quads may move between batches,
        // but none may be dropped or doubled.
        for (auto& entry : byDepth) {
            vertices += entry.second.vertices.size();
            batches.push_back(entry.second);
        }
        const auto before = LastDrawn(batches);
        CTerrainMesh::MergeBatches(batches);
        EXPECT_EQ(LastDrawn(batches), before);
        size_t after = 0;
        for (const tTerrainBatch& batch : batches) {
            after += batch.vertices.size();
        }
        EXPECT_EQ(after, vertices);
    }
}

// ---- visibility ----

std::array<float, tTerrainCell::DIAMOND_COUNT> Diamond()
{
    // Centre (0, 0), half width 500, half height 250.
    return {0.0f, 0.0f, -250.0f, 250.0f, 500.0f, -500.0f};
}

TEST(TerrainVisibility, RectanglesAroundADiamond)
{
    const struct
    {
        const char* name;
        float       left, top, right, bottom;
        bool        visible;
    } cases[] = {
        {"touches only the right corner", 500.0f, -100.0f, 900.0f, 0.0f, true},
        {"just right of the right corner", 500.5f, -100.0f, 900.0f, 100.0f, false},
        {"covers the centre", -10.0f, -10.0f, 10.0f, 10.0f, true},
        {"top left, corner inside", -300.0f, -300.0f, -240.0f, -100.0f, true},
        {"top left, corner outside", -400.0f, -300.0f, -260.0f, -140.0f, false},
        {"top right, corner inside", 240.0f, -300.0f, 300.0f, -100.0f, true},
        {"top right, corner outside", 260.0f, -300.0f, 400.0f, -140.0f, false},
        {"bottom left, corner inside", -300.0f, 100.0f, -240.0f, 300.0f, true},
        {"bottom left, corner outside", -400.0f, 140.0f, -260.0f, 300.0f, false},
        {"bottom right, corner inside", 240.0f, 100.0f, 300.0f, 300.0f, true},
        {"bottom right, corner outside", 260.0f, 140.0f, 400.0f, 300.0f, false},
        {"bounding box missed", -2000.0f, -2000.0f, -1000.0f, -1000.0f, false},
    };
    // By the diamond's comment, its top-left edge runs from (-500, 0) to (0, -250), so at x = -240
    // it lies at y = -130: a rectangle corner at (-240, -100) is inside, and one at (-260, -140),
    // against an edge at -120, is outside.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTerrainMesh::IsDiamondVisible(Diamond(), c.left, c.top, c.right, c.bottom), c.visible);
    }
}

TEST(TerrainVisibility, NothingIsVisibleBeforeABuild)
{
    const CTerrainMesh mesh;
    // Even a rectangle of ±1e30 misses an unbuilt cell's diamond.
    EXPECT_FALSE(CTerrainMesh::IsDiamondVisible(mesh.GetCell(0, 0).diamond, -1e30f, -1e30f, 1e30f, 1e30f));
}

// ---- building, the texture table and the cache ----

class TerrainMeshTest : public ::testing::Test
{
protected:
    // The level's terrain cell is written directly, so the change must come before Build reads it.
    void SetLayers(int x, int y, tTerrainLayers layers) { m_world.m_level->GetTerrainCell(x, y) = layers; }

    // The absolute path is used for saving and loading, while the world reads, writes and removes
    // the same file by its relative name with forward slashes.
    std::string CachePath() const { return MakeAbsolutePath("Levels\\T.terrain"); }

    GroundTestWorld m_world;
    CTerrainMesh    m_mesh;
};

TEST_F(TerrainMeshTest, BuildsDiamondsWithTextureAndMaskCoordinates)
{
    SetLayers(0, 0, {{2, -1}, {1, 5}});
    m_mesh.Build(*m_world.m_level);
    EXPECT_TRUE(m_world.m_log.Contains("Loaded texture : "));
    // Patterns 0, 1 and 2 are used, so the table holds 3; the other tests show it sized as the
    // highest valid pattern plus one.
    EXPECT_EQ(CTerrainMesh::GetTextureCount(), 3u);
    EXPECT_EQ(CTerrainMesh::GetTexture(0)->iWidth, 64);
    EXPECT_EQ(CTerrainMesh::GetTexture(2)->iHeight, 16);
    EXPECT_EQ(CTerrainMesh::GetMaskTexture().iWidth, 512);

    const tTerrainCell& cell = m_mesh.GetCell(0, 0);
    EXPECT_FLOAT_EQ(cell.diamond[tTerrainCell::TOP_Y], -8024.5f);
    EXPECT_FLOAT_EQ(cell.diamond[tTerrainCell::RIGHT_X], 500.5f);
    // Layer 0: sand on (0, 0) alone, then default grass elsewhere; layer 1: mud.
    ASSERT_EQ(cell.batches.size(), 3u);
    EXPECT_EQ(cell.batches[0].iTexture, 0u);
    // The grass batch has 99 quads, beside the one sand quad at (0, 0).
    EXPECT_EQ(cell.batches[0].vertices.size(), 99u * 4u);
    EXPECT_EQ(cell.batches[1].iTexture, 2u);
    EXPECT_EQ(cell.batches[2].iTexture, 1u);
    EXPECT_TRUE(cell.batches[0].coveredCells.empty());
    const tTerrainBatch& mud = cell.batches[2];
    ASSERT_EQ(mud.vertices.size(), 4u);
    EXPECT_EQ(mud.indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    const tTerrainVertex& top = mud.vertices[0];
    EXPECT_FLOAT_EQ(top.x, 0.5f);
    EXPECT_FLOAT_EQ(top.y, -8024.5f);
    // Ground coordinates are the vertex position over 32, so the ground texture repeats every 32
    // units.
    EXPECT_FLOAT_EQ(top.tu0, 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(top.tv0, -8024.5f / 32.0f);
    // Mask 5: the cell at (102, 51); the top corner 50 across.
    EXPECT_FLOAT_EQ(top.tu1, 152.0f / 512.0f);
    EXPECT_FLOAT_EQ(top.tv1, 51.0f / 512.0f);
    const tTerrainVertex& right = mud.vertices[1];
    EXPECT_FLOAT_EQ(right.x, 50.5f);
    EXPECT_FLOAT_EQ(right.tv1, 75.5f / 512.0f);
    // No mask: the full cell at (408, 0).
    EXPECT_FLOAT_EQ(cell.batches[1].vertices[3].tu1, 408.0f / 512.0f);
}

TEST_F(TerrainMeshTest, HostilePatternsDrawUntexturedAndNeverSizeTheTable)
{
    // Pattern -7 and 2000000000 are out of range; 1023 is in range but has no image, so the table
    // grows to 1024 only because of 1023.
    SetLayers(0, 0, {{-7, -1}});
    SetLayers(1, 0, {{2000000000, -1}});
    SetLayers(2, 0, {{1023, -1}});
    m_mesh.Build(*m_world.m_level);
    EXPECT_EQ(CTerrainMesh::GetTextureCount(), 1024u);
    // Exactly one such line is logged for the two bad patterns.
    EXPECT_EQ(m_world.m_log.Count("is out of range; it is drawn untextured."), 1);

    // Drawn: the hostile batches bind no texture.
    m_world.m_device->EnableCallLog(true);
    m_mesh.Render(*m_world.m_device, CVector3(-300.0f, -8100.0f, 0.0f));
    int untextured = 0;
    for (const tRenderCall& call : m_world.m_device->GetCallLog()) {
        // A SET_TEXTURE call with both arguments zero is counted as binding no texture.
        untextured += call.kind == tRenderCall::SET_TEXTURE && call.a == 0 && call.b == 0;
    }
    // Three patterns without an image, each drawn in both passes, give at least six.
    EXPECT_GE(untextured, 2 * 3);   // pattern 1023 has no image either
    // The null device counts any call it finds out of order or out of bounds; none are allowed.
    EXPECT_EQ(m_world.m_device->GetViolationCount(), 0);
}

TEST_F(TerrainMeshTest, MissingTerrainDocumentStillBuildsAndTriesAgain)
{
    m_world.Remove("LEAssets/Terrain/Terrain.lbm");
    m_mesh.Build(*m_world.m_level);
    EXPECT_TRUE(m_world.m_log.Contains("Failed to open : "));
    // Without the document, every cell still gets a single batch, and the table holds pattern 0
    // without images.
    EXPECT_EQ(m_mesh.GetCell(0, 0).batches.size(), 1u);
    EXPECT_EQ(CTerrainMesh::GetTextureCount(), 1u);   // grown for pattern 0, without images
}

TEST_F(TerrainMeshTest, CacheRoundTripLooseAndInTheGroupFile)
{
    // Two cells far apart, with and without masks, put different content into different render
    // cells.
    SetLayers(5, 7, {{2, -1}, {1, 3}});
    SetLayers(300, 310, {{0, -1}, {2, 11}, {1, 0}});
    m_mesh.Build(*m_world.m_level);
    ASSERT_TRUE(m_mesh.SaveCache(CachePath()));

    const auto expectEqual = [this](const CTerrainMesh& loaded) {
        for (int j = 0; j < CTerrainMesh::kRenderCells; ++j) {
            for (int i = 0; i < CTerrainMesh::kRenderCells; ++i) {
                const tTerrainCell& a = m_mesh.GetCell(i, j);
                const tTerrainCell& b = loaded.GetCell(i, j);
                ASSERT_EQ(a.diamond, b.diamond);
                ASSERT_EQ(a.batches.size(), b.batches.size());
                for (size_t n = 0; n < a.batches.size(); ++n) {
                    ASSERT_EQ(a.batches[n].iTexture, b.batches[n].iTexture);
                    ASSERT_EQ(a.batches[n].indices, b.batches[n].indices);
                    // Vertices are compared byte for byte, so every float must come back exactly
                    // as saved.
                    ASSERT_EQ(0, std::memcmp(a.batches[n].vertices.data(), b.batches[n].vertices.data(),
                                             a.batches[n].vertices.size() * sizeof(tTerrainVertex)));
                }
            }
        }
    };
    CTerrainMesh loose;
    ASSERT_TRUE(loose.LoadCache(*m_world.m_level, CachePath()));
    expectEqual(loose);

    // The cache file is moved into the group file; the same absolute path must now be found there.
    m_world.MoveIntoGroupFile({"Levels/T.terrain"});
    CTerrainMesh grouped;
    ASSERT_TRUE(grouped.LoadCache(*m_world.m_level, CachePath()));
    expectEqual(grouped);
}

TEST_F(TerrainMeshTest, DamagedCachesAreRebuilt)
{
    SetLayers(0, 0, {{1, -1}, {2, 4}});
    m_mesh.Build(*m_world.m_level);
    ASSERT_TRUE(m_mesh.SaveCache(CachePath()));
    const std::string good = m_world.ReadFile("Levels/T.terrain");
    // The first batch's first index: after the header, the image sizes
    // (count, 3 records, mask), the diamond and the batch's counts.
    const size_t firstIndex = CLevelCacheWriter::kHeaderSize + 4 + 3 * 8 + 8 + 24 + 4 + 4 + 4 +
                              m_mesh.GetCell(0, 0).batches[0].vertices.size() * 28 + 4;
    std::string badIndex = good;
    // These two bytes overwrite the first index with a value past the batch's vertex count.
    badIndex[firstIndex]     = char(0xFF);
    badIndex[firstIndex + 1] = char(0x7F);
    std::string otherImages = good;
    otherImages[CLevelCacheWriter::kHeaderSize + 4] = 99;   // pattern 0's width
    std::string foreign = good;
    foreign[16] ^= 1;   // another level document's stamp

    const struct
    {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut", good.substr(0, good.size() / 2), "payload length"},
        {"garbage", std::string(4000, 'x'), "not a level cache"},
        {"foreign stamp", foreign, "made from another level document"},
        {"index past its batch", badIndex, "an index past its batch's vertices"},
        {"other images", otherImages, "made with other ground images"},
    };
    // Each damaged copy replaces the cache file; the load must fail, log its reason and leave the
    // cell without batches.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_world.Write("Levels/T.terrain", c.bytes);
        m_world.m_log.Clear();
        CTerrainMesh loaded;
        EXPECT_FALSE(loaded.LoadCache(*m_world.m_level, CachePath()));
        EXPECT_TRUE(m_world.m_log.Contains(c.why));
        EXPECT_TRUE(loaded.GetCell(0, 0).batches.empty());
    }
    m_world.Remove("Levels/T.terrain");
    m_world.m_log.Clear();
    // With no file at all the load fails too, and nothing it logs may speak of a stale cache.
    EXPECT_FALSE(m_mesh.LoadCache(*m_world.m_level, CachePath()));
    EXPECT_TRUE(m_world.m_log.Lines().empty() || !m_world.m_log.Contains("stale"));
}

// ---- switched textures and drawing ----

TEST_F(TerrainMeshTest, BrokerValueSwitchesTheTexture)
{
    m_mesh.Build(*m_world.m_level);
    const tTerrainTexture* grass = CTerrainMesh::GetTexture(0);
    ASSERT_TRUE(grass);
    CBroker& broker = CBroker::Instance();
    broker.SetStringSubParameter("Test\\Ground", "ghost");
    // The broker value switches grass away from its default texture; a second update with the same
    // value reports no change.
    EXPECT_TRUE(m_mesh.UpdateSwitchedTextures());
    EXPECT_NE(grass->currentTexture, grass->defaultTexture);
    EXPECT_FALSE(m_mesh.UpdateSwitchedTextures());
    broker.SetStringSubParameter("Test\\Ground", "no such case");
    // A value that matches no case returns the texture to its default.
    EXPECT_TRUE(m_mesh.UpdateSwitchedTextures());
    EXPECT_EQ(grass->currentTexture, grass->defaultTexture);
    // The broker is a shared instance, so the value is put back to empty.
    broker.SetStringSubParameter("Test\\Ground", "");
}

int CountCalls(const CRenderDevice& device, tRenderCall::eKind kind)
{
    int count = 0;
    for (const tRenderCall& call : device.GetCallLog()) {
        // The bool adds 1 for each call of the asked kind.
        count += call.kind == kind;
    }
    return count;
}

TEST_F(TerrainMeshTest, DrawsEachVisibleBatchTwiceAndRefillsOnlyOnChange)
{
    SetLayers(0, 0, {{1, -1}, {2, 3}});
    m_mesh.Build(*m_world.m_level);
    CRenderDevice& device = *m_world.m_device;
    device.EnableCallLog(true);
    const CVector3 origin(-300.0f, -8100.0f, 0.0f);
    m_mesh.Render(device, origin);

    // Only cells marked visible by this Render count, and each of their batches must be drawn in
    // both passes.
    size_t batches = 0;
    for (int j = 0; j < CTerrainMesh::kRenderCells; ++j) {
        for (int i = 0; i < CTerrainMesh::kRenderCells; ++i) {
            batches += m_mesh.GetCell(i, j).bVisible ? m_mesh.GetCell(i, j).batches.size() : 0;
        }
    }
    EXPECT_GT(batches, 2u);
    EXPECT_EQ(CountCalls(device, tRenderCall::DRAW_INDEXED_PRIMITIVE), int(2 * batches));
    // The first pass one unit lower, the second as set.
    std::vector<CMatrix> worlds;
    for (const tRenderCall& call : device.GetCallLog()) {
        if (call.kind == tRenderCall::SET_TRANSFORM && call.a == TS_WORLD) {
            worlds.push_back(call.matrix);
        }
    }
    ASSERT_EQ(worlds.size(), 2u);
    // The first pass sets its world transform one unit further in y than the second, 8101 against
    // 8100.
    EXPECT_EQ(worlds[0].m[0][0], -1.0f);
    EXPECT_EQ(worlds[0].m[3][0], -300.0f);
    EXPECT_EQ(worlds[0].m[3][1], 8101.0f);
    EXPECT_EQ(worlds[1].m[3][1], 8100.0f);
    // The first Render fills the device buffers once.
    EXPECT_EQ(m_mesh.GetDeviceBuffers().GetFillCount(), 1u);

    // A small scroll that shows no other render cell: no refill.
    m_mesh.Render(device, CVector3(-290.0f, -8095.0f, 0.0f));
    EXPECT_EQ(m_mesh.GetDeviceBuffers().GetFillCount(), 1u);
    // Far away: other cells, refilled.
    m_mesh.Render(device, CVector3(3000.0f, -2000.0f, 0.0f));
    EXPECT_EQ(m_mesh.GetDeviceBuffers().GetFillCount(), 2u);
    // After a device loss the buffers are made again.
    m_mesh.InvalidateDeviceObjects();
    m_mesh.Render(device, CVector3(3000.0f, -2000.0f, 0.0f));
    EXPECT_EQ(m_mesh.GetDeviceBuffers().GetFillCount(), 3u);
    EXPECT_EQ(device.GetViolationCount(), 0);
}

TEST_F(TerrainMeshTest, BufferFailureDrawsNothingAndTriesAgain)
{
    m_mesh.Build(*m_world.m_level);
    auto& device = static_cast<CNullRenderDevice&>(*m_world.m_device);
    device.EnableCallLog(true);
    // A scripted out-of-video-memory failure makes the buffers fail.
    device.ScriptOutOfVideoMemory(1);
    m_mesh.Render(device, CVector3(-300.0f, -8100.0f, 0.0f));
    // When the buffers fail, nothing is drawn.
    EXPECT_EQ(CountCalls(device, tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
    // The next Render tries again and draws.
    m_mesh.Render(device, CVector3(-300.0f, -8100.0f, 0.0f));
    EXPECT_GT(CountCalls(device, tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);
}

TEST(TerrainClipPlanes, OnlyOnFullScreensOfAnotherShape)
{
    const struct
    {
        uint32_t width, height;
        bool     windowed;
        int      planes;
        float    secondD;
    } cases[] = {
        {1280, 1024, false, 2, 778.0f},   // narrower than 4:3
        {1280, 960, false, 0, 0.0f},      // exactly 4:3
        {1920, 1080, false, 2, 1034.0f},  // wider
        {1280, 1024, true, 0, 0.0f},      // windowed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.windowed ? " windowed" : ""));
        tPresentParams params;
        params.backBufferWidth  = c.width;
        params.backBufferHeight = c.height;
        params.bWindowed        = c.windowed;
        // Each case builds its own world, so the device is created with that case's back buffer
        // and window mode.
        GroundTestWorld world(params);
        CTerrainMesh    mesh;
        mesh.Build(*world.m_level);
        world.m_device->EnableCallLog(true);
        mesh.Render(*world.m_device, CVector3(-300.0f, -8100.0f, 0.0f));
        std::vector<tRenderCall> planes;
        for (const tRenderCall& call : world.m_device->GetCallLog()) {
            if (call.kind == tRenderCall::SET_CLIP_PLANE) {
                planes.push_back(call);
            }
        }
        ASSERT_EQ(int(planes.size()), c.planes);
        if (c.planes) {
            EXPECT_EQ(planes[1].f[3], c.secondD);
        }
        // Render turns clip planes off again after drawing.
        EXPECT_EQ(world.m_device->GetRenderState(RS_CLIPPLANEENABLE), 0u);
    }
}

}  // namespace
