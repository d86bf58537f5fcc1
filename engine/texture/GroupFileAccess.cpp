/*
 * Forwards both calls to the CGroupFile singleton, so textures and other renderer resources share
 * one archive lookup.
 */
#include "engine/texture/GroupFileAccess.h"

#include "engine/files/CGroupFile.h"

bool ReadGroupFileMember(const std::string& path, std::vector<uint8_t>& bytes)
{
    return CGroupFile::Instance().ReadFile(path, bytes);
}

void FindGroupFiles(std::vector<std::string>& list, const std::string& folder, const std::string& mask)
{
    CGroupFile::Instance().FindFiles(list, folder, mask, true);
}
