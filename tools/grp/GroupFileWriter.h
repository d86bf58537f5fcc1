#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes group files ("Data.grp") in the layout CGroupFile reads: version 1,
// the directory, the members' bytes in directory order, the trailer. The
// program never writes archives; the grp tool, the data build, tests and
// benchmarks do.

struct tGroupWriterFile
{
    std::string          sName;       // one path component, stored as given
    std::string          sDiskPath;   // read from here when not empty ...
    std::vector<uint8_t> bytes;       // ... else these are the member's bytes
};

struct tGroupWriterFolder
{
    std::string                     sName;
    std::vector<tGroupWriterFile>   files;
    std::vector<tGroupWriterFolder> folders;
};

// The tree of a folder on disk: regular files and subfolders (symbolic links
// to files are followed, links to folders are not), each level sorted by
// name bytes so the same folder always packs to the same bytes. The root's
// name is empty. False with `error` set when the folder cannot be read.
bool CollectGroupFolder(const std::string& diskFolder, tGroupWriterFolder& root, std::string& error);

// Writes the archive to a temporary file beside `outDiskPath` and renames it
// over it; on failure nothing is left and `error` says why (a name over 259
// bytes or holding a separator, a member that would begin beyond 2 GiB, a
// source that cannot be read or changed size, a failed write).
bool WriteGroupFile(const tGroupWriterFolder& root, const std::string& outDiskPath, std::string& error);
