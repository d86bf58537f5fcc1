#include "Source/Level/CTerrainMesh.h"

#include <cfloat>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"

tTerrainCell::tTerrainCell()
{
    diamond.fill(FLT_MAX);
}

CTerrainMesh::CTerrainMesh() : m_cells(kRenderCellCount), m_worldMatrix(IdentityMatrix)
{
    m_worldMatrix.m[0][0] = -1.0f;
}

CTerrainMesh::~CTerrainMesh() = default;

void CTerrainMesh::Build(const CLevel& level) { m_level = &level; Clear(); }
bool CTerrainMesh::SaveCache(const std::string& /*path*/) const { return false; }
bool CTerrainMesh::LoadCache(const CLevel& level, const std::string& /*path*/) { m_level = &level; Clear(); return false; }
void CTerrainMesh::Clear()
{
    for (tTerrainCell& cell : m_cells) {
        cell.batches.clear();
    }
}
bool CTerrainMesh::UpdateSwitchedTextures() { return false; }
void CTerrainMesh::Render(CRenderDevice& /*device*/, const CVector3& /*viewOrigin*/) {}
void CTerrainMesh::RenderRect(CRenderDevice& /*device*/, const tLevelRect& /*rect*/) {}
int CTerrainMesh::InvalidateDeviceObjects()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    return 0;
}
bool CTerrainMesh::IsDiamondVisible(const std::array<float, tTerrainCell::DIAMOND_COUNT>& /*diamond*/, float, float,
                                    float, float)
{
    return false;
}
void CTerrainMesh::MergeBatches(std::vector<tTerrainBatch>& /*batches*/) {}
bool CTerrainMesh::ReadCachePayload(CLevelCacheReader& /*reader*/) { return false; }
bool CTerrainMesh::LoadTextureTable() { return false; }
size_t CTerrainMesh::GetTextureCount() { return 0; }
const tTerrainTexture* CTerrainMesh::GetTexture(int32_t /*pattern*/) { return nullptr; }
const tTerrainTexture& CTerrainMesh::GetMaskTexture()
{
    static const tTerrainTexture s_mask;
    return s_mask;
}
void CTerrainMesh::ResetTextureTable() {}
