#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes on disk paths (POSIX form, '/' separators).
// The engine's backslash data paths reach the disk through the path layer,
// which turns them into disk paths first.

// False when the file cannot be opened or read; `bytes` is then empty.
bool ReadWholeFile(const std::string& diskPath, std::vector<uint8_t>& bytes);

// Writes a temporary file in the same folder, checks every write, flushes
// and syncs it, then renames it over `diskPath`. On any failure the old file
// is left as it was, the temporary file is removed, and false is returned.
bool WriteFileAtomic(const std::string& diskPath, const void* data, size_t size);
