/*
 * Tests how CLevel loads a level from files in a temporary program folder: LevelDocument builds a
 * binary XML level, WriteLevel stores it as T.lbm with its collision, locations and music grids,
 * and the tests check what LoadMap reads, what it logs and the cache files it writes next to the
 * document. The LevelFiles fixture points the platform folders at the temporary folder and sets
 * debug level 2 for the test. TearDown closes any open group file and restores both settings.
 * OpenArchive packs one file into Data.grp under Levels, so a load reads that member instead of a
 * loose file. SurfaceCache loads once and saves the surface cache, keeping its bytes for
 * round-trip and damage cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

namespace fs = std::filesystem;

// Pi. A 90-degree rotation in the document must load as kHalfTurn / 2 radians.
constexpr float kHalfTurn = 3.14159265358979323846f;

// Each null attribute is left out, so the loader's defaults show through: the Rock record reads
// back with rotation 0 and scale 1.
enXml* AddObject(enXml& list, const char* id, const char* origin, const char* rotation, const char* scale)
{
    enXml* object = list.AddChild("Object");
    object->SetStringAttribute("ID", id);
    if (origin) {
        object->SetStringAttribute("Origin", origin);
    }
    if (rotation) {
        object->SetStringAttribute("Rotation", rotation);
    }
    if (scale) {
        object->SetStringAttribute("Scale", scale);
    }
    return object;
}

// A mask of -1 writes no iMask attribute, and the loaded layer still reads back with mask -1, as
// the {3, -1} layer shows.
void AddLayer(enXml& cell, int pattern, int mask)
{
    enXml* layer = cell.AddChild("Layer");
    layer->SetIntAttribute("iPattern", pattern);
    if (mask != -1) {
        layer->SetIntAttribute("iMask", mask);
    }
}

// A small level: two rows of terrain with a stray element between them,
// objects of the three lists.
std::vector<uint8_t> LevelDocument(const char* firstObject = "Tree")
{
    enXml  root("Level");
    enXml* terrain = root.AddChild("Terrain");
    enXml* row0    = terrain->AddChild("Row");
    enXml* cell00  = row0->AddChild("Cell");
    AddLayer(*cell00, 3, -1);
    AddLayer(*cell00, 5, 2);
    AddLayer(*row0->AddChild("Cell"), 4, -1);
    // The Stray element sits between the two rows. The loader must skip it with a warning, and the
    // second Row must still land at y = 1.
    terrain->AddChild("Stray");
    AddLayer(*terrain->AddChild("Row")->AddChild("Cell"), 6, -1);
    enXml* objects = root.AddChild("Objects");
    AddObject(*objects, firstObject, "10,20,0", "90,0,0", nullptr);
    AddObject(*objects, "Rock", "1,2,3", nullptr, nullptr);
    // Junk is skipped, so the four lists give exactly four records, in order: Tree, Rock, Grass
    // and Path.
    objects->AddChild("Junk");
    AddObject(*root.AddChild("DetailObjects"), "Grass", nullptr, nullptr, nullptr);
    AddObject(*root.AddChild("FlatObjects"), "Path", "5,5,0", nullptr, "2,2,2");
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(BinaryXmlWriteDocument(root, bytes));
    return bytes;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A program folder with the level "Levels\T.xml" stored as T.lbm and its
// three grid files, loose.
class LevelFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_savedLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(2);
        WriteLevel();
    }
    void WriteLevel()
    {
        Write("Levels/T.lbm", Text(LevelDocument()));
        // Two cells share one byte, so this file is kCollisionFileSize bytes long, not one byte
        // per cell.
        std::string coll(CLevel::kCollisionFileSize, '\0');
        coll[0] = char(0x21);   // cell 0 Blocked, cell 1 ShallowWater
        coll[1] = char(0x04);
        Write("Levels/T.coll", coll);
        // Every location byte is 3 and every music byte is 2, so any index can be checked,
        // including the last one at kMapCellCount - 1.
        Write("Levels/T.locations", std::string(CLevel::kMapGridFileSize, char(3)));
        Write("Levels/T.music", std::string(CLevel::kMapGridFileSize, char(2)));
    }
    void TearDown() override
    {
        // CGroupFile is a single shared instance, so an archive opened by one test would otherwise
        // keep serving files to the next test.
        CGroupFile::Instance().Close();
        CDebugLog::Instance().SetDebugInfoLevel(m_savedLevel);
        CPlatformFolders::ResetTestFolders();
    }

    void        Write(const std::string& relative, const std::string& bytes) { m_folder.WriteFile(relative, bytes); }
    std::string Disk(const std::string& relative) const { return m_folder.Path() + "/" + relative; }
    // Ages count back from m_now, which is fixed once per fixture, so two files with equal ages
    // get identical times.
    void        SetAge(const std::string& relative, int secondsAgo)
    {
        fs::last_write_time(Disk(relative), m_now - std::chrono::seconds(secondsAgo));
    }
    // A failing ASSERT here only returns from this helper. The calling test goes on and reports
    // its own failures after it.
    void OpenArchive(const std::string& name, const std::string& bytes)
    {
        tGroupWriterFolder root, levels;
        levels.sName = "Levels";
        levels.files.push_back({name, std::string(), std::vector<uint8_t>(bytes.begin(), bytes.end())});
        root.folders.push_back(levels);
        std::string error;
        ASSERT_TRUE(WriteGroupFile(root, Disk("Data.grp"), error)) << error;
        ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));
    }

    CTempFolder             m_folder;
    CLogCapture             m_log;
    std::unique_ptr<CLevel> m_level = std::make_unique<CLevel>();
    int                     m_savedLevel = 1;
    const fs::file_time_type m_now = fs::file_time_type::clock::now();
    const std::string       m_path = "Levels\\T.xml";
};

TEST_F(LevelFiles, LoadsTheLevelAndWritesItsStampedCache)
{
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    // No T.cache exists yet, so this first load builds the level from the document and writes the
    // cache.
    EXPECT_TRUE(m_log.Contains("Created level cache file. ("));
    EXPECT_TRUE(m_log.Contains("------------- Map Creation finished -----------------"));

    // Terrain: the stray element between the rows takes no row.
    EXPECT_EQ(m_level->GetTerrainCell(0, 0), (std::vector<TerrainLayer>{{3, -1}, {5, 2}}));
    EXPECT_EQ(m_level->GetTerrainCell(1, 0), (std::vector<TerrainLayer>{{4, -1}}));
    EXPECT_EQ(m_level->GetTerrainCell(0, 1), (std::vector<TerrainLayer>{{6, -1}}));
    // The document has no cell (2, 0), so that cell reads back as one default layer.
    EXPECT_EQ(m_level->GetTerrainCell(2, 0), (std::vector<TerrainLayer>{TerrainLayer()}));
    EXPECT_TRUE(m_log.Contains("Wrong XML branch name met: \"Stray\".\nMust be \"Row\".\nSkipping."));
    EXPECT_TRUE(m_log.Contains("Wrong XML branch name met: \"Junk\".\nMust be \"Object\".\nSkipping."));

    // Objects in list order; degrees become radians; defaults where absent.
    const std::vector<LevelObjectRecord>& records = m_level->GetObjectRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].sID.str(), "Tree");
    EXPECT_EQ(records[0].eKind, uint32_t(LEVELOBJECT_OBJECT));
    // 90 degrees × pi / 180 = pi / 2, compared with float tolerance.
    EXPECT_FLOAT_EQ(records[0].p3Rotation.x, kHalfTurn / 2.0f);
    EXPECT_EQ(records[0].p3Origin.y, 20.0f);
    EXPECT_EQ(records[1].p3Rotation.x, 0.0f);
    EXPECT_EQ(records[1].p3Scale.x, 1.0f);
    EXPECT_EQ(records[2].eKind, uint32_t(LEVELOBJECT_DETAIL));
    EXPECT_EQ(records[2].p3Origin.x, 0.0f);
    EXPECT_EQ(records[3].eKind, uint32_t(LEVELOBJECT_FLAT));
    EXPECT_EQ(records[3].p3Scale.z, 2.0f);

    // Grids: two collision cells a byte, low nibble first.
    EXPECT_EQ(m_level->GetCollisionMap()[0], 1);
    EXPECT_EQ(m_level->GetCollisionMap()[1], 2);
    EXPECT_EQ(m_level->GetCollisionMap()[2], 4);
    EXPECT_EQ(m_level->GetCollisionMap()[5], 0);
    EXPECT_EQ(m_level->GetLocationsGrid()[kMapCellCount - 1], 3);
    EXPECT_EQ(m_level->GetMusicGrid()[0], 2);

    // The cache carries the stamp of the document it was made from.
    tLevelSourceStamp stamp;
    // The stamp read from the document on disk must equal the one the level kept, and its size
    // field is the byte size of T.lbm.
    ASSERT_TRUE(ReadLevelSourceStamp(MakeAbsolutePath(m_path), stamp));
    EXPECT_EQ(stamp, m_level->GetSourceStamp());
    EXPECT_EQ(stamp.iSize, fs::file_size(Disk("Levels/T.lbm")));
    std::ifstream              file(Disk("Levels/T.cache"), std::ios::binary);
    const std::vector<uint8_t> cache((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::unique_ptr<enXml> tree = BinaryXmlReadDocument(cache.data(), cache.size());
    ASSERT_TRUE(tree);
    std::string madeFrom;
    EXPECT_TRUE(tree->GetStringAttribute("sSourceStamp", madeFrom));
    EXPECT_EQ(madeFrom, stamp.ToText());
    // The cache holds no Terrain and no FlatObjects branch. That is why the reload below gives
    // default terrain and only three records.
    EXPECT_FALSE(tree->FindChild("Terrain"));
    EXPECT_FALSE(tree->FindChild("FlatObjects"));

    // From the cache: no terrain and no flat objects until the other caches.
    m_log.Clear();
    // The cache written above is now found and used in place of the document.
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    EXPECT_TRUE(m_log.Contains("Loaded from cache file. ("));
    EXPECT_EQ(m_level->GetTerrainCell(0, 0), (std::vector<TerrainLayer>{TerrainLayer()}));
    EXPECT_EQ(m_level->GetObjectRecords().size(), 3u);
}

TEST_F(LevelFiles, CacheFreshness)
{
    // A loose level XML gives the time to compare with.
    Write("Levels/T.xml", "the editor's text");
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    // A cache older than the loose XML, even by one second, is rebuilt. A cache of equal age or
    // newer is used.
    const struct
    {
        const char* name;
        int         cacheAge, xmlAge;
        const char* line;
    } cases[] = {
        {"same time: used", 100, 100, "Loaded from cache file."},
        {"newer: used", 50, 100, "Loaded from cache file."},
        {"one second older: rewritten", 101, 100, "Level cache file is out-of-date. Skipping."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ages are set again in each case, because a rebuilt cache in the previous case got a
        // fresh time.
        SetAge("Levels/T.cache", c.cacheAge);
        SetAge("Levels/T.xml", c.xmlAge);
        m_log.Clear();
        ASSERT_TRUE(m_level->LoadMap(m_path, false));
        EXPECT_TRUE(m_log.Contains(c.line));
        // Only the third case has a cache age greater than the XML age (101 > 100), so only that
        // case creates a new cache.
        EXPECT_EQ(m_log.Contains("Created level cache file."), c.cacheAge > c.xmlAge);
    }

    // Without a loose XML every cache is fresh by time, but one made from
    // another document is rebuilt.
    fs::remove(Disk("Levels/T.xml"));
    SetAge("Levels/T.cache", 1000);
    Write("Levels/T.lbm", Text(LevelDocument("Bush")));
    // This drops the entry held under the level's absolute path, so the load sees the rewritten
    // T.lbm that starts with Bush.
    CXmlCache::Instance().Remove(MakeAbsolutePath(m_path));
    m_log.Clear();
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    // The cache's time no longer decides here. Its stamp no longer matches the changed document
    // bytes, so the cache is rebuilt.
    EXPECT_TRUE(m_log.Contains("is stale (made from another level document)"));
    EXPECT_TRUE(m_log.Contains("Created level cache file."));
    EXPECT_EQ(m_level->GetObjectRecords()[0].sID.str(), "Bush");
    m_log.Clear();
    // The rebuilt cache carries the new stamp, so it is used on the next load.
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    EXPECT_TRUE(m_log.Contains("Loaded from cache file."));
    EXPECT_EQ(m_level->GetObjectRecords()[0].sID.str(), "Bush");
}

TEST_F(LevelFiles, DamagedOrUnwritableCachesNeverStopTheLoad)
{
    // The garbage was written just now, so it is not out of date by time. It still cannot be read,
    // so the level is built from the document with all four records and the cache is rewritten.
    Write("Levels/T.cache", "\x02 garbage with a fresh time");
    ASSERT_TRUE(m_level->LoadMap(m_path, false));
    EXPECT_TRUE(m_log.Contains("Created level cache file."));
    EXPECT_EQ(m_level->GetObjectRecords().size(), 4u);

    // Cache names taken by folders: nothing can be written there.
    fs::remove(Disk("Levels/T.cache"));
    // Folders at the cache names make every write fail there. The load itself must still return
    // true.
    fs::create_directory(Disk("Levels/T.cache"));
    fs::create_directory(Disk("Levels/T.surface"));
    m_log.Clear();
    EXPECT_TRUE(m_level->LoadMap(m_path, true));
    EXPECT_TRUE(m_log.Contains("Failed to create level cache file. ("));
    // SaveSurfaces reports the failed write with false and a log line instead of stopping
    // anything.
    EXPECT_FALSE(m_level->SaveSurfaces(MakeAbsolutePath("Levels\\T.surface")));
    EXPECT_TRUE(m_log.Contains("Failed to write level cache file."));
}

TEST_F(LevelFiles, GridFilesMissingOrOfTheWrongSize)
{
    const std::string collision(CLevel::kCollisionFileSize, '\0');
    const struct
    {
        const char* name;
        const char* file;
        int         size;   // -1: no file
        bool        loads;
        const char* line;
    } cases[] = {
        {"a longer loose coll gives its first bytes", "Levels/T.coll", int(CLevel::kCollisionFileSize) + 1, true,
         "Map Creation finished"},
        {"a short loose coll", "Levels/T.coll", int(CLevel::kCollisionFileSize) - 1, false,
         "Collision data file has wrong size or currupt. ("},
        {"no coll", "Levels/T.coll", -1, false,
         "Cannot open file at specified location to load collision data. ("},
        {"no locations", "Levels/T.locations", -1, false,
         "Cannot open file at specified location to load locations data. ("},
        {"short locations", "Levels/T.locations", 100, false, "Locations data file has wrong size or currupt. ("},
        {"no music", "Levels/T.music", -1, false,
         "Cannot open file at specified location to load music locations data. ("},
        {"long music", "Levels/T.music", int(CLevel::kMapGridFileSize) + 5, true, "Map Creation finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from whole grid files, so only the one file named in the case is
        // changed.
        WriteLevel();   // every grid file whole again
        if (c.size < 0) {
            fs::remove(Disk(c.file));
        } else {
            Write(c.file, std::string(size_t(c.size), '\0'));
        }
        m_log.Clear();
        // A loose grid file that is too long still loads from its first bytes. A file that is too
        // short or missing fails the load.
        EXPECT_EQ(m_level->LoadMap(m_path, true), c.loads);
        EXPECT_TRUE(m_log.Contains(c.line));
    }
}

TEST_F(LevelFiles, AGroupMemberMustHaveTheExactSize)
{
    fs::remove(Disk("Levels/T.coll"));
    // As a group member, a collision file one byte too long fails, unlike the longer loose file in
    // the test above.
    OpenArchive("T.coll", std::string(CLevel::kCollisionFileSize + 1, '\0'));
    EXPECT_FALSE(m_level->LoadMap(m_path, true));
    EXPECT_TRUE(m_log.Contains("Collision data file has wrong size or currupt. ("));

    CGroupFile::Instance().Close();
    // Every byte is 0x33, so both nibbles hold 3. Cell 7 is the high nibble of byte 3 and reads 3.
    OpenArchive("T.coll", std::string(CLevel::kCollisionFileSize, char(0x33)));
    EXPECT_TRUE(m_level->LoadMap(m_path, true));
    EXPECT_EQ(m_level->GetCollisionMap()[7], 3);
}

class SurfaceCache : public LevelFiles
{
protected:
    void SetUp() override
    {
        LevelFiles::SetUp();
        // The absolute path under the test's program folder, the same name that OpenArchive later
        // serves from Data.grp.
        m_surface = MakeAbsolutePath("Levels\\T.surface");
        ASSERT_TRUE(m_level->LoadMap(m_path, true));
        ASSERT_TRUE(m_level->SaveSurfaces(m_surface));
        std::ifstream file(Disk("Levels/T.surface"), std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::string m_surface;   // under the test's program folder
    std::string       m_bytes;
};

TEST_F(SurfaceCache, RoundTripsTheLayers)
{
    // Both cells are spoiled, one emptied and one given three layers, so only a real load can
    // bring back their document layers.
    m_level->GetTerrainCell(0, 0).clear();
    m_level->GetTerrainCell(1, 0) = {{9, 9}, {9, 9}, {9, 9}};
    ASSERT_TRUE(m_level->LoadSurfaces(m_surface));
    EXPECT_EQ(m_level->GetTerrainCell(0, 0), (std::vector<TerrainLayer>{{3, -1}, {5, 2}}));
    EXPECT_EQ(m_level->GetTerrainCell(1, 0), (std::vector<TerrainLayer>{{4, -1}}));

    // Read in place from the group file as well.
    fs::remove(Disk("Levels/T.surface"));
    OpenArchive("T.surface", m_bytes);
    m_level->GetTerrainCell(0, 0).clear();
    ASSERT_TRUE(m_level->LoadSurfaces(m_surface));
    EXPECT_EQ(m_level->GetTerrainCell(0, 0).size(), 2u);
}

TEST_F(SurfaceCache, DamagedCachesAreStaleAndChangeNothing)
{
    // Returns a copy of the good cache with bytes replaced from offset at.
    const auto patched = [this](size_t at, const std::string& bytes) {
        std::string copy = m_bytes;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The offsets follow the header layout the cases assume: magic at 0, kind at 4, version at 12,
    // stamp at 24, a 64-bit payload length at 32, and the payload with its first count from 40.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"garbage", std::string(5000, 'x')},
        {"wrong magic", patched(0, "XXXX")},
        {"wrong kind", patched(4, "terrain")},
        {"wrong version", patched(12, std::string("\x07\0\0\0", 4))},
        {"another document's stamp", patched(24, "stamp!!!")},
        {"payload length too long", patched(32, std::string("\xff\xff\xff\xff\0\0\0\0", 8))},
        {"absurd first count", patched(40, "\xff\xff\xff\x7f")},
        {"a byte too many", m_bytes + "!"},
    };
    // Cut at every header field boundary and inside the payload.
    for (size_t cut : {4u, 12u, 16u, 24u, 32u, 39u, 40u, 42u, 44u, 48u}) {
        cases.push_back({"cut at " + std::to_string(cut), m_bytes.substr(0, cut)});
    }
    cases.push_back({"last byte cut", m_bytes.substr(0, m_bytes.size() - 1)});
    // A whole payload with the length fixed but the last layer missing.
    {
        // Drops the last 8 bytes and writes the new payload length (size − 40) over offset 32, in
        // host byte order. The header then agrees with the payload, and only the count check can
        // find the missing layer.
        std::string fixedLength = m_bytes.substr(0, m_bytes.size() - 8);
        const uint64_t length   = fixedLength.size() - 40;
        fixedLength.replace(32, 8, std::string(reinterpret_cast<const char*>(&length), 8));
        cases.push_back({"a count past the payload's end", fixedLength});
    }
    // This sentinel cell must keep its single layer through every rejected load, so a failed load
    // can be shown to change nothing.
    m_level->GetTerrainCell(5, 5) = {{1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Write("Levels/T.surface", c.second);
        m_log.Clear();
        EXPECT_FALSE(m_level->LoadSurfaces(m_surface));
        // On failure the message shows the last log line to tell which check refused the file.
        EXPECT_TRUE(m_log.Contains("is stale (")) << (m_log.Lines().empty() ? "" : m_log.Lines().back());
        EXPECT_EQ(m_level->GetTerrainCell(5, 5), (std::vector<TerrainLayer>{{1, 1}}));
    }
    fs::remove(Disk("Levels/T.surface"));
    m_log.Clear();
    EXPECT_FALSE(m_level->LoadSurfaces(m_surface));
    // A missing cache returns false without any log line, unlike a damaged one.
    EXPECT_TRUE(m_log.Lines().empty()) << "a missing cache is simply built";
}

}  // namespace
