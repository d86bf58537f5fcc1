#pragma once
#include <cstddef>
#include <vector>

#include "engine/base/MathTypes.h"

class CEntity;
class CRenderDevice;

// A rectangle of four floats, y growing downwards (level units here, the
// mini map's screen units there). Empty while left > right or top > bottom;
// the default one is empty, so it overlaps nothing and the first rectangle
// merged into it replaces it.
struct tRect
{
    float left   = 0.0f;
    float top    = 0.0f;
    float right  = -kFloatEpsilon;
    float bottom = -kFloatEpsilon;

    bool IsEmpty() const { return left > right || top > bottom; }
    // Not empty and no number missing: what the level files into its cells.
    bool IsValid() const { return left <= right && top <= bottom; }
    // Closed intervals: edges that only touch count as overlapping.
    bool Overlaps(const tRect& o) const
    {
        return !IsEmpty() && !o.IsEmpty() && left <= o.right && right >= o.left && top <= o.bottom &&
               bottom >= o.top;
    }
    bool Contains(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    // Grows to take `o` in; an empty rectangle becomes a copy of it.
    void Merge(const tRect& o)
    {
        if (IsEmpty()) {
            *this = o;
            return;
        }
        left   = o.left < left ? o.left : left;
        top    = o.top < top ? o.top : top;
        right  = o.right > right ? o.right : right;
        bottom = o.bottom > bottom ? o.bottom : bottom;
    }
};

// One static entity filed in a cell: its bounds on the ground and the entity.
struct tStaticCellEntry
{
    tRect    rect;
    CEntity* entity = nullptr;
};

// A square of the level. While hidden its entities belong to the grid alone:
// they are neither in the scene tree nor registered with the entity manager,
// so they cost nothing per tick.
struct tStaticCell
{
    tRect                         square;
    tRect                         contents;   // union of the entries' rectangles
    std::vector<tStaticCellEntry> entries;
    bool                          visible = false;
};

// The level's static objects filed into square culling cells, and the game
// scene's layers. Only the cells whose contents meet the view are registered
// with the entity manager; dynamic level entities move between "Dynamic" and
// "Dynamic Invisible" as they leave and re-enter the widened screen. The
// scene root is translated by the view origin, so a level point p is drawn
// at p - view + 0.5 on the logical screen.
//
// The root comes from the scene's CAIObjTransformRoot; the level manager
// fills the grid when a load finishes. Main thread only.
class CStaticGrid
{
public:
    // Created on first use, kept to the end of the program.
    static CStaticGrid& Instance();

    CStaticGrid() = default;
    ~CStaticGrid();
    CStaticGrid(const CStaticGrid&) = delete;
    CStaticGrid& operator=(const CStaticGrid&) = delete;

    // ---- the scene ----
    // Takes the root and its layers "Static", "Dynamic" and "Dynamic
    // Invisible" (a missing layer stays null; what needs it does nothing).
    void AttachToScene(CEntity* root);
    // Forgets the root and the layers and empties the cells. The entities of
    // hidden cells are deleted: nothing else owns them. Those of visible
    // cells hang in the scene tree and go with it.
    void DetachFromScene();
    CEntity* GetRoot() const { return m_pRoot; }
    CEntity* GetStaticLayer() const { return m_pStaticLayer; }
    CEntity* GetDynamicLayer() const { return m_pDynamicLayer; }
    CEntity* GetInvisibleLayer() const { return m_pInvisibleLayer; }

    // ---- filing ----
    // Files one static entity that the caller has registered as a root
    // entity; nothing without a "Static" layer.
    void AddStaticEntity(CEntity* entity);
    // Moves the entity under "Dynamic"; registration is the caller's.
    void AddToDynamicLayer(CEntity* entity);
    // Deletes every filed entity and empties the cells; nothing without a
    // root.
    void DeleteStaticEntities();
    // Before a save: every entity of "Dynamic Invisible" back under "Dynamic".
    void MoveInvisibleToDynamic();
    // Deletes the children of "Dynamic Invisible", then those of "Dynamic".
    void DeleteDynamicEntities();

    // ---- the view ----
    // The view origin from the broker ("ViewPort\p3Origin" plus
    // "ViewPort\p3CameraShift"), applied when a root is attached.
    void UpdateViewport(bool force);
    void SetViewportOrigin(const CVector3& view, bool force);
    // Logical screen <-> level, by the root's global translation (x and y).
    void ScreenToWorld(CVector2& out, const CVector2& in) const;
    void WorldToScreen(CVector2& out, const CVector2& in) const;

    // ---- device events and debug drawing ----
    // Only the entities of hidden cells: the others get them through the
    // scene tree. Each returns 0.
    int InitDeviceObjects(CRenderDevice* device);
    int RestoreDeviceObjects();
    int InvalidateDeviceObjects();
    int DeleteDeviceObjects();
    // The visible cells' contents (yellow) and squares (cyan) on the overlay,
    // while the option bRenderStaticObjBoxes is on.
    void RenderDebugBoxes() const;

    const std::vector<tStaticCell>& GetCells() const { return m_cells; }

    // Side of a cell: two thirds of the logical screen width, in integers.
    static constexpr int   kCellSize = (2 * 1024) / 3;
    static constexpr float kEntityMargin = 100.0f;     // also the re-sort threshold
    static constexpr float kDynamicMargin = 200.0f;

private:
    void ApplyViewOrigin(const CVector3& view, bool force);
    void CullCells(const CVector3& view);
    void SortDynamicLayers(const CVector3& view, bool force);
    void HideEntity(CEntity* entity) const;
    void ShowEntity(CEntity* entity) const;
    // Deletes every entity of the cells that pass the filter and empties
    // the cell list.
    template <class Filter>
    void DeleteCellEntities(Filter filter);
    // The device events' walk: the entities of the hidden cells.
    template <class Action>
    void ForEachHiddenEntity(Action action) const;

    std::vector<tStaticCell> m_cells;
    CEntity*                 m_pRoot = nullptr;
    CEntity*                 m_pStaticLayer = nullptr;
    CEntity*                 m_pDynamicLayer = nullptr;
    CEntity*                 m_pInvisibleLayer = nullptr;
    CMatrix                  m_m4x4RootMatrix = IdentityMatrix;
    CVector2                 m_p2LastCullOrigin;
};

// The broker's "ViewPort\p3Origin", plus "ViewPort\p3CameraShift" when asked.
CVector3 GetViewportOrigin(bool withCameraShift);

// Whether a level point lies well inside the view: the view rectangle
// shrunk by `margin` on every side and by a further 100 at the top and the
// bottom, ends included.
bool IsPointInViewport(const CVector3& point, float margin);
