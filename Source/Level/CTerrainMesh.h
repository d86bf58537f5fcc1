#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevelDrawBuffers.h"
#include "Source/Level/LevelTypes.h"
#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"

class CLevel;
class CLevelCacheReader;
class CRenderDevice;
class CRenderTexture;
class CTexture;

// A rectangle of level units: left, top, right, bottom.
struct tLevelRect
{
    int32_t left   = 0;
    int32_t top    = 0;
    int32_t right  = 0;
    int32_t bottom = 0;

    bool IsValid() const { return left < right && top < bottom; }
    bool operator==(const tLevelRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const tLevelRect& o) const { return !(*this == o); }
};

// Position, ground texture coordinates, mask atlas coordinates.
struct tTerrainVertex
{
    float x = 0.0f, y = 0.0f, z = 0.5f;
    float tu0 = 0.0f, tv0 = 0.0f;
    float tu1 = 0.0f, tv1 = 0.0f;
};
static_assert(sizeof(tTerrainVertex) == 28, "the cache and the vertex buffer hold them as they stand");

struct tTerrainBatch
{
    uint32_t                    iTexture = 0;   // index into the terrain texture table (the pattern)
    std::vector<tTerrainVertex> vertices;
    std::vector<uint16_t>       indices;        // into this batch's own vertices
    std::vector<CollisionCell>  coveredCells;   // map cells drawn; only while building
};

// One render cell: 10 x 10 map cells drawn as a list of batches.
struct tTerrainCell
{
    enum eDiamond { TOP_BOTTOM_X, LEFT_RIGHT_Y, TOP_Y, BOTTOM_Y, RIGHT_X, LEFT_X, DIAMOND_COUNT };

    std::vector<tTerrainBatch>          batches;   // in draw order
    std::array<float, DIAMOND_COUNT>    diamond;   // the largest float until built: never visible
    bool                                bVisible = false;

    tTerrainCell();
};

// A ground texture of the table, by pattern number.
struct tTerrainTexture
{
    struct tCase
    {
        std::string               sValue;
        std::shared_ptr<CTexture> texture;
    };

    std::shared_ptr<CTexture> defaultTexture;
    std::shared_ptr<CTexture> currentTexture;
    int32_t                   iWidth  = 32;
    int32_t                   iHeight = 32;
    std::string               sBrokerPath;   // empty: does not switch
    std::vector<tCase>        cases;
};

// The level's ground as ready-to-draw geometry: 32 x 32 render cells of
// 10 x 10 map cells, each a list of texture batches merged where the draw
// order allows, cached per level in the "terrain" file and drawn each frame
// through one shared vertex buffer and index buffer.
class CTerrainMesh : public tmSingleton<CTerrainMesh>
{
public:
    static constexpr int      kRenderCells     = 32;   // per side
    static constexpr int      kCellBlock       = 10;   // map cells per render cell side
    static constexpr int      kRenderCellCount = kRenderCells * kRenderCells;
    // Pattern numbers past this draw untextured; the table never grows past it.
    static constexpr int32_t  kMaxPattern      = 1023;
    static constexpr uint32_t kCacheVersion    = 1;
    static constexpr uint32_t kVertexFormat    = 0x202;   // position and two texture-coordinate sets

    CTerrainMesh();
    ~CTerrainMesh();

    // Builds every render cell from the level's terrain layers.
    void Build(const CLevel& level);
    // The "terrain" cache, stamped with the level's stored document and the
    // sizes of the ground images (their texture coordinates are baked in).
    // Save: false (logged) when it cannot be written; an old file stays whole.
    bool SaveCache(const std::string& path) const;
    // Load: false when the cache is missing (loose and in the group file) or
    // stale or damaged (logged); the cells are then empty and the caller
    // builds.
    bool LoadCache(const CLevel& level, const std::string& path);
    // Empties every cell's batches; the diamonds stay.
    void Clear();

    // Re-reads the broker values of switching textures; true when a drawn
    // texture changed.
    bool UpdateSwitchedTextures();
    // Draws the ground for the 1024 x 768 view at `viewOrigin`.
    void Render(CRenderDevice& device, const CVector3& viewOrigin);
    // Draws the ground of an arbitrary rectangle with the translation
    // (left, -top): no texture switching, no clip planes.
    void RenderRect(CRenderDevice& device, const tLevelRect& rect);
    // Releases the device buffers; the next draw makes them again.
    int InvalidateDeviceObjects();

    // ---- reads, for the loader, the renderer and tests ----
    const tTerrainCell& GetCell(int i, int j) const { return m_cells[size_t(j) * kRenderCells + size_t(i)]; }
    const CLevel*       GetLevel() const { return m_level; }
    const CMatrix&      GetWorldMatrix() const { return m_worldMatrix; }
    const CLevelDrawBuffers& GetDeviceBuffers() const { return m_buffers; }

    // Visibility of a render cell's diamond against a rectangle
    // (left, top, right, bottom).
    static bool IsDiamondVisible(const std::array<float, tTerrainCell::DIAMOND_COUNT>& diamond, float left,
                                 float top, float right, float bottom);
    // The merge pass over one cell's batches (covered cells filled); never
    // changes what is drawn last on any map cell.
    static void MergeBatches(std::vector<tTerrainBatch>& batches);

    // The cache payload (after the header), for the fuzz target: checked
    // whole before any cell changes. False on any damage.
    bool ReadCachePayload(CLevelCacheReader& reader);

    // ---- the process-wide ground texture table ----
    // Loads "LEAssets\Terrain\Terrain.xml" and "masks.dds" once; false when
    // the document cannot be read (the next build or load tries again).
    static bool LoadTextureTable();
    static size_t GetTextureCount();
    static const tTerrainTexture* GetTexture(int32_t pattern);
    static const tTerrainTexture& GetMaskTexture();
    // Forgets the table (tests, and the program's end).
    static void ResetTextureTable();

    // The ground's device states (the flat objects start from them too).
    static void SetRenderStates(CRenderDevice& device);
    // On a full screen of another shape than 4:3, two user clip planes cut
    // the drawing off the bars; true when they were enabled (the caller
    // disables them after drawing).
    static bool SetAspectClipPlanes(CRenderDevice& device);

private:
    void BuildCell(const CLevel& level, int i, int j);
    void DrawCells(CRenderDevice& device, float left, float top, float right, float bottom, bool clipPlanes);
    bool FillBuffers(CRenderDevice& device);
    void DrawPass(CRenderDevice& device);

    std::vector<tTerrainCell>      m_cells;
    CMatrix                        m_worldMatrix;
    const CLevel*                  m_level = nullptr;
    CLevelDrawBuffers              m_buffers;
    std::vector<int>               m_visibleCells;   // render cell indices, listed in order
    bool                           m_bPatternWarned = false;
};
