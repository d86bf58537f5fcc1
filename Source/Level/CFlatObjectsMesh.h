#pragma once
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CTerrainMesh.h"
#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

class CIndexBuffer;
class CLevel;
class CLevelCacheReader;
class CRenderDevice;
class CTexture;
class CVertexBuffer;

// A float rectangle: left, top, right, bottom. Empty grows from the largest
// float down, so the first point sets it.
struct tFlatRect
{
    float left   = FLT_MAX;
    float top    = FLT_MAX;
    float right  = -FLT_MAX;
    float bottom = -FLT_MAX;

    bool IsValid() const { return left <= right && top <= bottom; }
    void Grow(float x, float y);
    void Grow(const tFlatRect& o);
    bool operator==(const tFlatRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Position and one set of texture coordinates.
struct tFlatVertex
{
    float x = 0.0f, y = 0.0f, z = 0.5f;
    float tu = 0.0f, tv = 0.0f;
};
static_assert(sizeof(tFlatVertex) == 20, "the cache and the vertex buffer hold them as they stand");

// One flat object's geometry in level coordinates.
struct tFlatMesh
{
    tFlatRect                 rect;
    std::vector<tFlatVertex>  vertices;
    std::vector<uint16_t>     indices;    // into this mesh's own vertices
    std::shared_ptr<CTexture> texture;
    float                     fSortKey = 0.0f;   // the object's origin y
};

// A square of the culling grid and the meshes whose centres lie in it.
struct tFlatCell
{
    std::vector<uint32_t> meshes;     // positions in the mesh list
    tFlatRect             contents;   // the union of its meshes' rectangles
    tFlatRect             square;
    bool                  bVisible = false;
};

struct tFlatBatch
{
    std::vector<tFlatVertex>  vertices;
    std::vector<uint16_t>     indices;
    std::shared_ptr<CTexture> texture;
};

// The level's flat objects baked into plain textured meshes: each object's
// entity lives only long enough to give its model's geometry, which is moved
// into level coordinates, filed into square culling cells and cached per
// level in the "flat" file. Each frame the meshes of the visible cells are
// merged into a few texture batches drawn from one vertex and index buffer.
class CFlatObjectsMesh : public tmSingleton<CFlatObjectsMesh>
{
public:
    static constexpr int      kCellSide      = (2 * 1024) / 3;   // the static grid's cell side
    static constexpr uint32_t kMaxBatchVertices = 65535;         // a batch stays below this
    static constexpr uint32_t kCacheVersion  = 1;
    static constexpr uint32_t kVertexFormat  = 0x102;            // position and one texture-coordinate set
    static constexpr size_t   kMaxPathLength = 259;

    CFlatObjectsMesh();
    ~CFlatObjectsMesh();

    // Rebuilds meshes and cells from the level's flat object records.
    void GenerateVisMeshes(const CLevel& level);
    // The "flat" cache, stamped with the level's stored document. Save:
    // false (logged) when it cannot be written; an old file stays whole.
    bool SaveCache(const std::string& path) const;
    // Load: false when missing, stale or damaged (logged); the meshes are
    // then empty and the caller generates.
    bool LoadCache(const std::string& path);
    void Clear();

    // Draws the flat objects for the 1024 x 768 view at `viewOrigin`.
    void Render(CRenderDevice& device, const CVector3& viewOrigin);
    // The same for a level rectangle, translation (left + 0.5, -top + 0.5).
    void RenderRect(CRenderDevice& device, const tLevelRect& rect);
    int  InvalidateDeviceObjects();

    // ---- reads, for tests ----
    const std::vector<tFlatMesh>&  GetMeshes() const { return m_meshes; }
    const std::vector<tFlatCell>&  GetCells() const { return m_cells; }
    const std::vector<tFlatBatch>& GetBatches() const { return m_batches; }
    bool                           HasDeviceBuffers() const { return m_vertexBuffer != nullptr; }
    // How many times the batches were rebuilt (each rebuild refills the buffers).
    uint32_t GetRebuildCount() const { return m_iRebuilds; }

    // Appends a mesh (used by generation; tests fill meshes with it).
    void AddMesh(tFlatMesh mesh);
    // Files the meshes into the culling cells.
    void BuildCells();
    // The batches of the visible cells' meshes, merged by sort key.
    void RebuildBatches();

    // The cache payload (after the header), for the fuzz target: checked
    // whole before the meshes change. False on any damage.
    bool ReadCachePayload(CLevelCacheReader& reader);

private:
    void Draw(CRenderDevice& device, float left, float top, float right, float bottom, const CVector3& translation);
    bool FillBuffers(CRenderDevice& device);

    std::vector<tFlatMesh>         m_meshes;
    std::vector<tFlatCell>         m_cells;
    std::vector<tFlatBatch>        m_batches;
    std::unique_ptr<CVertexBuffer> m_vertexBuffer;
    std::unique_ptr<CIndexBuffer>  m_indexBuffer;
    CMatrix                        m_worldMatrix;
    uint32_t                       m_iRebuilds = 0;
};
