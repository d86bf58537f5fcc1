#include "engine/texture/GroupFileAccess.h"

// The group file is not part of the program yet: every member is absent.
bool ReadGroupFileMember(const std::string&, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    return false;
}

void FindGroupFiles(std::vector<std::string>&, const std::string&, const std::string&)
{
}
