#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The renderer's resources ask the group file for what is not a loose file.
// One place, so textures and X files read members the same way.

// The member at an absolute path; false (and `bytes` empty) when there is no
// archive, no such member, or its read failed (the archive logged that).
bool ReadGroupFileMember(const std::string& path, std::vector<uint8_t>& bytes);

// Appends the members below `folder` (absolute) whose names match `mask`,
// into subfolders, as normalised absolute paths.
void FindGroupFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask);
