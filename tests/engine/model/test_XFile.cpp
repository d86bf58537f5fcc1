#include <gtest/gtest.h>

#include <cfloat>

#include "engine/model/CD3DFile.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"
#include "tests/engine/model/XText.h"
#include "tests/engine/texture/ResourceTestWorld.h"

namespace {

class XFileTest : public ResourceTestWorld
{
protected:
    // Reads `text` written as Models\<name> into a new file.
    std::unique_ptr<CD3DFile> Load(const std::string& name, const std::string& text, tStatus expected = STATUS_OK)
    {
        const std::string path = Write("Models\\" + name, text);
        auto file = std::make_unique<CD3DFile>();
        // Creation returns the status but the object is returned even on failure, so the caller
        // can still destroy it.
        EXPECT_EQ(file->Create(m_device.get(), path), expected);
        return file;
    }
    void TearDown() override
    {
        // Only files moved into m_files are destroyed here, and before the base fixture tears its
        // world down.
        for (auto& file : m_files) {
            file->Destroy();
        }
        ResourceTestWorld::TearDown();
    }
    std::vector<std::unique_ptr<CD3DFile>> m_files;
};

void ExpectBox(const CBox& box, CVector3 min, CVector3 max)
{
    EXPECT_FLOAT_EQ(box.vMin.x, min.x);
    EXPECT_FLOAT_EQ(box.vMin.y, min.y);
    EXPECT_FLOAT_EQ(box.vMin.z, min.z);
    EXPECT_FLOAT_EQ(box.vMax.x, max.x);
    EXPECT_FLOAT_EQ(box.vMax.y, max.y);
    EXPECT_FLOAT_EQ(box.vMax.z, max.z);
}

// Exact comparison with both corners of EmptyBox, meaning nothing was merged into the box.
bool IsEmptyBox(const CBox& box)
{
    const CBox empty = EmptyBox();
    return box.vMin == empty.vMin && box.vMax == empty.vMax;
}

TEST_F(XFileTest, FramesKeepTheirMatricesAndChildrenComeReversed)
{
    auto file = Load("tree.x", XFile(XFrameMoved("A", 10, 0, 0, XMesh("AMesh", 1, 0, 0, {""})) +
                                     XFrame("B", XMesh("BMesh", 1, 0, 0, {""}) + XFrame("C", "") + XFrame("D", ""))));
    EXPECT_EQ(file->GetName(), "CD3DFile_Root");
    // The root always carries the mirror that flips x.
    EXPECT_EQ(file->GetMatrix(), MirrorXMatrix());
    ASSERT_NE(file->GetFirstChild(), nullptr);
    const CD3DFrame& b = *file->GetFirstChild();
    EXPECT_EQ(b.GetName(), "B");
    EXPECT_EQ(b.GetMatrix(), MirrorXMatrix());   // no matrix in the file: the mirror
    ASSERT_NE(b.GetNext(), nullptr);
    EXPECT_EQ(b.GetNext()->GetName(), "A");
    // A keeps the matrix from the file: translation 10 in row 3 and an unmirrored x scale of 1.
    EXPECT_EQ(b.GetNext()->GetMatrix().m[3][0], 10.0f);
    EXPECT_EQ(b.GetNext()->GetMatrix().m[0][0], 1.0f);
    ASSERT_NE(b.GetFirstChild(), nullptr);
    EXPECT_EQ(b.GetFirstChild()->GetName(), "D");
    EXPECT_EQ(b.GetFirstChild()->GetNext()->GetName(), "C");
    EXPECT_EQ(file->GetFrameCount(), 0);

    // -1: both frames (B mirrored to x in [-1, 0], A moved to [10, 11]);
    // any other index: only the first top-level frame, B.
    ExpectBox(file->GetBoundingBox(IdentityMatrix, -1), {-1, 0, 0}, {11, 1, 0});
    ExpectBox(file->GetBoundingBox(IdentityMatrix, 0), {-1, 0, 0}, {0, 1, 0});
    m_files.push_back(std::move(file));
}

TEST_F(XFileTest, TheRootMirrorAppliesWhenDrawingOnly)
{
    auto file = Load("quad.x", XFile(XMesh("Quad", 1, 2, 0, {""})));
    // Bounds come from the raw vertices, so the quad at x 2 to 3 stays at 2 to 3 rather than at -3
    // to -2.
    ExpectBox(file->GetBoundingBox(IdentityMatrix), {2, 0, 0}, {3, 1, 0});
    tMaterial                      material;
    std::weak_ptr<CTexture>        texture;
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    ASSERT_TRUE(file->GetDeferralInfo(material, texture));
    ASSERT_TRUE(file->GetMeshArrays(vertices, indices));
    // One quad: four vertices and two triangles of three indices.
    ASSERT_EQ(vertices->size(), 4u);
    EXPECT_EQ((*vertices)[0].x, 2.0f);
    EXPECT_EQ(indices->size(), 6u);

    CMatrix world = IdentityMatrix;
    world.m[3][1] = 5.0f;
    m_device->BeginScene();
    // Cleared inside the scene so the count covers only this Render call.
    m_device->ClearCallLog();
    file->Render(*m_device, world);
    m_device->EndScene();
    const CMatrix& drawn = m_device->GetTransform(TS_WORLD);
    // Mirror times world: the mirror's translation row is zero, so x scale becomes -1 while the
    // world's y translation of 5 carries through unchanged.
    EXPECT_EQ(drawn.m[0][0], -1.0f);
    EXPECT_EQ(drawn.m[3][1], 5.0f);
    EXPECT_EQ(CountCalls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 1);
    m_files.push_back(std::move(file));
}

TEST_F(XFileTest, DollarFramesLoadButNeitherDrawNorCount)
{
    auto file = Load("shadowonly.x", XFile(XFrame("$ShadowModel", XMesh("Shadow", 1, 0, 0, {""}))));
    // The frame's mesh loads but adds nothing to the box, and the sphere keeps radius 0.
    EXPECT_TRUE(IsEmptyBox(file->GetBoundingBox(IdentityMatrix)));
    EXPECT_EQ(file->GetBoundingSphere(IdentityMatrix).fRadius, 0.0f);
    ASSERT_NE(file->GetFirstChild()->GetMesh(), nullptr);

    // SetTexture reaches the hidden mesh too.
    Write("Models\\bark.tga", MakeTga(2, 2, 0xFFFFFFFF));
    const std::shared_ptr<CTexture> bark = CTextureCache::Instance().GetTexture("Models\\bark.tga", tTextureDesc{});
    file->SetTexture(bark);
    EXPECT_EQ(file->GetFirstChild()->GetMesh()->Textures()[0].lock(), bark);

    m_device->BeginScene();
    m_device->ClearCallLog();
    file->Render(*m_device, IdentityMatrix);
    m_device->EndScene();
    EXPECT_EQ(CountCalls(tRenderCall::DRAW_INDEXED_PRIMITIVE), 0);

    tMaterial               material;
    std::weak_ptr<CTexture> texture;
    EXPECT_TRUE(file->GetDeferralInfo(material, texture));   // nothing visited: deferrable, all zero
    EXPECT_EQ(material.diffuse.r, 0.0f);
    m_files.push_back(std::move(file));
}

// Two meshes in one frame or at the top level, truncated text and non-X text all make Create fail.
TEST_F(XFileTest, RefusedFiles)
{
    const struct { const char* name; std::string text; } cases[] = {
        {"two meshes in a frame", XFile(XFrame("F", XMesh("M1", 1, 0, 0, {""}) + XMesh("M2", 1, 0, 0, {""})))},
        {"two meshes at the top", XFile(XMesh("M1", 1, 0, 0, {""}) + XMesh("M2", 1, 0, 0, {""}))},
        {"damaged", "xof 0303txt 0032\nFrame F { Mesh {"},
        {"not an X file", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Load("bad.x", c.text, STATUS_FAIL);
        file->Destroy();
    }
    auto missing = std::make_unique<CD3DFile>();
    // A path that was never written also fails.
    EXPECT_EQ(missing->Create(m_device.get(), EnginePath("Models\\none.x")), STATUS_FAIL);
}

TEST_F(XFileTest, LongSiblingListsNeedNoDeepRecursion)
{
    std::string frames;
    // Fifty thousand empty sibling frames before one with a mesh; loading, bounding and destroying
    // must walk them without recursing once per sibling.
    for (int i = 0; i < 50000; ++i) {
        frames += "Frame F" + std::to_string(i) + " {}\n";
    }
    auto file = Load("many.x", XFile(frames + XFrame("Last", XMesh("M", 1, 0, 0, {""}))));
    // Only Last has a mesh, mirrored to x -1 to 0.
    ExpectBox(file->GetBoundingBox(IdentityMatrix), {-1, 0, 0}, {0, 1, 0});
    file->Destroy();
    EXPECT_EQ(file->GetFirstChild(), nullptr);
    // And a tree never destroyed goes as well.
    file = Load("many.x", XFile(frames));
    // This tree is dropped without Destroy, so the destructor must free the long list itself.
    file.reset();
}

TEST_F(XFileTest, AMeshOfTooManyVerticesStaysWithoutGeometry)
{
    // 16,384 quads: 65,536 vertices, one past what 16-bit indices reach.
    auto file = Load("huge.x", XFile(XFrame("Big", XMesh("Huge", 16384, 0, 0, {""})) +
                                     XFrame("Small", XMesh("Small", 1, 0, 0, {""}))));
    // Children come reversed, so Small is first and Big is next.
    const CD3DFrame& big = *file->GetFirstChild()->GetNext();
    ASSERT_EQ(big.GetName(), "Big");
    ASSERT_NE(big.GetMesh(), nullptr);
    EXPECT_FALSE(big.GetMesh()->HasGeometry());
    EXPECT_EQ(big.GetMesh()->Render(*m_device), STATUS_FAIL);
    // The rest of the file loads and counts.
    ExpectBox(file->GetBoundingBox(IdentityMatrix), {-1, 0, 0}, {0, 1, 0});
    m_files.push_back(std::move(file));
}

TEST_F(XFileTest, DeferralFormRefusals)
{
    // Two materials in one mesh, meshes in nested frames, and a root mesh beside a frame's mesh
    // each stop the deferral form.
    const struct { const char* name; std::string text; } cases[] = {
        {"two materials", XFile(XFrame("F", XMesh("M", 2, 0, 0, {"", ""})))},
        {"two meshes", XFile(XFrame("F", XMesh("M", 1, 0, 0, {""}) + XFrame("G", XMesh("N", 1, 0, 0, {""}))))},
        {"root mesh and a frame's", XFile(XMesh("R", 1, 0, 0, {""}) + XFrame("F", XMesh("M", 1, 0, 0, {""})))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto                    file = Load("refuse.x", c.text);
        tMaterial               material;
        std::weak_ptr<CTexture> texture;
        EXPECT_FALSE(file->GetDeferralInfo(material, texture));
        // The refusal is remembered, so a second call gives the same answer.
        EXPECT_FALSE(file->GetDeferralInfo(material, texture));   // for good
        EXPECT_FALSE(file->IsDeferrable());
        const std::vector<tDeferralVertex>* vertices = nullptr;
        const std::vector<uint16_t>*        indices = nullptr;
        // Mesh arrays still come back when deferral is refused.
        EXPECT_TRUE(file->GetMeshArrays(vertices, indices));
        m_files.push_back(std::move(file));
    }
}

TEST_F(XFileTest, DeferralFormTakesTheFrameMatricesButNotTheRoot)
{
    // Two top-level frames: only the file's last one (the list's first) is
    // visited, so the file stays deferrable.
    auto file = Load("defer.x", XFile(XFrame("Skipped", XMesh("S", 1, 0, 0, {""})) +
                                      XFrameMoved("Taken", 0, 0, 7, XMesh("T", 1, 0, 0, {"wood.tga"}, 0.5f))));
    Write("Models\\wood.tga", MakeTga(2, 2, 0xFFFFFFFF));
    tMaterial               material;
    std::weak_ptr<CTexture> texture;
    ASSERT_TRUE(file->GetDeferralInfo(material, texture));
    EXPECT_EQ(material.power, 25.0f);   // a specular colour keeps the power
    const std::vector<tDeferralVertex>* vertices = nullptr;
    const std::vector<uint16_t>*        indices = nullptr;
    file->GetMeshArrays(vertices, indices);
    ASSERT_EQ(vertices->size(), 4u);
    // Taken's translation of 7 in z is baked into the vertex, while the root mirror is not.
    EXPECT_EQ((*vertices)[0].z, 7.0f);
    EXPECT_EQ((*vertices)[0].nz, -1.0f);
    m_files.push_back(std::move(file));
}

TEST_F(XFileTest, MaterialsAndTheirTextures)
{
    Write("Models\\Trees\\wood.tga", MakeTga(2, 2, 0xFFFFFFFF));
    // Texture names resolve next to the .x file, in Models\Trees.
    auto file = Load("Trees\\oak.x", XFile(XMesh("Oak", 3, 0, 0, {"wood.tga", "", "missing.tga"})));
    CD3DMesh* mesh = file->GetMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetMaterialCount(), 3u);
    EXPECT_EQ(mesh->Materials()[0].power, 0.0f);   // black specular: no power
    EXPECT_NE(CTextureCache::Instance().Find(EnginePath("Models\\Trees\\wood.tga")), nullptr);
    // The empty name leaves the second slot with no texture.
    EXPECT_TRUE(mesh->Textures()[1].expired());

    // Subsets in order, each with its material and texture (the missing one
    // and the none draw untextured).
    m_device->BeginScene();
    m_device->ClearCallLog();
    file->Render(*m_device, IdentityMatrix);
    m_device->EndScene();
    std::vector<std::string> sequence;
    for (const tRenderCall& call : m_device->GetCallLog()) {
        if (call.kind == tRenderCall::SET_MATERIAL) {
            sequence.push_back("material");
        } else if (call.kind == tRenderCall::SET_TEXTURE) {
            sequence.push_back(call.b ? "texture" : "no texture");
        } else if (call.kind == tRenderCall::DRAW_INDEXED_PRIMITIVE) {
            // Each subset is one quad of six indices, so call.d / 6 gives 0, 1, 2 for the three
            // subsets.
            sequence.push_back("draw " + std::to_string(call.d / 6));
        }
    }
    const std::vector<std::string> expected = {"material", "texture",    "draw 0", "material", "no texture",
                                               "draw 1",   "material",   "no texture", "draw 2"};
    EXPECT_EQ(sequence, expected);
    m_files.push_back(std::move(file));
}

TEST_F(XFileTest, DeviceObjectsFollowTheDevice)
{
    auto file = Load("quad.x", XFile(XFrame("F", XMesh("Quad", 1, 0, 0, {""}))));
    file->RestoreDeviceObjects(*m_device);
    EXPECT_TRUE(file->GetFirstChild()->GetMesh()->HasDeviceObjects());
    // Default-pool buffers hold the reset back until they are dropped.
    EXPECT_NE(m_device->Reset(m_device->GetPresentParams()), STATUS_OK);
    file->InvalidateDeviceObjects();
    EXPECT_FALSE(file->GetFirstChild()->GetMesh()->HasDeviceObjects());
    EXPECT_EQ(m_device->Reset(m_device->GetPresentParams()), STATUS_OK);
    // Zeroes the violation count after the refused reset so later checks start from zero.
    m_device->ResetViolationCount();
    // The bounds survive; the next draw makes the buffers again.
    ExpectBox(file->GetBoundingBox(IdentityMatrix), {-1, 0, 0}, {0, 1, 0});
    m_device->BeginScene();
    file->Render(*m_device, IdentityMatrix);
    m_device->EndScene();
    EXPECT_TRUE(file->GetFirstChild()->GetMesh()->HasDeviceObjects());

    file->Destroy();
    // Destroy empties the tree, and the bounds then read as the empty box.
    EXPECT_EQ(file->GetFirstChild(), nullptr);
    EXPECT_TRUE(IsEmptyBox(file->GetBoundingBox(IdentityMatrix)));
}

TEST(Bounds, BoxMerge)
{
    const CBox empty = EmptyBox();
    CBox       valid;
    valid.vMin = {0, 0, 0};
    valid.vMax = {1, 1, 1};
    CBox other;
    other.vMin = {-1, 2, 0};
    other.vMax = {0, 3, 0.5f};

    CBox running = valid;
    // Merging an empty box changes nothing, and merging into an empty box copies the other box.
    MergeBox(running, empty);
    ExpectBox(running, {0, 0, 0}, {1, 1, 1});
    running = empty;
    MergeBox(running, valid);
    ExpectBox(running, {0, 0, 0}, {1, 1, 1});
    MergeBox(running, other);
    // Component-wise min and max: x -1 from other, y 3 from other, z 1 from valid.
    ExpectBox(running, {-1, 0, 0}, {1, 3, 1});
    EXPECT_FALSE(IsBoxValid(empty));
    // The empty box's max sits below zero, so it fails the validity test even against a zero min.
    EXPECT_EQ(empty.vMax.x, -FLT_EPSILON);
}

TEST(Bounds, SphereMerge)
{
    const auto sphere = [](float x, float r) {
        tSphere s;
        s.p3Centre = {x, 0, 0};
        s.fRadius = r;
        s.fRadiusSq = r * r;
        return s;
    };
    // A default sphere counts as empty, so the first merge takes the other sphere whole.
    tSphere running = tSphere();
    MergeSphere(running, sphere(1, 2));
    EXPECT_EQ(running.fRadius, 2.0f);
    MergeSphere(running, sphere(1, 1));   // same centre, inside: no division by zero
    EXPECT_EQ(running.fRadius, 2.0f);
    MergeSphere(running, sphere(1, 3));   // same centre, around it
    EXPECT_EQ(running.fRadius, 3.0f);
    // Centre 1 radius 3 spans -2 to 4, and centre 7 radius 1 spans 6 to 8; together -2 to 8 gives
    // centre 3 and radius 5, with radius squared 25.
    MergeSphere(running, sphere(7, 1));   // apart: spans -2 .. 8
    EXPECT_FLOAT_EQ(running.fRadius, 5.0f);
    EXPECT_FLOAT_EQ(running.p3Centre.x, 3.0f);
    EXPECT_FLOAT_EQ(running.fRadiusSq, 25.0f);
    MergeSphere(running, tSphere());
    EXPECT_FLOAT_EQ(running.fRadius, 5.0f);
}

}  // namespace
