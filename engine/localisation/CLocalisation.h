#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/xml/hashstring.h"

struct lua_State;
class enXml;

// The language of the installation: the empty handle until the localisation
// file ("LanguageID") or the command line ("/localisation") sets it, which
// happens only during start-up.
extern hashstring CurrentLanguageID;

// The translation table. Texts are written in one source language in data
// and code; a text the table holds is shown as its translation, any other
// text unchanged. Translation never fails.
//
// The table comes from "Localisation.xml" in the program folder (the binary
// twin "Localisation.lbm"), read once when the table is made. That happens
// while the per-user folder is set up, before the group file is open, so the
// file is only ever a loose file.
class CLocalisation
{
public:
    // The table, made and loaded on first use.
    static CLocalisation& Instance();

    // Reads the program folder's "Localisation.xml": the table stays empty
    // when the file is missing or damaged; each malformed entry is logged and
    // skipped. Sets CurrentLanguageID when the file names a language.
    CLocalisation();
    // Fills the table from a document already in memory, as the file does.
    explicit CLocalisation(const enXml& document);
    CLocalisation(const CLocalisation&) = delete;
    CLocalisation& operator=(const CLocalisation&) = delete;

    // The translation, or `text` itself. The translation stays valid for the
    // table's life; `text` handed back stays the caller's to keep alive.
    const char*        Translate(const char* text);
    const std::string& TranslateString(const std::string& text);
    // A temporary (a key written as a literal, a text built in the call) dies
    // with the caller's expression: its translation comes back as a copy.
    std::string TranslateString(std::string&& text);

    // One value for a translated format: the conversion it fills ('s' a
    // text, 'i' or 'd' a number, written in decimal) and its text.
    struct tFormatArgument
    {
        char        cConversion = 's';
        std::string sText;
    };
    static tFormatArgument TextArgument(std::string text) { return {'s', std::move(text)}; }
    static tFormatArgument NumberArgument(int32_t number) { return {'i', std::to_string(number)}; }

    // The translation of `key` used as a format and filled with `arguments`,
    // without handing a translated text to printf: every "%" of it must be
    // "%%" or, in order, a plain conversion that an argument names (fewer
    // than the arguments is fine). Anything else (another conversion, flags,
    // a width, one conversion too many, a "%" at the end) gives the key
    // followed by the arguments, each after a blank, and is logged once per
    // key.
    std::string FormatTranslation(const std::string& key, const std::vector<tFormatArgument>& arguments);
    // The same check on a format that is not translated (a path pattern from
    // data): false, with `text` unspecified, where FormatTranslation would
    // fall back to the key. Logs nothing.
    static bool FillPlainFormat(const std::string& format, const std::vector<tFormatArgument>& arguments,
                                std::string& text);

    size_t GetEntryCount() const { return m_entries.size(); }
    // The source text at the front of the table: the one translated last.
    const std::string* GetFrontSource() const { return m_entries.empty() ? nullptr : &m_entries.front().sSource; }

private:
    struct tEntry
    {
        std::string sSource;
        std::string sTranslation;
    };

    // In the order of last use, most recent first. A list, so that a hit
    // moves to the front without moving any text a caller holds.
    std::list<tEntry> m_entries;
    // Keyed by views of the entries' own sources, which never move.
    std::unordered_map<std::string_view, std::list<tEntry>::iterator> m_index;

    // Keys whose translation was refused as a format, so each is logged once.
    std::unordered_set<std::string> m_refusedFormats;

    void          Fill(const enXml& document);
    const tEntry* Find(std::string_view text);
};

// LOCALIZE (text) -> text, through the table (made when needed). The
// application installs it as ScriptApiHooks().Localisation: every game
// script state has it.
void RegisterLocalisationScriptFunctions(lua_State* state);

// The folder level that the per-user folder gets for the installation's
// language: makes the table (which reads the file and may set
// CurrentLanguageID) and returns the language identifier when it is one
// plain folder name. An identifier that could leave the folder or name
// another (a separator, "." or "..", a ":" or a control character) is
// refused with a warning and gives "", as does no identifier at all. The
// command line's "/localisation" comes later and never changes the folder.
std::string GetUserDataFolderLanguageLevel();
