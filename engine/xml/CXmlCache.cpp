#include "engine/xml/CXmlCache.h"

#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"
#include "engine/xml/hashstring.h"

namespace {

// Documents are named by their ".xml" names; the binary file beside the name
// is what exists. Whatever the last three characters were, they are replaced.
std::string BinaryName(const std::string& fileName)
{
    return fileName.substr(0, fileName.size() - 3) + "lbm";
}

std::string CanonicalPath(const std::string& fileName)
{
    std::string path = MakeAbsolutePath(fileName);
    NormalizePath(path);
    return path;
}

// The loose file's document; null when the file is missing, unreadable or
// damaged. A damaged file is worth a warning: it hides the group file's copy
// of the same document, which is used instead.
std::unique_ptr<enXml> ReadLoose(const std::string& path)
{
    std::string          diskPath;
    std::vector<uint8_t> bytes;
    if (!FileExists(path) || !GetDiskPath(path, diskPath) || !ReadWholeFile(diskPath, bytes)) {
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<enXml> document = BinaryXmlReadDocument(bytes.data(), bytes.size(), &reason);
    if (!document) {
        CDebugLog::Instance().Log("Warning: the loose document %s is damaged (%s); the group file's copy is used "
                                  "when there is one",
                                  path.c_str(), reason.c_str());
    }
    return document;
}

// The member's document; null when there is none. A damaged member says why,
// which the failure line that follows does not.
std::unique_ptr<enXml> ReadFromGroupFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // An empty member holds no document.
    if (!CGroupFile::Instance().ReadFile(path, bytes) || bytes.empty()) {
        return nullptr;
    }
    std::string            reason;
    std::unique_ptr<enXml> document = BinaryXmlReadDocument(bytes.data(), bytes.size(), &reason);
    if (!document) {
        CDebugLog::Instance().Log("Warning: the group file's document %s is damaged (%s)", path.c_str(),
                                  reason.c_str());
    }
    return document;
}

}  // namespace

CXmlCache::CXmlCache() = default;
CXmlCache::~CXmlCache() = default;

CXmlCache& CXmlCache::Instance()
{
    // Never destroyed: a document saved or loaded by an object that dies
    // while the program exits still finds the cache.
    static CXmlCache* const s_instance = new CXmlCache();
    return *s_instance;
}

CXmlCache::tDocument CXmlCache::GetDocument(const std::string& fileName)
{
    if (fileName.size() < 3) {
        return nullptr;
    }
    return Get(fileName, BinaryName(fileName));
}

CXmlCache::tDocument CXmlCache::GetDocumentAsIs(const std::string& fileName)
{
    return Get(fileName, fileName);
}

CXmlCache::tDocument CXmlCache::Get(const std::string& fileName, const std::string& fileToRead)
{
    const std::string path = CanonicalPath(fileToRead);
    const uint32_t    hash = HashString(path);
    const auto        range = m_entries.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.sPath == path) {
            return it->second.document;
        }
    }
    CDebugLog::Instance().LogLevel(4, "XML Cache miss with %s", path.c_str());

    std::unique_ptr<enXml> document = ReadLoose(path);
    if (!document) {
        document = ReadFromGroupFile(path);
    }
    if (!document) {
        CDebugLog::Instance().LogLevel(1, "Failed to load XML: %s", fileName.c_str());
        return nullptr;
    }
    document->SetFileName(hashstring_filename(path));
    tDocument shared(std::move(document));
    m_entries.emplace(hash, tEntry{path, shared});
    return shared;
}

void CXmlCache::Remove(const std::string& fileName)
{
    if (fileName.size() < 3) {
        return;
    }
    Forget(BinaryName(fileName));
}

void CXmlCache::RemoveAsIs(const std::string& fileName)
{
    Forget(fileName);
}

void CXmlCache::Forget(const std::string& fileToRead)
{
    const std::string path  = CanonicalPath(fileToRead);
    const auto        range = m_entries.equal_range(HashString(path));
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.sPath == path) {
            // Callers holding the document keep it alive; only ours goes.
            m_entries.erase(it);
            return;
        }
    }
}
