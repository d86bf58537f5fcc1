/*
 * Loads a level into CLevel from several files next to its XML. The level tree comes from a binary
 * "cache" document when that document is fresh by file time and carries the level's source stamp.
 * Otherwise it is parsed from the XML, and a stripped, stamped copy is written back as the new
 * cache. Three fixed-size grid files (collision, locations, music) are then read from loose files
 * or the group file, and Load fills terrain cells, object records and the unpacked collision map
 * from the tree. A separate "surface" cache stores each cell's terrain layers in a versioned,
 * stamped binary form, which is checked in full before any cell is changed.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "Source/Level/CLevel.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace {

const hashstring kLevelTag("Level");
const hashstring kTerrainTag("Terrain");
const hashstring kRowTag("Row");
const hashstring kCellTag("Cell");
const hashstring kLayerTag("Layer");
const hashstring kObjectsTag("Objects");
const hashstring kDetailObjectsTag("DetailObjects");
const hashstring kFlatObjectsTag("FlatObjects");
const hashstring kObjectTag("Object");
const hashstring kPatternKey("iPattern");
const hashstring kMaskKey("iMask");
const hashstring kIDKey("ID");
const hashstring kOriginKey("Origin");
const hashstring kRotationKey("Rotation");
const hashstring kScaleKey("Scale");
// The stamp of the level document the "cache" document was made from.
const hashstring kSourceStampKey("sSourceStamp");

// Each surface layer is two 32-bit numbers, pattern then mask. A cell in the surface cache is a
// 4-byte count followed by count times 8 bytes.
constexpr size_t kSurfaceLayerBytes = 8;

// FindChild is run again after each removal because the found child is detached and then freed
// here. The loop ends when no child with the tag is left.
void DeleteChildren(enXml& root, const hashstring& tag)
{
    while (enXml* child = root.FindChild(tag)) {
        root.RemoveChild(child);
        delete child;
    }
}

// The level tree from its fresh "cache" document, or null when that cannot
// be used (each reason logged).
CXmlCache::tDocument ReadLevelCache(const std::string& cachePath, const std::string& levelPath,
                                    const tLevelSourceStamp& stamp)
{
    CDebugLog&  log = CDebugLog::Instance();
    // The cache may be a loose file or a member of the group file. When it is absent from both,
    // null comes back without a log line.
    if (!FileExists(cachePath) && !CGroupFile::Instance().FileExists(cachePath)) {
        return nullptr;
    }
    // The file-time check runs before any parsing, so an outdated cache costs no read.
    if (!IsLevelCacheTimeFresh(cachePath, levelPath)) {
        log.LogLevel(2, "Level cache file is out-of-date. Skipping. (%s)", cachePath.c_str());
        return nullptr;
    }
    CXmlCache::tDocument document = CXmlCache::Instance().GetDocumentAsIs(cachePath);
    if (!document) {
        return nullptr;
    }
    std::string madeFrom;
    // A cache without the stamp attribute counts as stale, just like one whose stamp differs.
    if (!document->GetStringAttribute(kSourceStampKey, madeFrom) || madeFrom != stamp.ToText()) {
        log.LogLevel(1, "Level cache %s is stale (made from another level document); it is rebuilt.",
                     cachePath.c_str());
        // The rejected tree is dropped from the XML cache so a later read under this path does not
        // get it back.
        CXmlCache::Instance().RemoveAsIs(cachePath);
        return nullptr;
    }
    log.LogLevel(2, "Loaded from cache file. (%s)", cachePath.c_str());
    return document;
}

// The level tree without the parts other caches hold, stamped, written whole
// or not at all.
void WriteLevelCache(const enXml& level, const std::string& cachePath, const tLevelSourceStamp& stamp)
{
    // The copy keeps the caller's tree whole, since LoadMap still passes that tree to Load with
    // its Terrain and FlatObjects sections.
    const std::unique_ptr<enXml> copy = level.Clone();
    DeleteChildren(*copy, kTerrainTag);
    DeleteChildren(*copy, kFlatObjectsTag);
    // ReadLevelCache compares this stamp against the level's current stamp before using the cache.
    copy->SetStringAttribute(kSourceStampKey, stamp.ToText());
    std::vector<uint8_t> bytes;
    std::string          diskPath;
    // The steps short-circuit, so a failed binary encode skips the disk write. Failure only
    // changes the log line; the load itself goes on.
    const bool written = BinaryXmlWriteDocument(*copy, bytes) && GetDiskPath(cachePath, diskPath) &&
                         WriteFileAtomic(diskPath, bytes.data(), bytes.size());
    // A document read earlier under this name is not what the file holds now.
    CXmlCache::Instance().RemoveAsIs(cachePath);
    CDebugLog::Instance().LogLevel(2, written ? "Created level cache file. (%s)" : "Failed to create level cache file. (%s)",
                                   cachePath.c_str());
}

}  // namespace

// Order matters here. The stamp is read first because it is used to check and write the level
// cache, and later by the surface cache through m_sourceStamp. A failed document read returns
// before Clear, so the previous level's data stays in place.
bool CLevel::LoadMap(const std::string& levelXmlPath, bool ignoreCache)
{
    CDebugLog&        log       = CDebugLog::Instance();
    const std::string levelPath = MakeAbsolutePath(levelXmlPath);
    const std::string cachePath = GetLevelSiblingPath(levelPath, "cache");
    log.LogLevel(2, "------------- Map Loading started -----------------");
    m_sLevelPath = levelPath;
    ReadLevelSourceStamp(levelPath, m_sourceStamp);

    CXmlCache::tDocument document;
    if (!ignoreCache) {
        document = ReadLevelCache(cachePath, levelPath, m_sourceStamp);
    }
    if (!document) {
        document = CXmlCache::Instance().GetDocument(levelPath);
        if (!document) {
            return false;
        }
        WriteLevelCache(*document, cachePath, m_sourceStamp);
    }

    // Everything from here on runs on a cleared level. A grid file that fails below returns false
    // with the level left cleared.
    Clear();
    // The collision file packs two cells per byte. Load unpacks it into m_collisionMap.
    std::vector<uint8_t> collision(kCollisionFileSize);
    // The three files are read in order, and the first failure stops the rest and logs its own
    // message. Locations and music go straight into members sized by their containers.
    if (!ReadGridFile(GetLevelSiblingPath(levelPath, "coll"), collision.data(), collision.size(),
                      "Cannot open file at specified location to load collision data. (%s)",
                      "Collision data file has wrong size or currupt. (%s)") ||
        !ReadGridFile(GetLevelSiblingPath(levelPath, "locations"), m_locations.data(), m_locations.size(),
                      "Cannot open file at specified location to load locations data. (%s)",
                      "Locations data file has wrong size or currupt. (%s)") ||
        !ReadGridFile(GetLevelSiblingPath(levelPath, "music"), m_music.data(), m_music.size(),
                      "Cannot open file at specified location to load music locations data. (%s)",
                      "Music locations data file has wrong size or currupt. (%s)")) {
        return false;
    }
    log.LogLevel(2, "------------- Map Loading finished -----------------");
    log.LogLevel(2, "------------- Map Creation started -----------------");
    // Load fails only on a wrong root tag.
    const bool loaded = Load(*document, collision.data());
    log.LogLevel(2, "------------- Map Creation finished -----------------");
    return loaded;
}

// A loose file is tried before the group file. A loose file must hold at least size bytes, while a
// group member must hold exactly size bytes. For example, with size 4096 a 4097-byte member fails
// but a 4097-byte loose file passes. If the loose file exists but GetDiskPath fails, the group
// file is searched instead.
bool CLevel::ReadGridFile(const std::string& path, uint8_t* grid, size_t size, const char* missingMessage,
                          const char* wrongSizeMessage)
{
    CDebugLog&  log = CDebugLog::Instance();
    std::string diskPath;
    if (FileExists(path) && GetDiskPath(path, diskPath)) {
        CReadOnlyFile file;
        if (!file.Open(diskPath)) {
            log.LogBox(missingMessage, path.c_str());
            return false;
        }
        // A longer loose file gives its first bytes.
        if (file.GetSize() < size || !file.ReadAt(0, grid, size)) {
            log.LogBox(wrongSizeMessage, path.c_str());
            return false;
        }
        return true;
    }
    const CGroupFile&              group  = CGroupFile::Instance();
    const CGroupFile::tFileRecord* member = group.FindFile(path);
    if (!member) {
        log.LogBox(missingMessage, path.c_str());
        return false;
    }
    if (member->iSize != size || !group.ReadMemberRange(*member, 0, grid, size)) {
        log.LogBox(wrongSizeMessage, path.c_str());
        return false;
    }
    return true;
}

bool CLevel::Load(const enXml& root, const uint8_t* collisionBytes)
{
    // Every section below is optional. A tree from the level cache has no Terrain or FlatObjects,
    // because WriteLevelCache removed them, so those cells come from the surface cache instead.
    if (root.GetTag() != kLevelTag) {
        CDebugLog::Instance().LogLevel(1, "Error! CLevel::Load: This is not a level XML. (%s)",
                                       root.GetFileName().c_str());
        return false;
    }
    if (const enXml* terrain = root.FindChild(kTerrainTag)) {
        LoadTerrain(*terrain);
    }
    if (const enXml* objects = root.FindChild(kObjectsTag)) {
        LoadObjects(*objects, LEVELOBJECT_OBJECT);
    }
    if (const enXml* objects = root.FindChild(kDetailObjectsTag)) {
        LoadObjects(*objects, LEVELOBJECT_DETAIL);
    }
    if (const enXml* objects = root.FindChild(kFlatObjectsTag)) {
        LoadObjects(*objects, LEVELOBJECT_FLAT);
    }
    // Byte k/2 holds cell k in its low nibble and cell k+1 in its high nibble. For example, byte
    // 0x3A gives cell k the value 10 and cell k+1 the value 3. collisionBytes must hold
    // kCollisionCellCount/2 bytes.
    for (size_t k = 0; k < size_t(kCollisionCellCount); k += 2) {
        const uint8_t packed = collisionBytes[k / 2];
        m_collisionMap[k]     = packed & 0x0F;
        m_collisionMap[k + 1] = packed >> 4;
    }
    // This runs once the collision map is complete, so the change note and the path finder's node
    // reservation see the final map.
    NoteWholeMapChange();
    m_pathFinder.ReserveNodes();
    return true;
}

void CLevel::LoadTerrain(const enXml& terrain)
{
    CDebugLog& log = CDebugLog::Instance();
    // Only elements tagged Row take a row index, so a misnamed element does not shift the rows
    // after it. Rows past kMapGridSize still take an index but are ignored.
    int        row = 0;
    for (const enXml* rowElement = terrain.GetFirstChild(); rowElement; rowElement = rowElement->GetNext()) {
        if (rowElement->GetTag() != kRowTag) {
            log.LogLevel(1, "Wrong XML branch name met: \"%s\".\nMust be \"Row\".\nSkipping.",
                         rowElement->GetTag().c_str());
            continue;
        }
        const int thisRow = row++;
        if (thisRow >= kMapGridSize) {
            continue;
        }
        int column = 0;
        for (const enXml* cellElement = rowElement->GetFirstChild(); cellElement; cellElement = cellElement->GetNext()) {
            if (cellElement->GetTag() != kCellTag) {
                log.LogLevel(1, "Wrong XML branch name met: \"%s\".\nMust be \"Cell\".\nSkipping.",
                             cellElement->GetTag().c_str());
                continue;
            }
            // Column indices work the same way as rows. The cell is addressed column first, then
            // row.
            const int thisColumn = column++;
            if (thisColumn >= kMapGridSize) {
                continue;
            }
            tTerrainLayers& layers = GetTerrainCell(thisColumn, thisRow);
            // The cell's previous layers are replaced rather than added to.
            layers.clear();
            for (const enXml* layer = cellElement->GetFirstChild(); layer; layer = layer->GetNext()) {
                if (layer->GetTag() != kLayerTag) {
                    log.LogLevel(1, "Wrong XML branch name met: \"%s\".\nMust be \"Layer\".\nSkipping.",
                                 layer->GetTag().c_str());
                    continue;
                }
                TerrainLayer value;
                layer->GetIntAttribute(kPatternKey, value.iPattern);
                layer->GetIntAttribute(kMaskKey, value.iMask);
                layers.push_back(value);
            }
        }
    }
}

// Every record from this element gets the same kind, and records are appended after any already in
// m_objects.
void CLevel::LoadObjects(const enXml& element, uint32_t kind)
{
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != kObjectTag) {
            CDebugLog::Instance().LogLevel(0, "Wrong XML branch name met: \"%s\".\nMust be \"Object\".\nSkipping.",
                                           child->GetTag().c_str());
            continue;
        }
        LevelObjectRecord record;
        record.eKind = kind;
        std::string id;
        child->GetStringAttribute(kIDKey, id);
        child->GetVector3Attribute(kOriginKey, record.p3Origin);
        // Rotation is converted from degrees to radians only when the attribute is present. For
        // example, 90 becomes 90 / 180 * pi, about 1.5708.
        if (child->GetVector3Attribute(kRotationKey, record.p3Rotation)) {
            const float toRadians = 1.0f / 180.0f;
            const float pi        = 3.14159265358979323846f;
            record.p3Rotation     = CVector3(record.p3Rotation.x * toRadians * pi, record.p3Rotation.y * toRadians * pi,
                                             record.p3Rotation.z * toRadians * pi);
        }
        child->GetVector3Attribute(kScaleKey, record.p3Scale);
        record.sID = hashstring(id);
        m_objects.push_back(record);
    }
}

// ---- the "surface" cache ----

bool CLevel::SaveSurfaces(const std::string& path) const
{
    // The layout is, for each entry of m_terrainCells in order, a u32 layer count followed by that
    // many pairs of i32 pattern and mask. For example, a two-layer cell takes 4 + 16 = 20 bytes.
    // The reserve assumes one layer per cell.
    CLevelCacheWriter writer("surface", kSurfaceCacheVersion, m_sourceStamp);
    writer.Reserve(size_t(kMapCellCount) * (4 + kSurfaceLayerBytes));
    for (const tTerrainLayers& layers : m_terrainCells) {
        writer.WriteU32(static_cast<uint32_t>(layers.size()));
        for (const TerrainLayer& layer : layers) {
            writer.WriteI32(layer.iPattern);
            writer.WriteI32(layer.iMask);
        }
    }
    return writer.Commit(path);
}

bool CLevel::LoadSurfaces(const std::string& path)
{
    CLevelCacheReader reader;
    // Open is given the cache kind, version and this level's source stamp. When it returns false
    // nothing is read and the cells stay as they were.
    if (!reader.Open(path, "surface", kSurfaceCacheVersion, m_sourceStamp)) {
        return false;
    }
    return ReadSurfacePayload(reader);
}

bool CLevel::ReadSurfacePayload(CLevelCacheReader& reader)
{
    // The whole remainder is read into one buffer, so the layout checks below run against its real
    // size.
    std::vector<uint8_t> payload(static_cast<size_t>(reader.GetBytesLeft()));
    if (!reader.Read(payload.data(), payload.size())) {
        return false;
    }
    // A hundred thousand cells in one loading step: walked in place rather
    // than through a checked read for each number.
    const auto word = [](const uint8_t* at) {
        uint32_t value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    };
    // Checked whole first, so a damaged cache changes no cell.
    const uint8_t* const begin = payload.data();
    const uint8_t* const end   = begin + payload.size();
    const uint8_t*       at    = begin;
    // The first pass requires exactly kMapCellCount cells.
    for (int cell = 0; cell < kMapCellCount; ++cell) {
        if (end - at < 4) {
            return reader.Fail("cut short or a count past its end");
        }
        const uint32_t count = word(at);
        at += 4;
        // The count is compared against the bytes left divided by 8, so a huge count such as
        // 0xFFFFFFFF cannot overflow a multiplication. For example, with 20 bytes left a count of
        // 3 fails, since 20 / 8 is 2.
        if (count > size_t(end - at) / kSurfaceLayerBytes) {
            return reader.Fail("cut short or a count past its end");
        }
        at += size_t(count) * kSurfaceLayerBytes;
    }
    if (at != end) {
        return reader.Fail("bytes after the last cell");
    }
    // The second pass runs without checks, relying on the first pass and on m_terrainCells holding
    // exactly kMapCellCount entries.
    at = begin;
    for (tTerrainLayers& layers : m_terrainCells) {
        layers.resize(word(at));
        at += 4;
        for (TerrainLayer& layer : layers) {
            layer.iPattern = static_cast<int32_t>(word(at));
            layer.iMask    = static_cast<int32_t>(word(at + 4));
            at += kSurfaceLayerBytes;
        }
    }
    return true;
}
