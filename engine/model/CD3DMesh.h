#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/CMaterial.h"
#include "engine/base/Status.h"
#include "engine/model/Bounds.h"

class CRenderDevice;
class CVertexBuffer;
class CIndexBuffer;
class CTexture;
struct tXMesh;

// A vertex of the deferral form and of the usual mesh: position, normal,
// texture coordinates (vertex format XYZ | NORMAL | TEX1).
struct tDeferralVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(tDeferralVertex) == 32, "tDeferralVertex is 32 bytes");

constexpr uint32_t kDeferralVertexFormat = 0x112;

// One Mesh object of an X file. Keeps its geometry twice: in system memory,
// made once from the file, and on the device (vertex and index buffers in the
// default pool), made from the first whenever needed and dropped when the
// device is lost. With it: the file's materials, one weak texture reference
// per material (from the texture cache), a box and a sphere computed once.
// Subset i draws with material i. Main thread only.
class CD3DMesh
{
public:
    explicit CD3DMesh(const std::string& name);
    virtual ~CD3DMesh();
    CD3DMesh(const CD3DMesh&) = delete;
    CD3DMesh& operator=(const CD3DMesh&) = delete;

    // Takes the geometry and materials of a mesh the reader made; textures
    // are resolved against `basePath` (the X file's path) and asked of the
    // texture cache. STATUS_FAIL for a mesh the reader could not use: it then
    // has no geometry and draws nothing.
    tStatus Create(CRenderDevice* device, const tXMesh& mesh, const std::string& basePath);

    // Draws every subset with its material and stage-0 texture; sets nothing
    // else. STATUS_FAIL when there is no device geometry and none can be made.
    tStatus Render(CRenderDevice& device);

    void RestoreDeviceObjects(CRenderDevice& device);
    void InvalidateDeviceObjects();
    // Releases both copies, the materials and the texture references.
    void Destroy();

    // Fills the box and sphere from the geometry, once in the mesh's life
    // (the first time device geometry is made or a bound is asked).
    void ComputeBounds();
    // The own box (empty before the bounds are computed).
    const CBox& GetBoundingBox() const { return m_box; }
    // The box under a matrix (its eight corners moved); the empty box for a
    // mesh without geometry. Needs no device.
    CBox GetBoundingBox(const CMatrix& matrix);
    // The sphere under a matrix: centre moved, radius scaled by the largest
    // axis scale; the zero sphere without geometry.
    tSphere GetBoundingSphere(const CMatrix& matrix);
    const tSphere& GetBoundingSphere() const { return m_sphere; }

    // Gives the one material, its texture and the geometry under `matrix` to
    // outputs that are still empty. False (outputs untouched) for a mesh with
    // another number of materials than one, another vertex format than
    // XYZ | NORMAL | TEX1, or outputs that already hold something.
    bool GetDeferralData(tMaterial& material, std::weak_ptr<CTexture>& texture,
                         std::vector<tDeferralVertex>& vertices, std::vector<uint16_t>& indices,
                         const CMatrix& matrix);

    const std::string& GetName() const { return m_sName; }
    bool               HasGeometry() const { return m_system != nullptr; }
    bool               HasDeviceObjects() const { return m_vertexBuffer != nullptr; }
    uint32_t           GetVertexFormat() const;
    uint32_t           GetMaterialCount() const { return static_cast<uint32_t>(m_materials.size()); }
    // Callers that reach the mesh through the file change these in place.
    std::vector<tMaterial>&               Materials() { return m_materials; }
    std::vector<std::weak_ptr<CTexture>>& Textures() { return m_textures; }

private:
    struct tSystemMesh;
    bool MakeDeviceObjects(CRenderDevice* device);

    std::string                          m_sName;
    std::unique_ptr<tSystemMesh>         m_system;
    std::unique_ptr<CVertexBuffer>       m_vertexBuffer;
    std::unique_ptr<CIndexBuffer>        m_indexBuffer;
    std::vector<tMaterial>               m_materials;
    std::vector<std::weak_ptr<CTexture>> m_textures;
    CBox                                 m_box = EmptyBox();
    tSphere                              m_sphere;
    bool                                 m_bBoundsComputed = false;
};
