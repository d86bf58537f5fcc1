/*
 * Keeps the level's static entities filed in grid squares, each entity going to the square that
 * holds the centre of its bounds, and takes whole squares in and out of the scene as the view
 * moves. Hidden squares' entities are handed to the entity manager or unlinked, and get device
 * events through ForEachHiddenEntity, since they are out of the scene tree. On each view change
 * the root is shifted by the view origin and the squares are culled. Children of the "Dynamic" and
 * "Dynamic Invisible" layers are then swapped by whether their bounds meet a fixed screen
 * rectangle. AttachToScene has to come first: without its layers, filing and view updates do
 * nothing.
 */
#include "Source/Level/CStaticGrid.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Source/Options/gaGlobalOptions.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/overlay/COverlayRenderer.h"

namespace
{

// Added to the root's translation in ApplyViewOrigin: a view at x 100 gives a translation of
// -99.5.
constexpr float kHalfPixel    = 0.5f;

// The view rectangle of a view origin, its ends sorted.
tRect ViewRect(const CVector3& view)
{
    // Min and max keep left <= right whatever the sign of the screen sizes, so IsValid and
    // Overlaps get an ordered rectangle.
    tRect r;
    r.left   = std::min(view.x, view.x + kVirtualScreenWidth);
    r.right  = std::max(view.x, view.x + kVirtualScreenWidth);
    r.top    = std::min(view.y, view.y + kVirtualScreenHeight);
    r.bottom = std::max(view.y, view.y + kVirtualScreenHeight);
    return r;
}

tRect Widened(const tRect& r, float by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// The screen rectangle the dynamic layers are sorted against, fixed once.
const tRect& DynamicScreenRect()
{
    // Built on the first call and never moved with the view: kDynamicMargin wider than the screen
    // on every side.
    static const tRect s_rect =
        Widened(tRect{0.0f, 0.0f, kVirtualScreenWidth, kVirtualScreenHeight}, CStaticGrid::kDynamicMargin);
    return s_rect;
}

// The left (top) end of the grid square holding `value`: floor(value / side)
// times side, one side less when the product overshoots.
float SquareStart(float value)
{
    // With a side of 256, a value of 600 gives floor(2.34) * 256 = 512, and -10 gives -256. The
    // check catches a quotient rounded up to a whole number, whose product would lie past the
    // value.
    const float side  = float(CStaticGrid::kCellSize);
    float       start = std::floor(value / side) * side;
    if (start > value) {
        start -= side;
    }
    return start;
}

// An entity whose box fails this is moved by neither list in SortDynamicLayers.
bool IsBoxValid(const CBox& b)
{
    return b.vMin.x <= b.vMax.x && b.vMin.y <= b.vMax.y && b.vMin.z <= b.vMax.z;
}

bool BoxMeets(const CBox& b, const tRect& r)
{
    return b.vMin.x <= r.right && b.vMax.x >= r.left && b.vMin.y <= r.bottom && b.vMax.y >= r.top;
}

// Does nothing for an entity without a parent, so it can run before any AddChild.
void Unlink(CEntity* entity)
{
    if (CEntity* parent = entity->GetParent()) {
        parent->RemoveChild(entity);
    }
}

}  // namespace

CStaticGrid& CStaticGrid::Instance()
{
    // Made on the first call; the same grid serves every level.
    static CStaticGrid s_grid;
    return s_grid;
}

CStaticGrid::~CStaticGrid() = default;

// ---- the scene ----

void CStaticGrid::AttachToScene(CEntity* root)
{
    m_pRoot           = root;
    // A layer that is not found stays null, and the calls needing it return early.
    m_pStaticLayer    = root ? root->GetChildByName("Static") : nullptr;
    m_pDynamicLayer   = root ? root->GetChildByName("Dynamic") : nullptr;
    m_pInvisibleLayer = root ? root->GetChildByName("Dynamic Invisible") : nullptr;
}

void CStaticGrid::DetachFromScene()
{
    m_pRoot           = nullptr;
    m_pStaticLayer    = nullptr;
    m_pDynamicLayer   = nullptr;
    m_pInvisibleLayer = nullptr;
    // A scene reset before the level is cleared would otherwise lose the
    // hidden cells' entities for good.
    DeleteCellEntities([](const tStaticCell& cell) { return !cell.visible; });
}

template <class Filter>
void CStaticGrid::DeleteCellEntities(Filter filter)
{
    // The list is taken first: a destructor that reaches back into the grid
    // finds it empty.
    std::vector<tStaticCell> cells;
    // Every cell leaves the grid, but only the entities of cells the filter picks are deleted; the
    // others stay wherever they are linked.
    cells.swap(m_cells);
    for (tStaticCell& cell : cells) {
        if (!filter(cell)) {
            continue;
        }
        for (tStaticCellEntry& entry : cell.entries) {
            delete entry.entity;
            entry.entity = nullptr;
        }
    }
}

// ---- filing ----

void CStaticGrid::HideEntity(CEntity* entity) const
{
    // Without a live manager the entity is only cut from its parent.
    if (enEntityManager* manager = enEntityManager::GetLiveInstance()) {
        manager->RemoveEntity(entity, true);
    } else {
        Unlink(entity);
    }
}

void CStaticGrid::ShowEntity(CEntity* entity) const
{
    gaEntityManager::Instance().AddEntity(entity, m_pStaticLayer);
}

void CStaticGrid::AddStaticEntity(CEntity* entity)
{
    assert(entity && "callers hand over an entity they made");
    if (!entity || !m_pStaticLayer) {
        return;
    }
    // The position is the translation row of the entity's matrix; the subtree bounds are offset by
    // it and their ends sorted.
    const CVector3 position(entity->GetMatrix().m[3][0], entity->GetMatrix().m[3][1], entity->GetMatrix().m[3][2]);
    const CBox     bounds = entity->GetSubtreeBounds(false);
    const float    x0 = bounds.vMin.x + position.x, x1 = bounds.vMax.x + position.x;
    const float    y0 = bounds.vMin.y + position.y, y1 = bounds.vMax.y + position.y;
    const tRect    rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    // The centre of the bounds picks the cell; a rectangle whose ends are unordered still gives a
    // centre.
    const float    mx = (rect.left + rect.right) * 0.5f;
    const float    my = (rect.top + rect.bottom) * 0.5f;

    // The first cell whose square contains the centre takes the entity, even when a later cell's
    // square contains it too.
    for (tStaticCell& cell : m_cells) {
        if (!cell.square.Contains(mx, my)) {
            continue;
        }
        cell.entries.push_back({rect, entity});
        // An invalid rectangle is still filed as an entry, but it does not grow the cell's
        // contents, so culling never sees it.
        if (rect.IsValid()) {
            cell.contents.Merge(rect);
        }
        // A new entry follows the cell's current state: out of the scene when hidden, else under
        // the static layer.
        if (!cell.visible) {
            HideEntity(entity);
        } else {
            Unlink(entity);
            m_pStaticLayer->AddChild(entity);
        }
        return;
    }

    // Searched by the centre of the bounds but made from the position: two
    // cells may share a square, and the first in order wins later searches.
    tStaticCell cell;
    // The square starts at the grid line at or below the position: with a side of 256, a position
    // of 600 gives [512, 768).
    cell.square.left   = SquareStart(position.x);
    cell.square.top    = SquareStart(position.y);
    cell.square.right  = cell.square.left + float(kCellSize);
    cell.square.bottom = cell.square.top + float(kCellSize);
    cell.contents      = rect;
    cell.entries.push_back({rect, entity});
    m_cells.push_back(std::move(cell));
    // The first entity of a new cell is hidden at once, whatever the cell's visible flag.
    HideEntity(entity);
}

void CStaticGrid::AddToDynamicLayer(CEntity* entity)
{
    assert(entity && "callers hand over an entity they made");
    if (!entity || !m_pDynamicLayer) {
        return;
    }
    Unlink(entity);
    m_pDynamicLayer->AddChild(entity);
}

void CStaticGrid::DeleteStaticEntities()
{
    if (!m_pRoot) {
        return;
    }
    DeleteCellEntities([](const tStaticCell&) { return true; });
}

void CStaticGrid::MoveInvisibleToDynamic()
{
    if (!m_pInvisibleLayer) {
        return;
    }
    // Each pass moves the current first child. Without a dynamic layer the child is put back and
    // the break ends the loop.
    while (CEntity* child = m_pInvisibleLayer->GetFirstChild()) {
        m_pInvisibleLayer->RemoveChild(child);
        if (m_pDynamicLayer) {
            m_pDynamicLayer->AddChild(child);
        } else {
            // Without "Dynamic" the entity keeps its place rather than being
            // left without a parent.
            m_pInvisibleLayer->AddChild(child);
            break;
        }
    }
}

void CStaticGrid::DeleteDynamicEntities()
{
    for (CEntity* layer : {m_pInvisibleLayer, m_pDynamicLayer}) {
        if (!layer) {
            continue;
        }
        // The loop ends only as each deletion takes the child out of its layer.
        while (CEntity* child = layer->GetFirstChild()) {
            delete child;
        }
    }
}

// ---- the view ----

void CStaticGrid::UpdateViewport(bool force)
{
    SetViewportOrigin(GetViewportOrigin(true), force);
}

void CStaticGrid::SetViewportOrigin(const CVector3& view, bool force)
{
    if (m_pRoot) {
        ApplyViewOrigin(view, force);
    }
}

void CStaticGrid::ApplyViewOrigin(const CVector3& view, bool force)
{
    // The root moves by minus the view origin: a view at (100, 40) puts the root at (-99.5,
    // -39.5). Culling and sorting come after it.
    m_m4x4RootMatrix.m[3][0] = kHalfPixel - view.x;
    m_m4x4RootMatrix.m[3][1] = kHalfPixel - view.y;
    m_pRoot->SetMatrix(m_m4x4RootMatrix);
    CullCells(view);
    SortDynamicLayers(view, force);
}

void CStaticGrid::CullCells(const CVector3& view)
{
    // The plain view decides which cells are in the scene. The view widened by kEntityMargin
    // decides each entity's own visibility, so an entity just past the edge stays visible.
    const tRect v = ViewRect(view);
    const tRect w = Widened(v, kEntityMargin);
    for (tStaticCell& cell : m_cells) {
        const bool visible = cell.contents.IsValid() && v.IsValid() && cell.contents.Overlaps(v);
        // Entities enter or leave the scene only when their cell's flag changes, not on every view
        // update.
        if (visible != cell.visible) {
            cell.visible = visible;
            for (const tStaticCellEntry& entry : cell.entries) {
                if (visible) {
                    ShowEntity(entry.entity);
                } else {
                    HideEntity(entry.entity);
                }
            }
        }
        if (!cell.visible) {
            continue;
        }
        for (const tStaticCellEntry& entry : cell.entries) {
            entry.entity->SetVisible(w.IsValid() && entry.rect.IsValid() && entry.rect.Overlaps(w));
            entry.entity->UpdateGlobalVisibility();
        }
    }
}

void CStaticGrid::SortDynamicLayers(const CVector3& view, bool force)
{
    // Forced: matrices and boxes are refreshed first. Otherwise the sort is skipped while the view
    // lies within kEntityMargin of the last sorted origin on both axes. That origin moves only
    // when a sort runs, so slow drift adds up until it passes the margin.
    if (force) {
        m_pRoot->UpdateGlobalMatrix(true);
        m_pRoot->UpdateWorldBoundingBox(false);
    } else if (std::fabs(m_p2LastCullOrigin.x - view.x) < kEntityMargin &&
               std::fabs(m_p2LastCullOrigin.y - view.y) < kEntityMargin) {
        return;
    }
    m_p2LastCullOrigin = CVector2(view.x, view.y);

    const tRect&          screen = DynamicScreenRect();
    std::vector<CEntity*> leaving, returning;
    if (m_pDynamicLayer) {
        for (CEntity* child = m_pDynamicLayer->GetFirstChild(); child; child = child->GetNext()) {
            // This skip applies only to leaving; animals in the invisible layer can still return.
            if (dynamic_cast<const CAnimalEntity*>(child)) {
                continue;   // animals stay where their zones look for them
            }
            const CBox box = child->CalcSubtreeBoundingBox(false);
            if (IsBoxValid(box) && !BoxMeets(box, screen)) {
                leaving.push_back(child);
            }
        }
    }
    if (m_pInvisibleLayer) {
        for (CEntity* child = m_pInvisibleLayer->GetFirstChild(); child; child = child->GetNext()) {
            const CBox box = child->CalcSubtreeBoundingBox(false);
            if (IsBoxValid(box) && BoxMeets(box, screen)) {
                returning.push_back(child);
            }
        }
    }
    // Both lists are only non-empty when their layer exists.
    for (CEntity* e : returning) {
        m_pInvisibleLayer->RemoveChild(e);
        m_pDynamicLayer->AddChild(e);
    }
    for (CEntity* e : leaving) {
        m_pDynamicLayer->RemoveChild(e);
        m_pInvisibleLayer->AddChild(e);
    }
    // With nothing moved, the layers' visibility and the minimap are left alone.
    if (leaving.empty() && returning.empty()) {
        return;
    }
    m_pDynamicLayer->UpdateGlobalVisibility();
    m_pInvisibleLayer->UpdateGlobalVisibility();
    Interface::UpdateMiniMapObjectsLayer(false);
}

void CStaticGrid::ScreenToWorld(CVector2& out, const CVector2& in) const
{
    // Subtracts the root's global translation, the inverse of WorldToScreen: with the root at
    // -99.5, screen x 0 is world x 99.5.
    out = in;
    if (m_pRoot) {
        out.x -= m_pRoot->GetGlobalMatrix().m[3][0];
        out.y -= m_pRoot->GetGlobalMatrix().m[3][1];
    }
}

void CStaticGrid::WorldToScreen(CVector2& out, const CVector2& in) const
{
    out = in;
    if (m_pRoot) {
        out.x += m_pRoot->GetGlobalMatrix().m[3][0];
        out.y += m_pRoot->GetGlobalMatrix().m[3][1];
    }
}

// ---- device events and debug drawing ----

template <class Action>
void CStaticGrid::ForEachHiddenEntity(Action action) const
{
    // Only entities of hidden cells are reached; visible ones are in the scene tree.
    for (const tStaticCell& cell : m_cells) {
        if (!cell.visible) {
            for (const tStaticCellEntry& entry : cell.entries) {
                action(*entry.entity);
            }
        }
    }
}

int CStaticGrid::InitDeviceObjects(CRenderDevice* device)
{
    ForEachHiddenEntity([device](CEntity& e) { e.InitDeviceObjects(device, true); });
    // The result is 0 whatever the entities do.
    return 0;
}

int CStaticGrid::RestoreDeviceObjects()
{
    ForEachHiddenEntity([](CEntity& e) { e.RestoreDeviceObjects(true); });
    return 0;
}

int CStaticGrid::InvalidateDeviceObjects()
{
    ForEachHiddenEntity([](CEntity& e) { e.InvalidateDeviceObjects(true); });
    return 0;
}

int CStaticGrid::DeleteDeviceObjects()
{
    ForEachHiddenEntity([](CEntity& e) { e.DeleteDeviceObjects(true); });
    return 0;
}

void CStaticGrid::RenderDebugBoxes() const
{
    if (!gaGlobalOptions::Instance().bRenderStaticObjBoxes) {
        return;
    }
    const CVector3    view    = GetViewportOrigin(true);
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    for (const tStaticCell& cell : m_cells) {
        if (!cell.visible) {
            continue;
        }
        // Each visible cell draws its contents, then its square, in screen coordinates. The
        // overlay's colour is restored after each cell.
        const uint32_t before = overlay.m_color;
        overlay.m_color       = 0xFFFFFF00u;
        overlay.AddRect(cell.contents.left - view.x, cell.contents.top - view.y, cell.contents.right - view.x,
                        cell.contents.bottom - view.y);
        overlay.m_color = 0xFF00FFFFu;
        overlay.AddRect(cell.square.left - view.x, cell.square.top - view.y, cell.square.right - view.x,
                        cell.square.bottom - view.y);
        overlay.m_color = before;
    }
}

// ---- free functions ----

CVector3 GetViewportOrigin(bool withCameraShift)
{
    const CBroker& broker = CBroker::Instance();
    CVector3       origin;
    broker.GetVector3SubParameter("ViewPort\\p3Origin", origin);
    if (withCameraShift) {
        CVector3 shift;
        // The shift is added only when the broker has it.
        if (broker.GetVector3SubParameter("ViewPort\\p3CameraShift", shift)) {
            origin = origin + shift;
        }
    }
    return origin;
}

bool IsPointInViewport(const CVector3& point, float margin)
{
    const tRect v = ViewRect(GetViewportOrigin(true));
    // X shrinks by margin alone; y shrinks by margin plus kEntityMargin at both the top and the
    // bottom.
    return point.x >= v.left + margin && point.x <= v.right - margin && point.y >= v.top + margin + CStaticGrid::kEntityMargin &&
           point.y <= v.bottom - margin - CStaticGrid::kEntityMargin;
}
