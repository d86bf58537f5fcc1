#include "engine/model/CXModelManager.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/texture/GroupFileAccess.h"
#include "engine/texture/RenderServices.h"

namespace {

const hashstring& TagRoot()     { static const hashstring s("XFilesMetrics"); return s; }
const hashstring& TagMetrics()  { static const hashstring s("Metrics"); return s; }
const hashstring& KeyFileName() { static const hashstring s("FileName"); return s; }
const hashstring& KeyTime()     { static const hashstring s("Time"); return s; }
const hashstring& KeyBox()      { static const hashstring s("b3BBox"); return s; }

// Files emptied when their cache died. Models may still point at them (they
// then draw nothing), so they live on until the program ends. The list is
// never destroyed: a cache or a model that dies during the program's exit,
// after every static object was, still finds it (an emptied file holds
// nothing but the object).
std::vector<std::unique_ptr<CD3DFile>>& RetiredFiles()
{
    static auto* const s_files = new std::vector<std::unique_ptr<CD3DFile>>();
    return *s_files;
}

std::string ProgramFolderKey()
{
    std::string folder = GetModuleDirectory();
    NormalizePath(folder);
    return folder;
}

// Only a box of all six numbers counts as readable.
bool ReadStoredBox(const enXml& entry, CBox& box)
{
    std::string text;
    if (!entry.GetStringSubParameter(KeyBox(), text)) {
        return false;
    }
    CBox read;
    if (std::sscanf(text.c_str(), "%f,%f,%f,%f,%f,%f", &read.vMin.x, &read.vMin.y, &read.vMin.z, &read.vMax.x,
                    &read.vMax.y, &read.vMax.z) != 6) {
        return false;
    }
    box = read;
    return true;
}

void LoadMetricsDocument(enXml& document, const std::string& path)
{
    if (!document.Load(path)) {
        // A missing or damaged document counts as empty.
        enXml empty(TagRoot());
        document.CopyFrom(empty);
    }
    const std::string prefix = ProgramFolderKey();
    for (enXml* entry = document.GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string fileName;
        if (entry->GetStringAttribute(KeyFileName(), fileName)) {
            entry->SetStringAttribute(KeyFileName(), prefix + fileName);
        }
    }
}

void AppendEntry(enXml& document, const std::string& path, const std::string* time, const CBox& box)
{
    enXml* entry = document.AddChild(TagMetrics());
    entry->SetStringAttribute(KeyFileName(), path);
    if (time) {
        entry->SetStringSubParameter(KeyTime(), *time);
    }
    entry->SetBoxSubParameter(KeyBox(), box);
}

// The box a metrics entry records: all top-level frames, the root matrix
// left out. The file is measured and emptied.
CBox MeasureFile(CD3DFile& file)
{
    const CBox box = file.GetBoundingBox(IdentityMatrix, -1);
    file.Destroy();
    return box;
}

}  // namespace

CXModelManager::CXModelManager()
    : m_sGenericMetricsPath(MakeAbsolutePath("Models\\XFilesMetrics.xml")), m_genericMetrics(TagRoot()),
      m_sGroupedMetricsPath(MakeAbsolutePath("Models\\GrpXFilesMetrics.xml")), m_groupedMetrics(TagRoot())
{
    LoadGenericMetrics();
    LoadGroupedMetrics();
}

CXModelManager::~CXModelManager()
{
    SaveGenericMetrics();
    for (auto& entry : m_cache) {
        entry.second.file->Destroy();
        RetiredFiles().emplace_back(entry.second.file);
    }
    m_cache.clear();
}

std::string CXModelManager::MakeKeyPath(const std::string& name)
{
    std::string key = MakeAbsolutePath(name);
    NormalizePath(key);
    return key;
}

std::unique_ptr<CD3DFile> CXModelManager::ReadFile(const std::string& keyPath)
{
    CRenderDevice* const device = CRenderServices::GetDevice();
    if (FileExists(keyPath) && m_unreadableLoose.count(keyPath) == 0) {
        auto file = std::make_unique<CD3DFile>();
        if (StatusSucceeded(file->Create(device, keyPath))) {
            CDebugLog::Instance().LogLevel(4, "Created X-Model from generic file: %s", keyPath.c_str());
            return file;
        }
        m_unreadableLoose.insert(keyPath);
        // The failed read may have left frames behind: dropped here, so the
        // group file's member starts on a fresh object.
        file->Destroy();
    }
    std::vector<uint8_t> bytes;
    if (m_unreadableMembers.count(keyPath) == 0 && ReadGroupFileMember(keyPath, bytes) && !bytes.empty()) {
        auto file = std::make_unique<CD3DFile>();
        if (StatusSucceeded(file->CreateFromMemory(device, bytes.data(), bytes.size(), keyPath))) {
            CDebugLog::Instance().LogLevel(4, "Created X-Model from grouped file: %s", keyPath.c_str());
            return file;
        }
        m_unreadableMembers.insert(keyPath);
        file->Destroy();
    }
    return nullptr;
}

CD3DFile* CXModelManager::GetModelByFileName(const std::string& name, bool cache)
{
    const std::string key  = MakeKeyPath(name);
    const uint32_t    hash = HashString(key);
    if (cache) {
        const auto range = m_cache.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.sName == key) {
                CDebugLog::Instance().LogLevel(4, "GetModuleByFileName( \"%s\" ) -- cached.", name.c_str());
                return it->second.file;
            }
        }
    }
    std::unique_ptr<CD3DFile> file = ReadFile(key);
    if (!file) {
        // Every model of a file that cannot be read asks for it; one line
        // says so.
        if (m_failedModels.insert(key).second) {
            CDebugLog::Instance().LogLevel(1, "Failed to create X-Model: %s", key.c_str());
        }
        return nullptr;
    }
    if (cache) {
        m_cache.emplace(hash, CXModelCacheItem{key, file.get()});
        CDebugLog::Instance().LogLevel(4, "GetModelByFileName( \"%s\" ) -- first time.", name.c_str());
    }
    return file.release();
}

void CXModelManager::RestoreDeviceObjects()
{
    CRenderDevice* const device = CRenderServices::GetDevice();
    if (!device) {
        return;
    }
    for (auto& entry : m_cache) {
        entry.second.file->RestoreDeviceObjects(*device);
    }
}

void CXModelManager::InvalidateDeviceObjects()
{
    for (auto& entry : m_cache) {
        entry.second.file->InvalidateDeviceObjects();
    }
}

// The calendar text is built and read by hand: the C library's names of days
// and months follow the locale, and a document must read the same in every
// one.
namespace {

const char* const kDays[7]    = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string CXModelManager::FormatModificationTime(uint32_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm    utc = {};
    if (!gmtime_r(&t, &utc)) {
        return std::string();
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%s %s %2d %02d:%02d:%02d %d", kDays[utc.tm_wday % 7],
                  kMonths[utc.tm_mon % 12], utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
    return text;
}

bool CXModelManager::ParseModificationTime(const std::string& text, uint32_t& seconds)
{
    char      day[4] = {}, month[4] = {};
    struct tm utc = {};
    int       year = 0, consumed = 0;
    if (std::sscanf(text.c_str(), "%3s %3s %d %d:%d:%d %d%n", day, month, &utc.tm_mday, &utc.tm_hour, &utc.tm_min,
                    &utc.tm_sec, &year, &consumed) != 7 ||
        static_cast<size_t>(consumed) != text.size()) {
        return false;
    }
    utc.tm_mon = -1;
    for (int i = 0; i < 12; ++i) {
        utc.tm_mon = std::strcmp(month, kMonths[i]) == 0 ? i : utc.tm_mon;
    }
    if (utc.tm_mon < 0 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
        utc.tm_sec > 60 || year < 1970 || year > 2106) {
        return false;
    }
    utc.tm_year = year - 1900;
    const time_t t = timegm(&utc);
    if (t < 0 || static_cast<uint64_t>(t) > 0xFFFFFFFFull) {
        return false;
    }
    // The text must be the one this time gives (weekday and spacing too), so
    // an entry either matches a file's time exactly or not at all.
    if (FormatModificationTime(static_cast<uint32_t>(t)) != text) {
        return false;
    }
    seconds = static_cast<uint32_t>(t);
    return true;
}

void CXModelManager::LoadGenericMetrics()
{
    LoadMetricsDocument(m_genericMetrics, m_sGenericMetricsPath);
    std::vector<std::string> files;
    ScanDirectory(files, GetModuleDirectory() + "Models", "*.x", true, true);
    for (const std::string& path : files) {
        GetGenericFileMetrics(path);
    }
}

void CXModelManager::LoadGroupedMetrics()
{
    LoadMetricsDocument(m_groupedMetrics, m_sGroupedMetricsPath);
    std::vector<std::string> members;
    FindGroupFiles(members, GetModuleDirectory() + "Models", "*.x");
    for (const std::string& path : members) {
        GetGroupedFileMetrics(path);
    }
}

CBox CXModelManager::GetGenericFileMetrics(const std::string& path)
{
    if (!FileExists(path)) {
        return EmptyBox();
    }
    // Times compare as numbers: the text is for people, and an entry made in
    // another time zone is still the same time.
    const uint32_t    modified = GetFileModificationTime(path);
    const std::string time     = FormatModificationTime(modified);
    for (const enXml* entry = m_genericMetrics.GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string fileName, storedTime;
        uint32_t    stored = 0;
        CBox        box;
        if (entry->GetStringAttribute(KeyFileName(), fileName) && fileName == path &&
            entry->GetStringSubParameter(KeyTime(), storedTime) && ParseModificationTime(storedTime, stored) &&
            stored == modified && ReadStoredBox(*entry, box)) {
            return box;
        }
    }
    CDebugLog::Instance().LogLevel(4, "Missing X-Files Mertics Cache with generic file \"%s\".", path.c_str());
    CD3DFile file;
    if (m_unreadableLoose.count(path) != 0 || StatusFailed(file.Create(CRenderServices::GetDevice(), path))) {
        // Its reader said why; a model asking for it does not read it again.
        m_unreadableLoose.insert(path);
        file.Destroy();
        return EmptyBox();
    }
    const CBox box = MeasureFile(file);
    AppendEntry(m_genericMetrics, path, &time, box);
    return box;
}

CBox CXModelManager::GetGroupedFileMetrics(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadGroupFileMember(path, bytes)) {
        return EmptyBox();
    }
    for (const enXml* entry = m_groupedMetrics.GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string fileName;
        CBox        box;
        if (entry->GetStringAttribute(KeyFileName(), fileName) && fileName == path && ReadStoredBox(*entry, box)) {
            return box;
        }
    }
    CDebugLog::Instance().LogLevel(4, "Missing X-Files Mertics Cache with grouped file \"%s\".", path.c_str());
    CD3DFile file;
    if (m_unreadableMembers.count(path) != 0 ||
        StatusFailed(file.CreateFromMemory(CRenderServices::GetDevice(), bytes.data(), bytes.size(), path))) {
        m_unreadableMembers.insert(path);
        file.Destroy();
        return EmptyBox();
    }
    const CBox box = MeasureFile(file);
    AppendEntry(m_groupedMetrics, path, nullptr, box);
    return box;
}

bool CXModelManager::SaveGenericMetrics() const
{
    enXml copy;
    copy.CopyFrom(m_genericMetrics);
    // The normalised folder is cut from the normalised names, so a folder
    // written with a doubled separator or in another case still comes off.
    const std::string prefix = ProgramFolderKey();
    for (enXml* entry = copy.GetFirstChild(); entry; entry = entry->GetNext()) {
        std::string fileName;
        if (entry->GetStringAttribute(KeyFileName(), fileName) && fileName.compare(0, prefix.size(), prefix) == 0) {
            entry->SetStringAttribute(KeyFileName(), fileName.substr(prefix.size()));
        }
    }
    return copy.Save(m_sGenericMetricsPath);
}
