/*
 * Keeps the single font manager, reads the font list on demand, and hands out fonts by
 * case-insensitive name. Each font is created on its first request and set up against the
 * application's device. Outline font files are opened once per normalised path and their faces
 * cached; group-file data are unscrambled and kept beside the face, and paths that fail are
 * remembered so they are logged only once. Names are compared by a case-insensitive hash first,
 * then by length and letters. DeleteDeviceObjects resets faces, failures and the list so the next
 * use rereads them, and the destructor runs it before releasing the library.
 */
#include "engine/font/CFontManager.h"

#include <cctype>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/font/CD3DFont.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/texture/RenderServices.h"
#include "engine/xml/enXml.h"

namespace {

// The byte that stands before the first byte of a scrambled font file; the
// packing tool uses the same one.
constexpr uint8_t kScrambleStart = 0x5A;

}  // namespace

// Each plain byte is the stored byte XORed with the stored byte before it, with kScrambleStart
// before the first. The stored value is saved before overwriting because the next byte needs the
// stored value, not the plain one: stored A, B give A^kScrambleStart, B^A.
void UnscrambleFontData(uint8_t* data, size_t size)
{
    uint8_t previous = kScrambleStart;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t stored = data[i];
        data[i] = static_cast<uint8_t>(stored ^ previous);
        previous = stored;
    }
}

// This is the inverse of UnscrambleFontData because previous takes the byte after the XOR, which
// is the stored value. Plain P, Q become S = P^kScrambleStart and Q^S.
void ScrambleFontData(uint8_t* data, size_t size)
{
    uint8_t previous = kScrambleStart;
    for (size_t i = 0; i < size; ++i) {
        data[i] = static_cast<uint8_t>(data[i] ^ previous);
        previous = data[i];
    }
}

namespace {

// A function-local static, so the slot exists on first use whatever the initialisation order;
// Instance fills it and Shutdown empties it.
std::unique_ptr<CFontManager>& ManagerSlot()
{
    static std::unique_ptr<CFontManager> s_manager;
    return s_manager;
}

}  // namespace

CFontManager& CFontManager::Instance()
{
    std::unique_ptr<CFontManager>& slot = ManagerSlot();
    // After Shutdown the slot is empty again, so the next call builds a fresh manager with no
    // fonts.
    if (!slot) {
        slot = std::make_unique<CFontManager>();
    }
    return *slot;
}

void CFontManager::Shutdown()
{
    ManagerSlot().reset();
}

CFontManager::CFontManager()
{
    // On failure m_library stays null; OpenFace then refuses every file with a log line instead of
    // calling into the rasteriser.
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        CDebugLog::Instance().LogLevel(1, "Failed to initialize FreeType library.");
    }
}

CFontManager::~CFontManager()
{
    // Fonts drop their glyphs and the faces are closed here, before the fonts are destroyed and
    // before the library the faces came from is released.
    DeleteDeviceObjects();
    m_fonts.clear();
    m_unknownNames.clear();
    m_pUnknownFont = nullptr;
    if (m_library) {
        FT_Done_FreeType(m_library);
    }
}

uint32_t CFontManager::HashNoCase(const std::string& text)
{
    uint32_t hash = 0;
    for (const char c : text) {
        // Rotates left by 8, then adds the lower-cased byte: "Ab" gives 0x61, then 0x6100 + 0x62 =
        // 0x6162. Equal hashes do not prove equal names, so SameName still compares letters.
        hash = ((hash << 8) | (hash >> 24)) + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hash;
}

bool CFontManager::SameName(const hashstring& a, uint32_t hashA, const hashstring& b, uint32_t hashB)
{
    // Exact equality is checked first; the hash and length checks then reject most differing names
    // before the letter-by-letter comparison.
    if (a == b) {
        return true;
    }
    return hashA == hashB && a.str().size() == b.str().size() && EqualsNoCase(a.str(), b.str());
}

bool CFontManager::EqualsNoCase(const std::string& a, const std::string& b)
{
    // Reads b at every index of a, so b must be at least as long as a; SameName calls this only
    // after checking that the lengths match.
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

void CFontManager::LoadFontList()
{
    // Set before any early return, so a missing or broken list is not reread on every lookup;
    // DeleteDeviceObjects clears it to allow a new read.
    m_bFontListRead = true;
    m_fontList.clear();
    const std::string listPath = GetModuleDirectory() + "Fonts\\AllFonts.xml";
    // A program without fonts is allowed: no list, no message here (every
    // font then reports its unknown name).
    if (!FileExists(enXml::DocumentDiskPath(listPath))) {
        return;
    }
    enXml root;
    if (!root.Load(listPath)) {
        return;
    }
    CDebugLog& log = CDebugLog::Instance();
    if (root.GetTag() != hashstring("AllFonts")) {
        log.LogLevel(1, "Warning: AllFonts.xml was not loaded -- root must be named\"AllFonts\".");
        return;
    }
    static const hashstring kFont("Font"), kName("Name"), kFileName("FileName");
    for (const enXml* child = root.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != kFont) {
            log.LogLevel(1, "Warning: AllFonts.xml contains wrong tag \"%s\" -- skipping.", child->GetTag().c_str());
            continue;
        }
        tListEntry entry;
        std::string name;
        if (!child->GetStringAttribute(kName, name)) {
            log.LogLevel(1, "Warning: AllFonts.xml\\AllFonts\\Font has no \"Name\" attribute.");
            continue;
        }
        if (!child->GetStringAttribute(kFileName, entry.sFileName)) {
            log.LogLevel(1, "Warning: AllFonts.xml\\AllFonts\\Font has no \"FileName\" attribute.");
            continue;
        }
        entry.name = hashstring(name);
        entry.iHashNoCase = HashNoCase(name);
        bool duplicate = false;
        // Duplicates are matched case-insensitively, so "Arial" after "ARIAL" is skipped and the
        // first entry wins.
        for (const tListEntry& listed : m_fontList) {
            if (SameName(listed.name, listed.iHashNoCase, entry.name, entry.iHashNoCase)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) {
            log.LogLevel(2,
                         "Warning: AllFonts.xml\\AllFonts\\Font has duplicated \"Name\" attribute (%s) -- skipping "
                         "(using first one).",
                         name.c_str());
            continue;
        }
        m_fontList.push_back(std::move(entry));
    }
}

size_t CFontManager::GetFontListSize()
{
    if (!m_bFontListRead) {
        LoadFontList();
    }
    return m_fontList.size();
}

const CFontManager::tListEntry* CFontManager::FindListed(const hashstring& name)
{
    if (!m_bFontListRead) {
        LoadFontList();
    }
    const uint32_t hash = HashNoCase(name.str());
    for (const tListEntry& entry : m_fontList) {
        if (SameName(entry.name, entry.iHashNoCase, name, hash)) {
            return &entry;
        }
    }
    return nullptr;
}

bool CFontManager::GetFontFileName(const hashstring& name, std::string& fileName)
{
    if (const tListEntry* entry = FindListed(name)) {
        fileName = entry->sFileName;
        return true;
    }
    CDebugLog::Instance().LogLevel(1, "WARNING! Unknown font name \"%s\".", name.c_str());
    return false;
}

CD3DFont* CFontManager::GetFont(const hashstring& name)
{
    const uint32_t hash = HashNoCase(name.str());
    // Fonts already made are found here without touching the list, including the shared unknown
    // font under the first unlisted name it was made for.
    for (const tFontItem& item : m_fonts) {
        if (SameName(item.name, item.iHashNoCase, name, hash)) {
            return item.font.get();
        }
    }
    for (const tFontItem& item : m_unknownNames) {
        if (SameName(item.name, item.iHashNoCase, name, hash)) {
            return m_pUnknownFont;
        }
    }
    // Once a shared unknown font exists, each new unlisted name is logged once, recorded in
    // m_unknownNames and mapped to that font instead of getting its own font and glyph table.
    if (m_pUnknownFont && !FindListed(name)) {
        CDebugLog::Instance().LogLevel(1, "WARNING! Unknown font name \"%s\".", name.c_str());
        m_unknownNames.push_back(tFontItem{name, hash, nullptr});
        return m_pUnknownFont;
    }
    tFontItem item;
    item.name = name;
    item.iHashNoCase = hash;
    item.font = std::make_unique<CD3DFont>(name);
    CD3DFont* const font = item.font.get();
    // Added before the set-up so a font is never made twice.
    m_fonts.push_back(std::move(item));
    font->InitDeviceObjects(CRenderServices::GetDevice());
    font->RestoreDeviceObjects();
    // The first unlisted name gets a real font, which becomes the shared one. With no font list at
    // all, the first name requested fills this role.
    if (!m_pUnknownFont && !FindListed(name)) {
        m_pUnknownFont = font;
    }
    return font;
}

FT_FaceRec_* CFontManager::OpenFontFile(const std::string& path)
{
    // Relative and absolute spellings of one file normalise to the same key, so fonts naming that
    // file share a single face.
    std::string key = MakeAbsolutePath(path);
    NormalizePath(key);
    const auto found = m_faces.find(key);
    if (found != m_faces.end()) {
        return found->second->face;
    }
    // Fonts sharing a file that cannot be opened would each say so again.
    if (m_failedFiles.count(key) != 0) {
        return nullptr;
    }
    FT_FaceRec_* const face = OpenFace(key);
    if (!face) {
        // Only failures are recorded here; OpenFace records the faces that open.
        m_failedFiles.insert(std::move(key));
    }
    return face;
}

FT_FaceRec_* CFontManager::OpenFace(std::string key)
{
    CDebugLog& log = CDebugLog::Instance();
    if (!m_library) {
        log.LogLevel(1, "Error! CFontManager: Can't open TTF font file! (%s)", key.c_str());
        return nullptr;
    }
    auto opened = std::make_unique<tOpenFace>();
    FT_Error error = 0;
    // A loose file on disk takes precedence over the group file, and the rasteriser opens it by
    // its disk path.
    if (FileExists(key)) {
        std::string diskPath;
        if (!GetDiskPath(key, diskPath)) {
            log.LogLevel(1, "Error! CFontManager: Can't open TTF font file! (%s)", key.c_str());
            return nullptr;
        }
        error = FT_New_Face(m_library, diskPath.c_str(), 0, &opened->face);
    } else {
        const CGroupFile& archive = CGroupFile::Instance();
        if (!archive.FileExists(key)) {
            log.LogLevel(1, "Error! CFontManager: Can't find TTF font file! (%s)", key.c_str());
            return nullptr;
        }
        if (!archive.ReadFile(key, opened->data) || opened->data.empty()) {
            log.LogLevel(1, "Error! CFontManager: Can't open grouped TTF font file! (%s)", key.c_str());
            return nullptr;
        }
        // Group-file data are unscrambled in place and stay owned by opened, because the memory
        // face reads them in place for as long as it lives.
        UnscrambleFontData(opened->data.data(), opened->data.size());
        error = FT_New_Memory_Face(m_library, opened->data.data(), static_cast<FT_Long>(opened->data.size()), 0,
                                   &opened->face);
    }
    if (error != 0) {
        // Returning drops opened together with its data; no face is recorded, so OpenFontFile
        // marks the path as failed.
        opened->face = nullptr;
        if (error == FT_Err_Unknown_File_Format) {
            log.LogLevel(1, "Error! CFontManager: Unsupported font format! (%s)", key.c_str());
        } else {
            log.LogLevel(1, "Error! CFontManager: Can't open TTF font file! (%s)", key.c_str());
        }
        return nullptr;
    }
    FT_FaceRec_* const face = opened->face;
    // The record moves in through its unique_ptr, so the data buffer the face reads stays where it
    // is.
    m_faces.emplace(std::move(key), std::move(opened));
    return face;
}

bool CFontManager::RestoreDeviceObjects()
{
    for (const tFontItem& item : m_fonts) {
        // Stops at the first failure, leaving later fonts unrestored, and reports that failure as
        // true.
        if (StatusFailed(item.font->RestoreDeviceObjects())) {
            return true;
        }
    }
    return false;
}

bool CFontManager::InvalidateDeviceObjects()
{
    for (const tFontItem& item : m_fonts) {
        if (StatusFailed(item.font->InvalidateDeviceObjects())) {
            return true;
        }
    }
    return false;
}

void CFontManager::DeleteDeviceObjects()
{
    for (const tFontItem& item : m_fonts) {
        item.font->DeleteDeviceObjects();
    }
    CloseFaces();
    // Cleared so that files which failed are tried, and logged, again on the next use.
    m_failedFiles.clear();
    m_fontList.clear();
    m_bFontListRead = false;
}

void CFontManager::CloseFaces()
{
    for (auto& entry : m_faces) {
        if (entry.second->face) {
            FT_Done_Face(entry.second->face);
        }
    }
    m_faces.clear();
}
