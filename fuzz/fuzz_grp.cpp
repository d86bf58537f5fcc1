// The group-file reader over arbitrary bytes: opening must refuse or accept
// without reading outside the file, and every lookup, listing and read of an
// accepted archive must stay inside its members.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"

namespace {

void Walk(const CGroupFile& archive, const CGroupFile::tDirectory& folder, const std::string& prefix, int& budget)
{
    for (const CGroupFile::tFileRecord& record : folder.files) {
        if (--budget < 0) {
            return;
        }
        std::vector<uint8_t> bytes;
        archive.ReadMember(record, bytes, record.name.str());
        uint8_t last = 0;
        archive.ReadMemberRange(record, record.iSize ? record.iSize - 1 : 0, &last, record.iSize ? 1 : 0);
        archive.FindFile(GetModuleDirectory() + prefix + record.name.str());
    }
    for (const CGroupFile::tDirectory* child = folder.GetFirstChild(); child; child = child->GetNext()) {
        Walk(archive, *child, prefix + child->name.str() + "\\", budget);
    }
}

// The archive the reader opens, written for each input and removed at exit.
struct tTempArchive
{
    const std::string sPath = "/tmp/fuzz_grp." + std::to_string(getpid()) + ".grp";
    ~tTempArchive() { std::remove(sPath.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const tTempArchive s_archiveFile;
    const std::string& path = s_archiveFile.sPath;
    FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    static CGroupFile s_archive;
    if (s_archive.Open(DiskPathToEnginePath(path))) {
        int budget = 1000;
        Walk(s_archive, s_archive.GetRoot(), std::string(), budget);
        std::vector<std::string> list;
        s_archive.FindFiles(list, GetModuleDirectory(), "*.lbm", true);
    }
    s_archive.Close();
    return 0;
}
