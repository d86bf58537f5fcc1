#pragma once
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object dies. Path() has no trailing slash.
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_sPath; }
    // Writes `bytes` to Path()/relative, creating folders on the way.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;

private:
    std::string m_sPath;
};
