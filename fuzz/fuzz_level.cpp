#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelCache.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/CXmlCache.h"
#include "fuzz/FuzzDocument.h"

namespace {

// One level for the whole run: it is a few megabytes.
CLevel& Level()
{
    static CLevel* const s_level = new CLevel();
    return *s_level;
}

// A program folder of the run's own for the grid files.
const std::string& Folder()
{
    static const std::string s_folder = [] {
        char pattern[] = "/tmp/fuzz_level.XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string folder = made ? made : "/tmp";
        CPlatformFolders::SetTestProgramFolder(folder);
        std::filesystem::create_directories(folder + "/Levels");
        enXml level("Level");
        level.AddChild("Objects");
        std::vector<uint8_t> bytes;
        BinaryXmlWriteDocument(level, bytes);
        std::ofstream(folder + "/Levels/F.lbm", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      std::streamsize(bytes.size()));
        return folder;
    }();
    return s_folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  std::streamsize(size));
}

}  // namespace

// The level's readers of outside bytes: the cache frame with the "surface"
// payload, a level tree, and the grid files' size checks. The first byte
// chooses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    CLevel& level = Level();
    if (mode == 0) {
        // The stamp is taken from the bytes themselves, so the payload is reached.
        tLevelSourceStamp stamp;
        if (size >= 32) {
            std::memcpy(&stamp.iSize, data + 16, 8);
            std::memcpy(&stamp.iChecksum, data + 24, 8);
        }
        CLevelCacheReader reader;
        if (reader.OpenMemory(data, size, "surface", CLevel::kSurfaceCacheVersion, stamp)) {
            level.ReadSurfacePayload(reader);
        }
    } else if (mode == 1) {
        static const std::vector<uint8_t> collision(CLevel::kCollisionFileSize, 0x21);
        if (const std::unique_ptr<enXml> root = ReadWithGoodChecksum(data, size)) {
            level.Clear();
            level.Load(*root, collision.data());
        }
    } else {
        // The bytes as all three grid files.
        const std::string& folder = Folder();
        for (const char* name : {"coll", "locations", "music"}) {
            WriteFile(folder + "/Levels/F." + name, data, size);
        }
        level.LoadMap("Levels\\F.xml", true);
    }
    return 0;
}
