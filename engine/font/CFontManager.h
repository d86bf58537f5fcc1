#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class CD3DFont;
struct FT_FaceRec_;
struct FT_LibraryRec_;

// The owner of every font: reads the font list "Fonts\AllFonts.xml" (font
// name -> description file), holds the outline rasteriser's library, opens
// each font file once (loose, else from the group file) and shares the face
// between the fonts naming it, and hands out fonts by name, each made on its
// first request.
//
// Fonts live as long as the manager, which lives until the program ends:
// when the application deletes its device objects, the fonts drop only
// their device objects and faces (the pointers callers keep stay valid), and
// the font list is read again on the next use. Main thread only.
class CFontManager
{
public:
    // Made on first use.
    static CFontManager& Instance();
    // Destroys the manager and every font (at program end, while the device
    // still lives); the next use makes a new one.
    static void Shutdown();

    CFontManager();
    ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // The font of that name (letter case ignored), made and set up on the
    // first request. Never null: a font whose set-up failed draws nothing.
    CD3DFont* GetFont(const hashstring& name);
    // The description file of a font from the font list; false and
    // "WARNING! Unknown font name "%s"." when the list has none.
    bool GetFontFileName(const hashstring& name, std::string& fileName);
    // The face of a font file (a path relative to the program folder or
    // absolute), opened once per normalised path; null after a log line. A
    // file that failed is not tried again (nor logged again) until
    // DeleteDeviceObjects.
    FT_FaceRec_* OpenFontFile(const std::string& path);
    FT_LibraryRec_* GetLibrary() const { return m_library; }

    // The application's device-object hooks, forwarded to every font in
    // order of creation. Both stop at the first failing font and then answer
    // true; otherwise false.
    bool RestoreDeviceObjects();
    bool InvalidateDeviceObjects();
    // Every font drops its device objects and glyphs; faces are closed and
    // the font list is forgotten (read again on the next use).
    void DeleteDeviceObjects();

    size_t GetFontCount() const { return m_fonts.size(); }
    size_t GetOpenFaceCount() const { return m_faces.size(); }
    size_t GetFontListSize();

    // The case-insensitive hash of a name: h = rotl(h, 8) + tolower(c).
    static uint32_t HashNoCase(const std::string& text);

private:
    struct tListEntry
    {
        hashstring  name;
        uint32_t    iHashNoCase = 0;
        std::string sFileName;
    };
    struct tFontItem
    {
        hashstring                name;
        uint32_t                  iHashNoCase = 0;
        std::unique_ptr<CD3DFont> font;
    };
    // Font data read from the group file, kept while their face lives:
    // the rasteriser reads them in place.
    struct tOpenFace
    {
        FT_FaceRec_*         face = nullptr;
        std::vector<uint8_t> data;
    };

    void LoadFontList();
    // The list's entry of a name, without a log line; null when not listed.
    const tListEntry* FindListed(const hashstring& name);
    // Opens and records the face of a normalised path; null after a log line.
    FT_FaceRec_* OpenFace(std::string key);
    void CloseFaces();
    static bool SameName(const hashstring& a, uint32_t hashA, const hashstring& b, uint32_t hashB);
    static bool EqualsNoCase(const std::string& a, const std::string& b);

    std::vector<tFontItem>  m_fonts;      // in order of creation
    // Names the font list does not know share one font that draws nothing:
    // a saved game naming thousands of them must not make a glyph table each.
    CD3DFont*               m_pUnknownFont = nullptr;   // one of m_fonts
    std::vector<tFontItem>  m_unknownNames;             // fonts left empty
    std::vector<tListEntry> m_fontList;   // in the order of the file, no duplicate names
    bool                    m_bFontListRead = false;
    FT_LibraryRec_*         m_library = nullptr;
    std::map<std::string, std::unique_ptr<tOpenFace>> m_faces;   // by normalised absolute path
    std::set<std::string>   m_failedFiles;   // normalised paths that could not be opened
};

// The plain bytes of a font file stored in the group file. Fonts are stored
// there with each byte XORed with the stored byte before it (a fixed start
// byte before the first), only because the file format has always done so:
// this protects nothing. Undone in place, front to back.
void UnscrambleFontData(uint8_t* data, size_t size);
// The inverse, for the tool that packs font files into the group file.
void ScrambleFontData(uint8_t* data, size_t size);
