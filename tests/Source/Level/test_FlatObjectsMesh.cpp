/*
 * Checks the flat-objects mesh: how its meshes are grouped into square cells, how visible cells
 * become batches by sort key and texture, and how the cache file is saved and loaded. The fixture
 * owns a GroundTestWorld, so each test runs in a fresh program folder with a null device, and it
 * adds two 8 x 8 textures under Flats. Mesh builds quads around a point. Draw renders from a
 * position with the device's call log cleared, so a test can count the draws of that render alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelCache.h"
#include "engine/files/Paths.h"
#include "engine/texture/CTextureCache.h"
#include "tests/Source/Level/GroundTestWorld.h"
#include "tests/support/TestImages.h"

namespace {

class FlatObjectsMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world.Write("Flats/stone.tga", MakeTga(8, 8, 0xFF808080u));
        m_world.Write("Flats/path.tga", MakeTga(8, 8, 0xFFA08060u));
    }

    std::shared_ptr<CTexture> Texture(const char* name)
    {
        // Loaded through the cache by a backslash name; the tests compare these pointers,
        // expecting one texture object per name.
        return CTextureCache::Instance().GetTexture(std::string("Flats\\") + name, tTextureDesc{});
    }

    // A quad strip of `vertices` vertices (a multiple of 4) around (x, y).
    tFlatMesh Mesh(float x, float y, float sortKey, const char* texture, size_t vertices = 4)
    {
        // Each quad runs (x-20, y-10), (x+20, y-10), (x+20, y+10), (x-20, y+10) with tu 0, 1, 0,
        // 1. It gets indices 0, 1, 2, 2, 3, 0 offset by its first vertex, so the rect spans 40 x
        // 20. Vertices beyond the last whole quad get no indices.
        tFlatMesh mesh;
        mesh.fSortKey = sortKey;
        mesh.texture  = Texture(texture);
        for (size_t v = 0; v < vertices; ++v) {
            tFlatVertex vertex;
            vertex.x  = x + ((v % 4 == 1 || v % 4 == 2) ? 20.0f : -20.0f);
            vertex.y  = y + (v % 4 >= 2 ? 10.0f : -10.0f);
            vertex.tu = float(v % 2);
            mesh.rect.Grow(vertex.x, vertex.y);
            mesh.vertices.push_back(vertex);
        }
        for (size_t v = 0; v + 3 < vertices; v += 4) {
            for (const size_t i : {0, 1, 2, 2, 3, 0}) {
                mesh.indices.push_back(uint16_t(v + i));
            }
        }
        return mesh;
    }

    void Draw(float x, float y)
    {
        // Cleared before each render so that the log holds only that render's calls.
        m_world.m_device->EnableCallLog(true);
        m_world.m_device->ClearCallLog();
        m_mesh.Render(*m_world.m_device, CVector3(x, y, 0.0f));
    }
    // Saved and read at Levels/T.flat in the program folder, as the file checks below show.
    std::string CachePath() const { return MakeAbsolutePath("Levels\\T.flat"); }

    GroundTestWorld  m_world;
    // Declared after the world, so the mesh is destroyed first, while the world's device and
    // texture cache are still set.
    CFlatObjectsMesh m_mesh;
};

TEST_F(FlatObjectsMeshTest, BatchesFollowSortKeyAndTexture)
{
    // Two cells: the stones in the first, the path in the second; joined by
    // sort key they alternate.
    m_mesh.AddMesh(Mesh(100.0f, 100.0f, 100.0f, "stone.tga"));
    m_mesh.AddMesh(Mesh(150.0f, 120.0f, 300.0f, "stone.tga"));
    m_mesh.AddMesh(Mesh(800.0f, 140.0f, 200.0f, "path.tga"));
    m_mesh.BuildCells();
    ASSERT_EQ(m_mesh.GetCells().size(), 2u);
    Draw(0.0f, 0.0f);
    const std::vector<tFlatBatch>& batches = m_mesh.GetBatches();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].texture, Texture("stone.tga"));
    EXPECT_EQ(batches[1].texture, Texture("path.tga"));
    // A mesh's first vertex sits 20 left of its centre: 100 - 20 is 80. The last batch, with sort
    // key 300, starts at 150 - 20 = 130. The keys 100, 200 and 300 alternate the textures, giving
    // three batches and three indexed draws.
    EXPECT_EQ(batches[0].vertices[0].x, 80.0f);
    EXPECT_EQ(batches[2].vertices[0].x, 130.0f);
    int draws = 0;
    for (const tRenderCall& call : m_world.m_device->GetCallLog()) {
        // A bool adds as 0 or 1, so only indexed draws are counted.
        draws += call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE;
    }
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(m_world.m_device->GetViolationCount(), 0);
}

TEST_F(FlatObjectsMeshTest, ABatchStaysBelow65535Vertices)
{
    // Same texture and rising keys: 30000 + 40000 passes 65535, so the second mesh opens a new
    // batch. 40000 + 4 fits, so the last mesh joins it, and its last index, 0, becomes 40000.
    m_mesh.AddMesh(Mesh(100.0f, 100.0f, 1.0f, "stone.tga", 30000));
    m_mesh.AddMesh(Mesh(110.0f, 100.0f, 2.0f, "stone.tga", 40000));
    m_mesh.AddMesh(Mesh(120.0f, 100.0f, 3.0f, "stone.tga", 4));
    m_mesh.BuildCells();
    Draw(0.0f, 0.0f);
    const std::vector<tFlatBatch>& batches = m_mesh.GetBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertices.size(), 30000u);
    EXPECT_EQ(batches[1].vertices.size(), 40004u);
    EXPECT_EQ(batches[1].indices.back(), 40000u);   // the small one's indices moved up
    EXPECT_EQ(m_world.m_device->GetViolationCount(), 0);
}

TEST_F(FlatObjectsMeshTest, CellsSplitTheBoundsIntoSquares)
{
    m_mesh.AddMesh(Mesh(0.0f, 0.0f, 0.0f, "stone.tga"));      // rect (-20, -10)-(20, 10)
    m_mesh.AddMesh(Mesh(2000.0f, 0.0f, 0.0f, "stone.tga"));   // three squares to the right
    m_mesh.AddMesh(Mesh(662.0f, 0.0f, 0.0f, "path.tga"));     // centre on the first squares' shared edge
    m_mesh.BuildCells();
    const std::vector<tFlatCell>& cells = m_mesh.GetCells();
    // The bounds run from -20 to 2020, and the first square is 682 wide (-20 to 662). The second
    // square ends at 1344, and the third holds mesh 1 at 1980 to 2020. Mesh 2 spans 642 to 682
    // across the first edge and is listed in cells 0 and 1; cell 0's contents reach that mesh's
    // right edge, 682, past the square.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].meshes, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(cells[0].square.left, -20.0f);
    EXPECT_EQ(cells[0].square.right, 662.0f);
    EXPECT_EQ(cells[1].meshes, (std::vector<uint32_t>{2}));
    EXPECT_EQ(cells[2].meshes, (std::vector<uint32_t>{1}));
    EXPECT_EQ(cells[0].contents.right, 682.0f);
    // No draw has happened yet, so no cell is visible.
    EXPECT_FALSE(cells[0].bVisible);
}

TEST_F(FlatObjectsMeshTest, ACellEnteringRebuildsAndOneLeavingDoesNot)
{
    m_mesh.AddMesh(Mesh(100.0f, 100.0f, 0.0f, "stone.tga"));
    m_mesh.AddMesh(Mesh(1000.0f, 100.0f, 0.0f, "path.tga"));
    m_mesh.BuildCells();
    ASSERT_EQ(m_mesh.GetCells().size(), 2u);
    const CLevelDrawBuffers& buffers = m_mesh.GetDeviceBuffers();
    // Buffers fill only when the visible set gains a cell. At -800 and -750 the same cell shows,
    // so there is one fill; 0 adds the second cell and a second fill. At 500 the first cell leaves
    // and nothing is refilled, so its batch stays. After InvalidateDeviceObjects, the next draw
    // refills from the one visible cell, giving one batch.
    Draw(-800.0f, 0.0f);   // the first cell only
    EXPECT_EQ(buffers.GetFillCount(), 1u);
    EXPECT_EQ(m_mesh.GetBatches().size(), 1u);
    Draw(-750.0f, 0.0f);
    EXPECT_EQ(buffers.GetFillCount(), 1u);
    Draw(0.0f, 0.0f);   // both: the second enters
    EXPECT_EQ(buffers.GetFillCount(), 2u);
    EXPECT_EQ(m_mesh.GetBatches().size(), 2u);
    Draw(500.0f, 0.0f);   // the first leaves: the batches stay
    EXPECT_EQ(buffers.GetFillCount(), 2u);
    EXPECT_EQ(m_mesh.GetBatches().size(), 2u);
    EXPECT_FALSE(m_mesh.GetCells()[0].bVisible);
    m_mesh.InvalidateDeviceObjects();
    Draw(500.0f, 0.0f);
    EXPECT_EQ(buffers.GetFillCount(), 3u);
    EXPECT_EQ(m_mesh.GetBatches().size(), 1u);
}

TEST_F(FlatObjectsMeshTest, CacheRoundTripLooseAndInTheGroupFile)
{
    m_mesh.AddMesh(Mesh(100.0f, 100.0f, 7.0f, "stone.tga", 8));
    m_mesh.AddMesh(Mesh(1500.0f, 300.0f, -2.0f, "path.tga"));
    // An empty mesh goes through the cache as well; memcmp is skipped for it below.
    m_mesh.AddMesh(tFlatMesh());   // no vertices, no texture
    m_mesh.BuildCells();
    ASSERT_TRUE(m_mesh.SaveCache(CachePath()));

    const auto expectEqual = [this](const CFlatObjectsMesh& loaded) {
        ASSERT_EQ(loaded.GetMeshes().size(), m_mesh.GetMeshes().size());
        for (size_t m = 0; m < loaded.GetMeshes().size(); ++m) {
            const tFlatMesh& a = m_mesh.GetMeshes()[m];
            const tFlatMesh& b = loaded.GetMeshes()[m];
            EXPECT_TRUE(a.rect == b.rect);
            EXPECT_EQ(a.indices, b.indices);
            EXPECT_EQ(a.fSortKey, b.fSortKey);
            EXPECT_EQ(a.texture, b.texture);
            ASSERT_EQ(a.vertices.size(), b.vertices.size());
            EXPECT_TRUE(a.vertices.empty() ||
                        0 == std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(tFlatVertex)));
        }
        ASSERT_EQ(loaded.GetCells().size(), m_mesh.GetCells().size());
        for (size_t c = 0; c < loaded.GetCells().size(); ++c) {
            EXPECT_EQ(loaded.GetCells()[c].meshes, m_mesh.GetCells()[c].meshes);
            EXPECT_TRUE(loaded.GetCells()[c].square == m_mesh.GetCells()[c].square);
            EXPECT_TRUE(loaded.GetCells()[c].contents == m_mesh.GetCells()[c].contents);
        }
    };
    CFlatObjectsMesh loose;
    ASSERT_TRUE(loose.LoadCache(CachePath()));
    expectEqual(loose);
    // The stored texture path leaves the program folder out.
    EXPECT_NE(m_world.ReadFile("Levels/T.flat").find("flats\\stone.tga"), std::string::npos);

    // The loose file is removed and packed into Data.grp, so a load by the same path must now find
    // it there.
    m_world.MoveIntoGroupFile({"Levels/T.flat"});
    CFlatObjectsMesh grouped;
    ASSERT_TRUE(grouped.LoadCache(CachePath()));
    expectEqual(grouped);
}

TEST_F(FlatObjectsMeshTest, DamagedCachesAreRebuilt)
{
    // The path limit sits between 259 and 260 characters and the vertex limit below 65535. Index
    // and cell mesh numbers must lie under their counts: index 3 with 3 vertices and mesh 1 with
    // one mesh are refused.
    const struct
    {
        const char*           name;
        uint32_t              vertices;
        std::vector<uint16_t> indices;
        uint32_t              pathLength;
        uint32_t              cellMesh;
        const char*           why;
    } cases[] = {
        {"sound", 3, {0, 1, 2}, 259, 0, nullptr},
        {"path over 259 characters", 3, {0, 1, 2}, 260, 0, "a texture path longer than 259 characters"},
        {"index past its mesh", 3, {0, 1, 3}, 5, 0, "an index past its mesh's vertices"},
        {"cell naming no mesh", 3, {0, 1, 2}, 5, 1, "a cell naming a mesh past the mesh count"},
        {"mesh too large to batch", 65535, {0, 1, 2}, 5, 0, "a mesh too large for one batch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes one cache by hand, in this order: a mesh count of 1, a 4-float rect,
        // the vertex count and zeroed vertices, and the 16-bit indices. Then come a texture path
        // of pathLength 'a' bytes, a sort key, and one cell of 8 floats naming the single mesh
        // cellMesh.
        CLevelCacheWriter writer("flat", CFlatObjectsMesh::kCacheVersion, tLevelSourceStamp());
        writer.WriteU32(1);
        for (int f = 0; f < 4; ++f) {
            writer.WriteF32(0.0f);
        }
        writer.WriteU32(c.vertices);
        const std::vector<tFlatVertex> vertices(c.vertices);
        writer.Write(vertices.data(), vertices.size() * sizeof(tFlatVertex));
        writer.WriteU32(uint32_t(c.indices.size()));
        writer.Write(c.indices.data(), c.indices.size() * 2);
        writer.WriteU32(c.pathLength);
        writer.Write(std::string(c.pathLength, 'a').data(), c.pathLength);
        writer.WriteF32(0.0f);
        writer.WriteU32(1);
        for (int f = 0; f < 8; ++f) {
            writer.WriteF32(0.0f);
        }
        writer.WriteU32(1);
        writer.WriteU32(c.cellMesh);
        ASSERT_TRUE(writer.Commit(CachePath()));
        // Cleared per case so that Contains sees only this load's messages.
        m_world.m_log.Clear();
        CFlatObjectsMesh loaded;
        // A load succeeds only when no reason is given; a refused load logs its reason and keeps
        // no meshes.
        EXPECT_EQ(loaded.LoadCache(CachePath()), c.why == nullptr);
        if (c.why) {
            EXPECT_TRUE(m_world.m_log.Contains(c.why));
            EXPECT_TRUE(loaded.GetMeshes().empty());
        }
    }
    // Shortened by 3 bytes, the file is refused; once removed, loading the missing file fails too.
    const std::string good = m_world.ReadFile("Levels/T.flat");
    m_world.Write("Levels/T.flat", good.substr(0, good.size() - 3));
    CFlatObjectsMesh cut;
    EXPECT_FALSE(cut.LoadCache(CachePath()));
    m_world.Remove("Levels/T.flat");
    EXPECT_FALSE(cut.LoadCache(CachePath()));
}

}  // namespace
