#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class enXml;

// Parsed documents by the canonical path of their file, read once and then
// kept for the run. Code names documents with ".xml" names; the file looked
// for is the ".lbm" beside the name (its last three characters replaced), as
// a loose file first, then in the group file.
//
// Documents are shared: the cache holds one reference and every caller that
// keeps a document holds another, so Remove (after a save) only drops the
// cache's; a tree obtained earlier stays valid, but shows the old contents.
// Users never change a cached tree (enXml::Load copies it).
class CXmlCache
{
public:
    using tDocument = std::shared_ptr<const enXml>;

    CXmlCache();
    ~CXmlCache();
    CXmlCache(const CXmlCache&) = delete;
    CXmlCache& operator=(const CXmlCache&) = delete;

    // The program's cache, made on first use and never destroyed.
    static CXmlCache& Instance();

    // The document of `fileName` with its last three characters replaced by
    // "lbm". Null for a name under three characters (silently) and for a
    // document found nowhere or damaged everywhere ("Failed to load XML: %s",
    // nothing cached, so a later request tries again).
    tDocument GetDocument(const std::string& fileName);
    // The same for the file exactly as named (the level caches).
    tDocument GetDocumentAsIs(const std::string& fileName);
    // Forgets the document of `fileName` (renamed as GetDocument does).
    void Remove(const std::string& fileName);
    // Forgets the document of the file exactly as named (a level cache that
    // was found stale and written again).
    void RemoveAsIs(const std::string& fileName);

    size_t GetCount() const { return m_entries.size(); }

private:
    struct tEntry
    {
        std::string sPath;       // canonical absolute path of the file
        tDocument   document;
    };
    // Keyed by HashString of the path; equal hashes are told apart by path.
    std::multimap<uint32_t, tEntry> m_entries;

    tDocument Get(const std::string& fileName, const std::string& fileToRead);
    void      Forget(const std::string& fileToRead);
};
