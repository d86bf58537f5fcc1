#include "engine/model/CModel.h"

#include "engine/platform/render/CRenderDevice.h"

void CModel::Update()
{
    ++m_iUpdates;
    if (iFrameCount > 0 && ++iFrame >= iFrameCount) {
        iFrame = 0;
    }
}

void CModel::Render(CRenderDevice* device, const CMatrix& world)
{
    ++m_iRenders;
    m_lastWorld = world;
    if (!device || b3LocalBB.vMin.x > b3LocalBB.vMax.x || b3LocalBB.vMin.y > b3LocalBB.vMax.y) {
        return;
    }
    struct tVertex { float x, y, z; uint32_t color; };
    const CBox& b = b3LocalBB;
    const tVertex quad[4] = {{b.vMin.x, b.vMin.y, b.vMin.z, dwTextureFactor},
                             {b.vMax.x, b.vMin.y, b.vMin.z, dwTextureFactor},
                             {b.vMin.x, b.vMax.y, b.vMin.z, dwTextureFactor},
                             {b.vMax.x, b.vMax.y, b.vMin.z, dwTextureFactor}};
    device->SetTransform(TS_WORLD, world);
    device->SetVertexFormat(FVF_XYZ | FVF_DIFFUSE);
    device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(tVertex));
}

bool CModel::IsPointInsideClipPlanes(float x, float y, float z) const
{
    for (const CPlane& p : clipPlanes) {
        if (!(p.a * x + p.b * y + p.c * z + p.d > 0.0f)) {
            return false;
        }
    }
    return true;
}

bool CModel::GetMeshArrays(const std::vector<tMeshVertex>*& vertices, const std::vector<uint16_t>*& indices) const
{
    if (!m_bHasMeshFile) {
        return false;
    }
    vertices = &m_vertices;
    indices = &m_indices;
    return true;
}

void CModel::SetMesh(std::vector<tMeshVertex> vertices, std::vector<uint16_t> indices)
{
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_bHasMeshFile = true;
}

void CModel::SetTexture(tTexelImage image)
{
    m_texture = std::move(image);
    m_bHasTexture = true;
}
