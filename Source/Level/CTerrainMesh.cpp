/*
 * Builds and draws the ground from three parts. A process-wide table of ground images is read from
 * an XML document; each image may switch texture by a broker value. Each render cell's vertex and
 * index batches are built from the level's terrain layers. A binary cache holds those batches.
 * Build or LoadCache fills the cells, and both read the table first, because the image sizes are
 * baked into the texture coordinates. Render and RenderRect cull the cells' diamonds against a
 * rectangle, refill the device buffers when the visible set changes, and draw every visible batch
 * in two passes.
 */
#include "Source/Level/CTerrainMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/font/TextScreen.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/render/CRenderDevice.h"
#include "engine/texture/CTexture.h"
#include "engine/texture/CTextureCache.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

// Names read from the terrain document: each entry's image, its optional broker switch with the
// broker path, and the cases, each naming a texture.
const hashstring kImageKey("Image");
const hashstring kSwitchByBrokerTag("SwitchTextureByBroker");
const hashstring kBrokerValueKey("sBrokerValue");
const hashstring kSwitchTag("Switch");
const hashstring kCaseTag("Case");
const hashstring kTextureKey("sTexture");

// The document is found below the module directory, and the mask atlas lies in the document's
// folder.
constexpr char kTerrainDocument[] = "LEAssets\\Terrain\\Terrain.xml";
constexpr char kMaskAtlas[]       = "masks.dds";

// Corners of a map cell's diamond relative to its centre, in the order
// top, right, bottom, left, and the matching offsets inside a mask cell.
constexpr float kCornerX[4] = {0.0f, 50.0f, 0.0f, -50.0f};
// The diamond is 100 wide and 50 tall. This matches the step between map cell centres in
// BuildCell: 50 in x and 25 in y per map cell.
constexpr float kCornerY[4] = {-25.0f, 0.0f, 25.0f, 0.0f};
// The mask corners span 100 x 49 inside a mask slot that BuildCell places on a 102 x 51 grid.
constexpr float kMaskU[4]   = {50.0f, 100.0f, 50.0f, 0.0f};
constexpr float kMaskV[4]   = {0.0f, 24.5f, 49.0f, 24.5f};

// One stride for the device stream, the buffer sizes and the cache's raw vertex bytes.
constexpr uint32_t kVertexBytes = sizeof(tTerrainVertex);
// With at most 65535 vertices in a batch, every batch-relative index fits a uint16_t.
constexpr size_t   kMaxBatchVertices = 65535;   // 16-bit indices

// The process-wide ground textures, read once.
struct tTextureTable
{
    // Indexed by pattern number; entries past the document's images are added by BuildCell.
    std::vector<tTerrainTexture> records;
    tTerrainTexture              mask;
    bool                         bLoaded = false;
};

// A function-local static, constructed on the first call; ResetTextureTable replaces its value.
tTextureTable& Table()
{
    static tTextureTable s_table;
    return s_table;
}

// The texture's top-level size into width and height; false when it does not
// load.
bool ReadTextureSize(const std::shared_ptr<CTexture>& texture, int32_t& width, int32_t& height)
{
    // Fails for a null texture, a missing device texture or an unreadable level 0. In each of
    // those cases width and height are left as they were.
    CRenderTexture* const d3d = texture ? texture->GetD3DTexture() : nullptr;
    tSurfaceDesc          desc;
    if (!d3d || d3d->GetLevelDesc(0, desc) != STATUS_OK) {
        return false;
    }
    width  = static_cast<int32_t>(desc.width);
    height = static_cast<int32_t>(desc.height);
    return true;
}

std::shared_ptr<CTexture> LoadGroundTexture(const std::string& path)
{
    return CTextureCache::Instance().GetTexture(path, tTextureDesc{});
}

CRenderTexture* DrawnTexture(const std::shared_ptr<CTexture>& texture)
{
    // Null when there is no texture, so SetTexture binds nothing to the stage.
    return texture ? texture->GetD3DTexture() : nullptr;
}

// The cells a batch covers as sorted keys, for the overlap tests of the merge.
std::vector<uint64_t> CoverKeys(const tTerrainBatch& batch)
{
    std::vector<uint64_t> keys;
    keys.reserve(batch.coveredCells.size());
    for (const CollisionCell& cell : batch.coveredCells) {
        // y goes in the high half and x in the low half. Both pass through uint32_t so that a
        // negative x cannot sign-extend over y. For example, cell (3, 2) gives 0x0000000200000003.
        keys.push_back((uint64_t(uint32_t(cell.y)) << 32) | uint32_t(cell.x));
    }
    // Sorted and deduplicated so that Overlap and Union can walk the keys as sorted sets.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool Overlap(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    // A merge walk over two sorted lists, in time linear in their lengths; it is true at the first
    // shared key.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

std::vector<uint64_t> Union(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b)
{
    std::vector<uint64_t> out;
    out.reserve(a.size() + b.size());
    // The inputs are sorted and unique, so the output stays sorted and unique and is fit for later
    // Overlap calls.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// Which side of the line a-b the point p lies on (0 on the line).
float Side(float ax, float ay, float bx, float by, float px, float py)
{
    // The 2D cross product of b - a and p - a; its sign gives the side. For a = (0, 0), b = (1, 0)
    // and p = (0, 1) it is 1.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

void SetStage(CRenderDevice& device, uint32_t stage, eTextureStageState state, uint32_t value)
{
    device.SetTextureStageState(stage, state, value);
}

}  // namespace

tTerrainCell::tTerrainCell()
{
    // Until a build or a cache fills it, LEFT_X is FLT_MAX. IsDiamondVisible then rejects the cell
    // against any rectangle whose right edge is below FLT_MAX.
    diamond.fill(FLT_MAX);
}

// The world matrix starts as the identity with its x axis mirrored. Render's normalisation keeps
// the sign of that axis.
CTerrainMesh::CTerrainMesh() : m_cells(kRenderCellCount), m_worldMatrix(IdentityMatrix)
{
    m_worldMatrix.m[0][0] = -1.0f;
}

CTerrainMesh::~CTerrainMesh() = default;

// ---- the texture table ----

bool CTerrainMesh::LoadTextureTable()
{
    tTextureTable& table = Table();
    // The table is read once. Later calls succeed without reading again until ResetTextureTable
    // clears bLoaded.
    if (table.bLoaded) {
        return true;
    }
    CDebugLog&        log      = CDebugLog::Instance();
    const std::string document = GetModuleDirectory() + kTerrainDocument;
    const CXmlCache::tDocument root = CXmlCache::Instance().GetDocument(document);
    // bLoaded stays false, so the next call tries the document again.
    if (!root) {
        log.LogLevel(1, "Failed to open : %s", document.c_str());
        return false;
    }
    // Images, case textures and the mask atlas are all named relative to the document's folder.
    const std::string folder = GetPathDirectory(document);
    table.records.clear();
    for (const enXml* entry = root->GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string image;
        // Entries without an Image attribute take no pattern number, so a pattern is the position
        // among entries that have one.
        if (!entry->GetStringAttribute(kImageKey, image)) {
            continue;
        }
        // This stops once kMaxPattern + 1 records exist, which is exactly the range BuildCell
        // accepts.
        if (table.records.size() > size_t(kMaxPattern)) {
            break;   // patterns past the bound draw untextured anyway
        }
        tTerrainTexture record;
        const std::string path = folder + image;
        record.defaultTexture  = LoadGroundTexture(path);
        record.currentTexture  = record.defaultTexture;
        // The broker cases are read, and the load logged, only when the default image yields a
        // size. The record is pushed either way, so the pattern numbers stay in step.
        if (ReadTextureSize(record.defaultTexture, record.iWidth, record.iHeight)) {
            if (const enXml* byBroker = entry->FindChild(kSwitchByBrokerTag)) {
                byBroker->GetStringSubParameter(kBrokerValueKey, record.sBrokerPath);
                if (const enXml* cases = byBroker->FindChild(kSwitchTag)) {
                    for (const enXml* c = cases->GetFirstChild(); c; c = c->GetNext()) {
                        // Only Case children count; any other child is skipped.
                        if (c->GetTag() != kCaseTag) {
                            continue;
                        }
                        tTerrainTexture::tCase value;
                        c->GetStringValue(value.sValue);
                        std::string texture;
                        c->GetStringAttribute(kTextureKey, texture);
                        value.texture = LoadGroundTexture(folder + texture);
                        record.cases.push_back(std::move(value));
                    }
                }
            }
            log.LogLevel(1, "Loaded texture : %s", path.c_str());
        }
        table.records.push_back(std::move(record));
    }
    // The mask is reset first, so a reload does not keep a previous atlas. Its size normalises
    // every mask coordinate in BuildCell.
    table.mask                = tTerrainTexture();
    table.mask.defaultTexture = LoadGroundTexture(folder + kMaskAtlas);
    table.mask.currentTexture = table.mask.defaultTexture;
    ReadTextureSize(table.mask.defaultTexture, table.mask.iWidth, table.mask.iHeight);
    // The table is marked loaded even if the mask atlas failed to load.
    table.bLoaded = true;
    return true;
}

size_t CTerrainMesh::GetTextureCount()
{
    return Table().records.size();
}

const tTerrainTexture* CTerrainMesh::GetTexture(int32_t pattern)
{
    const tTextureTable& table = Table();
    // Null for a negative pattern or one past the table. The pointer points into the records
    // vector, so growing the table in BuildCell or calling ResetTextureTable invalidates it.
    return pattern >= 0 && size_t(pattern) < table.records.size() ? &table.records[size_t(pattern)] : nullptr;
}

const tTerrainTexture& CTerrainMesh::GetMaskTexture()
{
    return Table().mask;
}

void CTerrainMesh::ResetTextureTable()
{
    // Drops every record and the mask and clears bLoaded, so the next LoadTextureTable reads the
    // document again.
    Table() = tTextureTable();
}

// ---- building ----

void CTerrainMesh::Build(const CLevel& level)
{
    // The table must be loaded before the cells are built, because its image sizes go into the
    // texture coordinates.
    LoadTextureTable();
    m_level = &level;
    Clear();
    // Reset per build, so each build logs at most one out-of-range pattern.
    m_bPatternWarned = false;
    // Row-major order, so cell (i, j) sits at j * kRenderCells + i, the same index DrawCells uses.
    for (int j = 0; j < kRenderCells; ++j) {
        for (int i = 0; i < kRenderCells; ++i) {
            BuildCell(level, i, j);
        }
    }
}

void CTerrainMesh::BuildCell(const CLevel& level, int i, int j)
{
    tTerrainCell& cell = m_cells[size_t(j) * kRenderCells + size_t(i)];
    // This uses the same projection as the map cell centres below, scaled by 10. For i = j = 0, x0
    // is 0.5 and y0 is -7999.5. TOP_Y is then -8024.5, the top corner of map cell (0, 0), and
    // BOTTOM_Y is -7524.5.
    const float   x0   = 500.0f * float(i - j) + 0.5f;
    const float   y0   = 250.0f * float(i + j) - 8000.0f + 0.5f;
    cell.diamond[tTerrainCell::TOP_BOTTOM_X] = x0;
    // The diamond is stored as the x of its top and bottom corners, the y of its left and right
    // corners, and the four extremes. The centre sits 225 below y0, with 250 above and below it
    // and 500 to either side.
    cell.diamond[tTerrainCell::LEFT_RIGHT_Y] = y0 + 225.0f;
    cell.diamond[tTerrainCell::TOP_Y]        = y0 - 25.0f;
    cell.diamond[tTerrainCell::BOTTOM_Y]     = y0 + 475.0f;
    cell.diamond[tTerrainCell::RIGHT_X]      = x0 + 500.0f;
    cell.diamond[tTerrainCell::LEFT_X]       = x0 - 500.0f;

    tTextureTable& table = Table();
    // The atlas size in texels, so that the mask offsets become 0..1 coordinates.
    const float    maskW = float(table.mask.iWidth);
    const float    maskH = float(table.mask.iHeight);
    // Keyed by layer depth, then pattern: the order the batches are drawn in.
    std::map<std::pair<size_t, int32_t>, tTerrainBatch> batches;
    // The map cells covered by this render cell: a kCellBlock x kCellBlock block starting at
    // (kCellBlock * i, kCellBlock * j).
    for (int Y = kCellBlock * j; Y < kCellBlock * (j + 1); ++Y) {
        for (int X = kCellBlock * i; X < kCellBlock * (i + 1); ++X) {
            const tTerrainLayers& layers = level.GetTerrainCell(X, Y);
            // The map cell's centre on the ground. For X = 2 and Y = 1 it is (50.5, -7924.5).
            const float cx = 50.0f * float(X - Y) + 0.5f;
            const float cy = 25.0f * float(X + Y) - 8000.0f + 0.5f;
            // l is the layer depth. Each layer adds one quad to batch (l, pattern).
            for (size_t l = 0; l < layers.size(); ++l) {
                const int32_t p = layers[l].iPattern;
                const int32_t m = layers[l].iMask;
                // An out-of-range pattern still produces a quad under its own key. GetTexture
                // returns null for it, so it gets the 32 x 32 fallback and no texture.
                if (p < 0 || p > kMaxPattern) {
                    // A hostile number must not size the table: drawn untextured.
                    if (!m_bPatternWarned) {
                        CDebugLog::Instance().LogLevel(
                            1, "Terrain pattern %i at cell (%i, %i) is out of range; it is drawn untextured.", p, X, Y);
                        m_bPatternWarned = true;
                    }
                } else if (size_t(p) >= table.records.size()) {
                    // An in-range pattern past the images grows the table, so the pattern has a
                    // record and a place in the cache's size list.
                    table.records.resize(size_t(p) + 1);
                }
                const tTerrainTexture* record = GetTexture(p);
                const float width  = record ? float(record->iWidth) : 32.0f;
                const float height = record ? float(record->iHeight) : 32.0f;
                // The mask number picks a slot in a grid 4 slots wide. For m = 6 the slot is at
                // (204, 51). A negative mask uses the slot at (408, 0).
                const float maskX  = m < 0 ? 408.0f : 102.0f * float(m % 4);
                const float maskY  = m < 0 ? 0.0f : 51.0f * float(m / 4);

                // operator[] creates the (layer, pattern) batch on first use.
                tTerrainBatch& batch = batches[{l, p}];
                const auto     base  = static_cast<uint16_t>(batch.vertices.size());
                for (int k = 0; k < 4; ++k) {
                    tTerrainVertex v;
                    v.x   = cx + kCornerX[k];
                    v.y   = cy + kCornerY[k];
                    v.z   = 0.5f;
                    // The ground coordinates are the level position divided by the image size, so
                    // the image tiles across neighbouring cells under wrap addressing. For
                    // example, x = 50.5 with a width of 256 gives about 0.197.
                    v.tu0 = v.x / width;
                    v.tv0 = v.y / height;
                    v.tu1 = (maskX + kMaskU[k]) / maskW;
                    v.tv1 = (maskY + kMaskV[k]) / maskH;
                    batch.vertices.push_back(v);
                }
                // Two triangles: top-right-bottom and bottom-left-top. Culling is off when
                // drawing, so their winding does not matter.
                const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                          uint16_t(base + 2), uint16_t(base + 3), base};
                batch.indices.insert(batch.indices.end(), quad, quad + 6);
                // Records which map cell each quad covers, for MergeBatches' overlap tests. It is
                // dropped afterwards.
                batch.coveredCells.push_back(CollisionCell{X, Y});
            }
        }
    }
    cell.batches.clear();
    cell.batches.reserve(batches.size());
    // The map yields ascending (layer, pattern), so every layer-0 batch comes before the layer-1
    // batches. With z off, deeper layers are drawn over shallower ones.
    for (auto& entry : batches) {
        // A negative pattern becomes a large unsigned value, which DrawPass's range check draws
        // untextured.
        entry.second.iTexture = static_cast<uint32_t>(entry.first.second);
        cell.batches.push_back(std::move(entry.second));
    }
    MergeBatches(cell.batches);
    for (tTerrainBatch& batch : cell.batches) {
        // The covered cells are needed only for merging. They are neither cached nor drawn, so
        // their memory is released here.
        batch.coveredCells.clear();
        batch.coveredCells.shrink_to_fit();
    }
}

void CTerrainMesh::MergeBatches(std::vector<tTerrainBatch>& batches)
{
    std::vector<std::vector<uint64_t>> covers;
    covers.reserve(batches.size());
    for (const tTerrainBatch& batch : batches) {
        covers.push_back(CoverKeys(batch));
    }
    bool merged = true;
    while (merged) {
        merged = false;
        // i walks from the last batch down to 1. Each i looks for an earlier batch with the same
        // texture to absorb it.
        for (size_t i = batches.size(); i-- > 1;) {
            if (i >= batches.size()) {
                continue;
            }
            size_t k = i;
            // This finds the nearest earlier batch with i's texture. When there is none, the
            // post-decrement of 0 wraps k to size_t(-1).
            while (k-- > 0 && batches[k].iTexture != batches[i].iTexture) {
            }
            if (k == size_t(-1)) {
                continue;
            }
            // Move k towards i while it draws over nothing it passes.
            while (k + 1 < i && !Overlap(covers[k], covers[k + 1])) {
                std::swap(batches[k], batches[k + 1]);
                std::swap(covers[k], covers[k + 1]);
                ++k;
            }
            bool blocked = false;
            // If any batch still between k and i overlaps i, joining i into k would draw i before
            // it. In that case the pair stays apart.
            for (size_t between = k + 1; between < i && !blocked; ++between) {
                blocked = Overlap(covers[between], covers[i]);
            }
            // 16-bit indices: a joined batch must stay addressable.
            if (blocked || batches[k].vertices.size() + batches[i].vertices.size() > kMaxBatchVertices) {
                continue;
            }
            tTerrainBatch& into   = batches[k];
            tTerrainBatch& from   = batches[i];
            // i's indices are shifted by k's old vertex count. If k held 40 vertices, i's index 3
            // becomes 43.
            const auto     offset = static_cast<uint16_t>(into.vertices.size());
            into.vertices.insert(into.vertices.end(), from.vertices.begin(), from.vertices.end());
            into.indices.reserve(into.indices.size() + from.indices.size());
            for (const uint16_t index : from.indices) {
                into.indices.push_back(static_cast<uint16_t>(index + offset));
            }
            into.coveredCells.insert(into.coveredCells.end(), from.coveredCells.begin(), from.coveredCells.end());
            // The joined footprint grows, so later tests in this pass see both batches' cells.
            covers[k] = Union(covers[k], covers[i]);
            // Erasing i shifts only later entries, which this descending pass has already visited.
            batches.erase(batches.begin() + std::ptrdiff_t(i));
            covers.erase(covers.begin() + std::ptrdiff_t(i));
            // Another full pass follows, because a merge can bring new same-texture pairs
            // together.
            merged = true;
        }
    }
}

void CTerrainMesh::Clear()
{
    for (tTerrainCell& cell : m_cells) {
        // Only the batches are dropped. The diamonds and the visibility flags stay.
        cell.batches.clear();
    }
}

// ---- the cache ----

namespace {

// The ground images' sizes, baked into the texture coordinates: a cache made
// with other images is stale.
void WriteImageSizes(CLevelCacheWriter& writer)
{
    const tTextureTable& table = Table();
    // The layout is a record count, a width and height for each record, then the mask's pair. That
    // is 4 + 8 * (n + 1) bytes, as SaveCache reserves.
    writer.WriteU32(static_cast<uint32_t>(table.records.size()));
    for (const tTerrainTexture& record : table.records) {
        writer.WriteI32(record.iWidth);
        writer.WriteI32(record.iHeight);
    }
    writer.WriteI32(table.mask.iWidth);
    writer.WriteI32(table.mask.iHeight);
}

bool CheckImageSizes(CLevelCacheReader& reader)
{
    const tTextureTable& table = Table();
    uint32_t             count = 0;
    // Each record takes 8 bytes, given as the per-item size in the same way as the later ReadCount
    // calls.
    if (!reader.ReadCount(count, 8)) {
        return false;
    }
    // Patterns the level named past the images grow the table with 32 x 32
    // records; those are the same either way.
    std::vector<int32_t> sizes(size_t(count) * 2 + 2);
    if (!reader.Read(sizes.data(), sizes.size() * sizeof(int32_t))) {
        return false;
    }
    // Both lists are compared over the longer length, and a missing side counts as 32 x 32. If the
    // cache lists 3 records and the table holds 5, records 3 and 4 must be 32 x 32 now.
    for (size_t r = 0; r < std::max<size_t>(count, table.records.size()); ++r) {
        const int32_t w = r < count ? sizes[2 * r] : 32;
        const int32_t h = r < count ? sizes[2 * r + 1] : 32;
        const int32_t ew = r < table.records.size() ? table.records[r].iWidth : 32;
        const int32_t eh = r < table.records.size() ? table.records[r].iHeight : 32;
        if (w != ew || h != eh) {
            return reader.Fail("made with other ground images");
        }
    }
    if (sizes[2 * size_t(count)] != table.mask.iWidth || sizes[2 * size_t(count) + 1] != table.mask.iHeight) {
        return reader.Fail("made with another mask atlas");
    }
    return true;
}

}  // namespace

bool CTerrainMesh::SaveCache(const std::string& path) const
{
    // Tens of megabytes: made room for once rather than grown and copied.
    size_t payload = 4 + 8 * (Table().records.size() + 1);
    for (const tTerrainCell& cell : m_cells) {
        payload += sizeof(float) * cell.diamond.size() + 4;
        for (const tTerrainBatch& batch : cell.batches) {
            payload += 12 + batch.vertices.size() * kVertexBytes + batch.indices.size() * sizeof(uint16_t);
        }
    }
    // The reader must name the same "terrain" tag, version and path stamp, or Open refuses the
    // file.
    CLevelCacheWriter writer("terrain", kCacheVersion, GetLevelCacheStamp(path));
    writer.Reserve(payload);
    WriteImageSizes(writer);
    for (const tTerrainCell& cell : m_cells) {
        // Diamonds and vertices are written as raw bytes and read straight back, so a file fits
        // only a build with the same float and tTerrainVertex layout.
        writer.Write(cell.diamond.data(), sizeof(float) * cell.diamond.size());
        writer.WriteU32(static_cast<uint32_t>(cell.batches.size()));
        for (const tTerrainBatch& batch : cell.batches) {
            writer.WriteU32(batch.iTexture);
            writer.WriteU32(static_cast<uint32_t>(batch.vertices.size()));
            writer.Write(batch.vertices.data(), batch.vertices.size() * kVertexBytes);
            writer.WriteU32(static_cast<uint32_t>(batch.indices.size()));
            writer.Write(batch.indices.data(), batch.indices.size() * sizeof(uint16_t));
        }
    }
    return writer.Commit(path);
}

bool CTerrainMesh::LoadCache(const CLevel& level, const std::string& path)
{
    m_level = &level;
    LoadTextureTable();
    // The cells are cleared before reading, so a failed load leaves every cell without batches
    // while the diamonds stay.
    Clear();
    CLevelCacheReader reader;
    if (!reader.Open(path, "terrain", kCacheVersion, GetLevelCacheStamp(path))) {
        return false;
    }
    return ReadCachePayload(reader);
}

bool CTerrainMesh::ReadCachePayload(CLevelCacheReader& reader)
{
    if (!CheckImageSizes(reader)) {
        return false;
    }
    // Everything is read into fresh cells, and m_cells is touched only after the whole file has
    // been checked.
    std::vector<tTerrainCell> cells(kRenderCellCount);
    for (tTerrainCell& cell : cells) {
        uint32_t batchCount = 0;
        // A batch takes at least its three counts.
        if (!reader.Read(cell.diamond.data(), sizeof(float) * cell.diamond.size()) ||
            !reader.ReadCount(batchCount, 12)) {
            return false;
        }
        cell.batches.resize(batchCount);
        for (tTerrainBatch& batch : cell.batches) {
            uint32_t vertexCount = 0;
            uint32_t indexCount  = 0;
            if (!reader.ReadU32(batch.iTexture) || !reader.ReadCount(vertexCount, kVertexBytes)) {
                return false;
            }
            batch.vertices.resize(vertexCount);
            if (!reader.Read(batch.vertices.data(), size_t(vertexCount) * kVertexBytes) ||
                !reader.ReadCount(indexCount, sizeof(uint16_t))) {
                return false;
            }
            batch.indices.resize(indexCount);
            if (!reader.Read(batch.indices.data(), size_t(indexCount) * sizeof(uint16_t))) {
                return false;
            }
            // Indices are batch-relative. Each one must be below its batch's vertex count, because
            // DrawPass tells the device that batch spans only that many vertices.
            for (const uint16_t index : batch.indices) {
                if (index >= vertexCount) {
                    return reader.Fail("an index past its batch's vertices");
                }
            }
        }
    }
    // A file with extra bytes fails, as does one that ends early.
    if (!reader.IsAtEnd()) {
        return reader.Fail("bytes after the last cell");
    }
    for (size_t c = 0; c < cells.size(); ++c) {
        m_cells[c].diamond = cells[c].diamond;
        m_cells[c].batches = std::move(cells[c].batches);
    }
    return true;
}

// ---- drawing ----

bool CTerrainMesh::UpdateSwitchedTextures()
{
    bool changed = false;
    for (tTerrainTexture& record : Table().records) {
        // Records with neither cases nor a broker path keep their default texture and are skipped.
        if (record.cases.empty() && record.sBrokerPath.empty()) {
            continue;
        }
        CRenderTexture* const before = DrawnTexture(record.currentTexture);
        // Reset to the default each time, so it stays when the broker has no value or no case
        // matches.
        record.currentTexture        = record.defaultTexture;
        std::string value;
        if (CBroker::Instance().GetStringSubParameter(record.sBrokerPath, value)) {
            for (const tTerrainTexture::tCase& c : record.cases) {
                if (c.sValue == value) {
                    record.currentTexture = c.texture;
                    break;
                }
            }
        }
        // True when the device texture of any record changed.
        changed = changed || DrawnTexture(record.currentTexture) != before;
    }
    return changed;
}

bool CTerrainMesh::IsDiamondVisible(const std::array<float, tTerrainCell::DIAMOND_COUNT>& d, float left, float top,
                                    float right, float bottom)
{
    const float cx = d[tTerrainCell::TOP_BOTTOM_X];
    const float cy = d[tTerrainCell::LEFT_RIGHT_Y];
    // Reject on the bounding boxes first.
    if (d[tTerrainCell::LEFT_X] > right || d[tTerrainCell::RIGHT_X] < left || d[tTerrainCell::TOP_Y] > bottom ||
        d[tTerrainCell::BOTTOM_Y] < top) {
        return false;
    }
    // If the rectangle spans the centre column (or row) and the boxes overlap, it holds a point of
    // that axis inside the diamond.
    if ((cx >= left && cx <= right) || (cy >= top && cy <= bottom)) {
        return true;
    }
    // The rectangle lies in one quadrant beside the diamond: its nearest
    // corner against the edge facing it.
    const bool  onLeft = right < cx;
    const bool  above  = bottom < cy;
    const float px     = onLeft ? right : left;
    const float py     = above ? bottom : top;
    const float ex     = onLeft ? d[tTerrainCell::LEFT_X] : d[tTerrainCell::RIGHT_X];
    const float ey     = above ? d[tTerrainCell::TOP_Y] : d[tTerrainCell::BOTTOM_Y];
    // inside is the centre's side of the edge and corner is the rectangle's nearest corner's side.
    // Example: centre (0, 0), half sizes 500 x 250, rectangle 300..400 by 150..200. The corner is
    // (300, 150) and the edge runs from (500, 0) to (0, 250). inside is 125000 and corner is
    // -25000, so the result is not visible.
    const float inside = Side(ex, cy, cx, ey, cx, cy);
    const float corner = Side(ex, cy, cx, ey, px, py);
    return corner == 0.0f || (corner > 0.0f) == (inside > 0.0f);
}

void CTerrainMesh::SetRenderStates(CRenderDevice& device)
{
    // Linear filtering when the text screen is stretched, point filtering otherwise.
    const uint32_t stage0Filter = GetTextScreen().bStretched ? TEXF_LINEAR : TEXF_POINT;
    device.SetRenderState(RS_ZENABLE, 0);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_SPECULARENABLE, 0);
    device.SetRenderState(RS_LIGHTING, 0);
    device.SetRenderState(RS_CULLMODE, CULL_NONE);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Pixels whose combined alpha is 0 are dropped, and the rest blend over earlier layers. Depth
    // is off, so draw order alone decides what lies on top.
    device.SetRenderState(RS_ALPHATESTENABLE, 1);
    device.SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    device.SetRenderState(RS_ALPHAREF, 0);
    // A white texture factor, so the modulate in stage 0 leaves the ground colour and alpha
    // unchanged.
    device.SetRenderState(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    device.SetRenderState(RS_COLORWRITEENABLE, 0xF);

    SetStage(device, 0, TSS_MINFILTER, stage0Filter);
    SetStage(device, 0, TSS_MAGFILTER, stage0Filter);
    SetStage(device, 0, TSS_MIPFILTER, stage0Filter);
    // Wrap addressing lets the ground coordinates from BuildCell run past 1 and tile.
    SetStage(device, 0, TSS_ADDRESSU, TADDRESS_WRAP);
    SetStage(device, 0, TSS_ADDRESSV, TADDRESS_WRAP);
    SetStage(device, 0, TSS_COLOROP, TOP_MODULATE);
    SetStage(device, 0, TSS_COLORARG1, TA_TEXTURE);
    SetStage(device, 0, TSS_COLORARG2, TA_TFACTOR);
    SetStage(device, 0, TSS_ALPHAOP, TOP_MODULATE);
    SetStage(device, 0, TSS_ALPHAARG1, TA_TEXTURE);
    SetStage(device, 0, TSS_ALPHAARG2, TA_TFACTOR);
    SetStage(device, 0, TSS_TEXCOORDINDEX, 0);
    SetStage(device, 0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);

    SetStage(device, 1, TSS_MINFILTER, TEXF_POINT);
    SetStage(device, 1, TSS_MAGFILTER, TEXF_POINT);
    SetStage(device, 1, TSS_MIPFILTER, TEXF_POINT);
    // Stage 1 passes stage 0's colour through and multiplies its alpha by the mask's alpha, so the
    // mask shapes each layer's edge.
    SetStage(device, 1, TSS_COLOROP, TOP_SELECTARG1);
    SetStage(device, 1, TSS_COLORARG1, TA_CURRENT);
    SetStage(device, 1, TSS_ALPHAOP, TOP_MODULATE);
    SetStage(device, 1, TSS_ALPHAARG1, TA_TEXTURE);
    SetStage(device, 1, TSS_ALPHAARG2, TA_CURRENT);
    SetStage(device, 1, TSS_TEXCOORDINDEX, 1);
    SetStage(device, 1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);

    // Disabling stage 2 ends the texture cascade after the mask.
    SetStage(device, 2, TSS_COLOROP, TOP_DISABLE);
    SetStage(device, 2, TSS_ALPHAOP, TOP_DISABLE);
}

bool CTerrainMesh::SetAspectClipPlanes(CRenderDevice& device)
{
    if (device.GetPresentParams().bWindowed) {
        return false;
    }
    const tSurfaceDesc back = device.GetBackBufferDesc();
    // A zero-height back buffer would divide by zero below.
    if (back.height == 0) {
        return false;
    }
    const float ratio = float(back.width) / float(back.height);
    const float logical = kVirtualScreenAspect;
    if (std::fabs(ratio - logical) < 0.001f) {
        return false;
    }
    // Cut what lies past the logical screen (and a margin) off the bars.
    const bool  narrower    = ratio < logical;
    const float first[4]    = {narrower ? 0.0f : -1.0f, narrower ? 1.0f : 0.0f, 0.0f, 10.0f};
    // A point is kept where a·x + b·y + c·z + d ≥ 0. The world matrix maps a level point to
    // (view.x - x, y - view.y). For a narrower buffer the planes keep screen y from -10 to 778.
    // For a wider one they keep screen x from -10 to 1034, which is the 1024-wide logical screen
    // with 10 to spare on each side.
    const float second[4]   = {narrower ? 0.0f : 1.0f, narrower ? -1.0f : 0.0f, 0.0f, narrower ? 778.0f : 1034.0f};
    device.SetClipPlane(0, first);
    device.SetClipPlane(1, second);
    device.SetRenderState(RS_CLIPPLANEENABLE, 0x3);
    return true;
}

void CTerrainMesh::Render(CRenderDevice& device, const CVector3& viewOrigin)
{
    UpdateSwitchedTextures();
    SetRenderStates(device);
    // The axis rows stay unit length; only the translation follows the view.
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(m_worldMatrix.m[row][0] * m_worldMatrix.m[row][0] +
                                       m_worldMatrix.m[row][1] * m_worldMatrix.m[row][1] +
                                       m_worldMatrix.m[row][2] * m_worldMatrix.m[row][2]);
        if (length > 0.0f) {
            for (int column = 0; column < 3; ++column) {
                m_worldMatrix.m[row][column] /= length;
            }
        }
    }
    // With the mirrored x axis, a level point (x, y) goes to (view.x - x, y - view.y). For a view
    // at (1000, 2000), the point (1500.5, 2300) goes to (-500.5, 300).
    m_worldMatrix.m[3][0] = viewOrigin.x;
    m_worldMatrix.m[3][1] = -viewOrigin.y;
    m_worldMatrix.m[3][2] = viewOrigin.z;
    DrawCells(device, viewOrigin.x, viewOrigin.y, viewOrigin.x + kVirtualScreenWidth,
              viewOrigin.y + kVirtualScreenHeight, true);
}

void CTerrainMesh::RenderRect(CRenderDevice& device, const tLevelRect& rect)
{
    SetRenderStates(device);
    // The rectangle's top-left corner serves as the view origin. Switched textures are not
    // refreshed, and no clip planes are used.
    m_worldMatrix.m[3][0] = float(rect.left);
    m_worldMatrix.m[3][1] = -float(rect.top);
    m_worldMatrix.m[3][2] = 0.0f;
    DrawCells(device, float(rect.left), float(rect.top), float(rect.right), float(rect.bottom), false);
}

void CTerrainMesh::DrawCells(CRenderDevice& device, float left, float top, float right, float bottom,
                             bool clipPlanes)
{
    // Reversed edges are swapped so that IsDiamondVisible sees left ≤ right and top ≤ bottom.
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // The mask stays bound to stage 1 for every batch.
    device.SetTexture(1, DrawnTexture(Table().mask.currentTexture));
    device.SetVertexFormat(kVertexFormat);

    bool dirty = false;
    // The visible list is rebuilt on each call in row-major order. FillBuffers and DrawPass walk
    // this same list, so their offsets agree.
    m_visibleCells.clear();
    for (int j = 0; j < kRenderCells; ++j) {
        for (int i = 0; i < kRenderCells; ++i) {
            tTerrainCell& cell    = m_cells[size_t(j) * kRenderCells + size_t(i)];
            const bool    visible = IsDiamondVisible(cell.diamond, left, top, right, bottom);
            dirty                 = dirty || visible != cell.bVisible;
            cell.bVisible         = visible;
            if (visible) {
                m_visibleCells.push_back(j * kRenderCells + i);
            }
        }
    }
    // The buffers are refilled only when some cell's visibility changed or none exist, for example
    // after InvalidateDeviceObjects. A failed fill skips drawing.
    if ((dirty || !m_buffers.Exist()) && !FillBuffers(device)) {
        return;
    }
    const bool clipped = clipPlanes && SetAspectClipPlanes(device);

    // The same geometry is drawn first one unit lower, then in place, so the second pass lies over
    // the first. y is restored between the passes.
    const float y = m_worldMatrix.m[3][1];
    m_worldMatrix.m[3][1] = y + 1.0f;
    DrawPass(device);
    m_worldMatrix.m[3][1] = y;
    DrawPass(device);

    // The planes are switched off only if SetAspectClipPlanes switched them on.
    if (clipped) {
        device.SetRenderState(RS_CLIPPLANEENABLE, 0);
    }
}

bool CTerrainMesh::FillBuffers(CRenderDevice& device)
{
    size_t vertexBytes = 0;
    size_t indexBytes  = 0;
    // The sizes are summed over the same batches, in the same order, that the lambda copies.
    for (const int c : m_visibleCells) {
        for (const tTerrainBatch& batch : m_cells[size_t(c)].batches) {
            vertexBytes += batch.vertices.size() * kVertexBytes;
            indexBytes += batch.indices.size() * sizeof(uint16_t);
        }
    }
    // Each batch's vertices and indices are copied back to back. The indices stay batch-relative,
    // and DrawPass supplies the base vertex.
    return m_buffers.Fill(device, vertexBytes, indexBytes, kVertexFormat, [this](uint8_t* vertices, uint8_t* indices) {
        for (const int c : m_visibleCells) {
            for (const tTerrainBatch& batch : m_cells[size_t(c)].batches) {
                std::memcpy(vertices, batch.vertices.data(), batch.vertices.size() * kVertexBytes);
                vertices += batch.vertices.size() * kVertexBytes;
                std::memcpy(indices, batch.indices.data(), batch.indices.size() * sizeof(uint16_t));
                indices += batch.indices.size() * sizeof(uint16_t);
            }
        }
    });
}

void CTerrainMesh::DrawPass(CRenderDevice& device)
{
    device.SetTransform(TS_WORLD, m_worldMatrix);
    device.SetStreamSource(m_buffers.GetVertexBuffer(), kVertexBytes);
    uint32_t baseVertex = 0;
    uint32_t startIndex = 0;
    for (const int c : m_visibleCells) {
        for (const tTerrainBatch& batch : m_cells[size_t(c)].batches) {
            // A pattern past kMaxPattern, including a wrapped negative one, draws with no ground
            // texture.
            const tTerrainTexture* record     = batch.iTexture <= uint32_t(kMaxPattern)
                                                    ? GetTexture(int32_t(batch.iTexture))
                                                    : nullptr;
            const auto             vertices   = static_cast<uint32_t>(batch.vertices.size());
            const auto             indices    = static_cast<uint32_t>(batch.indices.size());
            device.SetTexture(0, record ? DrawnTexture(record->currentTexture) : nullptr);
            // Per batch, the base vertex makes its batch-relative indices address its own vertices
            // in the shared buffer.
            device.SetIndices(m_buffers.GetIndexBuffer(), baseVertex);
            // A batch with fewer than three indices draws nothing.
            if (indices >= 3 && vertices > 0) {
                device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, vertices, startIndex, indices / 3);
            }
            // The offsets advance even for skipped batches, so later batches stay aligned. For
            // example, after a batch of 40 vertices and 60 indices, the next starts at vertex 40
            // and index 60.
            baseVertex += vertices;
            startIndex += indices;
        }
    }
}

int CTerrainMesh::InvalidateDeviceObjects()
{
    // The buffers are released. The next DrawCells finds them missing and refills them.
    m_buffers.Release();
    return 0;
}
