/*
 * Draws the run-time triangle lists straight from their system-memory arrays, with one or two
 * textures, under the world mirrored in x. Before its indexed draw, each Render sets the textures,
 * the world transform and the vertex format itself. It relies only on the texture-stage operations
 * the model set.
 */
#include "engine/model/CCustomD3DMesh.h"

#include "engine/model/Bounds.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"

CMatrix MirroredWorld(const CMatrix& world)
{
    CMatrix mirror = IdentityMatrix;
    // The identity with m[0][0] = -1 is scaling (-1, 1, 1); the affine product negates the first
    // column of world.
    mirror.m[0][0] = -1.0f;
    return AffineMultiply(world, mirror);
}

CCustomD3DMesh::~CCustomD3DMesh() = default;

CBox CCustomD3DMesh::GetBoundingBox(const CMatrix&) const
{
    return EmptyBox();
}

void CCustomD3DMesh::Render(CRenderDevice& device, const CMatrix& world)
{
    if (vertices.empty() || indices.empty()) {
        return;
    }
    CRenderTexture* const d3dTexture = LockD3DTexture(texture);
    if (!d3dTexture) {
        return;
    }
    device.SetTexture(0, d3dTexture);
    device.SetTransform(TS_WORLD, MirroredWorld(world));
    device.SetVertexFormat(kCustomVertexFormat);
    // The triangle count is indices.size() / 3, so a partial last triangle is dropped: 7 indices
    // draw 2 triangles. The vertex count tells the device how many vertices the indices may reach.
    device.DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertices.size()),
                                  static_cast<uint32_t>(indices.size() / 3), indices.data(), vertices.data(),
                                  sizeof(tCustomVertex));
}

void CCustomD3DMesh2UVs::Render(CRenderDevice& device, const CMatrix& world)
{
    if (vertices2UVs.empty() || indices.empty()) {
        return;
    }
    CRenderTexture* const first = LockD3DTexture(texture);
    // Only a missing first texture stops the draw.
    if (!first) {
        return;
    }
    device.SetTexture(0, first);
    // Stage 1 takes whatever LockD3DTexture returns for texture2, which may be none.
    device.SetTexture(1, LockD3DTexture(texture2));
    device.SetTransform(TS_WORLD, MirroredWorld(world));
    device.SetVertexFormat(kCustomVertex2UVsFormat);
    device.DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, static_cast<uint32_t>(vertices2UVs.size()),
                                  static_cast<uint32_t>(indices.size() / 3), indices.data(), vertices2UVs.data(),
                                  sizeof(tCustomVertex2UVs));
}

void CCustomD3DMesh2UVs::SetTexture(int stage, const std::weak_ptr<CTexture>& newTexture)
{
    // Stage 0 writes the inherited texture member, the same one the one-argument SetTexture sets.
    if (stage == 0) {
        texture = newTexture;
    } else if (stage == 1) {
        texture2 = newTexture;
    }
}
