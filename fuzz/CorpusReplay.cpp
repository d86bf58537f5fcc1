// The plain driver the tests link in place of libFuzzer: every file of the
// folders given runs through the target once, in name order, so a corpus
// replays the same way on every machine. A fault aborts under the
// sanitizers; an empty or missing corpus fails too, so a corpus that went
// astray is not mistaken for one that passed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Exactly the file's bytes in a block of their size (never null, as under
// the fuzzer), so a read one past the end is caught.
bool ReadFile(const std::filesystem::path& path, std::unique_ptr<uint8_t[]>& bytes, size_t& size)
{
    std::error_code error;
    const uintmax_t length = std::filesystem::file_size(path, error);
    if (error) {
        return false;
    }
    size  = static_cast<size_t>(length);
    bytes = std::make_unique<uint8_t[]>(size);
    std::ifstream in(path, std::ios::binary);
    return in && in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size)) &&
           in.gcount() == static_cast<std::streamsize>(size);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file()) {
                files.push_back(it->path());
            }
        }
        if (error) {
            std::fprintf(stderr, "%s: cannot list '%s': %s\n", argv[0], argv[i], error.message().c_str());
            return 1;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s: no corpus files\n", argv[0]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        std::unique_ptr<uint8_t[]> bytes;
        size_t                     size = 0;
        if (!ReadFile(file, bytes, size)) {
            std::fprintf(stderr, "%s: cannot read '%s'\n", argv[0], file.c_str());
            return 1;
        }
        // Named first, so the log shows which input a fault came from.
        std::fprintf(stderr, "%s\n", file.filename().c_str());
        LLVMFuzzerTestOneInput(bytes.get(), size);
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
