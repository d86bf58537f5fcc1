#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/xml/enXml.h"
#include "engine/xml/hashstring.h"
#include "engine/xml/tmTree.h"

class C_AI;
class CModel;
class CD3DFont;
class CRenderDevice;

// The object of every scene: a model or a text label, three transforms,
// bounds, visibility and pause flags, hit-group masks, draw-order keys and
// behaviour components. A node of the entity tree: owns its children, its
// model and its components; the label font belongs to the font manager.
//
// Construction registers the entity with the entity manager (pending until
// the manager's next update); destruction unregisters it first.
class alignas(64) CEntity : public tmTree<CEntity>
{
public:
    CEntity();
    ~CEntity() override;

    // ---- virtual operations of the entity classes ----
    // Fills the entity from its "Entity" description (entity files). False
    // for another tag, a "Model" without "FileName", a model that cannot be
    // made, or no "AIList"; the caller then deletes the entity.
    virtual bool CreateFromXML(const enXml& element);
    // One game tick of this entity and its subtree.
    virtual void Update();
    // Writes a snapshot into `element` (its tag becomes "Entity"). Everything
    // is written; false when a component or a sub-entity failed to save.
    virtual bool SaveState(enXml& element, bool withSubEntities) const;
    // Fills a fresh entity from a saved element; the model is rebuilt from
    // the entity file named by "FileName". False when that file cannot be
    // read, names no safe path, or its model cannot be made.
    virtual bool LoadState(const enXml& element, bool withSubEntities);
    // A new model from a "Model" element ("FileName" below "Models",
    // "Template"), or null when it has no "FileName" or cannot be made.
    virtual CModel* CreateModel(const enXml& modelElement);

    // The bare run-time class name ("CEntity", "COstEntity", ...), as saved
    // states write "sClassID".
    std::string GetClassName() const;

    // Hints the cache about what Update reads next, in three stages a few
    // entities apart, since each stage needs the lines the one before asked
    // for: the entity's own lines (no load at all), then the component
    // lists' storage, then the components themselves.
    void PrefetchEntityLines() const
    {
        __builtin_prefetch(&m_pLifeTimeAI);
        __builtin_prefetch(&m_pModel);
        __builtin_prefetch(&m_m4x4Matrix);
        __builtin_prefetch(&m_m4x4GlobalMatrix);
    }
    void PrefetchComponentLists() const
    {
        __builtin_prefetch(m_prefixAIs.data());
        __builtin_prefetch(m_suffixAIs.data());
    }
    void PrefetchComponents() const
    {
        if (!m_prefixAIs.empty()) {
            __builtin_prefetch(m_prefixAIs.front());
        }
        if (!m_suffixAIs.empty()) {
            __builtin_prefetch(m_suffixAIs.front());
        }
    }

    // The same for UpdateWorldBoundingBox (the global matrix and the boxes),
    // when they are to be recomputed.
    void PrefetchForBounds() const
    {
        if (WorldBBIsCurrent()) {
            return;
        }
        __builtin_prefetch(&m_m4x4GlobalMatrix);
        __builtin_prefetch(&m_b3LocalBB);
        __builtin_prefetch(&m_worldSphere);
    }

    // ---- identity ----
    int32_t            GetID() const { return m_iID; }
    int32_t            GetSpawnerID() const { return m_iSpawnerID; }
    void               SetSpawnerID(int32_t id) { m_iSpawnerID = id; }
    const std::string& GetName() const { return m_sName; }
    void               SetName(std::string name) { m_sName = std::move(name); }
    const hashstring_filename& GetSourceFileName() const { return m_sourceFileName; }
    void               SetSourceFileName(const hashstring_filename& name) { m_sourceFileName = name; }
    // The process-wide identifier counter's next value.
    static int32_t     PeekNextID();

    // ---- life ----
    // Marks the entity killed; the entity manager deletes it after its
    // update. Logs "Entity \"%s\" was killed." at level 5 each time.
    void Kill();
    bool IsKilled() const { return m_bKilled; }
    bool IsPausable() const { return m_bPausable; }
    void SetPausable(bool pausable) { m_bPausable = pausable; }

    // ---- model and label ----
    CModel* GetModel() const { return m_pModel; }
    // Takes ownership; the previous model is deleted.
    void    SetModel(CModel* model);
    bool    IsTextLabel() const { return m_bTextLabel; }
    void    SetTextLabel(bool label) { m_bTextLabel = label; }
    CD3DFont* GetTextLabelFont() const { return m_pFont; }
    // True when the font manager has a font of that name (kept as the font).
    bool    SetTextLabelFont(const std::string& fontName);
    const std::string& GetText() const { return m_sDefaultText; }
    void    SetText(std::string text) { m_sDefaultText = std::move(text); }
    uint32_t GetTextColor() const { return m_dwTextColor; }
    void     SetTextColor(uint32_t color) { m_dwTextColor = color; }
    uint32_t GetTextFlags() const { return m_dwTextFlags; }
    void     SetTextFlags(uint32_t flags) { m_dwTextFlags = flags; }
    // Index of the new plane (a, b, c, d in local space).
    int32_t  AddTextClipPlane(const CPlane& plane);
    void     ClearTextClipPlanes() { m_ap4TextClipPlanes.clear(); }
    const std::vector<CPlane>& GetTextClipPlanes() const { return m_ap4TextClipPlanes; }

    // ---- colour ----
    void     SetAlphaFactor(uint32_t alpha, bool wholeSubtree);
    uint32_t GetAlpha() const;
    void     SetColor(uint32_t color, bool wholeSubtree);

    // ---- components ----
    // Insert at the front of the list (ticked before those already there);
    // the entity owns the component and becomes its owner.
    void AddPrefixAI(C_AI* component);
    void AddSuffixAI(C_AI* component);
    // Append at the end (descriptions keep document order).
    void AppendPrefixAI(C_AI* component);
    void AppendSuffixAI(C_AI* component);
    // Replace a slot (the old component is deleted); null clears it.
    void SetPhysicsAI(C_AI* component);
    void SetBillboardAI(C_AI* component);
    void SetLifeTimeAI(C_AI* component);
    C_AI* GetPhysicsAI() const { return m_pPhysicsAI; }
    C_AI* GetBillboardAI() const { return m_pBillboardAI; }
    C_AI* GetLifeTimeAI() const { return m_pLifeTimeAI; }
    const std::vector<C_AI*>& GetPrefixAIs() const { return m_prefixAIs; }
    const std::vector<C_AI*>& GetSuffixAIs() const { return m_suffixAIs; }
    void ResetAIs(bool wholeSubtree);

    // ---- transforms ----
    const CMatrix& GetMatrix() const { return m_m4x4Matrix; }
    CMatrix&       Matrix() { return m_m4x4Matrix; }
    void           SetMatrix(const CMatrix& m) { m_m4x4Matrix = m; }
    const CMatrix& GetGlobalMatrix() const { return m_m4x4GlobalMatrix; }
    void           SetGlobalMatrix(const CMatrix& m) { m_m4x4GlobalMatrix = m; InvalidateWorldBB(); }
    CMatrix&       TrajectoryMatrix() { return m_m4x4TrajectoryMatrix; }
    const CMatrix& GetTrajectoryMatrix() const { return m_m4x4TrajectoryMatrix; }
    bool IsParentRelativeTransform() const { return m_bParentRelativeTransform; }
    void SetParentRelativeTransform(bool on) { m_bParentRelativeTransform = on; }
    bool IsLazyGlobalMatrixUpdate() const { return m_bLazyGlobalMatrixUpdate; }
    void SetLazyGlobalMatrixUpdate(bool on) { m_bLazyGlobalMatrixUpdate = on; }

    // A global matrix that would not be finite is refused: the entity keeps
    // its last good one (logged once per entity), so a NaN from data never
    // reaches the children.
    void UpdateGlobalMatrix(bool wholeSubtree);
    void CalcGlobalMatrix();
    // Under a singular parent there is no local matrix that gives this
    // global one: the local matrix is kept (logged once per entity).
    void UpdateLocalMatrixFromGlobal();
    const CMatrix& GetParentGlobalMatrix() const;

    // ---- bounds ----
    const CBox& GetLocalBB() const { return m_b3LocalBB; }
    void        SetLocalBB(const CBox& box) { m_b3LocalBB = box; InvalidateWorldBB(); }
    const CBox& GetWorldBB() const { return m_b3WorldBB; }
    void        SetWorldBB(const CBox& box) { m_b3WorldBB = box; InvalidateWorldBB(); }
    struct tSphere { CVector3 p3Origin; float fRadius = 0.0f; float fRadiusSq = 0.0f; };
    const tSphere& GetLocalSphere() const { return m_localSphere; }
    const tSphere& GetWorldSphere() const { return m_worldSphere; }
    void SetLocalSphere(const tSphere& s) { m_localSphere = s; InvalidateWorldBB(); }
    bool NeedsWorldBB() const { return m_bNeedsWorldBB; }
    void SetNeedsWorldBB(bool on) { m_bNeedsWorldBB = on; InvalidateWorldBB(); }
    bool IsFastWorldBBCalc() const { return m_bFastWorldBBCalc; }
    void SetFastWorldBBCalc(bool on) { m_bFastWorldBBCalc = on; InvalidateWorldBB(); }
    void UpdateWorldBoundingBox(bool force);
    // True when the world box and sphere already follow from the inputs as
    // they are (text labels are measured every time: their font may change).
    bool WorldBBIsCurrent() const
    {
        const uint8_t expected = WORLD_BB_VALID | (m_b2D ? WORLD_BB_WAS_2D : 0);
        return (m_worldBBState & (WORLD_BB_VALID | WORLD_BB_WAS_2D)) == expected && !m_bTextLabel;
    }
    CBox CalcSubtreeBoundingBox(bool sameGroupOnly) const;
    CBox GetSubtreeBounds(bool sameGroupOnly) const;
    void UpdateBoundsFromModel();

    // ---- visibility ----
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisibleGlobal() const { return m_bVisibleGlobal; }
    bool InheritsVisibility() const { return m_bInheritVisibility; }
    void SetInheritVisibility(bool on) { m_bInheritVisibility = on; }
    void UpdateGlobalVisibility();
    void PropagateGlobalVisibility(bool parentVisible);

    // ---- hit groups ----
    uint32_t GetHitGroupMask() const { return m_dwHitGroup; }
    uint32_t GetHitsWithMask() const { return m_dwHitsWith; }
    // Set before the entity joins the manager's lists (description, load):
    // the hitable list is built from the mask when the entity joins.
    void SetHitGroupMask(uint32_t mask) { m_dwHitGroup = mask; }
    void SetHitsWithMask(uint32_t mask) { m_dwHitsWith = mask; }

    // ---- lookups (exact, case-sensitive names) ----
    CEntity* GetChildByName(const std::string& name) const;
    CEntity* FindDescendantByName(const std::string& name) const;
    CEntity* GetRoot();

    // ---- spawning ----
    CEntity* SpawnEntity(const hashstring_entityname& name, const CMatrix& m, bool flat);
    CEntity* SpawnChildEntity(const hashstring_entityname& name, const CMatrix& m);
    void     SpawnEntities(const std::vector<std::string>& names);
    // The placement of a spawned or sub-entity (shared with the entity
    // manager's placing creation): a CAIMatrix when it has physics and W is
    // not the identity, then its local matrix (x) W.
    void     ApplyPlacement(const CMatrix& w);

    // ---- drawing ----
    void    Render(CRenderDevice* device);
    void    UpdateSortKey(const CVector3& viewDirection);
    void    UpdateRenderPriority(bool force);
    static bool DrawsBefore(const CEntity& a, const CEntity& b);
    int32_t GetRenderPriority() const { return m_iRenderPriority; }
    void    SetRenderPriority(int32_t priority) { m_iRenderPriority = priority; }
    bool    Is2D() const { return m_b2D; }
    void    Set2D(bool on) { m_b2D = on; }
    bool    UsesAlpha() const { return m_bAlpha; }
    bool    ReceivesShadow() const { return m_bReceiveShadow; }
    float   GetDist() const { return m_fDist; }
    bool    IsViewOriented() const { return m_bViewOriented; }
    void    SetViewOriented(bool on) { m_bViewOriented = on; }

    // ---- device objects: true on failure of this entity's model ----
    bool InitDeviceObjects(CRenderDevice* device, bool wholeSubtree);
    bool RestoreDeviceObjects(bool wholeSubtree);
    bool InvalidateDeviceObjects(bool wholeSubtree);
    bool DeleteDeviceObjects(bool wholeSubtree);

    // The model that mouse picking tests against, for entity classes that
    // carry one; none for a plain entity.
    virtual const CModel* Get2DHitMaskModel() const { return nullptr; }

    // Logs a warning about damaged data once per entity and kind.
    void WarnOnce(uint32_t bit, const char* what);

protected:
    // 2D, alpha and shadow receiving from what the entity shows: a text
    // label, its model, or else the parent's 2D flag.
    void UpdateRenderFlags();
    // Merges a model's local box and sphere into the entity's (2D hit masks).
    void MergeLocalBounds(const CModel& model);
    // The game classes' 2D models from a description: "s2DHitMaskModel"
    // (its bounds merged into the entity's) and "s2DCollisionModel"; a
    // missing or unmakeable model leaves its slot empty.
    void Load2DModels(const enXml& element, std::unique_ptr<CModel>& hitMask, std::unique_ptr<CModel>& collision);
    // The same from the entity file a saved element names ("FileName" made
    // absolute and checked, else the current source file). False, logged,
    // when that file cannot be read or names no safe path.
    bool Load2DModelsFromSavedSource(const enXml& element, std::unique_ptr<CModel>& hitMask,
                                     std::unique_ptr<CModel>& collision);
    // The tick of Update; the game classes leave out the model's tick and
    // the billboard.
    void UpdateSteps(bool modelAndBillboard);
    void RunUpdateSteps(bool modelAndBillboard);
    // The world box and sphere of this entity alone, from its current inputs.
    void ComputeWorldBB(bool force);
    // Write a new global matrix (or its translation) only when it differs,
    // and then mark the world bounds out of date. False, nothing written,
    // for a matrix that is not finite.
    bool StoreGlobalMatrix(const CMatrix& g);
    void UpdateOwnGlobalMatrix();
    void StoreGlobalTranslation(const CVector3& t);
    // The saved "FileName" made absolute, when it stays inside the program
    // folder (loose files and group-file members both live there); false,
    // logged, for any other path.
    static bool ResolveSavedFileName(const std::string& saved, const std::string& entityName,
                                     hashstring_filename& out);

    // The world bounds are a function of the global matrix, the local box
    // and sphere and a few flags. Writers of those inputs call this, so the
    // bounds walk recomputes only what changed; the bits live beside the
    // tree links, the one line that walk reads of an entity that stands
    // still.
    void InvalidateWorldBB() { m_worldBBState = 0; }
    enum : uint8_t { WORLD_BB_VALID = 1, WORLD_BB_WAS_2D = 2, WORLD_BB_NOT_NEEDED = 4 };

    // The layout follows the walks of a tick: the tree links and the flags
    // both walks test (line 0 with the base), the model and the component
    // lists (line 1), the local and global matrices (lines 2 and 3), then
    // the boxes and spheres the world bounds read and write. The class is
    // aligned to a cache line, so each group costs one line.
    C_AI*               m_pLifeTimeAI = nullptr;
    bool                m_bKilled = false;
    bool                m_bPausable = false;
    bool                m_bViewOriented = false;
    bool                m_bParentRelativeTransform = true;
    bool                m_bLazyGlobalMatrixUpdate = false;
    bool                m_bTextLabel = false;
    bool                m_b2D = false;
    uint8_t             m_worldBBState = 0;   // WORLD_BB_* bits

    CModel*             m_pModel = nullptr;
    std::vector<C_AI*>  m_prefixAIs;    // owned
    std::vector<C_AI*>  m_suffixAIs;    // owned
    C_AI*               m_pPhysicsAI = nullptr;

    alignas(64) CMatrix m_m4x4Matrix = IdentityMatrix;
    CMatrix             m_m4x4GlobalMatrix = IdentityMatrix;

    C_AI*               m_pBillboardAI = nullptr;
    int32_t             m_iID;
    bool                m_bNeedsWorldBB = true;
    bool                m_bFastWorldBBCalc = false;
    CBox                m_b3LocalBB;
    CBox                m_b3WorldBB;
    tSphere             m_localSphere;
    tSphere             m_worldSphere;
    // Read only by entities with a physics component.
    CMatrix             m_m4x4TrajectoryMatrix = IdentityMatrix;
    int32_t             m_iSpawnerID = -1;
    std::string         m_sName;
    bool                m_bVisible = true;
    bool                m_bVisibleGlobal = true;
    bool                m_bInheritVisibility = true;
    uint32_t            m_dwHitGroup = 0;
    uint32_t            m_dwHitsWith = 0;
    CD3DFont*           m_pFont = nullptr;
    std::string         m_sDefaultText;
    uint32_t            m_dwTextColor = 0xFFFFFFFF;
    uint32_t            m_dwTextFlags = 0x20;
    std::vector<CPlane> m_ap4TextClipPlanes;
    bool                m_bAlpha = false;
    bool                m_bReceiveShadow = true;
    float               m_fDist = 0.0f;
    int32_t             m_iRenderPriority = -1;
    hashstring_filename m_sourceFileName;
    uint32_t            m_dwWarned = 0;   // WarnOnce bits

public:
    enum eWarning : uint32_t { WARN_GLOBAL_MATRIX = 1, WARN_LOCAL_MATRIX = 2, WARN_BOUNDS = 4, WARN_PICK_MATRIX = 8 };
};

// The 2D hit-mask model of an entity class that carries one, else null (also
// for null). Picking, projectiles, traps, footsteps and map markers ask it.
inline const CModel* Get2DHitMaskModel(const CEntity* entity)
{
    return entity ? entity->Get2DHitMaskModel() : nullptr;
}
