#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/CRatioReporter.h"
#include "engine/base/StringUtil.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tools/grp/GroupFileWriter.h"

// The group file against its targets: a lookup among 20,000 members within
// 3x an unordered_map of the same full paths, and reading a member within
// 1.2x a plain pread of the same bytes. Ratios are printed after the table.

namespace {

constexpr int    kFolders        = 200;
constexpr int    kFilesPerFolder = 100;   // 20,000 members
constexpr size_t kBigMember      = 64 * 1024;

// One archive for the whole run, in a program folder of its own.
struct tWorld
{
    std::string              sFolder;   // disk path
    std::vector<std::string> members;   // full engine paths in the archive's order
    std::vector<std::string> paths;     // the same, as loaders ask for them: in random order
    std::string              sBigPath;
    CGroupFile               archive;

    tWorld()
    {
        char pattern[] = "/tmp/ostrel-bench-grp-XXXXXX";
        sFolder = mkdtemp(pattern);
        CPlatformFolders::SetTestProgramFolder(sFolder);

        tGroupWriterFolder root;
        for (int f = 0; f < kFolders; ++f) {
            tGroupWriterFolder folder;
            folder.sName = FormatString("Folder%03d", f);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                tGroupWriterFile file;
                file.sName = FormatString("Member%03d.lbm", i);
                file.bytes.assign(32, static_cast<uint8_t>(i));
                paths.push_back(GetModuleDirectory() + folder.sName + "\\" + file.sName);
                folder.files.push_back(std::move(file));
            }
            root.folders.push_back(std::move(folder));
        }
        tGroupWriterFile big;
        big.sName = "Music.ogg";
        big.bytes.resize(kBigMember);
        for (size_t i = 0; i < big.bytes.size(); ++i) {
            big.bytes[i] = static_cast<uint8_t>(i * 31);
        }
        root.files.push_back(std::move(big));
        sBigPath = GetModuleDirectory() + "Music.ogg";

        std::string error;
        if (!WriteGroupFile(root, sFolder + "/Data.grp", error) || !archive.Open("Data.grp")) {
            std::fprintf(stderr, "bench_grp: cannot make the archive: %s\n", error.c_str());
            std::exit(1);
        }
        members = paths;
        std::shuffle(paths.begin(), paths.end(), std::mt19937(7));
    }
    ~tWorld()
    {
        archive.Close();
        CPlatformFolders::ResetTestFolders();
        std::error_code ignored;
        std::filesystem::remove_all(sFolder, ignored);
    }
};

tWorld& World()
{
    static tWorld s_world;
    return s_world;
}

void BM_GroupFileLookup(benchmark::State& state)
{
    tWorld& world = World();
    size_t  i     = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.archive.FindFile(world.paths[i]));
        i = i + 1 == world.paths.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_GroupFileLookup);

// Baseline: a hash map of the same full paths, filled in the archive's order
// as an index made at load time would be (filled in the lookup order, its
// nodes would lie in the order they are visited and flatter it).
void BM_UnorderedMapLookup(benchmark::State& state)
{
    tWorld& world = World();
    std::unordered_map<std::string, size_t> map;
    for (size_t p = 0; p < world.members.size(); ++p) {
        map.emplace(world.members[p], p);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(world.paths[i]));
        i = i + 1 == world.paths.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_GroupFileRead(benchmark::State& state)
{
    tWorld& world = World();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        world.archive.ReadFile(world.sBigPath, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigMember));
}
BENCHMARK(BM_GroupFileRead);

// Baseline: the same bytes by one pread on an open descriptor.
void BM_PlainPread(benchmark::State& state)
{
    tWorld& world = World();
    uint32_t offset = 0, size = 0;
    world.archive.GetFilePosition(world.sBigPath, offset, size);
    const int fd = open(world.archive.GetArchiveDiskPath().c_str(), O_RDONLY);
    std::vector<uint8_t> bytes(size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pread(fd, bytes.data(), bytes.size(), offset));
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBigMember));
}
BENCHMARK(BM_PlainPread);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, [](const CRatioReporter& r) {
        r.PrintRatio("lookup among 20,000 members / unordered_map (target <= 3)", "BM_GroupFileLookup",
                     "BM_UnorderedMapLookup");
        r.PrintRatio("member read / plain pread of 64 KiB (target <= 1.2)", "BM_GroupFileRead", "BM_PlainPread");
        r.PrintAbsolute("lookup", "BM_GroupFileLookup");
    });
}
