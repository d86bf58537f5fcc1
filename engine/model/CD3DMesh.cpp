/*
 * Turns a parsed X-file mesh into drawable geometry. Create packs each vertex into the layout
 * chosen by the mesh's flags, copies its indices and subsets, and sets one material and an
 * optional texture per attribute. This system copy stays for the mesh's life. The first Render or
 * RestoreDeviceObjects makes device buffers from it, and InvalidateDeviceObjects drops them.
 * Bounds are computed once from the system copy and transformed on each request. GetDeferralData
 * copies the transformed vertices into a shared batch, but only for a mesh with one material and
 * the deferral layout.
 */
#include "engine/model/CD3DMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/MathTypes.h"
#include "engine/files/Paths.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/platform/xfile/XFileData.h"
#include "engine/platform/xfile/XFileReader.h"
#include "engine/texture/CTextureCache.h"
#include "engine/texture/RenderServices.h"

// The geometry as read, kept for the life of the mesh so that a new device
// costs a copy, not a read.
struct CD3DMesh::tSystemMesh
{
    uint32_t              iFormat = 0;
    // Bytes per vertex from VertexSizeOfFormat; Render and the bounds step through the packed
    // vertices by it.
    uint32_t              iStride = 0;
    uint32_t              iVertexCount = 0;
    // Packed records in the order Create writes them: position, then normal, colour and texture
    // coordinate, each only when present.
    std::vector<uint8_t>  vertices;
    std::vector<uint16_t> indices;
    std::vector<tXSubset> subsets;   // by attribute, ascending; an attribute may have none
};

namespace {

// Paths of texture names hold at most this many characters, as the file
// format's loaders always kept them.
constexpr size_t kMaxTextureNameLength = 259;

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    // Raw bytes are appended, so the order of the calls fixes the vertex layout.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

}  // namespace

// The name is cut to 511 characters.
CD3DMesh::CD3DMesh(const std::string& name) : m_sName(name.substr(0, 511)) {}

CD3DMesh::~CD3DMesh() = default;

uint32_t CD3DMesh::GetVertexFormat() const
{
    return m_system ? m_system->iFormat : 0;
}

tStatus CD3DMesh::Create(CRenderDevice*, const tXMesh& mesh, const std::string& basePath)
{
    // Failing here leaves m_system null, so the mesh draws nothing, reports empty bounds and
    // refuses deferral.
    if (!mesh.bLoaded || mesh.vertices.empty() || mesh.indices.empty()) {
        return STATUS_FAIL;
    }
    auto system = std::make_unique<tSystemMesh>();
    // Example: normals and texture coordinates without colours give XYZ | NORMAL | TEX1, and each
    // vertex then gets 12 + 12 + 8 = 32 bytes appended.
    system->iFormat = FVF_XYZ | (mesh.bHasNormals ? FVF_NORMAL : 0u) | (mesh.bHasColors ? FVF_DIFFUSE : 0u) |
                      (mesh.bHasTexCoords ? FVF_TEX1 : 0u);
    system->iStride      = VertexSizeOfFormat(system->iFormat);
    system->iVertexCount = static_cast<uint32_t>(mesh.vertices.size());
    system->vertices.reserve(static_cast<size_t>(system->iStride) * mesh.vertices.size());
    for (const tXVertex& v : mesh.vertices) {
        Append(system->vertices, &v.p3Position, sizeof(float) * 3);
        if (mesh.bHasNormals) {
            Append(system->vertices, &v.p3Normal, sizeof(float) * 3);
        }
        if (mesh.bHasColors) {
            Append(system->vertices, &v.dwColor, sizeof(uint32_t));
        }
        if (mesh.bHasTexCoords) {
            Append(system->vertices, &v.p2TexCoord, sizeof(float) * 2);
        }
    }
    system->indices = mesh.indices;
    system->subsets = mesh.subsets;

    // A mesh without a material list draws with one plain white material,
    // as its faces all carry attribute 0.
    std::vector<tXMaterial> materials = mesh.materials;
    if (materials.empty()) {
        tXMaterial plain;
        InitMaterial(plain.material, 1.0f, 1.0f, 1.0f, 1.0f);
        materials.push_back(plain);
    }
    m_materials.clear();
    m_textures.clear();
    m_materials.reserve(materials.size());
    // m_textures matches m_materials in size, so index i pairs material i with its texture. A
    // material without a texture name keeps an empty weak_ptr.
    m_textures.resize(materials.size());
    for (size_t i = 0; i < materials.size(); ++i) {
        tMaterial material = materials[i].material;
        if (material.specular.r + material.specular.g + material.specular.b <= kFloatEpsilon) {
            material.power = 0.0f;
        }
        m_materials.push_back(material);
        const std::string& name = materials[i].sTextureFilename;
        if (!name.empty()) {
            // The name is cut to kMaxTextureNameLength and resolved against basePath, the mesh's
            // file path.
            const std::string path = ResolveRelativePath(name.substr(0, kMaxTextureNameLength), basePath);
            m_textures[i] = CTextureCache::Instance().GetTexture(path, TEXTURE_DEFAULT, TEXTURE_DEFAULT, 0, 0, 0,
                                                                 POOL_MANAGED,
                                                                 TEXLOAD_FILTER_LINEAR | TEXLOAD_FILTER_DITHER,
                                                                 TEXTURE_DEFAULT, 0);
        }
    }
    // m_system is set only once everything is packed.
    m_system = std::move(system);
    return STATUS_OK;
}

bool CD3DMesh::MakeDeviceObjects(CRenderDevice* device)
{
    // Render calls this on every draw; once made, the buffers are reused.
    if (m_vertexBuffer) {
        return true;
    }
    if (!m_system || !device) {
        return false;
    }
    std::unique_ptr<CVertexBuffer> vertexBuffer;
    std::unique_ptr<CIndexBuffer>  indexBuffer;
    const uint32_t vertexBytes = static_cast<uint32_t>(m_system->vertices.size());
    const uint32_t indexBytes  = static_cast<uint32_t>(m_system->indices.size() * sizeof(uint16_t));
    void*          data = nullptr;
    // On any failure the locals die, the members stay null and the next Render tries again.
    if (StatusFailed(device->CreateVertexBuffer(vertexBytes, 0, m_system->iFormat, POOL_DEFAULT, vertexBuffer)) ||
        StatusFailed(device->CreateIndexBuffer(indexBytes, 0, POOL_DEFAULT, indexBuffer))) {
        return false;
    }
    if (StatusFailed(vertexBuffer->Lock(0, 0, data, 0))) {
        return false;
    }
    std::memcpy(data, m_system->vertices.data(), vertexBytes);
    vertexBuffer->Unlock();
    if (StatusFailed(indexBuffer->Lock(0, 0, data, 0))) {
        return false;
    }
    std::memcpy(data, m_system->indices.data(), indexBytes);
    indexBuffer->Unlock();
    // The buffers become the mesh's only after both are filled.
    m_vertexBuffer = std::move(vertexBuffer);
    m_indexBuffer  = std::move(indexBuffer);
    // The bounds come from the system copy, and ComputeBounds runs its body only once.
    ComputeBounds();
    return true;
}

void CD3DMesh::RestoreDeviceObjects(CRenderDevice& device)
{
    if (!m_system) {
        return;
    }
    // The old buffers must go first, or MakeDeviceObjects would return at once on the existing
    // vertex buffer.
    InvalidateDeviceObjects();
    MakeDeviceObjects(&device);
}

void CD3DMesh::InvalidateDeviceObjects()
{
    // m_system stays, so the next Render or RestoreDeviceObjects rebuilds from it.
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

void CD3DMesh::Destroy()
{
    InvalidateDeviceObjects();
    m_system.reset();
    m_materials.clear();
    m_textures.clear();
}

void CD3DMesh::ComputeBounds()
{
    if (m_bBoundsComputed || !m_system) {
        return;
    }
    // The flag is set before computing: if either helper fails, the box and sphere keep the values
    // they had and are never retried.
    m_bBoundsComputed = true;
    // The system copy holds the same vertices as the device's, and is there
    // while the device is lost or not made yet.
    CVector3 p3Min, p3Max, p3Centre;
    float    fRadius = 0.0f;
    const uint8_t* data = m_system->vertices.data();
    if (ComputeBoundingBox(data, m_system->iVertexCount, m_system->iStride, p3Min, p3Max) &&
        ComputeBoundingSphere(data, m_system->iVertexCount, m_system->iStride, p3Centre, fRadius)) {
        m_box.vMin         = p3Min;
        m_box.vMax         = p3Max;
        m_sphere.p3Centre  = p3Centre;
        m_sphere.fRadius   = fRadius;
        m_sphere.fRadiusSq = fRadius * fRadius;
    }
}

CBox CD3DMesh::GetBoundingBox(const CMatrix& matrix)
{
    if (!m_system) {
        return EmptyBox();
    }
    ComputeBounds();
    // The stored box is in mesh space; TransformBox boxes its moved corners, so a rotation can
    // enlarge it.
    return TransformBox(m_box, matrix);
}

tSphere CD3DMesh::GetBoundingSphere(const CMatrix& m)
{
    tSphere out;
    if (!m_system) {
        return out;
    }
    ComputeBounds();
    out.p3Centre  = TransformPointAffine(m_sphere.p3Centre, m);
    float largest = 0.0f;
    for (int row = 0; row < 3; ++row) {
        // The radius scales by the longest of the first three rows, the largest axis scale.
        // Example: scaling (2, 1, 3) gives squared lengths 4, 1 and 9, so radius 1 becomes 3.
        largest = std::max(largest, m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] +
                                        m.m[row][2] * m.m[row][2]);
    }
    out.fRadius   = m_sphere.fRadius * std::sqrt(largest);
    out.fRadiusSq = out.fRadius * out.fRadius;
    return out;
}

tStatus CD3DMesh::Render(CRenderDevice& device)
{
    if (!MakeDeviceObjects(&device)) {
        return STATUS_FAIL;
    }
    // MakeDeviceObjects succeeded, so m_system and both buffers exist here.
    device.SetStreamSource(m_vertexBuffer.get(), m_system->iStride);
    device.SetIndices(m_indexBuffer.get(), 0);
    device.SetVertexFormat(m_system->iFormat);
    // Each material sets its material and texture once, then draws every non-empty subset with
    // that attribute. A subset whose attribute has no material is never drawn.
    for (uint32_t i = 0; i < m_materials.size(); ++i) {
        device.SetMaterial(m_materials[i]);
        device.SetTexture(0, LockD3DTexture(m_textures[i]));
        for (const tXSubset& subset : m_system->subsets) {
            if (subset.iAttribute == i && subset.iFaceCount > 0) {
                // Faces are triangles of three indices, so face start × 3 gives the first index.
                device.DrawIndexedPrimitive(PT_TRIANGLELIST, subset.iVertexStart, subset.iVertexCount,
                                            subset.iFaceStart * 3, subset.iFaceCount);
            }
        }
    }
    return STATUS_OK;
}

bool CD3DMesh::GetDeferralData(tMaterial& material, std::weak_ptr<CTexture>& texture,
                               std::vector<tDeferralVertex>& vertices, std::vector<uint16_t>& indices,
                               const CMatrix& matrix)
{
    // Refuses outputs that already hold a texture or geometry, so only one mesh feeds a batch, and
    // refuses a mesh with more than one material.
    if (LockD3DTexture(texture) != nullptr || !vertices.empty() || !indices.empty() || m_materials.size() != 1) {
        return false;
    }
    // Other layouts would be read past their records; such a file is simply
    // not batched. The system copy is read: it is the device's twin and is
    // there while the device is lost.
    if (!m_system || m_system->iFormat != kDeferralVertexFormat) {
        return false;
    }
    material = m_materials[0];
    texture  = m_textures[0];
    const uint32_t count = m_system->iVertexCount;
    vertices.resize(count);
    // With the format matched, the packed records are copied as tDeferralVertex in one block.
    std::memcpy(vertices.data(), m_system->vertices.data(), sizeof(tDeferralVertex) * count);
    for (tDeferralVertex& v : vertices) {
        const CVector3 p = TransformPointAffine(CVector3(v.x, v.y, v.z), matrix);
        // Positions take the full affine transform with translation; normals go through
        // Vec3TransformNormal.
        const CVector3 n = Vec3TransformNormal(CVector3(v.nx, v.ny, v.nz), matrix);
        v.x = p.x, v.y = p.y, v.z = p.z;
        v.nx = n.x, v.ny = n.y, v.nz = n.z;
    }
    // The indices are copied unchanged: the outputs were empty, so vertex numbering starts at 0.
    indices = m_system->indices;
    return true;
}
