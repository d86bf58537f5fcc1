/*
 * Tests CLocalisation, the table that maps source texts to translations read from a "Localisation"
 * XML document. The constructor walks the root's Translator children, taking the key from the
 * String attribute and the text from a LocalString attribute or from LocalString child lines. It
 * warns about bad entries and skips them, and sets the global CurrentLanguageID from the root's
 * LanguageID. Lookups pass unknown texts through and move the last entry found to the front.
 * FormatTranslation fills a translation as a format only when its conversions fit the arguments.
 * The default constructor reads the program folder's file, and the process-wide Instance() also
 * serves the LOCALIZE script function and the user folder's language level.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/engine/script/ScriptFixture.h"
#include "tests/engine/script/ScriptTestUtil.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// A "Translator" with a one-line translation in its attribute.
void AddTranslator(enXml& root, const char* source, const char* translation, const char* tag = "Translator")
{
    // Uses the tag "Translator" unless a test wants a wrong or differently cased one; a null
    // translation leaves out LocalString, so the entry has no text.
    enXml* translator = root.AddChild(tag);
    translator->SetStringAttribute("String", source);
    if (translation) {
        translator->SetStringAttribute("LocalString", translation);
    }
}

// Captures every level, with the language identifier put back afterwards.
class CLocalisationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The level is raised to 5 so the capture sees every warning; both SetUp and TearDown
        // reset CurrentLanguageID because building a table writes that global.
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
        CurrentLanguageID = hashstring();
    }
    void TearDown() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
        CurrentLanguageID = hashstring();
    }

    CLogCapture m_log;
    // The level in force before the test, put back in TearDown.
    int         m_iLevel = 1;
};

}  // namespace

TEST_F(CLocalisationTest, TranslatesKnownTextsAndPassesOthersThrough)
{
    enXml root("Localisation");
    AddTranslator(root, "New game", "Neues Spiel");
    AddTranslator(root, "Options", "Optionen");
    CLocalisation table(root);
    ASSERT_EQ(table.GetEntryCount(), 2u);

    EXPECT_STREQ(table.Translate("Options"), "Optionen");
    const char* unknown = "Quit";
    // An unknown text comes back as the same pointer, not a copy, and null comes back as null.
    EXPECT_EQ(table.Translate(unknown), unknown);
    EXPECT_EQ(table.Translate(nullptr), nullptr);
    const std::string text = "Quit";
    // For a std::string key with no entry, the reference returned is the argument itself.
    EXPECT_EQ(&table.TranslateString(text), &text);
    EXPECT_EQ(table.TranslateString("New game"), "Neues Spiel");
    // A temporary key comes back as a text of its own, never as a reference
    // to the key that dies with the call.
    const std::string& fromTemporary = table.TranslateString(std::string("Quit"));
    // Allocates between the call and the check, so a reference into the destroyed temporary would
    // not pass unnoticed.
    std::string unrelated(64, 'x');
    EXPECT_EQ(fromTemporary, "Quit");
    EXPECT_EQ(table.TranslateString(std::string("Options")), "Optionen");

    // The last text found moves to the front; what was handed out stays valid.
    const char* first = table.Translate("Options");
    EXPECT_EQ(*table.GetFrontSource(), "Options");
    // Looking up the front entry again returns the same pointer.
    EXPECT_EQ(table.Translate("Options"), first);
    table.Translate("New game");
    EXPECT_EQ(*table.GetFrontSource(), "New game");
    // After another entry moves ahead, the earlier pointer still reads the translation, so
    // reordering entries does not move their texts.
    EXPECT_STREQ(first, "Optionen");
    // Successful lookups log nothing.
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(CLocalisationTest, LinesOfLocalStringChildrenAreJoinedByLineFeeds)
{
    enXml root("Localisation");
    enXml* translator = root.AddChild("Translator");
    translator->SetStringAttribute("String", "A");
    translator->AddChild("LocalString")->SetStringValue("x");
    translator->AddChild("localstring");                    // no "Value": adds nothing
    translator->AddChild("LocalString")->SetStringValue("y");
    // A child with another tag is not a line.
    translator->AddChild("Other")->SetStringValue("not a line");
    translator->AddChild("LocalString")->SetStringValue("z");

    // An empty attribute wins over the children, and warns.
    enXml* empty = root.AddChild("Translator");
    empty->SetStringAttribute("String", "B");
    empty->SetStringAttribute("LocalString", "");
    empty->AddChild("LocalString")->SetStringValue("ignored");

    CLocalisation table(root);
    // The lines are joined in order with a line feed between them and none after the last.
    EXPECT_STREQ(table.Translate("A"), "x\ny\nz");
    EXPECT_STREQ(table.Translate("B"), "");
    EXPECT_TRUE(m_log.Contains(
        "Warning: Localisation.xml\\Localisation\\Translator \"B\" has no \"LocalString\" attribute (or it is empty)."));
    // The warning is written once, for B; A, which has child lines, gives none.
    EXPECT_EQ(m_log.Count("has no \"LocalString\""), 1);
}

TEST_F(CLocalisationTest, MalformedEntriesAreReportedAndSkipped)
{
    // The root tag matches regardless of letter case.
    enXml root("localisation");
    root.SetStringAttribute("LanguageID", "Deutsch");
    AddTranslator(root, "Yes", "Ja");
    AddTranslator(root, "Yes", "Jawohl");                   // the first one stays
    AddTranslator(root, "No", "Nein", "translator");        // tags ignore letter case
    AddTranslator(root, "Maybe", "Vielleicht", "Entry");
    root.AddChild("Translator")->SetStringAttribute("LocalString", "Waise");
    AddTranslator(root, "Empty", nullptr);                  // neither attribute nor lines

    CLocalisation table(root);
    // Yes, No and Empty are kept; the duplicate, the wrong tag and the entry without a String are
    // dropped.
    EXPECT_EQ(table.GetEntryCount(), 3u);
    EXPECT_STREQ(table.Translate("Yes"), "Ja");
    EXPECT_STREQ(table.Translate("No"), "Nein");
    EXPECT_STREQ(table.Translate("Maybe"), "Maybe");
    // An entry with no text translates to the empty string, not to its key.
    EXPECT_STREQ(table.Translate("Empty"), "");
    EXPECT_EQ(CurrentLanguageID, hashstring("Deutsch"));

    const char* const warnings[] = {
        "Warning: Localisation.xml\\Localisation\\Translator has duplicated \"String\" attribute: Yes -- skipping "
        "(using first one).",
        "Warning: Localisation.xml\\Localisation contains wrong tag: \"Entry\".",
        "Warning: Localisation.xml\\Localisation\\Translator has no \"String\" attribute.",
        "Warning: Localisation.xml\\Localisation\\Translator \"Empty\" has no \"LocalString\" attribute (or it is empty).",
    };
    for (const char* warning : warnings) {
        EXPECT_TRUE(m_log.Contains(warning)) << warning;
    }
}

TEST_F(CLocalisationTest, ADocumentWithAnotherRootIsNotUsed)
{
    enXml root("Texts");
    root.SetStringAttribute("LanguageID", "Deutsch");
    AddTranslator(root, "Yes", "Ja");
    // A root with another name is rejected as a whole: none of its entries load and its LanguageID
    // is not applied.
    CLocalisation table(root);
    EXPECT_EQ(table.GetEntryCount(), 0u);
    EXPECT_TRUE(CurrentLanguageID.empty());
    EXPECT_TRUE(m_log.Contains("Warning: Localisation.xml was not loaded -- root must be named\"Localisation\"."));
}

// The file lives in the program folder, as a loose binary document only.
class CLocalisationFile : public CLocalisationTest
{
protected:
    void SetUp() override
    {
        // Redirects the program folder to a temporary one, so the default constructor reads the
        // files the test writes.
        CLocalisationTest::SetUp();
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    }
    void TearDown() override
    {
        CPlatformFolders::ResetTestFolders();
        CLocalisationTest::TearDown();
    }

    CTempFolder m_folder;
};

TEST_F(CLocalisationFile, ReadsTheProgramFoldersFile)
{
    enXml root("Localisation");
    root.SetStringAttribute("LanguageID", "Polski");
    AddTranslator(root, "Fish", "Ryba");
    ASSERT_TRUE(root.Save("Localisation.xml"));

    // The default constructor loads the file itself and applies its LanguageID.
    CLocalisation table;
    EXPECT_STREQ(table.Translate("Fish"), "Ryba");
    EXPECT_EQ(CurrentLanguageID, hashstring("Polski"));
}

TEST_F(CLocalisationFile, AMissingOrDamagedFileLeavesTheTableEmpty)
{
    {
        CLocalisation table;
        EXPECT_EQ(table.GetEntryCount(), 0u);
        EXPECT_TRUE(m_log.Lines().empty());   // a missing file is no news
    }
    // A file under the binary name whose bytes are not a document leaves the table empty, logs a
    // "damaged" warning, and lookups pass through.
    m_folder.WriteFile("Localisation.lbm", std::string("\x02not a document at all", 22));
    CLocalisation table;
    EXPECT_EQ(table.GetEntryCount(), 0u);
    EXPECT_TRUE(m_log.Contains("is damaged"));
    EXPECT_STREQ(table.Translate("Fish"), "Fish");
}

// The process's table, made once from the program folder's file: LOCALIZE
// and the per-user folder's language level go through it.
class LocalisationInstance : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // The redirect must be in place before the test's first Instance() call, since the table
        // is made once from that folder's file.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
    }
    void TearDown() override
    {
        CPlatformFolders::ResetTestFolders();
        ScriptFixture::TearDown();
    }
};

TEST_F(LocalisationInstance, ScriptsAndTheUserFolderSeeTheSameTable)
{
    enXml root("Localisation");
    root.SetStringAttribute("LanguageID", "English UK");
    AddTranslator(root, "Fish", "Fish and chips");
    AddTranslator(root, "Two lines", "one\ntwo");
    ASSERT_TRUE(root.Save("Localisation.xml"));

    // The user folder's language level is the current language identifier, set here by loading the
    // file.
    EXPECT_EQ(GetUserDataFolderLanguageLevel(), "English UK");
    EXPECT_STREQ(CLocalisation::Instance().Translate("Fish"), "Fish and chips");

    CScriptable script;
    RegisterLocalisationScriptFunctions(script.GetLuaState());
    // LOCALIZE returns the translation, keeps embedded line feeds, and passes unknown text
    // through.
    EXPECT_EQ(script.DoString("result = LOCALIZE('Fish') .. '|' .. LOCALIZE('Two lines') .. '|' .. LOCALIZE('Bread')"),
              SCRIPT_OK);
    EXPECT_EQ(Global(script, "result"), "Fish and chips|one\ntwo|Bread");
    // A number instead of a string is a run error, not a silent conversion.
    EXPECT_EQ(script.DoString("LOCALIZE(5)"), SCRIPT_ERROR_RUN);

    // Identifiers that would leave the folder or name another get no level.
    const char* const unsafe[] = {"..", ".", "..\\..\\etc", "a/b", "C:", "x\ny", ""};
    // Dot names, identifiers with a path separator, a drive colon or a line feed, and the empty
    // identifier all give an empty level, with an "is no folder name" warning.
    for (const char* language : unsafe) {
        SCOPED_TRACE(language);
        CurrentLanguageID = hashstring(language);
        EXPECT_EQ(GetUserDataFolderLanguageLevel(), "");
    }
    EXPECT_TRUE(m_log.Contains("is no folder name"));
    // Restores the identifier so later tests do not see the last unsafe one.
    CurrentLanguageID = hashstring();
}

TEST_F(CLocalisationTest, TranslatedFormatsAreFilledOnlyWithTheConversionsGiven)
{
    // A translation is used as a format only if every conversion is a plain %s, %d or %i that
    // matches the kind of its argument, with no flags or width and no trailing lone %, and there
    // are no more conversions than arguments. %% prints one percent sign, and fewer conversions
    // than arguments is allowed. A refused translation falls back to the key followed by each
    // argument after a space. With no entry the key itself is the format; having no conversions,
    // it shows just the key.
    const struct
    {
        const char* translation;   // null: no entry, the key itself is the format
        const char* shown;
        bool        refused;
    } cases[] = {
        {"New recipe: %s!", "New recipe: Fish Soup!", false},
        {"100%% sure: %s", "100% sure: Fish Soup", false},
        {"Nothing to fill", "Nothing to fill", false},
        {"%s%s", "pop_gotrecipe Fish Soup", true},
        {"%n%s", "pop_gotrecipe Fish Soup", true},
        {"%d apples", "pop_gotrecipe Fish Soup", true},
        {"%-20s", "pop_gotrecipe Fish Soup", true},
        {"cut %", "pop_gotrecipe Fish Soup", true},
        {nullptr, "pop_gotrecipe", false},
    };
    // Each case formats twice, and the warning must appear exactly once, so a refused translation
    // is reported once and not at every use.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.translation ? c.translation : "(none)");
        enXml root("Localisation");
        if (c.translation) {
            AddTranslator(root, "pop_gotrecipe", c.translation);
        }
        CLocalisation table(root);
        m_log.Clear();
        const std::vector<CLocalisation::tFormatArgument> arguments = {CLocalisation::TextArgument("Fish Soup")};
        EXPECT_EQ(table.FormatTranslation("pop_gotrecipe", arguments), c.shown);
        EXPECT_EQ(table.FormatTranslation("pop_gotrecipe", arguments), c.shown);
        EXPECT_EQ(m_log.Count("Warning: the translation of \"pop_gotrecipe\" is no format"), c.refused ? 1 : 0);
    }

    enXml root("Localisation");
    AddTranslator(root, "pop_count", "%s: %d (%i)");
    CLocalisation table(root);
    // %d and %i both take number arguments, and negatives print with their sign.
    EXPECT_EQ(table.FormatTranslation("pop_count", {CLocalisation::TextArgument("Fish"),
                                                    CLocalisation::NumberArgument(-3),
                                                    CLocalisation::NumberArgument(7)}),
              "Fish: -3 (7)");
    // One argument for three conversions is refused, so the text falls back to the key and the
    // argument.
    EXPECT_EQ(table.FormatTranslation("pop_count", {CLocalisation::NumberArgument(3)}), "pop_count 3");
}
