// grp: packs a folder into a group file, lists one, extracts a member.
//
//   grp pack FOLDER OUT.grp     members named as the folder has them
//   grp list FILE.grp           one member a line: path (backslashes), tab, size
//   grp extract FILE.grp MEMBER OUT
//
// Listing and extracting go through the program's own reader, so a file the
// tool accepts is one the program accepts. Exit codes: 0 done, 1 bad input
// or a failed write, 2 wrong usage.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/log/CLogDevice.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

// The reader reports through the debug log; here its lines go to stderr.
class CStderrLog : public CLogDevice
{
public:
    CStderrLog() { CDebugLog::Instance().AddDevice(this); }
    ~CStderrLog() override { CDebugLog::Instance().RemoveDevice(this); }
    void Write(int level, const std::string& line) override
    {
        if (level > 0) {   // "Opening group file ..." is no news here
            return;
        }
        const size_t start = line.find("): ");
        std::fprintf(stderr, "grp: %s", line.c_str() + (start == std::string::npos ? 0 : start + 3));
        if (line.empty() || line.back() != '\n') {
            std::fputc('\n', stderr);
        }
    }
};

int Usage()
{
    std::fputs("usage: grp pack FOLDER OUT.grp\n"
               "       grp list FILE.grp\n"
               "       grp extract FILE.grp MEMBER OUT\n",
               stderr);
    return 2;
}

// An archive written into the folder it packs would pack its own old copy.
bool IsInside(const std::string& path, const std::string& folder)
{
    std::error_code ignored;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ignored);
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ignored);
    const auto mismatch = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return mismatch.first == base.end();
}

int Pack(const std::string& folder, const std::string& out)
{
    if (IsInside(out, folder)) {
        std::fprintf(stderr, "grp: %s lies inside the folder it would pack\n", out.c_str());
        return 1;
    }
    tGroupWriterFolder root;
    std::string        error;
    if (!CollectGroupFolder(folder, root, error) || !WriteGroupFile(root, out, error)) {
        std::fprintf(stderr, "grp: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool OpenArchive(CGroupFile& archive, const std::string& diskPath)
{
    if (!archive.Open(DiskPathToEnginePath(diskPath))) {
        std::fprintf(stderr, "grp: %s: not a usable group file\n", diskPath.c_str());
        return false;
    }
    return true;
}

void ListFolder(const CGroupFile::tDirectory& folder, const std::string& prefix)
{
    for (const CGroupFile::tFileRecord& record : folder.files) {
        std::printf("%s%s\t%u\n", prefix.c_str(), record.name.c_str(), record.iSize);
    }
    for (const CGroupFile::tDirectory* child = folder.GetFirstChild(); child; child = child->GetNext()) {
        ListFolder(*child, prefix + child->name.str() + "\\");
    }
}

int List(const std::string& file)
{
    CGroupFile archive;
    if (!OpenArchive(archive, file)) {
        return 1;
    }
    ListFolder(archive.GetRoot(), std::string());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Extract(const std::string& file, const std::string& member, const std::string& out)
{
    CGroupFile archive;
    if (!OpenArchive(archive, file)) {
        return 1;
    }
    std::string path = member;
    NormalizePath(path);
    while (!path.empty() && path.front() == '\\') {
        path.erase(0, 1);
    }
    const CGroupFile::tFileRecord* const record = archive.FindMember(path);
    if (!record) {
        std::fprintf(stderr, "grp: %s: no member %s\n", file.c_str(), member.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!archive.ReadMember(*record, bytes, member)) {
        std::fprintf(stderr, "grp: %s: cannot read member %s\n", file.c_str(), member.c_str());
        return 1;
    }
    if (!WriteFileAtomic(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "grp: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const CStderrLog log;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "pack") {
        return Pack(args[1], args[2]);
    }
    if (args.size() == 2 && args[0] == "list") {
        return List(args[1]);
    }
    if (args.size() == 4 && args[0] == "extract") {
        return Extract(args[1], args[2], args[3]);
    }
    return Usage();
}
