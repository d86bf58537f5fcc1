/*
 * Creates a uniquely named folder under the system's temporary folder, lets tests write files into
 * it, and removes it with its contents on destruction.
 */
#include "tests/support/CTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

CTempFolder::CTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern becomes the new folder's path; on
    // failure it throws, so no object exists without a folder.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("CTempFolder: mkdtemp failed");
    }
    m_sPath = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // Owner rights on the top folder are restored first, so a test that took them away does not
    // block the removal; errors are ignored so the destructor cannot throw.
    std::filesystem::permissions(m_sPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_sPath, ignored);
}

std::string CTempFolder::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const std::filesystem::path path = std::filesystem::path(m_sPath) / relative;
    // Missing parent folders are created, and an existing file is overwritten.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}
