#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/CD3DMesh.h"

struct tXFile;
struct tXFrame;

// The matrix of a frame that the file gives none: the identity mirrored in x.
// The world is drawn mirrored in x; the screen camera turns it back.
CMatrix MirrorXMatrix();

// A node of an X file's frame tree: a name, a frame matrix, at most one mesh,
// the first child and the next sibling (both owned). A frame whose name
// begins with '$' (such as "$ShadowModel") keeps its meshes for enumeration,
// texture changes and device hooks, but it and everything below it are not
// drawn and count in no bounds and no deferral form.
class CD3DFrame
{
public:
    explicit CD3DFrame(const std::string& name);
    virtual ~CD3DFrame();
    CD3DFrame(const CD3DFrame&) = delete;
    CD3DFrame& operator=(const CD3DFrame&) = delete;

    // Draws this frame's mesh under frame matrix × parent world, then its
    // children in list order.
    void Render(CRenderDevice& device, const CMatrix& parentWorld);
    CBox    GetBoundingBox(const CMatrix& parent);
    tSphere GetBoundingSphere(const CMatrix& parent);
    // Adds this subtree's one mesh to the deferral outputs; false when a mesh
    // refuses (two meshes, two materials, another vertex format).
    bool CollectDeferralData(tMaterial& material, std::weak_ptr<CTexture>& texture,
                             std::vector<tDeferralVertex>& vertices, std::vector<uint16_t>& indices,
                             const CMatrix& parent);

    // Calls `callback` for this frame's mesh, its subtree's and those of its
    // later siblings' subtrees, '$' frames included. Always true; the
    // callback's answers are not used.
    using tMeshCallback = bool (*)(CD3DMesh& mesh, void* context);
    bool EnumMeshes(tMeshCallback callback, void* context);

    // These three act on this frame's subtree and on its later siblings'.
    void RestoreDeviceObjects(CRenderDevice& device);
    void InvalidateDeviceObjects();
    // Releases and deletes the meshes and deletes the children and later
    // siblings; the frame object itself stays.
    void Destroy();

    const std::string& GetName() const { return m_sName; }
    bool               IsHidden() const { return !m_sName.empty() && m_sName[0] == '$'; }
    const CMatrix&     GetMatrix() const { return m_m4x4Matrix; }
    // Moves or stretches the frame relative to its parent (a tooltip fits its
    // background so). The file is shared through the X-model cache: every
    // model of the same file sees the change.
    void               SetMatrix(const CMatrix& matrix) { m_m4x4Matrix = matrix; }
    CD3DMesh*          GetMesh() const { return m_mesh.get(); }
    CD3DFrame*         GetFirstChild() const { return m_firstChild.get(); }
    CD3DFrame*         GetNext() const { return m_next.get(); }

protected:
    friend class CD3DFile;
    std::string                m_sName;
    CMatrix                    m_m4x4Matrix;
    std::unique_ptr<CD3DMesh>  m_mesh;
    std::unique_ptr<CD3DFrame> m_next;
    std::unique_ptr<CD3DFrame> m_firstChild;
};

// An X file: the root frame ("CD3DFile_Root") of the tree read from a .x
// file or from the bytes of one, with the deferral form built on demand.
// Read once and shared through the X-model cache. Main thread only.
class CD3DFile : public CD3DFrame
{
public:
    CD3DFile();
    ~CD3DFile() override;

    // Reads the file at `path` (the base of its texture names too).
    // STATUS_OK; STATUS_FAIL for a file that cannot be read or is damaged,
    // and for a frame holding two meshes; the caller then deletes the partly
    // built file. A mesh whose data cannot become geometry stays, draws
    // nothing and does not fail the load.
    tStatus Create(CRenderDevice* device, const std::string& path);
    tStatus CreateFromMemory(CRenderDevice* device, const uint8_t* data, size_t size, const std::string& basePath);

    // Draws under world × root matrix. The frame index has no effect: files
    // have no frame list.
    void Render(CRenderDevice& device, const CMatrix& world, int32_t frameIndex = -1);

    // The box of the root's mesh and the top-level frames (-1) or the first
    // top-level frame only (any other index) under `matrix`; the root matrix
    // is left out, as in the sphere and the deferral form.
    CBox    GetBoundingBox(const CMatrix& matrix, int32_t frameIndex = -1);
    tSphere GetBoundingSphere(const CMatrix& matrix);

    // Builds the deferral form on the first call. True with the material and
    // texture while the file is deferrable; a failure to build it is final.
    bool GetDeferralInfo(tMaterial& material, std::weak_ptr<CTexture>& texture);
    // The arrays of the deferral form (empty until built), valid while the
    // file lives.
    bool GetMeshArrays(const std::vector<tDeferralVertex>*& vertices, const std::vector<uint16_t>*& indices) const;

    // Puts the texture on every texture slot of every mesh ('$' frames too)
    // and, once built, on the deferral form.
    void    SetTexture(const std::weak_ptr<CTexture>& texture);
    int32_t GetFrameCount() const { return m_frameEnds.empty() ? 0 : m_frameEnds.back(); }

    bool IsDeferrable() const { return m_bDeferrable; }

private:
    tStatus Build(CRenderDevice* device, const tXFile& file, const std::string& basePath);
    tStatus LoadFrame(CRenderDevice* device, const tXFrame& source, CD3DFrame& frame, const std::string& basePath);

    std::vector<int32_t>         m_frameEnds;   // stays empty: no reader fills a frame list
    bool                         m_bDeferrable = true;
    bool                         m_bDeferralBuilt = false;
    tMaterial                    m_deferralMaterial;
    std::weak_ptr<CTexture>      m_deferralTexture;
    std::vector<tDeferralVertex> m_vertices;
    std::vector<uint16_t>        m_indices;
};
