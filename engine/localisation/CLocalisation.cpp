/*
 * Builds the translation table from the loose localisation XML and answers lookups on it. The
 * default constructor reads the file through ReadLooseDocument and hands the document to Fill.
 * Fill checks each Translator child, stores its source and translation in m_entries, and indexes
 * the entry by a view of the stored source. Find then serves Translate, both TranslateString
 * overloads and FormatTranslation. Fill also sets the global CurrentLanguageID, so
 * GetUserDataFolderLanguageLevel must make the table through Instance before it reads that global.
 */
#include "engine/localisation/CLocalisation.h"

#include <iterator>
#include <memory>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/enXml.h"

// Written by Fill only when the document's root carries a non-empty LanguageID; an empty or
// missing attribute leaves it as it was.
hashstring CurrentLanguageID;

namespace {

const char* const kFileName = "Localisation.xml";

// True when the tag equals name, comparing ASCII letters without case and other bytes exactly;
// both must end together, so "translator" matches "Translator" but "Translators" does not.
bool TagIs(const enXml& element, const char* name)
{
    const std::string& tag = element.GetTag().str();
    size_t i = 0;
    for (; i < tag.size() && name[i] != '\0'; ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(tag[i]) != lower(name[i])) {
            return false;
        }
    }
    return i == tag.size() && name[i] == '\0';
}

// The lines of the "LocalString" children, each its own "Value", joined by
// line feeds; children without "Value" add nothing.
std::string JoinLines(const enXml& translator)
{
    std::string text;
    // Set after the first kept line, so a line feed goes only between lines: values "Hello" and
    // "World" give "Hello\nWorld".
    bool        first = true;
    for (const enXml* child = translator.GetFirstChild(); child; child = child->GetNext()) {
        std::string line;
        if (!TagIs(*child, "LocalString") || !child->GetStringValue(line)) {
            continue;
        }
        if (!first) {
            text += '\n';
        }
        text += line;
        first = false;
    }
    return text;
}

// The document of the loose file only: the group file is not open yet when
// the table is made, and must not be consulted if it is. Null when the file
// is missing (silently) or damaged (one line).
std::unique_ptr<enXml> ReadLooseDocument()
{
    const std::string diskPath = enXml::DocumentDiskPath(kFileName);
    std::vector<uint8_t> bytes;
    // An empty disk path or a failed read returns null without logging; only a parse failure below
    // is logged.
    if (diskPath.empty() || !ReadWholeFile(diskPath, bytes)) {
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<enXml> document = BinaryXmlReadDocument(bytes.data(), bytes.size(), &reason);
    if (!document) {
        CDebugLog::Instance().LogLevel(1, "XML document '%s' is damaged: %s", diskPath.c_str(), reason.c_str());
    }
    return document;
}

bool IsPlainFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 names are accepted; separators, the drive colon, C0
        // controls and DEL are refused.
        if (c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

}  // namespace

CLocalisation& CLocalisation::Instance()
{
    // A function-local static: it is built, and the file read, on the first call only.
    static CLocalisation s_instance;
    return s_instance;
}

CLocalisation::CLocalisation()
{
    // The document is freed when this scope ends; Fill copies the texts it keeps, so nothing in
    // the table points into it.
    if (const std::unique_ptr<enXml> document = ReadLooseDocument()) {
        Fill(*document);
    }
}

CLocalisation::CLocalisation(const enXml& document)
{
    Fill(document);
}

void CLocalisation::Fill(const enXml& document)
{
    CDebugLog& log = CDebugLog::Instance();
    // A wrong root rejects the whole document: the table stays empty and the language is not
    // touched.
    if (!TagIs(document, "Localisation")) {
        log.LogLevel(1, "Warning: Localisation.xml was not loaded -- root must be named\"Localisation\".");
        return;
    }
    static const hashstring s_languageKey("LanguageID");
    static const hashstring s_stringKey("String");
    static const hashstring s_localStringKey("LocalString");

    std::string language;
    if (document.GetStringAttribute(s_languageKey, language) && !language.empty()) {
        CurrentLanguageID = hashstring(language);
    }
    // Each rejected child is logged and skipped without stopping the rest.
    for (const enXml* child = document.GetFirstChild(); child; child = child->GetNext()) {
        if (!TagIs(*child, "Translator")) {
            log.LogLevel(1, "Warning: Localisation.xml\\Localisation contains wrong tag: \"%s\".",
                         child->GetTag().c_str());
            continue;
        }
        std::string source;
        if (!child->GetStringAttribute(s_stringKey, source)) {
            log.LogLevel(1, "Warning: Localisation.xml\\Localisation\\Translator has no \"String\" attribute.");
            continue;
        }
        std::string translation;
        // A LocalString attribute wins; only without it are the LocalString child elements joined
        // into a multi-line translation.
        if (!child->GetStringAttribute(s_localStringKey, translation)) {
            translation = JoinLines(*child);
        }
        // An empty translation is only logged; the entry is still stored below, so its source
        // translates to the empty text.
        if (translation.empty()) {
            log.LogLevel(2,
                         "Warning: Localisation.xml\\Localisation\\Translator \"%s\" has no \"LocalString\" "
                         "attribute (or it is empty).",
                         source.c_str());
        }
        // The first Translator for a source wins; later ones are dropped, so each source is held
        // once.
        if (m_index.count(source) != 0) {
            log.LogLevel(1,
                         "Warning: Localisation.xml\\Localisation\\Translator has duplicated \"String\" "
                         "attribute: %s -- skipping (using first one).",
                         source.c_str());
            continue;
        }
        // Push first, then index: the key views the string inside the list node, not the
        // moved-from local, and list nodes never move, so the view stays valid.
        m_entries.push_back(tEntry{std::move(source), std::move(translation)});
        const auto entry = std::prev(m_entries.end());
        m_index.emplace(entry->sSource, entry);
    }
}

const CLocalisation::tEntry* CLocalisation::Find(std::string_view text)
{
    // An index in place of a walk over the list: a lookup costs one probe
    // however large the table. A hit still moves to the front, so the list
    // keeps the order of last use.
    const auto found = m_index.find(text);
    if (found == m_index.end()) {
        return nullptr;
    }
    // splice relinks the node without copying it, so iterators in m_index and pointers already
    // handed out stay valid.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return &*found->second;
}

const char* CLocalisation::Translate(const char* text)
{
    if (!text) {
        return text;
    }
    const tEntry* entry = Find(text);
    return entry ? entry->sTranslation.c_str() : text;
}

const std::string& CLocalisation::TranslateString(const std::string& text)
{
    const tEntry* entry = Find(text);
    // On a miss the caller's own string is returned by reference, so the result lives only as long
    // as text does.
    return entry ? entry->sTranslation : text;
}

std::string CLocalisation::TranslateString(std::string&& text)
{
    const tEntry* entry = Find(text);
    // A hit copies the translation out of the table; a miss moves the temporary into the result.
    return entry ? entry->sTranslation : std::move(text);
}

namespace {

bool IsNumberConversion(char c)
{
    return c == 'i' || c == 'd';
}

// "%i" and "%d" are one conversion to a translator.
bool Fills(const CLocalisation::tFormatArgument& argument, char conversion)
{
    return conversion == argument.cConversion ||
           (IsNumberConversion(conversion) && IsNumberConversion(argument.cConversion));
}

// The format filled, or false at the first "%" that is not "%%" or the next
// argument's own plain conversion.
bool FillFormat(const std::string& format, const std::vector<CLocalisation::tFormatArgument>& arguments,
                std::string& text)
{
    // next counts the arguments used; each plain conversion takes the next one in order, so
    // arguments are never reordered or reused.
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        if (++i == format.size()) {
            return false;
        }
        if (format[i] == '%') {
            text += '%';
            continue;
        }
        // For "%s has %d coins" with {'s',"Ann"} and {'i',"3"} the result is "Ann has 3 coins";
        // "%5d" fails on '5', and a third conversion fails once next equals the count.
        if (next == arguments.size() || !Fills(arguments[next], format[i])) {
            return false;
        }
        // The argument text is already formatted and is copied as is, never passed through printf.
        text += arguments[next++].sText;
    }
    return true;
}

}  // namespace

bool CLocalisation::FillPlainFormat(const std::string& format, const std::vector<tFormatArgument>& arguments,
                                    std::string& text)
{
    // Cleared first because FillFormat only appends.
    text.clear();
    return FillFormat(format, arguments, text);
}

std::string CLocalisation::FormatTranslation(const std::string& key, const std::vector<tFormatArgument>& arguments)
{
    std::string text;
    if (FillFormat(TranslateString(key), arguments, text)) {
        return text;
    }
    // insert reports true only the first time a key is refused, so each key is logged once for the
    // table's life.
    if (m_refusedFormats.insert(key).second) {
        CDebugLog::Instance().LogLevel(1, "Warning: the translation of \"%s\" is no format for its %zu argument(s); "
                                          "the key is shown with them.",
                                       key.c_str(), arguments.size());
    }
    // For example, a refused key "Score %i" with argument "7" gives "Score %i 7".
    text = key;
    for (const tFormatArgument& argument : arguments) {
        text += ' ';
        text += argument.sText;
    }
    return text;
}

std::string GetUserDataFolderLanguageLevel()
{
    // Called for its side effect: making the table reads the file, which may set
    // CurrentLanguageID.
    CLocalisation::Instance();
    const std::string& language = CurrentLanguageID.str();
    if (language.empty()) {
        return std::string();
    }
    if (!IsPlainFolderName(language)) {
        CDebugLog::Instance().LogLevel(1,
                                       "Warning: language \"%s\" of Localisation.xml is no folder name; the "
                                       "per-user folder gets no language level.",
                                       language.c_str());
        return std::string();
    }
    return language;
}
