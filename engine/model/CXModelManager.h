#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/tmSingleton.h"
#include "engine/model/CD3DFile.h"
#include "engine/xml/enXml.h"

// One cached X file.
struct CXModelCacheItem
{
    std::string sName;   // the key path: absolute, normalised
    CD3DFile*   file = nullptr;
};

// The one place where X files are read. Files asked for with caching on are
// kept and shared by key path (absolute, normalised); the cache also runs the
// device hooks of its files and keeps the metrics documents
// "Models\XFilesMetrics.xml" (loose files, written back when the cache dies)
// and "Models\GrpXFilesMetrics.xml" (group-file members, never written).
//
// Made on first use (which reads the metrics and brings them up to date: it
// may take long at a first start); the application destroys it when it
// deletes its device objects (DestroyInstance). Main thread only.
class CXModelManager : public tmSingletonGI<CXModelManager>
{
public:
    CXModelManager();
    ~CXModelManager() override;

    // The file of `name`, read as a loose file or else from the group file.
    // With `cache` the cache owns the result and shares it; without, the
    // caller owns it (Destroy, then delete). Null, with the line "Failed to
    // create X-Model: %s" (once per file while this cache lives), when it
    // can be read from neither place.
    CD3DFile* GetModelByFileName(const std::string& name, bool cache);

    void RestoreDeviceObjects();
    void InvalidateDeviceObjects();

    // The box of a loose file from the metrics, computed (and recorded) when
    // no entry of the same modification time exists; the empty box for a
    // missing or unreadable file.
    CBox GetGenericFileMetrics(const std::string& path);
    // The same for a group-file member; members are matched by name only.
    CBox GetGroupedFileMetrics(const std::string& path);
    void LoadGenericMetrics();
    void LoadGroupedMetrics();
    // Writes the generic document with the program folder cut from every
    // file name, so that the entries stay valid when the folder moves.
    bool SaveGenericMetrics() const;

    const enXml& GetGenericMetrics() const { return m_genericMetrics; }
    const enXml& GetGroupedMetrics() const { return m_groupedMetrics; }
    size_t       GetCount() const { return m_cache.size(); }

    // The key path of a name: absolute, then normalised.
    static std::string MakeKeyPath(const std::string& name);
    // Modification times as the documents store them: the 24-character
    // calendar text of the time in UTC, so the entry reads well and means
    // the same in every time zone. Parse gives false for other texts.
    static std::string FormatModificationTime(uint32_t seconds);
    static bool        ParseModificationTime(const std::string& text, uint32_t& seconds);

private:
    // Reads a file anew into a fresh object, loose first, then the group
    // file; null when neither gives it. A source that failed once in this
    // cache's life is not read again: its reader's line is said once.
    std::unique_ptr<CD3DFile> ReadFile(const std::string& keyPath);

    std::multimap<uint32_t, CXModelCacheItem> m_cache;
    std::string m_sGenericMetricsPath;
    enXml       m_genericMetrics;
    std::string m_sGroupedMetricsPath;
    enXml       m_groupedMetrics;
    // Key paths whose loose file or group-file member could not be read, and
    // those whose "Failed to create X-Model" line was logged, while this
    // cache lives: a new cache tries them again.
    std::set<std::string> m_unreadableLoose;
    std::set<std::string> m_unreadableMembers;
    std::set<std::string> m_failedModels;
};
