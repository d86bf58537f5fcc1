#pragma once
#include <cstdint>
#include <string>

#include "Source/Level/CStaticGrid.h"   // tRect
#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/LiveWindowInstance.h"

class CEntity;
class enXml;

// The small map that follows the game's view: a map (state under
// "Game\MiniMap") with a background of tiles ("Cells Layer", built once on
// the first tick from "sCellTemplate" and the texture pattern
// "sCellTextureTemplate", given the 1-based row and column) and four cut
// lines. Every tick the content moves so that the view's centre lies at the
// mini map's origin; tiles outside the cut lines hide and the models are
// clipped at the left and bottom lines.
//
// At most one lives, on the game scene's entity "Mini Map".
class CAIMiniMap : public CAIMapFunctionality, public tmLiveWindowInstance<CAIMiniMap>
{
public:
    explicit CAIMiniMap(CEntity& owner);
    // The map keys, then the four cut lines, "iNumCellsX", "iNumCellsY",
    // "fCellSize", "sCellTemplate" and "sCellTextureTemplate" (both paths
    // relative to the document they come from).
    explicit CAIMiniMap(const enXml& element);
    ~CAIMiniMap() override;

    static CAIMiniMap* GetLiveInstance() { return GetInstance(); }
    // Rebuilds (true) or refreshes (false) the live mini map's objects
    // layer. False without a mini map or when the rebuild fails.
    static bool UpdateObjectsLayer(bool rebuild);

    // No escape handling and no window states.
    void Tick() override;

    void BuildCells();
    void UpdateCellsVisibility();
    void FollowViewport();
    void ClipToView(CEntity& entity) const;

    // The texture path of the tile in `row` and `column` (0-based); false
    // when the pattern is no plain format for two numbers.
    bool CellTexturePath(int32_t row, int32_t column, std::string& path) const;

    const tRect& GetViewRect() const { return m_viewRect; }
    int32_t      GetNumCellsX() const { return m_iNumCellsX; }
    int32_t      GetNumCellsY() const { return m_iNumCellsY; }
    float        GetCellSize() const { return m_fCellSize; }

    // Half of the 1024 x 768 logical screen.
    static constexpr float kHalfScreenX = 512.0f;
    static constexpr float kHalfScreenY = 384.0f;

private:
    tRect       m_viewRect{-50.0f, -50.0f, 50.0f, 50.0f};
    int32_t     m_iNumCellsX = 10;
    int32_t     m_iNumCellsY = 10;
    float       m_fCellSize  = 128.0f;
    std::string m_sCellTemplate;
    std::string m_sCellTextureTemplate;
    uint32_t    m_iTickCounter = 0;
};
