#pragma once
#include <string>

// Packs files into a ZIP archive, each deflated at zlib's default level.
// Paths are the engine's (see engine/files/Paths.h).
class CZipper
{
public:
    CZipper() = default;
    // Opens the archive when a path is given; see Open.
    explicit CZipper(const std::string& archivePath, const std::string& root = "", bool append = false);
    virtual ~CZipper();
    CZipper(const CZipper&) = delete;
    CZipper& operator=(const CZipper&) = delete;

    // Closes an open archive first. Creates the archive (or adds to it, with
    // `append`, when it exists). Relative names given to AddFile are read
    // from `root`, or from the archive's folder without one. False when the
    // path is empty or the archive cannot be made.
    bool Open(const std::string& archivePath, const std::string& root = "", bool append = false);

    // Adds one file. `flat` stores it by its file name alone; otherwise by
    // its path below the root: a path outside the root or climbing out of it
    // ("..\") is refused. False when the file cannot be read whole or the
    // archive refuses the entry.
    bool AddFile(const std::string& path, bool flat);

    // Writes the archive's directory. True only when the archive is complete
    // on disk.
    bool Close();

    bool               IsOpen() const  { return m_archive != nullptr; }
    const std::string& GetRoot() const { return m_sRoot; }

private:
    void*       m_archive = nullptr;   // minizip's handle; null when closed
    std::string m_sRoot;               // ends with a backslash when set
};
