#include "Source/Level/CFlatObjectsMesh.h"

#include <algorithm>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"

void tFlatRect::Grow(float x, float y)
{
    left   = std::min(left, x);
    top    = std::min(top, y);
    right  = std::max(right, x);
    bottom = std::max(bottom, y);
}

void tFlatRect::Grow(const tFlatRect& o)
{
    left   = std::min(left, o.left);
    top    = std::min(top, o.top);
    right  = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

CFlatObjectsMesh::CFlatObjectsMesh() : m_worldMatrix(IdentityMatrix)
{
    m_worldMatrix.m[0][0] = -1.0f;
}

CFlatObjectsMesh::~CFlatObjectsMesh() = default;

void CFlatObjectsMesh::GenerateVisMeshes(const CLevel& /*level*/) { Clear(); }
bool CFlatObjectsMesh::SaveCache(const std::string& /*path*/) const { return false; }
bool CFlatObjectsMesh::LoadCache(const std::string& /*path*/) { Clear(); return false; }
void CFlatObjectsMesh::Clear()
{
    m_meshes.clear();
    m_cells.clear();
    m_batches.clear();
}
void CFlatObjectsMesh::Render(CRenderDevice& /*device*/, const CVector3& /*viewOrigin*/) {}
void CFlatObjectsMesh::RenderRect(CRenderDevice& /*device*/, const tLevelRect& /*rect*/) {}
int CFlatObjectsMesh::InvalidateDeviceObjects()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
    return 0;
}
void CFlatObjectsMesh::AddMesh(tFlatMesh mesh) { m_meshes.push_back(std::move(mesh)); }
void CFlatObjectsMesh::BuildCells() {}
void CFlatObjectsMesh::RebuildBatches() {}
bool CFlatObjectsMesh::ReadCachePayload(CLevelCacheReader& /*reader*/) { return false; }
