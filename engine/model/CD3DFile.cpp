/*
 * Builds and walks the frame tree of an X file. Create or CreateFromMemory reads a tXFile, then
 * Build and LoadFrame copy its frames onto the root and onto new child frames, and each frame
 * makes its own CD3DMesh. Render, the bounds and deferral collection recurse down first-child
 * links and loop along next-sibling links. At each level they compose the frame matrix with the
 * parent world and skip '$' frames. GetDeferralInfo builds the deferral form once, into the file's
 * own arrays, and GetMeshArrays exposes those arrays.
 */
#include "engine/model/CD3DFile.h"

#include "engine/files/Paths.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/platform/xfile/XFileReader.h"
#include "engine/texture/CTexture.h"

namespace {

// Frame names hold at most this many significant characters.
constexpr size_t kMaxFrameName = 511;

}  // namespace

CMatrix MirrorXMatrix()
{
    CMatrix m = IdentityMatrix;
    m.m[0][0] = -1.0f;
    return m;
}

// The name is cut to kMaxFrameName characters. The matrix starts as the mirror, so a frame that
// the file gives no matrix still draws mirrored in x.
CD3DFrame::CD3DFrame(const std::string& name) : m_sName(name.substr(0, kMaxFrameName)), m_m4x4Matrix(MirrorXMatrix())
{
}

CD3DFrame::~CD3DFrame()
{
    // Siblings go one by one: a long list must not recurse once per frame.
    std::unique_ptr<CD3DFrame> sibling = std::move(m_next);
    while (sibling) {
        // Each sibling's m_next is taken before the sibling dies, so its destructor finds an empty
        // chain and the loop, not recursion, frees the list.
        std::unique_ptr<CD3DFrame> after = std::move(sibling->m_next);
        sibling = std::move(after);
    }
}

void CD3DFrame::Render(CRenderDevice& device, const CMatrix& parentWorld)
{
    // A hidden frame, or a frame with neither mesh nor children, adds nothing, and returning here
    // also skips its subtree.
    if (IsHidden() || (!m_mesh && !m_firstChild)) {
        return;
    }
    // Every child receives this same composed world as its parent world.
    const CMatrix world = AffineMultiply(m_m4x4Matrix, parentWorld);
    if (m_mesh) {
        device.SetTransform(TS_WORLD, world);
        // The mesh's status is not used: a mesh that cannot make its buffers simply draws nothing.
        m_mesh->Render(device);
    }
    for (CD3DFrame* child = m_firstChild.get(); child; child = child->m_next.get()) {
        child->Render(device, world);
    }
}

CBox CD3DFrame::GetBoundingBox(const CMatrix& parent)
{
    if (IsHidden() || (!m_mesh && !m_firstChild)) {
        return EmptyBox();
    }
    const CMatrix world = AffineMultiply(m_m4x4Matrix, parent);
    // MergeBox replaces an invalid running box, so the first valid child box becomes the start
    // when there is no mesh.
    CBox          box = m_mesh ? m_mesh->GetBoundingBox(world) : EmptyBox();
    for (CD3DFrame* child = m_firstChild.get(); child; child = child->m_next.get()) {
        MergeBox(box, child->GetBoundingBox(world));
    }
    return box;
}

tSphere CD3DFrame::GetBoundingSphere(const CMatrix& parent)
{
    if (IsHidden() || (!m_mesh && !m_firstChild)) {
        return tSphere();
    }
    const CMatrix world = AffineMultiply(m_m4x4Matrix, parent);
    // A default tSphere has radius 0, which MergeSphere treats as none.
    tSphere       sphere = m_mesh ? m_mesh->GetBoundingSphere(world) : tSphere();
    for (CD3DFrame* child = m_firstChild.get(); child; child = child->m_next.get()) {
        MergeSphere(sphere, child->GetBoundingSphere(world));
    }
    return sphere;
}

bool CD3DFrame::CollectDeferralData(tMaterial& material, std::weak_ptr<CTexture>& texture,
                                    std::vector<tDeferralVertex>& vertices, std::vector<uint16_t>& indices,
                                    const CMatrix& parent)
{
    if (IsHidden()) {
        // A hidden subtree adds nothing but does not fail the collection.
        return true;
    }
    const CMatrix world = AffineMultiply(m_m4x4Matrix, parent);
    // The same outputs pass through the whole subtree. GetDeferralData refuses outputs that
    // already hold data, so a second mesh anywhere below fails the build.
    if (m_mesh && !m_mesh->GetDeferralData(material, texture, vertices, indices, world)) {
        return false;
    }
    for (CD3DFrame* child = m_firstChild.get(); child; child = child->m_next.get()) {
        if (!child->CollectDeferralData(material, texture, vertices, indices, world)) {
            return false;
        }
    }
    return true;
}

bool CD3DFrame::EnumMeshes(tMeshCallback callback, void* context)
{
    // Visits this frame and every later sibling, recursing into each first child, so a call on a
    // first child covers that whole level and below.
    for (CD3DFrame* frame = this; frame; frame = frame->m_next.get()) {
        if (frame->m_mesh) {
            callback(*frame->m_mesh, context);
        }
        if (frame->m_firstChild) {
            frame->m_firstChild->EnumMeshes(callback, context);
        }
    }
    return true;
}

void CD3DFrame::RestoreDeviceObjects(CRenderDevice& device)
{
    for (CD3DFrame* frame = this; frame; frame = frame->m_next.get()) {
        if (frame->m_mesh) {
            frame->m_mesh->RestoreDeviceObjects(device);
        }
        if (frame->m_firstChild) {
            frame->m_firstChild->RestoreDeviceObjects(device);
        }
    }
}

void CD3DFrame::InvalidateDeviceObjects()
{
    for (CD3DFrame* frame = this; frame; frame = frame->m_next.get()) {
        if (frame->m_mesh) {
            frame->m_mesh->InvalidateDeviceObjects();
        }
        if (frame->m_firstChild) {
            frame->m_firstChild->InvalidateDeviceObjects();
        }
    }
}

void CD3DFrame::Destroy()
{
    // Siblings in a loop, children by recursion: the depth of a tree is
    // bounded by the reader, the length of a sibling list is not.
    for (CD3DFrame* frame = this; frame; frame = frame->m_next.get()) {
        if (frame->m_mesh) {
            frame->m_mesh->Destroy();
            frame->m_mesh.reset();
        }
        if (frame->m_firstChild) {
            frame->m_firstChild->Destroy();
            // The subtree was already emptied by the recursive Destroy, so this reset frees bare
            // frames.
            frame->m_firstChild.reset();
        }
    }
    // Resetting only this frame's m_next frees all later siblings through the destructor's loop.
    // It runs after the walk because the walk still reads those links.
    m_next.reset();
}

CD3DFile::CD3DFile() : CD3DFrame("CD3DFile_Root") {}

CD3DFile::~CD3DFile() = default;

tStatus CD3DFile::Create(CRenderDevice* device, const std::string& path)
{
    std::string diskPath;
    tXFile      file;
    // The engine path, not the disk path, is passed on as the base for texture names.
    if (!GetDiskPath(path, diskPath) || !ReadXFile(diskPath, file)) {
        return STATUS_FAIL;
    }
    return Build(device, file, path);
}

tStatus CD3DFile::CreateFromMemory(CRenderDevice* device, const uint8_t* data, size_t size,
                                   const std::string& basePath)
{
    tXFile file;
    // Null or empty data fails before the reader runs.
    if (!data || size == 0 || !ReadXFileMemory(data, size, basePath, file)) {
        return STATUS_FAIL;
    }
    return Build(device, file, basePath);
}

tStatus CD3DFile::Build(CRenderDevice* device, const tXFile& file, const std::string& basePath)
{
    // The file's top-level meshes, matrix and frames land on the root itself.
    return StatusFailed(LoadFrame(device, file.root, *this, basePath)) ? STATUS_FAIL : STATUS_OK;
}

tStatus CD3DFile::LoadFrame(CRenderDevice* device, const tXFrame& source, CD3DFrame& frame,
                            const std::string& basePath)
{
    // Two or more meshes fail the whole load; frames built so far stay for the caller to delete.
    if (source.meshes.size() > 1) {
        return STATUS_FAIL;
    }
    // Without a matrix in the file, the frame keeps the mirror it was made with.
    if (source.bHasMatrix) {
        frame.m_m4x4Matrix = source.m4x4Matrix;
    }
    if (!source.meshes.empty()) {
        frame.m_mesh = std::make_unique<CD3DMesh>(source.meshes[0].sName);
        // A mesh that cannot become geometry stays in the tree and draws
        // nothing; the reader has said why.
        frame.m_mesh->Create(device, source.meshes[0], basePath);
    }
    // Each frame goes to the front of its parent's list, so children end up
    // in the reverse of the file's order.
    for (const tXFrame& child : source.children) {
        auto made = std::make_unique<CD3DFrame>(child.sName);
        made->m_next      = std::move(frame.m_firstChild);
        frame.m_firstChild = std::move(made);
        // The child is linked before it loads, so a failure below it still leaves the partial
        // child in the tree. Example: file children A, B, C end up as C → B → A.
        const tStatus result = LoadFrame(device, child, *frame.m_firstChild, basePath);
        // The first failure ends the walk, and later children in the file are never read.
        if (StatusFailed(result)) {
            return result;
        }
    }
    return STATUS_OK;
}

void CD3DFile::Render(CRenderDevice& device, const CMatrix& world, int32_t)
{
    if (!m_mesh && !m_firstChild) {
        return;
    }
    // The root composes world × root matrix, the opposite order from a frame's matrix × parent
    // world.
    const CMatrix w = AffineMultiply(world, m_m4x4Matrix);
    if (m_mesh) {
        device.SetTransform(TS_WORLD, w);
        m_mesh->Render(device);
    }
    for (CD3DFrame* frame = m_firstChild.get(); frame; frame = frame->m_next.get()) {
        frame->Render(device, w);
    }
}

CBox CD3DFile::GetBoundingBox(const CMatrix& matrix, int32_t frameIndex)
{
    if (!m_mesh && !m_firstChild) {
        return EmptyBox();
    }
    CBox box = m_mesh ? m_mesh->GetBoundingBox(matrix) : EmptyBox();
    for (CD3DFrame* frame = m_firstChild.get(); frame; frame = frame->m_next.get()) {
        MergeBox(box, frame->GetBoundingBox(matrix));
        // For any index but -1, the loop stops after the first child, which is the file's last
        // top-level frame because LoadFrame reverses the order.
        if (frameIndex != -1) {
            break;
        }
    }
    return box;
}

tSphere CD3DFile::GetBoundingSphere(const CMatrix& matrix)
{
    if (!m_mesh && !m_firstChild) {
        return tSphere();
    }
    tSphere sphere = m_mesh ? m_mesh->GetBoundingSphere(matrix) : tSphere();
    for (CD3DFrame* frame = m_firstChild.get(); frame; frame = frame->m_next.get()) {
        MergeSphere(sphere, frame->GetBoundingSphere(matrix));
    }
    return sphere;
}

bool CD3DFile::GetDeferralInfo(tMaterial& material, std::weak_ptr<CTexture>& texture)
{
    // After a failed build, m_bDeferrable stays false, so later calls return at once without
    // retrying.
    if (!m_bDeferrable) {
        return false;
    }
    if (!m_bDeferralBuilt) {
        // The root mesh fills the empty outputs first, under the identity. A second mesh in the
        // first top-level frame then finds them full and refuses.
        if (m_mesh && !m_mesh->GetDeferralData(m_deferralMaterial, m_deferralTexture, m_vertices, m_indices,
                                                IdentityMatrix)) {
            m_bDeferrable = false;
            return false;
        }
        // Only the first top-level frame (the file's last) is part of the form.
        if (m_firstChild && !m_firstChild->CollectDeferralData(m_deferralMaterial, m_deferralTexture, m_vertices,
                                                               m_indices, IdentityMatrix)) {
            m_bDeferrable = false;
            return false;
        }
        // Only full success sets this flag, which SetTexture also checks.
        m_bDeferralBuilt = true;
    }
    material = m_deferralMaterial;
    texture  = m_deferralTexture;
    return true;
}

bool CD3DFile::GetMeshArrays(const std::vector<tDeferralVertex>*& vertices,
                             const std::vector<uint16_t>*& indices) const
{
    vertices = &m_vertices;
    indices  = &m_indices;
    // Always true, built or not; whether the form exists is learned from GetDeferralInfo.
    return true;
}

namespace {

bool PutTexture(CD3DMesh& mesh, void* context)
{
    // The context is the address of a weak_ptr<CTexture>, as SetTexture passes it; every slot of
    // the mesh gets that same texture.
    const auto& texture = *static_cast<const std::weak_ptr<CTexture>*>(context);
    for (std::weak_ptr<CTexture>& slot : mesh.Textures()) {
        slot = texture;
    }
    return true;
}

}  // namespace

void CD3DFile::SetTexture(const std::weak_ptr<CTexture>& texture)
{
    // The local copy lets its address travel as the callback's non-const void* context.
    std::weak_ptr<CTexture> copy = texture;
    if (m_mesh) {
        PutTexture(*m_mesh, &copy);
    }
    if (m_firstChild) {
        // EnumMeshes started at the first child also walks its later siblings, so every top-level
        // frame is covered.
        m_firstChild->EnumMeshes(PutTexture, &copy);
    }
    // Before the form is built, the new texture reaches it through the meshes' slots, which
    // GetDeferralData copies from later.
    if (m_bDeferralBuilt) {
        m_deferralTexture = texture;
    }
}
