/*
 * Draws the level's terrain and flat-object meshes, either directly or through a ring of kRows by
 * kColumns offscreen render targets. Each target, or tile, holds one kTileSize square of the
 * level, is redrawn only when the square it shows changes, and is drawn onto the screen as a
 * textured quad. m_region records the level rectangle the ring covers. When the view stays inside
 * it only compositing runs, and when the view moves to an overlapping region the ring is rotated
 * so drawn tiles keep their squares. Any failure to get or use a target switches tiling off until
 * InvalidateDeviceObjects, and Render then draws the meshes directly.
 */
#include "Source/Level/CLevelRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Source/Level/CFlatObjectsMesh.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "engine/font/TextScreen.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/render/CCameraManager.h"
#include "engine/render/CRenderTargetsManager.h"
#include "engine/texture/CTexture.h"

namespace {

// Set by the constructor and cleared by the destructor only when it still points to that instance.
CLevelRenderer* s_pLive = nullptr;

constexpr uint32_t kQuadFormat = 0x102;   // position and one texture-coordinate set

// Strict overlap: rectangles that only touch do not meet.
bool Overlaps(const tLevelRect& a, const tLevelRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The tiled origin: the largest multiple of the tile size not above the
// coordinate, for every coordinate above -64000.
int32_t TileOrigin(int32_t coordinate)
{
    // Adding 64000 keeps the left operand of % non-negative. Without it, C++ would give a negative
    // remainder for a negative coordinate, and an origin above that coordinate.
    return coordinate - (coordinate + 64000) % CLevelRenderer::kTileSize;
}

template <class T>
void RotateLeft(std::vector<T>& items, int32_t by)
{
    const auto count = static_cast<int32_t>(items.size());
    if (count == 0) {
        return;
    }
    by %= count;
    // Negative shifts become left shifts within the count. For example, count 3 and by -1 gives 2,
    // which moves the last item to the front.
    if (by < 0) {
        by += count;
    }
    std::rotate(items.begin(), items.begin() + by, items.end());
}

}  // namespace

CLevelRenderer& CLevelRenderer::Instance()
{
    // Built on first use, and that construction creates every tile's render target.
    static CLevelRenderer s_instance;
    return s_instance;
}

CLevelRenderer* CLevelRenderer::GetLiveInstance()
{
    return s_pLive;
}

CLevelRenderer::CLevelRenderer() : m_tileWorldMatrix(IdentityMatrix), m_tileViewMatrix(IdentityMatrix)
{
    CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    // Targets are created once, named by row and column, and found again later by name alone.
    m_tiles.resize(kRows);
    for (int row = 0; row < kRows; ++row) {
        m_tiles[size_t(row)].resize(kColumns);
        for (int column = 0; column < kColumns; ++column) {
            char name[64];
            std::snprintf(name, sizeof(name), "TerrainRendererCell(%i,%i)", row, column);
            tLevelTile& tile = m_tiles[size_t(row)][size_t(column)];
            tile.sName       = hashstring_rendertarget(name);
            targets.CreateRenderTarget(tile.sName, true, kTileSize, kTileSize, PIXELFORMAT_X8R8G8B8);
        }
    }
    const float size = float(kTileSize);
    // The quad is two triangles covering 0 to kTileSize in x and y, with texture coordinates 0 to
    // 1, so one draw shows a whole tile.
    m_quad = {{0.0f, 0.0f, 0.5f, 0.0f, 0.0f},  {size, 0.0f, 0.5f, 1.0f, 0.0f}, {size, size, 0.5f, 1.0f, 1.0f},
              {size, size, 0.5f, 1.0f, 1.0f}, {0.0f, size, 0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.5f, 0.0f, 0.0f}};
    m_tileWorldMatrix.m[0][0] = -1.0f;
    // A tile's level square onto its whole target: x grows to the right, y
    // down, the mirrored world turned back.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            m_tileViewMatrix.m[row][column] *= -1.0f / 128.0f;
        }
    }
    m_tileViewMatrix.m[3][0] = -1.0f;
    m_tileViewMatrix.m[3][1] = 1.0f;
    m_tileViewMatrix.m[3][2] = 0.0001f;
    s_pLive = this;
}

CLevelRenderer::~CLevelRenderer()
{
    if (s_pLive == this) {
        s_pLive = nullptr;
    }
}

void CLevelRenderer::Render(CRenderDevice& device)
{
    // With no active level, colour and depth are cleared and nothing else is drawn.
    if (!CLevelManager::Instance().IsLevelActive()) {
        device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0x00000000u, 1.0f, 0);
        return;
    }
    const CVector3 origin = GetViewportOrigin(true);
    // The origin is rounded so tile arithmetic works in whole level units.
    const auto     ix     = static_cast<int32_t>(std::lround(origin.x));
    const auto     iy     = static_cast<int32_t>(std::lround(origin.y));
    CCameraManager::Instance().ApplyScreenCamera(device, true);
    // If tiling is off or fails during this frame, the meshes are drawn directly in the same
    // frame.
    if (m_bTilesEnabled && RenderTiled(device, ix, iy)) {
        return;
    }
    CTerrainMesh::Instance().Render(device, origin);
    CFlatObjectsMesh::Instance().Render(device, origin);
}

bool CLevelRenderer::RenderTiled(CRenderDevice& device, int32_t ix, int32_t iy)
{
    const int32_t    tx = TileOrigin(ix);
    const int32_t    ty = TileOrigin(iy);
    const tLevelRect view{ix, iy, ix + kVirtualScreenWidth, iy + kVirtualScreenHeight};

    const bool switched = CTerrainMesh::Instance().UpdateSwitchedTextures();
    if (switched) {
        m_region = tLevelRect();
    }
    // When the whole view lies inside the covered region, no tile is redrawn and only compositing
    // runs.
    if (m_region.IsValid() && m_region.left <= ix && ix + kVirtualScreenWidth <= m_region.right &&
        m_region.top <= iy && iy + kVirtualScreenHeight <= m_region.bottom) {
        if (ComposeTiles(device, view)) {
            return true;
        }
        SwitchTilesOff();
        return false;
    }

    const tLevelRect region{tx, ty, tx + kColumns * kTileSize, ty + kRows * kTileSize};
    for (std::vector<tLevelTile>& row : m_tiles) {
        for (tLevelTile& tile : row) {
            // A tile whose rect is invalid is redrawn in the loop below.
            if (!tile.rect.IsValid() || !Overlaps(tile.rect, region) || switched) {
                tile.rect = tLevelRect();
            }
        }
    }
    // Turn the ring so that tiles keep their places in the level.
    if (m_region.IsValid() && Overlaps(m_region, region)) {
        RotateLeft(m_tiles, (ty - m_region.top) / kTileSize);
        for (std::vector<tLevelTile>& row : m_tiles) {
            RotateLeft(row, (tx - m_region.left) / kTileSize);
        }
    }

    // The tile view matrix is set once for every tile drawn in this pass.
    device.SetTransform(TS_VIEW, m_tileViewMatrix);
    for (int r = 0; r < kRows; ++r) {
        for (int k = 0; k < kColumns; ++k) {
            tLevelTile&      tile = m_tiles[size_t(r)][size_t(k)];
            const int32_t    x    = tx + kTileSize * k;
            const int32_t    y    = ty + kTileSize * r;
            const tLevelRect square{x, y, x + kTileSize, y + kTileSize};
            if (tile.rect == square) {
                continue;
            }
            // The square is set before drawing. On failure SwitchTilesOff invalidates every tile
            // anyway.
            tile.rect = square;
            if (!RenderTile(device, tile)) {
                // The screen camera is restored before returning, so the direct drawing in Render
                // gets the right view.
                CCameraManager::Instance().ApplyScreenCamera(device, true);
                return false;
            }
        }
    }
    CCameraManager::Instance().ApplyScreenCamera(device, true);
    // The region is recorded only after every tile was drawn.
    m_region = region;
    if (ComposeTiles(device, view)) {
        return true;
    }
    SwitchTilesOff();
    return false;
}

void CLevelRenderer::SwitchTilesOff()
{
    m_bTilesEnabled = false;
    m_region        = tLevelRect();
    ReleaseTiles();
}

bool CLevelRenderer::RenderTile(CRenderDevice& device, tLevelTile& tile)
{
    CRenderTarget* const target = CRenderTargetsManager::Instance().GetRenderTarget(tile.sName);
    if (!target || !target->GetSurface()) {
        SwitchTilesOff();
        return false;
    }
    // The current target and viewport are saved so the back buffer and its viewport return after
    // the tile is drawn.
    CRenderSurface* const previous = device.GetRenderTarget();
    const tViewport       viewport = device.GetViewport();
    if (device.SetRenderTarget(target->GetSurface(), false) != STATUS_OK) {
        SwitchTilesOff();
        return false;
    }
    // No clear: the terrain covers the whole tile.
    CTerrainMesh::Instance().RenderRect(device, tile.rect);
    CFlatObjectsMesh::Instance().RenderRect(device, tile.rect);
    device.SetRenderTarget(previous, previous == device.GetBackBuffer());
    device.SetViewport(viewport);
    // Counts tile renders across frames.
    ++m_iTilesRendered;
    return true;
}

void CLevelRenderer::SetComposeStates(CRenderDevice& device) const
{
    // Linear filtering is used when the text screen is stretched, point filtering otherwise.
    const uint32_t filter = GetTextScreen().bStretched ? TEXF_LINEAR : TEXF_POINT;
    // Tiles are copied as they are: no depth, lighting, culling or blending, the texture's colour
    // and alpha taken unchanged, clamped addressing, and stage 1 off.
    device.SetRenderState(RS_ZENABLE, 0);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_SPECULARENABLE, 0);
    device.SetRenderState(RS_LIGHTING, 0);
    device.SetRenderState(RS_CULLMODE, CULL_NONE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetRenderState(RS_ALPHATESTENABLE, 0);
    device.SetRenderState(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    device.SetRenderState(RS_COLORWRITEENABLE, 0xF);
    device.SetTextureStageState(0, TSS_MINFILTER, filter);
    device.SetTextureStageState(0, TSS_MAGFILTER, filter);
    device.SetTextureStageState(0, TSS_MIPFILTER, filter);
    device.SetTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    device.SetTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    device.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device.SetTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device.SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    device.SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    device.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    device.SetTexture(1, nullptr);
}

bool CLevelRenderer::ComposeTiles(CRenderDevice& device, const tLevelRect& view)
{
    SetComposeStates(device);
    const CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    for (const std::vector<tLevelTile>& row : m_tiles) {
        for (const tLevelTile& tile : row) {
            // Only drawn tiles that overlap the view are composited.
            if (!tile.rect.IsValid() || !Overlaps(tile.rect, view)) {
                continue;
            }
            CRenderTarget* const  target  = targets.GetRenderTarget(tile.sName);
            CRenderTexture* const texture = target && target->GetTexture() ? target->GetTexture()->GetD3DTexture()
                                                                            : nullptr;
            if (!texture) {
                SwitchTilesOff();
                return false;
            }
            // With x mirrored by the world matrix's m[0][0], the x offset is written as view.left
            // minus tile.left, while y is tile.top minus view.top.
            m_tileWorldMatrix.m[3][0] = float(view.left - tile.rect.left);
            m_tileWorldMatrix.m[3][1] = float(tile.rect.top - view.top);
            m_tileWorldMatrix.m[3][2] = 0.0f;
            device.SetTransform(TS_WORLD, m_tileWorldMatrix);
            device.SetTexture(0, texture);
            device.SetVertexFormat(kQuadFormat);
            device.DrawPrimitiveUP(PT_TRIANGLELIST, 2, m_quad.data(), sizeof(tQuadVertex));
        }
    }
    return true;
}

void CLevelRenderer::ReleaseTiles()
{
    const CRenderTargetsManager& targets = CRenderTargetsManager::Instance();
    for (std::vector<tLevelTile>& row : m_tiles) {
        for (tLevelTile& tile : row) {
            // Each tile's target is invalidated and its rect forgotten, so it is redrawn once
            // tiling runs again.
            if (CRenderTarget* const target = targets.GetRenderTarget(tile.sName)) {
                target->Invalidate();
            }
            tile.rect = tLevelRect();
        }
    }
}

int CLevelRenderer::InvalidateDeviceObjects()
{
    // This is the one place shown that turns tiling back on after SwitchTilesOff.
    m_bTilesEnabled = true;
    m_region        = tLevelRect();
    ReleaseTiles();
    CTerrainMesh::Instance().InvalidateDeviceObjects();
    CFlatObjectsMesh::Instance().InvalidateDeviceObjects();
    return 0;
}
