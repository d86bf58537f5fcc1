#pragma once
#include <cstdint>
#include <vector>

#include "Source/Level/CTerrainMesh.h"
#include "engine/app/GameFrame.h"
#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"

class CRenderDevice;

// One pre-rendered square of the ground: its render target's name and the
// level square it holds ((0, 0, 0, 0): nothing valid).
struct tLevelTile
{
    hashstring_rendertarget sName;
    tLevelRect              rect;
};

// Draws the level's ground once per frame, before the entities: the terrain
// and the flat objects. The ground never changes while the view scrolls, so
// it is kept pre-rendered in a ring of 5 x 4 render-target tiles of 256 x 256
// level units (aligned to multiples of 256); a tile is rendered again only
// when a new part of the level comes into view or a switched terrain texture
// changes, and the screen is composed of one quad per tile. Without render
// targets it draws the ground directly every frame.
class CLevelRenderer
{
public:
    static constexpr int32_t kTileSize = 256;
    static constexpr int     kColumns  = kVirtualScreenWidth / kTileSize + 1;   // 5
    static constexpr int     kRows     = kVirtualScreenHeight / kTileSize + 1;   // 4

    // Made on first use; its tiles' render targets come from the render
    // target manager, so the manager should have its device by then.
    static CLevelRenderer& Instance();
    // The instance when it was made, else null (device hooks must not make it).
    static CLevelRenderer* GetLiveInstance();

    // The level pass: black while no level is active.
    void Render(CRenderDevice& device);
    // Tiles back on, region forgotten, tiles and the meshes' buffers released.
    int InvalidateDeviceObjects();
    // Releases every tile's device surface and texture (the targets stay
    // registered) and forgets what the tiles held.
    void ReleaseTiles();
    // Renders the tile's ground into its target; false (tiles switched off)
    // when the target or its surface is missing.
    bool RenderTile(CRenderDevice& device, tLevelTile& tile);
    // Draws the tiles that meet the view rectangle; false (tiles switched
    // off) when a tile's target or texture is missing.
    bool ComposeTiles(CRenderDevice& device, const tLevelRect& view);

    // ---- reads, for tests ----
    bool                                        AreTilesEnabled() const { return m_bTilesEnabled; }
    const tLevelRect&                           GetRegion() const { return m_region; }
    const std::vector<std::vector<tLevelTile>>& GetTiles() const { return m_tiles; }
    // Tiles rendered since construction.
    uint32_t GetTileRenderCount() const { return m_iTilesRendered; }

    CLevelRenderer();
    ~CLevelRenderer();
    CLevelRenderer(const CLevelRenderer&) = delete;
    CLevelRenderer& operator=(const CLevelRenderer&) = delete;

private:
    struct tQuadVertex
    {
        float x, y, z, tu, tv;
    };

    // Tiles off, region forgotten, tiles released.
    void SwitchTilesOff();
    // The tiles as far as possible; false when the frame has to be drawn
    // directly.
    bool RenderTiled(CRenderDevice& device, int32_t ix, int32_t iy);
    void SetComposeStates(CRenderDevice& device) const;

    std::vector<std::vector<tLevelTile>> m_tiles;   // rows of columns
    bool                                 m_bTilesEnabled = true;
    tLevelRect                           m_region;
    std::vector<tQuadVertex>             m_quad;
    CMatrix                              m_tileWorldMatrix;
    CMatrix                              m_tileViewMatrix;
    uint32_t                             m_iTilesRendered = 0;
};
