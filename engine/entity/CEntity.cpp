/*
 * Holds one node of the scene tree and runs its per-tick work: the model frame, the ordered
 * component lists, the single physics, billboard and lifetime components, the global transform,
 * and then the children. The entity owns its model and components and deletes them when replaced
 * or destroyed. Global matrices flow parent to child, because each entity stores its own global
 * before its children tick. World bounds are cached in m_worldBBState and recomputed only after
 * InvalidateWorldBB. Spawning, colour, visibility and device-object calls walk the subtree
 * recursively when asked to.
 */
#include "engine/entity/CEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/components/CAICoreComponents.h"
#include "engine/entity/C_AI.h"
#include "engine/entity/EntityMath.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "engine/font/FontFlags.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"

namespace
{
// Identifiers are unique within a run: never reset, never reused.
int32_t s_iNextID = 0;

float RowLength(const CMatrix& m, int row)
{
    // Length of one basis row, which is the scale the matrix applies along that local axis.
    return Vec3Length(GetRow(m, row));
}

void DeleteComponent(C_AI*& slot)
{
    // Nulls the slot as well, so anything that reads it later during destruction sees no
    // component.
    delete slot;
    slot = nullptr;
}
}

int32_t CEntity::PeekNextID()
{
    // Reports the identifier the next constructed entity will get, without taking it.
    return s_iNextID;
}

CEntity::CEntity()
    : m_iID(s_iNextID++), m_b3LocalBB(MakeEmptyBox()), m_b3WorldBB(MakeEmptyBox())
{
    // Every entity is registered as it is built, before any derived constructor body runs.
    gaEntityManager::Instance().RegisterNewEntity(this);
}

CEntity::~CEntity()
{
    // The manager may already be gone at shutdown; unregistering is skipped then.
    if (enEntityManager* manager = enEntityManager::GetLiveInstance()) {
        manager->UnregisterEntity(this);
    }
    DeleteComponent(m_pPhysicsAI);
    DeleteComponent(m_pLifeTimeAI);
    DeleteComponent(m_pBillboardAI);
    if (m_pModel) {
        // Device resources are released before the model object itself is deleted further down.
        m_pModel->InvalidateDeviceObjects();
        m_pModel->DeleteDeviceObjects();
    }
    for (C_AI* component : m_prefixAIs) {
        delete component;
    }
    m_prefixAIs.clear();
    for (C_AI* component : m_suffixAIs) {
        delete component;
    }
    m_suffixAIs.clear();
    delete m_pModel;
    m_pModel = nullptr;
    // The tree base unlinks this node and deletes the children.
}

void CEntity::WarnOnce(uint32_t bit, const char* what)
{
    // Each bit stands for one kind of warning, so a kind is logged at most once per entity,
    // however many ticks repeat it.
    if (m_dwWarned & bit) {
        return;
    }
    m_dwWarned |= bit;
    CDebugLog::Instance().LogLevel(1, "Warning: entity \"%s\" (%s): %s", m_sName.c_str(),
                                   m_sourceFileName.c_str(), what);
}

// ---- life ----

void CEntity::Kill()
{
    // The entity is only marked here; killed children are skipped in the tick, and the manager is
    // told a kill happened.
    m_bKilled = true;
    gaEntityManager::Instance().SetKilledFlag();
    CDebugLog::Instance().LogLevel(5, "Entity \"%s\" was killed.", m_sName.c_str());
}

void CEntity::SetModel(CModel* model)
{
    // Setting the current model again is a no-op, so the entity never deletes a model it still
    // holds; it takes ownership of any new one.
    if (model != m_pModel) {
        delete m_pModel;
        m_pModel = model;
    }
}

// ---- components ----

void CEntity::AddPrefixAI(C_AI* component)
{
    if (component) {
        component->SetOwner(this);
        // Inserting at the front means this component ticks before every prefix component already
        // there; the Append variants tick last instead.
        m_prefixAIs.insert(m_prefixAIs.begin(), component);
    }
}

void CEntity::AddSuffixAI(C_AI* component)
{
    if (component) {
        component->SetOwner(this);
        m_suffixAIs.insert(m_suffixAIs.begin(), component);
    }
}

void CEntity::AppendPrefixAI(C_AI* component)
{
    if (component) {
        component->SetOwner(this);
        m_prefixAIs.push_back(component);
    }
}

void CEntity::AppendSuffixAI(C_AI* component)
{
    if (component) {
        component->SetOwner(this);
        m_suffixAIs.push_back(component);
    }
}

void CEntity::SetPhysicsAI(C_AI* component)
{
    if (component != m_pPhysicsAI) {
        // Deletes the replaced component; passing the current one again only re-sets its owner.
        delete m_pPhysicsAI;
        m_pPhysicsAI = component;
    }
    if (component) {
        component->SetOwner(this);
    }
}

void CEntity::SetBillboardAI(C_AI* component)
{
    if (component != m_pBillboardAI) {
        delete m_pBillboardAI;
        m_pBillboardAI = component;
    }
    if (component) {
        component->SetOwner(this);
    }
}

void CEntity::SetLifeTimeAI(C_AI* component)
{
    if (component != m_pLifeTimeAI) {
        delete m_pLifeTimeAI;
        m_pLifeTimeAI = component;
    }
    if (component) {
        component->SetOwner(this);
    }
}

void CEntity::ResetAIs(bool wholeSubtree)
{
    for (C_AI* component : m_prefixAIs) {
        component->Reset();
    }
    for (C_AI* component : m_suffixAIs) {
        component->Reset();
    }
    // The three single slots may be empty, unlike the list entries, which are never null because
    // the Add methods skip null.
    for (C_AI* component : {m_pBillboardAI, m_pPhysicsAI, m_pLifeTimeAI}) {
        if (component) {
            component->Reset();
        }
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->ResetAIs(true);
        }
    }
}

// ---- the tick ----

inline bool CEntity::StoreGlobalMatrix(const CMatrix& g)
{
    // Most entities stand still: an unchanged matrix is not written back
    // (the line stays clean) and leaves the world bounds as they are. This
    // runs for every entity every tick, so the finiteness test and the
    // comparison work on whole rows in registers.
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    __m128i       rows[4];
    __m128i       notFinite = _mm_setzero_si128();
    __m128i       same = _mm_set1_epi32(-1);
    for (int r = 0; r < 4; ++r) {
        rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.m[r]));
        notFinite = _mm_or_si128(notFinite, _mm_cmpeq_epi32(_mm_and_si128(rows[r], exponent), exponent));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_m4x4GlobalMatrix.m[r]));
        // The comparison is bitwise, so -0.0 replacing 0.0 counts as a change and is written back.
        same = _mm_and_si128(same, _mm_cmpeq_epi32(rows[r], old));
    }
    if (_mm_movemask_epi8(notFinite) != 0) {
        return false;
    }
    // movemask yields one bit per byte; 0xFFFF means all 16 bytes of every row matched.
    if (_mm_movemask_epi8(same) != 0xFFFF) {
        for (int r = 0; r < 4; ++r) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m_m4x4GlobalMatrix.m[r]), rows[r]);
        }
        // Only a real change drops the cached world bounds, so a standing entity keeps them from
        // tick to tick.
        InvalidateWorldBB();
    }
#else
    if (!IsFiniteFast(g)) {
        return false;
    }
    if (std::memcmp(&g, &m_m4x4GlobalMatrix, sizeof(CMatrix)) != 0) {
        m_m4x4GlobalMatrix = g;
        InvalidateWorldBB();
    }
#endif
    return true;
}

inline void CEntity::UpdateOwnGlobalMatrix()
{
    const CEntity* parent = GetParent();
    // With no parent, a parent-relative entity uses its local matrix as its global one.
    const bool     relative = m_bParentRelativeTransform && parent;
    if (m_bLazyGlobalMatrixUpdate) {
        // The lazy path touches only the translation row, for example local (1,2,0) under a parent
        // at (10,0,0) gives (11,2,0); rotation and scale rows of the global matrix stay as they
        // were.
        CVector3 t = GetTranslation(m_m4x4Matrix);
        if (relative) {
            t += GetTranslation(parent->m_m4x4GlobalMatrix);
        }
        if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) {
            StoreGlobalTranslation(t);
        } else {
            WarnOnce(WARN_GLOBAL_MATRIX, "its transform is not finite; keeping the last good one.");
        }
        return;
    }
    CMatrix        product;
    const CMatrix* g = &m_m4x4Matrix;
    if (relative) {
        // The parent's global is already current, because a parent stores its own before its
        // children tick.
        product = AffineMultiply(m_m4x4Matrix, parent->m_m4x4GlobalMatrix);
        g = &product;
    }
    if (!StoreGlobalMatrix(*g)) {
        WarnOnce(WARN_GLOBAL_MATRIX, "its transform is not finite; keeping the last good one.");
    }
}

// The body of the tick, inline in both callers: Update (the usual entity,
// with a constant flag and one call less per entity) and UpdateSteps.
inline void CEntity::RunUpdateSteps(bool modelAndBillboard)
{
    if (modelAndBillboard && m_pModel) {
        m_pModel->NextFrame();
    }
    if (m_pPhysicsAI) {
        // Reset before any component runs, so the physics component, which ticks after both lists,
        // sees only what this tick wrote.
        m_m4x4TrajectoryMatrix = IdentityMatrix;
    }
    // Indexed walks: a component may spawn or kill entities, but it never
    // changes the lists of the entity being ticked.
    for (size_t i = 0; i < m_prefixAIs.size(); ++i) {
        m_prefixAIs[i]->Tick();
    }
    for (size_t i = 0; i < m_suffixAIs.size(); ++i) {
        m_suffixAIs[i]->Tick();
    }
    if (m_pPhysicsAI) {
        m_pPhysicsAI->Tick();
    }
    if (modelAndBillboard && m_bViewOriented && m_pBillboardAI) {
        m_pBillboardAI->Tick();
    }
    // Runs after every component has moved the entity and before the lifetime component and the
    // children, so both see this tick's transform.
    UpdateOwnGlobalMatrix();
    if (m_pLifeTimeAI) {
        m_pLifeTimeAI->Tick();
    }
    CEntity* child = GetFirstChild();
    if (!child) {
        return;
    }
    // Read once per entity: pausable children are skipped while the game is paused, and killed
    // ones always are.
    const bool paused = enGameManager::Instance().bGamePaused;
    while (child) {
        // A child may leave this entity during its own tick (a trail detaches
        // itself); its old next sibling still ticks.
        CEntity* const next = child->GetNext();
        if (!child->m_bKilled && !(paused && child->m_bPausable)) {
            child->Update();
        }
        // A child still attached reads its next sibling now, which picks up siblings added during
        // its tick; a detached child falls back to the saved one.
        child = child->GetParent() == this ? child->GetNext() : next;
    }
}

void CEntity::Update()
{
    RunUpdateSteps(true);
}

void CEntity::UpdateSteps(bool modelAndBillboard)
{
    RunUpdateSteps(modelAndBillboard);
}

// ---- transforms ----

const CMatrix& CEntity::GetParentGlobalMatrix() const
{
    const CEntity* parent = GetParent();
    // Root entities compose against identity, so their global matrix equals their local one.
    return parent ? parent->m_m4x4GlobalMatrix : IdentityMatrix;
}

void CEntity::UpdateGlobalMatrix(bool wholeSubtree)
{
    UpdateOwnGlobalMatrix();
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            // Parents are stored before their children, because each child reads its parent's
            // global matrix.
            child->UpdateGlobalMatrix(true);
        }
    }
}

void CEntity::StoreGlobalTranslation(const CVector3& t)
{
    float* const row = m_m4x4GlobalMatrix.m[3];
    // Compares the three floats bitwise and invalidates bounds only when one of them changed.
    if (std::memcmp(row, &t.x, 3 * sizeof(float)) != 0) {
        row[0] = t.x;
        row[1] = t.y;
        row[2] = t.z;
        InvalidateWorldBB();
    }
}

void CEntity::CalcGlobalMatrix()
{
    // Unlike the tick, this always forms the full product and ignores the lazy-update flag.
    const CMatrix g = m_bParentRelativeTransform ? AffineMultiply(m_m4x4Matrix, GetParentGlobalMatrix())
                                                 : m_m4x4Matrix;
    if (!StoreGlobalMatrix(g)) {
        WarnOnce(WARN_GLOBAL_MATRIX, "its transform is not finite; keeping the last good one.");
    }
}

void CEntity::UpdateLocalMatrixFromGlobal()
{
    if (!m_bParentRelativeTransform) {
        m_m4x4Matrix = m_m4x4GlobalMatrix;
        return;
    }
    CMatrix inverse;
    // A parent that cannot be inverted leaves the local transform untouched, with a one-time
    // warning.
    if (!AffineInverse(GetParentGlobalMatrix(), inverse)) {
        WarnOnce(WARN_LOCAL_MATRIX, "its parent's transform is singular; the local transform is kept.");
        return;
    }
    const CMatrix l = AffineMultiply(m_m4x4GlobalMatrix, inverse);
    // A non-finite result is dropped silently and the old local matrix is kept.
    if (IsFinite(l)) {
        m_m4x4Matrix = l;
    }
}

// ---- bounds ----

void CEntity::UpdateWorldBoundingBox(bool force)
{
    // A forced pass always recomputes, and it clears the cached bits so the next plain pass
    // recomputes as well.
    if (force || !WorldBBIsCurrent()) {
        ComputeWorldBB(force);
        // A forced pass computes boxes the plain pass would not (no world
        // box asked for): the next plain pass starts again from the inputs.
        m_worldBBState = force ? 0
                               : static_cast<uint8_t>(WORLD_BB_VALID | (m_b2D ? WORLD_BB_WAS_2D : 0) |
                                                      (m_bNeedsWorldBB ? 0 : WORLD_BB_NOT_NEEDED));
    }
    // An entity without world bounds of its own leaves its subtree's as they
    // are. The flag is read from the cached bits where they hold, so a
    // standing entity costs only its first line.
    const bool needed = (m_worldBBState & WORLD_BB_VALID) ? !(m_worldBBState & WORLD_BB_NOT_NEEDED) : m_bNeedsWorldBB;
    // Without its own world bounds, and unless forced, the entity skips its whole subtree.
    if (!needed && !force) {
        return;
    }
    for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        child->UpdateWorldBoundingBox(force);
    }
}

void CEntity::ComputeWorldBB(bool force)
{
    const CMatrix& g = m_m4x4GlobalMatrix;
    const CVector3 t = GetTranslation(g);
    // When no world box is needed, a 3D entity's box shrinks to its position and a 2D entity's box
    // is left untouched.
    if (!m_bNeedsWorldBB && !force) {
        if (!m_b2D) {
            m_b3WorldBB.vMin = t;
            m_b3WorldBB.vMax = t;
        }
        return;
    }
    if (m_bTextLabel) {
        float w = 0.0f, h = 0.0f;
        if (m_pFont) {
            // The text is measured at the scale taken from the first two basis rows.
            const CVector2 extent = m_pFont->MeasureTextScaled(m_sDefaultText.c_str(), RowLength(g, 0), RowLength(g, 1));
            w = extent.x;
            h = extent.y;
        }
        CVector3 lo = t;
        // Horizontal alignment: centred text with w=10 at x=100 spans 95 to 105; right-aligned
        // text ends at x; any other text starts at x.
        if (m_dwTextFlags & D3DFONT_CENTERED_X) {
            lo.x -= w * 0.5f;
        } else if (m_dwTextFlags & D3DFONT_ALIGN_RIGHT) {
            lo.x -= w;
        }
        if (m_dwTextFlags & D3DFONT_CENTERED_Y) {
            lo.y -= h * 0.5f;
        } else if (!(m_dwTextFlags & D3DFONT_ALIGN_TOP)) {
            lo.y -= h;
        }
        m_b3WorldBB.vMin = lo;
        m_b3WorldBB.vMax = CVector3(lo.x + w, lo.y + h, lo.z);
    } else {
        CBox world;
        const CBox& local = m_b3LocalBB;
        if (m_bFastWorldBBCalc) {
            // The fast path only shifts the local box, ignoring rotation and scale.
            world.vMin = local.vMin + t;
            world.vMax = local.vMax + t;
        } else {
            // The eight corners are the origin plus any of the three edge
            // vectors; per axis the smallest and largest corner add only
            // the negative or only the positive parts, in the same order.
            const CVector3 origin = TransformPointAffine(local.vMin, g);
            // Example: a local box 2 wide in x, under a row 0 of (0,-1,0), gives the edge
            // (0,-2,0). Its -2 in y goes into vMin and nothing into vMax.
            const CVector3 edges[3] = {GetRow(g, 0) * (local.vMax.x - local.vMin.x),
                                       GetRow(g, 1) * (local.vMax.y - local.vMin.y),
                                       GetRow(g, 2) * (local.vMax.z - local.vMin.z)};
            world.vMin = world.vMax = origin;
            for (const CVector3& e : edges) {
                world.vMin += CVector3(std::min(e.x, 0.0f), std::min(e.y, 0.0f), std::min(e.z, 0.0f));
                world.vMax += CVector3(std::max(e.x, 0.0f), std::max(e.y, 0.0f), std::max(e.z, 0.0f));
            }
        }
        // A box from damaged data leaves the last good one in place rather
        // than carrying NaN into the sort keys and the hit tests.
        if (IsFinite(world)) {
            m_b3WorldBB = world;
        } else {
            WarnOnce(WARN_BOUNDS, "its bounds are not finite; the world bounds are kept.");
        }
        if (!m_b2D) {
            // The radius grows by the largest axis scale: rows of length 2, 1 and 1 double it, so
            // the sphere still covers the entity under uneven scale.
            const float scaleSq = std::max({Vec3LengthSq(GetRow(g, 0)), Vec3LengthSq(GetRow(g, 1)),
                                            Vec3LengthSq(GetRow(g, 2))});
            m_worldSphere.p3Origin = TransformPointAffine(m_localSphere.p3Origin, g);
            m_worldSphere.fRadius = m_localSphere.fRadius * std::sqrt(scaleSq);
            m_worldSphere.fRadiusSq = m_worldSphere.fRadius * m_worldSphere.fRadius;
        }
    }
}

CBox CEntity::CalcSubtreeBoundingBox(bool sameGroupOnly) const
{
    // Unions world boxes, so the result is only as current as the last UpdateWorldBoundingBox;
    // hidden children and their subtrees are left out.
    CBox result = m_b3WorldBB;
    for (const CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        if (!child->m_bVisible || (sameGroupOnly && child->m_dwHitGroup != m_dwHitGroup)) {
            continue;
        }
        result = UnionBoxes(result, child->CalcSubtreeBoundingBox(sameGroupOnly));
    }
    return result;
}

CBox CEntity::GetSubtreeBounds(bool sameGroupOnly) const
{
    // Unions each child's stored local box as it is, without applying any child transform.
    CBox result = m_b3LocalBB;
    for (const CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        if (!child->m_bVisible || (sameGroupOnly && child->m_dwHitGroup != m_dwHitGroup)) {
            continue;
        }
        result = UnionBoxes(result, child->GetSubtreeBounds(sameGroupOnly));
    }
    return result;
}

void CEntity::UpdateBoundsFromModel()
{
    if (!m_pModel) {
        return;
    }
    m_pModel->UpdateBounds();
    m_b3LocalBB = m_pModel->b3LocalBB;
    m_localSphere.p3Origin = m_pModel->localSphere.p3Centre;
    m_localSphere.fRadius = m_pModel->localSphere.fRadius;
    m_localSphere.fRadiusSq = m_pModel->localSphere.fRadiusSq;
    // New local bounds make the cached world bounds stale, so the next update recomputes them.
    InvalidateWorldBB();
}

// ---- visibility ----

void CEntity::UpdateGlobalVisibility()
{
    const CEntity* parent = GetParent();
    PropagateGlobalVisibility(!parent || parent->m_bVisibleGlobal);
}

void CEntity::PropagateGlobalVisibility(bool parentVisible)
{
    // A parent hidden globally hides an inheriting child even when the child's own flag is set; a
    // non-inheriting child follows only its own flag.
    m_bVisibleGlobal = (m_bInheritVisibility && !parentVisible) ? false : m_bVisible;
    for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        child->PropagateGlobalVisibility(m_bVisibleGlobal);
    }
}

// ---- lookups ----

CEntity* CEntity::GetChildByName(const std::string& name) const
{
    for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        if (child->m_sName == name) {
            return child;
        }
    }
    return nullptr;
}

CEntity* CEntity::FindDescendantByName(const std::string& name) const
{
    // Direct children are searched before any grandchild, then each child's subtree in turn, depth
    // first.
    if (CEntity* direct = GetChildByName(name)) {
        return direct;
    }
    for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
        if (CEntity* found = child->FindDescendantByName(name)) {
            return found;
        }
    }
    return nullptr;
}

CEntity* CEntity::GetRoot()
{
    CEntity* root = this;
    while (CEntity* parent = root->GetParent()) {
        root = parent;
    }
    return root;
}

// ---- spawning ----

void CEntity::ApplyPlacement(const CMatrix& w)
{
    if (m_pPhysicsAI && DiffersFromIdentity(w)) {
        // An entity with physics also gets a CAIMatrix component carrying the placement, unless
        // the placement is identity.
        AddSuffixAI(new CAIMatrix(w, this));
    }
    m_m4x4Matrix = AffineMultiply(m_m4x4Matrix, w);
}

CEntity* CEntity::SpawnEntity(const hashstring_entityname& name, const CMatrix& m, bool flat)
{
    CEntity* spawned = gaEntityManager::Instance().CreateEntityByName(name);
    if (!spawned) {
        return nullptr;
    }
    CMatrix r = m_m4x4GlobalMatrix;
    // Divides out the spawner's scale so that only its rotation and position carry over; a
    // zero-length row is left as it is.
    for (int row = 0; row < 3; ++row) {
        const float length = RowLength(r, row);
        if (length != 0.0f) {
            for (int col = 0; col < 3; ++col) {
                r.m[row][col] /= length;
            }
        }
    }
    // The placement m is applied in the spawner's unscaled frame, and the new entity is not made a
    // child.
    CMatrix w = AffineMultiply(m, r);
    if (flat) {
        FlattenToTurnAboutZ(w);
    }
    spawned->ApplyPlacement(w);
    spawned->UpdateGlobalMatrix(true);
    spawned->UpdateGlobalVisibility();
    // The ID of the spawner's root is recorded, not the ID of the spawner itself.
    spawned->m_iSpawnerID = GetRoot()->m_iID;
    return spawned;
}

CEntity* CEntity::SpawnChildEntity(const hashstring_entityname& name, const CMatrix& m)
{
    CEntity* spawned = gaEntityManager::Instance().CreateEntityByName(name);
    if (!spawned) {
        return nullptr;
    }
    // A parent-relative entity takes m as is, because its parent's global is composed in later;
    // otherwise m is moved into world space here.
    const CMatrix w = spawned->m_bParentRelativeTransform ? m : AffineMultiply(m, m_m4x4GlobalMatrix);
    spawned->ApplyPlacement(w);
    AddChild(spawned);
    spawned->UpdateGlobalMatrix(true);
    spawned->UpdateGlobalVisibility();
    spawned->m_iSpawnerID = GetRoot()->m_iID;
    return spawned;
}

void CEntity::SpawnEntities(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        // Each name is spawned at the spawner's position and orientation, and a name that fails to
        // create is skipped.
        SpawnEntity(hashstring_entityname(name), IdentityMatrix, false);
    }
}

// ---- label ----

bool CEntity::SetTextLabelFont(const std::string& fontName)
{
    // A font with the same name is kept without another lookup.
    if (m_pFont && m_pFont->GetName().compare(fontName.c_str()) == 0) {
        return true;
    }
    // A failed lookup leaves the entity with no font and returns false.
    m_pFont = CFontManager::Instance().GetFont(hashstring(fontName));
    return m_pFont != nullptr;
}

int32_t CEntity::AddTextClipPlane(const CPlane& plane)
{
    m_ap4TextClipPlanes.push_back(plane);
    // The returned index is the new plane's position in the list.
    return static_cast<int32_t>(m_ap4TextClipPlanes.size() - 1);
}

// ---- colour ----

void CEntity::SetAlphaFactor(uint32_t alpha, bool wholeSubtree)
{
    // Only the low 8 bits of alpha survive the shift: 0x80 gives 0x80000000, which replaces the
    // top byte and keeps the colour's RGB.
    const uint32_t shifted = alpha << 24;
    if (m_bTextLabel) {
        m_dwTextColor = (m_dwTextColor & 0xFFFFFFu) | shifted;
    } else if (m_pModel) {
        m_pModel->dwTextureFactor = (m_pModel->dwTextureFactor & 0xFFFFFFu) | shifted;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->SetAlphaFactor(alpha, true);
        }
    }
}

uint32_t CEntity::GetAlpha() const
{
    if (m_bTextLabel) {
        return m_dwTextColor >> 24;
    }
    // An entity with neither a label nor a model reports 0.
    return m_pModel ? m_pModel->dwTextureFactor >> 24 : 0;
}

void CEntity::SetColor(uint32_t color, bool wholeSubtree)
{
    if (m_bTextLabel) {
        m_dwTextColor = color;
    } else if (m_pModel) {
        m_pModel->dwTextureFactor = color;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->SetColor(color, true);
        }
    }
}

// ---- device objects ----

bool CEntity::InitDeviceObjects(CRenderDevice* device, bool wholeSubtree)
{
    // A negative result from the model ends the call with true, and the children are not visited
    // then; the children's own results are not collected.
    if (m_pModel && m_pModel->InitDeviceObjects(device) < 0) {
        return true;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->InitDeviceObjects(device, true);
        }
    }
    return false;
}

bool CEntity::RestoreDeviceObjects(bool wholeSubtree)
{
    if (m_pModel && m_pModel->RestoreDeviceObjects() < 0) {
        return true;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->RestoreDeviceObjects(true);
        }
    }
    return false;
}

bool CEntity::InvalidateDeviceObjects(bool wholeSubtree)
{
    if (m_pModel && m_pModel->InvalidateDeviceObjects() < 0) {
        return true;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->InvalidateDeviceObjects(true);
        }
    }
    return false;
}

bool CEntity::DeleteDeviceObjects(bool wholeSubtree)
{
    if (m_pModel && m_pModel->DeleteDeviceObjects() < 0) {
        return true;
    }
    if (wholeSubtree) {
        for (CEntity* child = GetFirstChild(); child; child = child->GetNext()) {
            child->DeleteDeviceObjects(true);
        }
    }
    return false;
}
