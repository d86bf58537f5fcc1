/*
 * Tests custom meshes by rendering into the test device and comparing the Describe strings of the
 * recorded calls. Each test runs inside a scene opened in SetUp and closed before the base
 * tear-down. Fill sizes a mesh's vertex array and zeroes its indices; Texture writes a 2x2 white
 * TGA and loads it through the texture cache. Each check clears the log first, so only the calls
 * of the one Render are compared.
 */
#include <gtest/gtest.h>

#include "engine/model/CCustomD3DMesh.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "tests/engine/model/ModelTestWorld.h"

namespace {

class CustomMesh : public ModelTestWorld
{
protected:
    void SetUp() override
    {
        ModelTestWorld::SetUp();
        m_device->BeginScene();
    }
    void TearDown() override
    {
        m_device->EndScene();
        ModelTestWorld::TearDown();
    }
    std::weak_ptr<CTexture> Texture(const char* name)
    {
        // Returns a weak pointer; the cache keeps ownership of the texture.
        return CTextureCache::Instance().GetTexture(Write(name, MakeTga(2, 2, 0xFFFFFFFFu)), tTextureDesc{});
    }
    template <class Mesh>
    void Fill(Mesh& mesh, size_t vertexCount, size_t indexCount);
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const tRenderCall& call : m_device->GetCallLog()) {
            calls.push_back(call.Describe());
        }
        return calls;
    }
};

// Each specialization picks the array that mesh type draws: vertices for one UV set, vertices2UVs
// for two.
template <>
void CustomMesh::Fill(CCustomD3DMesh& mesh, size_t vertexCount, size_t indexCount)
{
    mesh.vertices.resize(vertexCount);
    mesh.indices.assign(indexCount, 0);
}

template <>
void CustomMesh::Fill(CCustomD3DMesh2UVs& mesh, size_t vertexCount, size_t indexCount)
{
    mesh.vertices2UVs.resize(vertexCount);
    mesh.indices.assign(indexCount, 0);
}

TEST_F(CustomMesh, OneTextureSet)
{
    CCustomD3DMesh mesh;
    Fill(mesh, 3, 7);
    // Filling the mesh may log nothing, but the log is cleared so only Render's calls are checked.
    m_device->ClearCallLog();
    mesh.Render(*m_device, IdentityMatrix);
    EXPECT_TRUE(m_device->GetCallLog().empty()) << "no texture, no draw";

    const auto texture = Texture("Art\\one.tga");
    mesh.SetTexture(texture);
    const CMatrix world = MatrixTranslation(5, 0, 0);
    m_device->ClearCallLog();
    mesh.Render(*m_device, world);
    // Seven indices draw two whole triangles.
    const std::vector<std::string> expected = {"SetTexture 0 texture", "SetTransform 0", "SetVertexFormat 0x152",
                                               "DrawIndexedPrimitiveUP 4 0 3 2 36"};
    EXPECT_EQ(Calls(), expected);
    // Mirrored in x, translation included: drawn around x = -5.
    const CMatrix& drawn = m_device->GetCallLog()[1].matrix;
    EXPECT_EQ(drawn.m[3][0], -5.0f);
    EXPECT_EQ(drawn.m[0][0], -1.0f);
    EXPECT_EQ(drawn.m[1][1], 1.0f);

    // A texture with no vertices or indices still issues no calls at all.
    CCustomD3DMesh empty;
    empty.SetTexture(texture);
    m_device->ClearCallLog();
    empty.Render(*m_device, world);
    EXPECT_TRUE(m_device->GetCallLog().empty());

    // The box is taken under the translated world matrix; max x is checked by its exact bit
    // pattern.
    const CBox box = mesh.GetBoundingBox(world);
    EXPECT_EQ(FloatBits(box.vMax.x), 0xB4000000u);
    EXPECT_EQ(box.vMin.x, 0.0f);
}

TEST_F(CustomMesh, TwoTextureSets)
{
    CCustomD3DMesh2UVs mesh;
    Fill(mesh, 4, 6);
    // Gives vertices one entry to show that Render reads only vertices2UVs.
    mesh.vertices.resize(1);   // the one-set array is not drawn
    const auto first = Texture("Art\\first.tga");
    mesh.SetTexture(0, first);
    // Slot 2 is outside the two texture slots, so the call leaves texture2 unset.
    mesh.SetTexture(2, Texture("Art\\ignored.tga"));
    EXPECT_TRUE(mesh.texture2.expired());
    m_device->ClearCallLog();
    mesh.Render(*m_device, IdentityMatrix);
    // Stage 1 is set to null while only slot 0 has a texture.
    std::vector<std::string> expected = {"SetTexture 0 texture", "SetTexture 1 null", "SetTransform 0",
                                         "SetVertexFormat 0x242", "DrawIndexedPrimitiveUP 4 0 4 2 32"};
    EXPECT_EQ(Calls(), expected);

    mesh.SetTexture(1, Texture("Art\\second.tga"));
    m_device->ClearCallLog();
    mesh.Render(*m_device, IdentityMatrix);
    // Setting the second texture changes only stage 1's call.
    expected[1] = "SetTexture 1 texture";
    EXPECT_EQ(Calls(), expected);

    // Emptying the two-set array stops all drawing, even though vertices still holds one entry.
    mesh.vertices2UVs.clear();
    m_device->ClearCallLog();
    mesh.Render(*m_device, IdentityMatrix);
    EXPECT_TRUE(m_device->GetCallLog().empty());
}

}  // namespace
