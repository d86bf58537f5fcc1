/*
 * Runs the mini map: a grid of textured tiles under "Cells Layer" that moves with the viewport.
 * Tiles outside a view rectangle are hidden, and every visible model below the owner is clipped at
 * that rectangle's left and bottom edges. The constructor reads the rectangle relative to the
 * owner; the first tick shifts it by the owner's global translation and builds the tiles once.
 * After the scenario topic starts, each tick runs the shared cloud, marker and uncovering steps,
 * then viewport following, tile visibility and clipping, in that order. UpdateObjectsLayer reaches
 * the live instance from outside.
 */
#include "Source/Windows/CAIMiniMap.h"

#include <cmath>

#include "Source/Scenario/CScenarioTopic.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/model/CCustomD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/enXml.h"

namespace {

// The tiles overlap by this much, which closes the seams between them.
constexpr float kCellOverlap = 0.3f;

// Length of a matrix row's first three entries, which is the scale along that axis: a row (3, 4,
// 0) gives 5.
float RowLength(const CMatrix& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

}  // namespace

CAIMiniMap::CAIMiniMap(CEntity& owner) : CAIDialog(owner), CAIMapFunctionality(owner), tmLiveWindowInstance(this)
{
    SetBrokerBase("Game\\MiniMap");
    SetUseEntityVisibility(true);
}

CAIMiniMap::CAIMiniMap(const enXml& element)
    : CAIDialog(element), CAIMapFunctionality(element), tmLiveWindowInstance(this)
{
    SetBrokerBase("Game\\MiniMap");
    SetUseEntityVisibility(true);
    // The cut lines stay relative to the owner until the first Tick adds the owner's global
    // translation.
    element.GetFloatSubParameter(hashstring("fTopCutLine"), m_viewRect.top);
    element.GetFloatSubParameter(hashstring("fBottomCutLine"), m_viewRect.bottom);
    element.GetFloatSubParameter(hashstring("fLeftCutLine"), m_viewRect.left);
    element.GetFloatSubParameter(hashstring("fRightCutLine"), m_viewRect.right);
    element.GetIntSubParameter(hashstring("iNumCellsX"), m_iNumCellsX);
    element.GetIntSubParameter(hashstring("iNumCellsY"), m_iNumCellsY);
    element.GetFloatSubParameter(hashstring("fCellSize"), m_fCellSize);
    const std::string base = element.GetFileName().str();
    // Resolved against the XML file's name. An absent or empty template stays empty, and
    // BuildCells then builds nothing.
    if (element.GetStringSubParameter(hashstring("sCellTemplate"), m_sCellTemplate) && !m_sCellTemplate.empty()) {
        m_sCellTemplate = ResolveRelativePath(m_sCellTemplate, base);
    }
    if (element.GetStringSubParameter(hashstring("sCellTextureTemplate"), m_sCellTextureTemplate) &&
        !m_sCellTextureTemplate.empty()) {
        m_sCellTextureTemplate = ResolveRelativePath(m_sCellTextureTemplate, base);
    }
}

CAIMiniMap::~CAIMiniMap() = default;

// False without a live mini map. A refresh always reports true; a rebuild reports
// RebuildObjectsLayer's result.
bool CAIMiniMap::UpdateObjectsLayer(bool rebuild)
{
    CAIMiniMap* const map = GetInstance();
    if (!map) {
        return false;
    }
    if (rebuild) {
        return map->RebuildObjectsLayer();
    }
    map->RefreshObjectsLayer();
    return true;
}

void CAIMiniMap::Tick()
{
    // n is the count before the increment, so the first call sees 0.
    const uint32_t n = m_iTickCounter++;
    CEntity*       owner = GetOwner();
    // Runs once, so an owner missing on the first tick means the rectangle is never shifted and no
    // tiles are built. A left cut line of -50 with the owner at x = 400 becomes 350.
    if (n == 0 && owner) {
        owner->UpdateGlobalMatrix(false);
        const CMatrix& g = owner->GetGlobalMatrix();
        m_viewRect.left += g.m[3][0];
        m_viewRect.right += g.m[3][0];
        m_viewRect.top += g.m[3][1];
        m_viewRect.bottom += g.m[3][1];
        BuildCells();
    }
    CAIMapFunctionality::Tick();
    if (!CScenarioTopic::Instance().IsStarted()) {
        return;
    }
    // A new fade starts on ticks 9, 19, 29 and so on. Widening keeps n = UINT32_MAX from wrapping
    // to 0 and firing.
    AnimateHidingClouds((uint64_t(n) + 1) % 10 == 0);
    UpdateMarkers(false);
    UpdateClouds();
    FollowViewport();
    UpdateCellsVisibility();
    if (owner) {
        ClipToView(*owner);
    }
}

// Row and column go in 1-based, so cell (0, 2) passes 1 and 3; the result is false when the
// template cannot be filled.
bool CAIMiniMap::CellTexturePath(int32_t row, int32_t column, std::string& path) const
{
    return CLocalisation::FillPlainFormat(
        m_sCellTextureTemplate,
        {CLocalisation::NumberArgument(row + 1), CLocalisation::NumberArgument(column + 1)}, path);
}

void CAIMiniMap::BuildCells()
{
    CEntity* layer = GetOwner() ? GetOwner()->GetChildByName("Cells Layer") : nullptr;
    std::string probe;
    // Probing the first cell's path stops the build when the texture template cannot be filled at
    // all.
    if (m_sCellTemplate.empty() || m_sCellTextureTemplate.empty() || !layer || !CellTexturePath(0, 0, probe)) {
        return;
    }
    // The grid is centred on the layer's origin: 4 cells of 100 give w = 400 and cell origins at
    // -200, -100, 0 and 100. Each quad is 100.3 wide, so it reaches past its neighbour's start.
    const float w = float(m_iNumCellsX) * m_fCellSize;
    const float h = float(m_iNumCellsY) * m_fCellSize;
    const float side = m_fCellSize + kCellOverlap;
    for (int32_t y = 0; y < m_iNumCellsY; ++y) {
        for (int32_t x = 0; x < m_iNumCellsX; ++x) {
            const float cx   = float(x) * m_fCellSize - w / 2.0f;
            const float cy   = float(y) * m_fCellSize - h / 2.0f;
            CEntity*    tile = gaEntityManager::Instance().CreateEntityFromFile(m_sCellTemplate);
            if (!tile) {
                // A failed creation ends the build; tiles already added stay.
                return;
            }
            CCustomD3DMesh* mesh = tile->GetModel() ? tile->GetModel()->GetCustomMesh() : nullptr;
            std::string     path;
            CellTexturePath(y, x, path);
            const std::shared_ptr<CTexture> texture =
                mesh ? CTextureCache::Instance().GetTexture(path, tTextureDesc{}) : nullptr;
            // A tile without a mesh, a texture or a locked texture is killed, and the build stops
            // there.
            if (!mesh || !texture || !LockD3DTexture(texture)) {
                // Not under the layer, so it would be nobody's: gone with
                // the entity manager's next update.
                tile->Kill();
                return;
            }
            mesh->SetTexture(texture);
            // The quad is appended after any vertices the template mesh already has, with 16-bit
            // indices offset by that count.
            const uint16_t first = static_cast<uint16_t>(mesh->vertices.size());
            auto corner = [&](float vx, float vy, float u, float v) {
                tCustomVertex c;
                c.x         = vx;
                c.y         = vy;
                c.nz        = 1.0f;
                c.dwDiffuse = 0xFFFFFFFFu;
                c.u         = u;
                c.v         = v;
                mesh->vertices.push_back(c);
            };
            // Four corners with UVs from (0,0) to (1,1), joined as the triangles 0-1-2 and 2-3-0.
            corner(cx, cy, 0.0f, 0.0f);
            corner(cx, cy + side, 0.0f, 1.0f);
            corner(cx + side, cy + side, 1.0f, 1.0f);
            corner(cx + side, cy, 1.0f, 0.0f);
            for (const uint16_t i : {0, 1, 2, 2, 3, 0}) {
                mesh->indices.push_back(static_cast<uint16_t>(first + i));
            }
            // Taken from any parent that creation gave it before it goes under the layer.
            // UpdateCellsVisibility pairs the layer's children, in their order, with cells row by
            // row.
            if (CEntity* parent = tile->GetParent()) {
                parent->RemoveChild(tile);
            }
            layer->AddChild(tile);
        }
    }
}

void CAIMiniMap::UpdateCellsVisibility()
{
    CEntity* layer = GetOwner() ? GetOwner()->GetChildByName("Cells Layer") : nullptr;
    if (!layer) {
        return;
    }
    const float w     = float(m_iNumCellsX) * m_fCellSize;
    const float h     = float(m_iNumCellsY) * m_fCellSize;
    CEntity*    tile  = layer->GetFirstChild();
    // Stops when the layer runs out of children; children beyond the grid's count are left alone.
    for (int32_t y = 0; y < m_iNumCellsY && tile; ++y) {
        for (int32_t x = 0; x < m_iNumCellsX && tile; ++x, tile = tile->GetNext()) {
            tRect square;
            // The cell's own square, without the overlap.
            square.left   = float(x) * m_fCellSize - w / 2.0f;
            square.top    = float(y) * m_fCellSize - h / 2.0f;
            square.right  = square.left + m_fCellSize;
            square.bottom = square.top + m_fCellSize;
            const CMatrix& g    = tile->GetGlobalMatrix();
            tRect          view = m_viewRect;
            // The view rectangle is moved into the tile's frame by the tile's global translation
            // only; scale and rotation are ignored.
            view.left -= g.m[3][0];
            view.right -= g.m[3][0];
            view.top -= g.m[3][1];
            view.bottom -= g.m[3][1];
            tile->SetVisible(square.Overlaps(view));
            tile->UpdateGlobalVisibility();
        }
    }
}

void CAIMiniMap::FollowViewport()
{
    CEntity* owner = GetOwner();
    if (!owner) {
        return;
    }
    CVector3 origin;
    CBroker::Instance().GetVector3SubParameter("ViewPort\\p3Origin", origin);
    // The map point under the screen's centre; the owner moves to its negation, rounded. With
    // scale 0.1, a zero shift and origin.x + kHalfScreenX = 1405, cx is 140.5 and the owner's x
    // becomes -141.
    const float cx = (origin.x + kHalfScreenX) * GetMapScale() + GetMapCenterShift().x;
    const float cy = (origin.y + kHalfScreenY) * GetMapScale() + GetMapCenterShift().y;
    CMatrix&    m  = owner->TrajectoryMatrix();
    m.m[3][0]      = float(RoundMarker(-cx));
    m.m[3][1]      = float(RoundMarker(-cy));
}

void CAIMiniMap::ClipToView(CEntity& entity) const
{
    // Only globally visible entities with a model are clipped; their children are visited either
    // way.
    if (entity.IsVisibleGlobal() && entity.GetModel()) {
        const CMatrix& g  = entity.GetGlobalMatrix();
        // A matrix squashed to nothing along an axis is taken as unscaled.
        const float    sx = RowLength(g, 0) > 0.0f ? RowLength(g, 0) : 1.0f;
        const float    sy = RowLength(g, 1) > 0.0f ? RowLength(g, 1) : 1.0f;
        // The rectangle's left and bottom edges in the model's local units: left 350, an entity at
        // x 400 and an x scale of 2 give u = -25.
        const float    u  = (m_viewRect.left - g.m[3][0]) / sx;
        const float    v  = (m_viewRect.bottom - g.m[3][1]) / sy;
        CModel&        model = *entity.GetModel();
        // The planes are cleared first so they do not pile up across ticks.
        model.ClearClipPlanes();
        // Custom meshes, such as the tiles, take the bottom edge along -y; other models take it
        // along z.
        if (model.GetCustomMesh()) {
            model.AddClipPlane(CPlane{0.0f, -1.0f, 0.0f, v});
        } else {
            model.AddClipPlane(CPlane{0.0f, 0.0f, 1.0f, v});
        }
        // The left edge, with normal +x.
        model.AddClipPlane(CPlane{1.0f, 0.0f, 0.0f, -u});
    }
    for (CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        ClipToView(*child);
    }
}
