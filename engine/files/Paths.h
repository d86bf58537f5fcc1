#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Paths and file-system helpers. Every file is named by a UTF-8 path in the
// data's backslash form; an absolute path begins with a drive, and on this
// system every drive stands for the root "/" (the program folder reads like
// "Z:\home\ana\ostrel\bin\"). "/" is accepted wherever a path is split or
// normalised. The disk layer under these calls finds each component without
// regard to letter case. docs/paths-and-log.md has the rules with examples.
//
// Lookup rule of every loader: the loose file on disk first (FileExists on
// the absolute path), the group file second.
//
// Paths are never cut: a path the system cannot take whole (too long) or that
// is not valid UTF-8 fails the call, with a log line.

// The program's folder, ending with a backslash.
std::string GetModuleDirectory();

// The per-user folder when one was set, else GetModuleDirectory(). Callers
// append names that begin with a backslash ("\Options.xml").
std::string GetUserDataFolder();
void        SetUserDataFolder(const std::string& folder);

// A name relative to the program folder (empty base) or to a base folder, or
// to the folder of a base file (a base holding a "." anywhere). A path with a
// drive is returned as it is. The join may hold a doubled backslash
// ("Z:\game\\Data.grp"): every consumer accepts it, NormalizePath removes it.
std::string MakeAbsolutePath(const std::string& path, const std::string& base = "");

// The path of a file named inside another file or folder (`base`). Names not
// beginning with "." replace the base's last component; ".\" starts at the
// program folder; leading "..\" climb the base (never above its first
// component). Returns "" for an empty name.
std::string ResolveRelativePath(const std::string& relative, const std::string& base);

// The canonical key of a path, in place: ASCII letters lowered, "/" turned
// into "\", runs of "\" collapsed, one leading "\" dropped. Other bytes (UTF-8
// sequences too) are kept. No length limit.
void NormalizePath(std::string& path);

// The path without a leading program folder (compared ignoring letter case)
// and the separators after it; any other path is returned unchanged.
std::string MakeRelativePath(const std::string& path);

// A saved or otherwise untrusted name made absolute (MakeAbsolutePath) into
// `absolute`; false, `absolute` unspecified, unless it normalises to a path
// strictly inside the program folder with no ".." component, as saved games
// may only name the program's own files.
bool MakeAbsolutePathInsideProgramFolder(const std::string& path, std::string& absolute);

// True for a name that stays below the data folder whatever folder it is
// resolved against: not empty, no NUL, no leading separator, no ":" (drives,
// streams) and no ".." component. Data and saved games name scripts, models
// and the like this way.
bool IsDataRelativePath(const std::string& path);

// True for an existing file, false for a folder or a missing path. A bare
// drive ("E:" or "E:\") is true without asking the disk.
bool FileExists(const std::string& path);

// Last-write time in seconds since 1970 (UTC); 0 when not found.
uint32_t GetFileModificationTime(const std::string& path);

// Creates the one folder named (its parent must exist). True when it was made
// or was there already; false otherwise (a file in the way, no permission).
bool CreateDirectories(const std::string& path);

// The text up to and including the last "/" or "\"; without one, the path.
std::string GetPathDirectory(const std::string& path);

// The text from the last "." to the end; "." when there is none.
std::string GetPathExtension(const std::string& path);

// Appends folder + "\" + name for every file of `folder` whose name matches
// `mask` ("*" and "?" wildcards, letter case ignored; "*.*" matches every
// name), through NormalizePath when `normalise` is set. Files come sorted by
// name; with `recurse`, all files of a folder precede those of its
// subfolders, visited depth first. The list is not cleared. A folder that
// cannot be read adds nothing.
std::vector<std::string>& ScanDirectory(std::vector<std::string>& list, const std::string& folder,
                                        const std::string& mask, bool recurse, bool normalise);

// A whole UTF-16 string as UTF-8 (unpaired surrogates kept as their own
// 3-byte forms).
std::string WideToUtf8(const std::u16string& text);

// Beyond the table of helpers above: the disk operations the log and the
// loaders need, and the bridge to disk paths for FileIO.h.

// The disk path (POSIX) of a path, for ReadWholeFile and WriteFileAtomic.
// False, with a log line, for a path that is not UTF-8 or is too long.
bool GetDiskPath(const std::string& path, std::string& diskPath);

// The engine form of a disk path ("/tmp/a" gives "Z:\tmp\a"); for tools and
// tests that receive disk paths.
std::string DiskPathToEnginePath(const std::string& diskPath);

// Removes one file; false when it could not be removed (also when missing).
bool DeleteFile(const std::string& path);

// Renames a file, replacing a file of the new name.
bool RenameFile(const std::string& from, const std::string& to);
