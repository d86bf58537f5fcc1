/*
 * Builds, caches and draws the level's flat objects as batches of textured triangles.
 * GenerateVisMeshes makes each flat record's entity, moves its single mesh into level coordinates
 * using the record's scale, rotation and origin, and keeps a copy. BuildCells then files each mesh
 * into square cells by the centre of its rect. SaveCache and ReadCachePayload write and check the
 * same mesh and cell arrays in the same order. Draw marks the cells that overlap the view; when
 * needed, RebuildBatches merges their meshes by sort key into texture batches and FillBuffers
 * uploads them. The batches are then drawn in order from the shared buffers.
 */
#include "Source/Level/CFlatObjectsMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/font/TextScreen.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CD3DMesh.h"
#include "engine/model/CModel.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/shader/CRenderStateRecord.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"

namespace {

// Vertices go to the cache and to the device buffers as raw bytes, so both layouts follow this
// struct's size.
constexpr uint32_t kVertexBytes = sizeof(tFlatVertex);

// Batching compares these device textures rather than the shared pointers, so two CTexture objects
// with one device texture can share a batch. A mesh without a texture draws with none.
CRenderTexture* DrawnTexture(const std::shared_ptr<CTexture>& texture)
{
    return texture ? texture->GetD3DTexture() : nullptr;
}

// Field order left, top, right, bottom; ReadRect must read in the same order.
void WriteRect(CLevelCacheWriter& writer, const tFlatRect& rect)
{
    writer.WriteF32(rect.left);
    writer.WriteF32(rect.top);
    writer.WriteF32(rect.right);
    writer.WriteF32(rect.bottom);
}

bool ReadRect(CLevelCacheReader& reader, tFlatRect& rect)
{
    // The && stops at the first failed read and returns false.
    return reader.ReadF32(rect.left) && reader.ReadF32(rect.top) && reader.ReadF32(rect.right) &&
           reader.ReadF32(rect.bottom);
}

bool Overlaps(const tFlatRect& a, float left, float top, float right, float bottom)
{
    // Every edge is inclusive: a rect whose right is 100 overlaps a view whose left is 100.
    return a.left <= right && a.right >= left && a.top <= bottom && a.bottom >= top;
}

// The stored form of a texture's path: without the program folder.
std::string StoredTexturePath(const std::shared_ptr<CTexture>& texture)
{
    // A texture without a path is stored as an empty string, and loading skips GetTexture for such
    // meshes.
    return texture && texture->HasPath() ? MakeRelativePath(texture->GetKey().str()) : std::string();
}

}  // namespace

// Component-wise min and max, so growing never shrinks the rect.
void tFlatRect::Grow(float x, float y)
{
    left   = std::min(left, x);
    top    = std::min(top, y);
    right  = std::max(right, x);
    bottom = std::max(bottom, y);
}

void tFlatRect::Grow(const tFlatRect& o)
{
    left   = std::min(left, o.left);
    top    = std::min(top, o.top);
    right  = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

CFlatObjectsMesh::CFlatObjectsMesh() : m_worldMatrix(IdentityMatrix)
{
    // The x axis is mirrored. Draw rewrites only the translation row, so the mirror holds for
    // every draw.
    m_worldMatrix.m[0][0] = -1.0f;
}

CFlatObjectsMesh::~CFlatObjectsMesh() = default;

// The device buffers are kept; only InvalidateDeviceObjects releases them.
void CFlatObjectsMesh::Clear()
{
    m_meshes.clear();
    m_cells.clear();
    m_batches.clear();
}

// ---- generation ----

void CFlatObjectsMesh::GenerateVisMeshes(const CLevel& level)
{
    // Regeneration replaces everything built before.
    Clear();
    CDebugLog&       log      = CDebugLog::Instance();
    gaEntityManager& entities = gaEntityManager::Instance();
    for (const LevelObjectRecord& record : level.GetObjectRecords()) {
        if (record.eKind != LEVELOBJECT_FLAT) {
            continue;
        }
        const char* const id     = record.sID.c_str();
        // The entity exists only to read its model; every path below deletes it.
        CEntity* const    entity = entities.CreateEntityByName(hashstring_entityname(record.sID.str()));
        if (!entity) {
            continue;
        }
        CModel* const model = entity->GetModel();
        if (!model) {
            log.LogLevel(1, "Entity [%s] without model at CFlatObjectsMesh::GenerateVisMeshes", id);
            delete entity;
            continue;
        }
        if (!model->GetXFile()) {
            log.LogLevel(1, "Entity [%s] without model file at CFlatObjectsMesh::GenerateVisMeshes", id);
            delete entity;
            continue;
        }
        CRenderStateRecord& states = model->GetRenderStateRecord();
        // Meshes whose render record does not build, which the log calls having no single flat
        // mesh, are skipped.
        if (!states.Build(*model)) {
            log.LogLevel(1, "Entity [%s] has no single flat mesh at CFlatObjectsMesh::GenerateVisMeshes", id);
            delete entity;
            continue;
        }
        const std::vector<tDeferralVertex>& vertices = *states.GetVertices();
        if (vertices.size() >= kMaxBatchVertices) {
            // 16-bit indices: no batch could hold it.
            log.LogLevel(1, "Entity [%s] has %zu vertices, too many for one batch, at CFlatObjectsMesh::GenerateVisMeshes",
                         id, vertices.size());
            delete entity;
            continue;
        }
        tFlatMesh mesh;
        // RebuildBatches orders by ascending sort key, so meshes with a smaller origin y come
        // earlier in the merged draw order.
        mesh.fSortKey = record.p3Origin.y;
        mesh.texture  = states.GetKey().texture.lock();
        mesh.indices  = *states.GetIndices();
        // Each vertex gets the model's local matrix first, with translation in row 3. Then comes
        // the record's scale, then its rotation, and last its origin; the transformed z is
        // dropped.
        const CMatrix& local = model->m4x4Local;
        const float sx = std::sin(record.p3Rotation.x), cx = std::cos(record.p3Rotation.x);
        const float sy = std::sin(record.p3Rotation.y), cy = std::cos(record.p3Rotation.y);
        const float sz = std::sin(record.p3Rotation.z), cz = std::cos(record.p3Rotation.z);
        const float kx = record.p3Scale.x, ky = record.p3Scale.y, kz = record.p3Scale.z;
        mesh.vertices.reserve(vertices.size());
        for (const tDeferralVertex& q : vertices) {
            const float px = q.x * local.m[0][0] + q.y * local.m[1][0] + q.z * local.m[2][0] + local.m[3][0];
            const float py = q.x * local.m[0][1] + q.y * local.m[1][1] + q.z * local.m[2][1] + local.m[3][1];
            const float pz = q.x * local.m[0][2] + q.y * local.m[1][2] + q.z * local.m[2][2] + local.m[3][2];
            tFlatVertex v;
            // These are the x and y rows of Rz·Ry·Rx applied to the scaled point. With no rotation
            // this becomes v.x = kx·px + origin.x and v.y = ky·py + origin.y.
            v.x  = cz * cy * kx * px + (sy * sx * cz - sz * cx) * ky * py + (sz * sx + cx * sy * cz) * kz * pz +
                  record.p3Origin.x;
            v.y  = sz * cy * kx * px + (cx * cz + sz * sy * sx) * ky * py + (sz * cx * sy - sx * cz) * kz * pz +
                  record.p3Origin.y;
            // Every flat vertex gets the same depth, so draw order alone decides overlap.
            v.z  = 0.5f;
            v.tu = q.u;
            v.tv = q.v;
            // The mesh rect becomes the bounding box of its transformed vertices.
            mesh.rect.Grow(v.x, v.y);
            mesh.vertices.push_back(v);
        }
        // The mesh holds its own vertex and index copies, and its shared texture pointer keeps the
        // texture after the entity is deleted.
        delete entity;
        AddMesh(std::move(mesh));
    }
    BuildCells();
}

void CFlatObjectsMesh::AddMesh(tFlatMesh mesh)
{
    m_meshes.push_back(std::move(mesh));
}

void CFlatObjectsMesh::BuildCells()
{
    m_cells.clear();
    m_batches.clear();
    tFlatRect bounds;
    // Bounds cover only meshes with valid rects.
    for (const tFlatMesh& mesh : m_meshes) {
        if (mesh.rect.IsValid()) {
            bounds.Grow(mesh.rect);
        }
    }
    // With no valid rect no cells are made, so the meshes stay but are never drawn.
    if (!bounds.IsValid()) {
        return;
    }
    const float side = float(kCellSide);
    // Columns and rows of the grid; only squares that receive a mesh are
    // made, so far-flung objects cost no empty squares.
    const double  width   = std::ceil(std::fabs(double(bounds.right) - double(bounds.left)) / side);
    const double  height  = std::ceil(std::fabs(double(bounds.bottom) - double(bounds.top)) / side);
    // A non-finite size gives 1. The cap keeps the cast to int64 defined, and the max gives at
    // least one column. With side s, a width of 2.5 s gives ceil(2.5) = 3 columns.
    const int64_t columns = std::isfinite(width) ? std::max<int64_t>(1, int64_t(std::min(width, 1e15))) : 1;
    const int64_t rows    = std::isfinite(height) ? std::max<int64_t>(1, int64_t(std::min(height, 1e15))) : 1;

    // Keyed (row, column), so the cells come out row by row, left to right.
    std::map<std::pair<int64_t, int64_t>, tFlatCell> squares;   // (row, column): row by row
    for (size_t m = 0; m < m_meshes.size(); ++m) {
        const tFlatMesh& mesh = m_meshes[m];
        // A mesh is filed by the centre of its rect, not its extent, so its rect may reach past
        // its square.
        const float      cx   = (mesh.rect.left + mesh.rect.right) / 2.0f;
        const float      cy   = (mesh.rect.top + mesh.rect.bottom) / 2.0f;
        // A mesh with a non-finite centre gets no cell and is never drawn.
        if (!std::isfinite(cx) || !std::isfinite(cy)) {
            continue;
        }
        // The floor alone could miss a neighbouring square that also holds the centre. For
        // example, cx = bounds.left + side floors to column 1, yet square 0 ends at that x, so the
        // loops below add the mesh to both. A centre on bounds.right floors to `columns` and is
        // caught by the last square through the clamp.
        const auto column = int64_t(std::floor((double(cx) - double(bounds.left)) / side));
        const auto row    = int64_t(std::floor((double(cy) - double(bounds.top)) / side));
        // A centre on a shared edge lies in both squares, ends included.
        for (int64_t r = std::max<int64_t>(0, row - 1); r <= std::min(rows - 1, row + 1); ++r) {
            const float top    = bounds.top + side * float(r);
            const float bottom = bounds.top + side * float(r + 1);
            if (cy < top || cy > bottom) {
                continue;
            }
            for (int64_t k = std::max<int64_t>(0, column - 1); k <= std::min(columns - 1, column + 1); ++k) {
                const float left  = bounds.left + side * float(k);
                const float right = bounds.left + side * float(k + 1);
                if (cx < left || cx > right) {
                    continue;
                }
                tFlatCell& cell = squares[{r, k}];
                // A new map entry has no meshes yet, so its square is set once.
                if (cell.meshes.empty()) {
                    cell.square = tFlatRect{left, top, right, bottom};
                }
                cell.meshes.push_back(uint32_t(m));
                // Contents is the union of the member rects and may exceed the square; Draw tests
                // visibility against it.
                cell.contents.Grow(mesh.rect);
            }
        }
    }
    m_cells.reserve(squares.size());
    for (auto& entry : squares) {
        m_cells.push_back(std::move(entry.second));
    }
}

// ---- the cache ----

bool CFlatObjectsMesh::SaveCache(const std::string& path) const
{
    // The tag, version and path stamp form the header that LoadCache checks. The body must keep
    // ReadCachePayload's order, and the result is Commit's.
    CLevelCacheWriter writer("flat", kCacheVersion, GetLevelCacheStamp(path));
    writer.WriteU32(static_cast<uint32_t>(m_meshes.size()));
    for (const tFlatMesh& mesh : m_meshes) {
        WriteRect(writer, mesh.rect);
        writer.WriteU32(static_cast<uint32_t>(mesh.vertices.size()));
        writer.Write(mesh.vertices.data(), mesh.vertices.size() * kVertexBytes);
        writer.WriteU32(static_cast<uint32_t>(mesh.indices.size()));
        writer.Write(mesh.indices.data(), mesh.indices.size() * sizeof(uint16_t));
        // The texture is written as a length-prefixed path; it is empty when the mesh has none.
        const std::string texture = StoredTexturePath(mesh.texture);
        writer.WriteU32(static_cast<uint32_t>(texture.size()));
        writer.Write(texture.data(), texture.size());
        writer.WriteF32(mesh.fSortKey);
    }
    // Cells follow all meshes, and their mesh numbers are positions in the array written above.
    writer.WriteU32(static_cast<uint32_t>(m_cells.size()));
    for (const tFlatCell& cell : m_cells) {
        WriteRect(writer, cell.contents);
        WriteRect(writer, cell.square);
        writer.WriteU32(static_cast<uint32_t>(cell.meshes.size()));
        for (const uint32_t mesh : cell.meshes) {
            writer.WriteU32(mesh);
        }
    }
    return writer.Commit(path);
}

bool CFlatObjectsMesh::LoadCache(const std::string& path)
{
    // Cleared first, so any failure below leaves the object empty.
    Clear();
    CLevelCacheReader reader;
    // A wrong tag, version or stamp ends the load with false.
    if (!reader.Open(path, "flat", kCacheVersion, GetLevelCacheStamp(path))) {
        return false;
    }
    return ReadCachePayload(reader);
}

bool CFlatObjectsMesh::ReadCachePayload(CLevelCacheReader& reader)
{
    // The smallest mesh: rect, three counts and a sort key.
    constexpr size_t kMinMeshBytes = 16 + 4 + 4 + 4 + 4;
    // The least bytes of one cell: two rects and a count, 36 in all.
    constexpr size_t kMinCellBytes = 16 + 16 + 4;

    // Everything is read into locals; members change only after every check has passed.
    std::vector<tFlatMesh>   meshes;
    std::vector<std::string> texturePaths;
    uint32_t                 meshCount = 0;
    // Each count is read together with the least bytes one entry takes, before any vector is sized
    // by it.
    if (!reader.ReadCount(meshCount, kMinMeshBytes)) {
        return false;
    }
    meshes.resize(meshCount);
    texturePaths.resize(meshCount);
    for (uint32_t m = 0; m < meshCount; ++m) {
        tFlatMesh& mesh        = meshes[m];
        uint32_t   vertexCount = 0;
        uint32_t   indexCount  = 0;
        uint32_t   pathLength  = 0;
        if (!ReadRect(reader, mesh.rect) || !reader.ReadCount(vertexCount, kVertexBytes)) {
            return false;
        }
        // The same limit as generation, which keeps every loaded mesh small enough for a batch.
        if (vertexCount >= kMaxBatchVertices) {
            return reader.Fail("a mesh too large for one batch");
        }
        mesh.vertices.resize(vertexCount);
        if (!reader.Read(mesh.vertices.data(), size_t(vertexCount) * kVertexBytes) ||
            !reader.ReadCount(indexCount, sizeof(uint16_t))) {
            return false;
        }
        mesh.indices.resize(indexCount);
        if (!reader.Read(mesh.indices.data(), size_t(indexCount) * sizeof(uint16_t))) {
            return false;
        }
        // Every index must name one of its mesh's vertices, so drawing never reads past them.
        for (const uint16_t index : mesh.indices) {
            if (index >= vertexCount) {
                return reader.Fail("an index past its mesh's vertices");
            }
        }
        if (!reader.ReadU32(pathLength)) {
            return false;
        }
        if (pathLength > kMaxPathLength) {
            return reader.Fail("a texture path longer than 259 characters");
        }
        texturePaths[m].resize(pathLength);
        if (!reader.Read(texturePaths[m].data(), pathLength) || !reader.ReadF32(mesh.fSortKey)) {
            return false;
        }
    }
    std::vector<tFlatCell> cells;
    uint32_t               cellCount = 0;
    if (!reader.ReadCount(cellCount, kMinCellBytes)) {
        return false;
    }
    cells.resize(cellCount);
    for (tFlatCell& cell : cells) {
        uint32_t count = 0;
        if (!ReadRect(reader, cell.contents) || !ReadRect(reader, cell.square) ||
            !reader.ReadCount(count, sizeof(uint32_t))) {
            return false;
        }
        cell.meshes.resize(count);
        if (!reader.Read(cell.meshes.data(), size_t(count) * sizeof(uint32_t))) {
            return false;
        }
        // Cell entries must name loaded meshes, since drawing indexes m_meshes with them.
        for (const uint32_t mesh : cell.meshes) {
            if (mesh >= meshCount) {
                return reader.Fail("a cell naming a mesh past the mesh count");
            }
        }
    }
    // Trailing bytes make the whole cache invalid.
    if (!reader.IsAtEnd()) {
        return reader.Fail("bytes after the last cell");
    }
    // Textures are fetched only after the whole file has passed its checks.
    CTextureCache& textures = CTextureCache::Instance();
    for (uint32_t m = 0; m < meshCount; ++m) {
        if (!texturePaths[m].empty()) {
            meshes[m].texture = textures.GetTexture(texturePaths[m], tTextureDesc{});
        }
    }
    m_meshes  = std::move(meshes);
    m_cells   = std::move(cells);
    // Old batches were built from the previous meshes, so they are dropped.
    m_batches.clear();
    return true;
}

// ---- drawing ----

void CFlatObjectsMesh::RebuildBatches()
{
    // Each visible cell's meshes are appended and merged with those gathered so far by ascending
    // sort key. inplace_merge is stable, so ties keep the earlier mesh first.
    std::vector<uint32_t> order;
    for (const tFlatCell& cell : m_cells) {
        if (!cell.bVisible) {
            continue;
        }
        const auto middle = static_cast<std::ptrdiff_t>(order.size());
        order.insert(order.end(), cell.meshes.begin(), cell.meshes.end());
        std::inplace_merge(order.begin(), order.begin() + middle, order.end(), [this](uint32_t a, uint32_t b) {
            return m_meshes[a].fSortKey < m_meshes[b].fSortKey;
        });
    }
    m_batches.clear();
    CRenderTexture* previous = nullptr;
    for (size_t n = 0; n < order.size(); ++n) {
        const tFlatMesh&      mesh    = m_meshes[order[n]];
        CRenderTexture* const drawn   = DrawnTexture(mesh.texture);
        const bool            newText = n == 0 || drawn != previous;
        // A batch starts on the first mesh, on a change of drawn texture, or when adding the mesh
        // would reach kMaxBatchVertices. At kMaxBatchVertices − 10 vertices, a 10-vertex mesh
        // opens a new batch. Every batch therefore stays below the limit for its 16-bit indices.
        if (newText || m_batches.back().vertices.size() + mesh.vertices.size() >= kMaxBatchVertices) {
            m_batches.emplace_back();
            // The batch takes its first mesh's texture.
            m_batches.back().texture = mesh.texture;
        }
        previous            = drawn;
        tFlatBatch& batch   = m_batches.back();
        // Indices shift by the vertices already in the batch: with 40 there, index 2 becomes 42.
        const auto  offset  = static_cast<uint16_t>(batch.vertices.size());
        batch.vertices.insert(batch.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        batch.indices.reserve(batch.indices.size() + mesh.indices.size());
        for (const uint16_t index : mesh.indices) {
            batch.indices.push_back(static_cast<uint16_t>(index + offset));
        }
    }
}

bool CFlatObjectsMesh::FillBuffers(CRenderDevice& device)
{
    // Totals are summed first for Fill. The lambda copies the batches back to back in m_batches
    // order, and Draw's baseVertex and startIndex rely on that order.
    size_t vertexBytes = 0;
    size_t indexBytes  = 0;
    for (const tFlatBatch& batch : m_batches) {
        vertexBytes += batch.vertices.size() * kVertexBytes;
        indexBytes += batch.indices.size() * sizeof(uint16_t);
    }
    return m_buffers.Fill(device, vertexBytes, indexBytes, kVertexFormat, [this](uint8_t* vertices, uint8_t* indices) {
        for (const tFlatBatch& batch : m_batches) {
            std::memcpy(vertices, batch.vertices.data(), batch.vertices.size() * kVertexBytes);
            vertices += batch.vertices.size() * kVertexBytes;
            std::memcpy(indices, batch.indices.data(), batch.indices.size() * sizeof(uint16_t));
            indices += batch.indices.size() * sizeof(uint16_t);
        }
    });
}

void CFlatObjectsMesh::Render(CRenderDevice& device, const CVector3& viewOrigin)
{
    // Draws a screen-sized view from viewOrigin with clip planes on. The translation negates y,
    // and the world matrix mirrors x.
    Draw(device, viewOrigin.x, viewOrigin.y, viewOrigin.x + kVirtualScreenWidth,
         viewOrigin.y + kVirtualScreenHeight,
         CVector3(viewOrigin.x + 0.5f, -viewOrigin.y + 0.5f, viewOrigin.z), true);
}

void CFlatObjectsMesh::RenderRect(CRenderDevice& device, const tLevelRect& rect)
{
    // Draws any level rect at depth 0, without clip planes.
    Draw(device, float(rect.left), float(rect.top), float(rect.right), float(rect.bottom),
         CVector3(float(rect.left) + 0.5f, -float(rect.top) + 0.5f, 0.0f), false);
}

void CFlatObjectsMesh::Draw(CRenderDevice& device, float left, float top, float right, float bottom,
                            const CVector3& translation, bool clipPlanes)
{
    // Reversed rects are put in order, since Overlaps needs left ≤ right and top ≤ bottom.
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // Only the translation row changes; the mirrored x set in the constructor stays.
    m_worldMatrix.m[3][0] = translation.x;
    m_worldMatrix.m[3][1] = translation.y;
    m_worldMatrix.m[3][2] = translation.z;
    device.SetTransform(TS_WORLD, m_worldMatrix);

    bool   grown = false;
    size_t count = 0;
    for (tFlatCell& cell : m_cells) {
        const bool visible = cell.contents.IsValid() && Overlaps(cell.contents, left, top, right, bottom);
        // Only a cell coming into view forces a rebuild. A cell leaving view keeps its meshes in
        // the current batches until the next rebuild.
        grown              = grown || (visible && !cell.bVisible);
        cell.bVisible      = visible;
        if (visible) {
            count += cell.meshes.size();
        }
    }
    // Also rebuilds when nothing is visible, which empties the batches, and when the buffers were
    // released by InvalidateDeviceObjects. If the upload fails, nothing is drawn.
    if (grown || count == 0 || !m_buffers.Exist()) {
        RebuildBatches();
        if (!FillBuffers(device)) {
            return;
        }
    }

    CTerrainMesh::SetRenderStates(device);
    // Linear filtering when the screen is stretched, point filtering otherwise.
    const uint32_t filter = GetTextScreen().bStretched ? TEXF_LINEAR : TEXF_POINT;
    for (uint32_t stage = 0; stage < 2; ++stage) {
        device.SetTextureStageState(stage, TSS_MINFILTER, filter);
        device.SetTextureStageState(stage, TSS_MAGFILTER, filter);
        device.SetTextureStageState(stage, TSS_MIPFILTER, filter);
    }
    // Only stage 0 samples a texture.
    device.SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    device.SetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    device.SetTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    device.SetVertexFormat(kVertexFormat);
    device.SetTexture(1, nullptr);
    device.SetStreamSource(m_buffers.GetVertexBuffer(), kVertexBytes);
    // Clip planes are on only when asked and when SetAspectClipPlanes reports true; they are
    // switched off at the end.
    const bool clipped = clipPlanes && CTerrainMesh::SetAspectClipPlanes(device);

    uint32_t baseVertex = 0;
    uint32_t startIndex = 0;
    for (const tFlatBatch& batch : m_batches) {
        const auto vertices = static_cast<uint32_t>(batch.vertices.size());
        const auto indices  = static_cast<uint32_t>(batch.indices.size());
        device.SetTexture(0, DrawnTexture(batch.texture));
        // Each batch's indices start at 0, so baseVertex points them at the batch's part of the
        // shared vertex buffer. After a batch of 100 vertices and 150 indices, the next draws with
        // base 100 and start 150.
        device.SetIndices(m_buffers.GetIndexBuffer(), baseVertex);
        // Batches with fewer than three indices are not drawn but still advance both offsets.
        if (indices >= 3 && vertices > 0) {
            device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, vertices, startIndex, indices / 3);
        }
        baseVertex += vertices;
        startIndex += indices;
    }
    if (clipped) {
        device.SetRenderState(RS_CLIPPLANEENABLE, 0);
    }
}

int CFlatObjectsMesh::InvalidateDeviceObjects()
{
    // The next Draw sees the buffers missing, then rebuilds and refills them.
    m_buffers.Release();
    return 0;
}
