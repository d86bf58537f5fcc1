#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "tests/e2e/CGameHarness.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The stored level document's size and trailing checksum, as the caches
// carry them: 16 bytes, little-endian.
std::vector<uint8_t> StampOf(const std::vector<uint8_t>& document)
{
    std::vector<uint8_t> stamp(16);
    const uint64_t       size = document.size();
    std::memcpy(stamp.data(), &size, 8);
    std::memcpy(stamp.data() + 8, document.data() + document.size() - 8, 8);
    return stamp;
}

std::string Hex(const std::vector<uint8_t>& stamp)
{
    uint64_t size = 0, checksum = 0;
    std::memcpy(&size, stamp.data(), 8);
    std::memcpy(&checksum, stamp.data() + 8, 8);
    char text[33];
    std::snprintf(text, sizeof(text), "%016llx%016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(checksum));
    return text;
}

}  // namespace

// The cache rebuild loads the demo level from its files and writes its
// four caches, all stamped with the level document.
TEST(Level, CacheRebuildWritesTheDemoLevelsStampedCaches)
{
    CGameHarness harness;
    const std::string levels = harness.ProgramFolder() + "/Levels/";
    EXPECT_EQ(harness.Run({"/debuginfolevel", "2", "/autorebuildcache"}), 0);
    EXPECT_TRUE(harness.Log().Contains("Created level cache file."));
    EXPECT_TRUE(harness.Log().Contains("------------- Map Creation finished -----------------"));

    const std::vector<uint8_t> stamp = StampOf(ReadBytes(levels + "Map.lbm"));
    const std::vector<uint8_t> cache = ReadBytes(levels + "Map.cache");
    const std::unique_ptr<enXml> tree = BinaryXmlReadDocument(cache.data(), cache.size());
    ASSERT_TRUE(tree);
    std::string madeFrom;
    EXPECT_TRUE(tree->GetStringAttribute("sSourceStamp", madeFrom));
    EXPECT_EQ(madeFrom, Hex(stamp));
    EXPECT_FALSE(tree->FindChild("Terrain"));

    const std::vector<uint8_t> surface = ReadBytes(levels + "Map.surface");
    ASSERT_GT(surface.size(), 40u);
    EXPECT_EQ(std::string(surface.begin(), surface.begin() + 12), std::string("OSLCsurface\0", 12));
    EXPECT_EQ(std::vector<uint8_t>(surface.begin() + 16, surface.begin() + 32), stamp);

    // The ground's caches too, in the shared frame with the same stamp.
    for (const char* kind : {"terrain", "flat"}) {
        const std::vector<uint8_t> bytes = ReadBytes(levels + "Map." + kind);
        ASSERT_GT(bytes.size(), 40u) << kind;
        EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 4 + std::strlen(kind)), kind);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 32), stamp) << kind;
    }
    EXPECT_EQ(harness.Log().Count("Cannot create object entity"), 0);
}

// A game loads the level under the name the data gives it, so the caches it
// writes keep the level file's name ("Map.cache" beside "Map.lbm"), never a
// lowered one a later run would not find.
TEST(Level, AGameNamesItsCachesAfterTheLevelFile)
{
    CGameHarness harness;
    harness.m_iTicks = 240;
    ASSERT_EQ(harness.Run({"/scene", "Game.xml"}), 0);
    std::vector<std::string> caches;
    for (const auto& entry : std::filesystem::directory_iterator(harness.ProgramFolder() + "/Levels")) {
        const std::string name = entry.path().filename().string();
        for (const char* kind : {".cache", ".flat", ".surface", ".terrain"}) {
            if (name.size() > std::strlen(kind) && name.compare(name.size() - std::strlen(kind), std::string::npos, kind) == 0) {
                caches.push_back(name);
            }
        }
    }
    std::sort(caches.begin(), caches.end());
    EXPECT_EQ(caches, (std::vector<std::string>{"Map.cache", "Map.flat", "Map.surface", "Map.terrain"}));
}

TEST(Level, AFailedLevelFailsTheRebuild)
{
    CGameHarness harness;
    std::string  coll(460800 - 1, '\0');
    harness.WriteProgramFile("Levels/Map.coll", coll);
    EXPECT_EQ(harness.Run({"/autorebuildcache"}), 1);
    EXPECT_TRUE(harness.Log().Contains("Collision data file has wrong size or currupt."));
}

// Not a check of the level's own: the caches the other end-to-end entries of
// a ctest run start with (the fixture in CMakeLists.txt), made by the
// rebuild a fresh program folder runs and kept in the run's folder.
TEST(LevelCachesOfTheRun, BuiltOnceByARebuild)
{
    const char* const kept = std::getenv("OSTREL_E2E_LEVEL_CACHES");
    if (!kept) {
        GTEST_SKIP() << "OSTREL_E2E_LEVEL_CACHES names no folder to keep them in";
    }
    namespace fs = std::filesystem;
    const fs::path  folder = kept;
    std::error_code error;
    // Before the harness, which would start from the last run's.
    fs::remove_all(folder, error);
    CGameHarness harness;
    ASSERT_EQ(harness.Run({"/autorebuildcache"}), 0);
    fs::create_directories(folder, error);
    ASSERT_FALSE(error) << folder << ": " << error.message();
    for (const char* cache : {"Map.cache", "Map.flat", "Map.surface", "Map.terrain"}) {
        EXPECT_TRUE(fs::copy_file(fs::path(harness.ProgramFolder()) / "Levels" / cache, folder / cache, error))
            << cache << ": " << error.message();
    }
}
