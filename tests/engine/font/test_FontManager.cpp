/*
 * Tests how the font manager reads the font list at Fonts\AllFonts.xml, matches font names to
 * description files regardless of case, and builds fonts from loose or grouped TTF files. Tests
 * that need a list write it into the fixture's folder with FontTestWorld helpers before they first
 * call CFontManager::Instance. Shutdown makes the next Instance start again and read a new list.
 * Messages are checked through the captured log m_log. A name that fails still returns a font
 * object that has no device, and font pointers stay valid across DeleteDeviceObjects and
 * RestoreDeviceObjects.
 */
#include "engine/font/CD3DFont.h"
#include "engine/font/CFontManager.h"
#include "tests/engine/font/FontTestWorld.h"
#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/xml/enXml.h"
#include "tools/grp/GroupFileWriter.h"

using FontManager = FontTestWorld;

// Six entries go in and only Main and Small survive: MAIN duplicates Main when case is ignored,
// Typeface is not a Font tag, and the last two each lack one attribute.
TEST_F(FontManager, ReadsTheListIgnoringCaseAndSkipsBadEntries)
{
    enXml root(hashstring("AllFonts"));
    const auto add = [&](const char* tag, const char* name, const char* file) {
        enXml* child = root.AddChild(hashstring(tag));
        if (name) {
            child->SetStringAttribute(hashstring("Name"), name);
        }
        if (file) {
            child->SetStringAttribute(hashstring("FileName"), file);
        }
    };
    add("Font", "Main", "Main.xml");
    add("Font", "MAIN", "Other.xml");
    add("Typeface", "Odd", "Odd.xml");
    add("Font", nullptr, "NoName.xml");
    add("Font", "NoFile", nullptr);
    add("Font", "Small", "Small.xml");
    Write("Fonts/placeholder", "");
    ASSERT_TRUE(root.Save(EnginePath("Fonts\\AllFonts.xml")));

    // The list is saved before Instance is first called here, so this call is the one that reads
    // it.
    CFontManager& manager = CFontManager::Instance();
    EXPECT_EQ(manager.GetFontListSize(), 2u);
    EXPECT_TRUE(m_log.Contains("Warning: AllFonts.xml\\AllFonts\\Font has duplicated \"Name\" attribute (MAIN) -- "
                               "skipping (using first one)."));
    // For the wrong tag, the test only checks that the warning names the tag, not its whole
    // wording.
    EXPECT_TRUE(m_log.Contains("Typeface"));
    EXPECT_TRUE(m_log.Contains("Warning: AllFonts.xml\\AllFonts\\Font has no \"Name\" attribute."));
    EXPECT_TRUE(m_log.Contains("Warning: AllFonts.xml\\AllFonts\\Font has no \"FileName\" attribute."));
    std::string file;
    // The lower-case lookup finds the first entry kept, so the file is Main.xml and not the
    // duplicate's Other.xml.
    ASSERT_TRUE(manager.GetFontFileName(hashstring("main"), file));
    EXPECT_EQ(file, "Main.xml");
    // Odd was refused while the list was read because of its tag, so here it is an unknown name
    // and logs a warning.
    EXPECT_FALSE(manager.GetFontFileName(hashstring("Odd"), file));
    EXPECT_TRUE(m_log.Contains("WARNING! Unknown font name \"Odd\"."));
}

TEST_F(FontManager, DamagedOrMisnamedListLeavesEveryFontUnknown)
{
    // The list's .lbm name holds bytes that are no document, and loading them leaves the list
    // empty.
    Write("Fonts/AllFonts.lbm", "not a document at all");
    EXPECT_EQ(CFontManager::Instance().GetFontListSize(), 0u);
    // Shutdown drops the manager so that the next Instance reads the list written below.
    CFontManager::Shutdown();

    // This root is named Fonts instead of AllFonts, so the whole list is refused before any entry
    // is looked at.
    enXml root(hashstring("Fonts"));
    root.AddChild(hashstring("Font"))->SetStringAttribute(hashstring("Name"), "A");
    ASSERT_TRUE(root.Save(EnginePath("Fonts\\AllFonts.xml")));
    // The log is cleared so that the check below sees only the second load's messages.
    m_log.Clear();
    EXPECT_EQ(CFontManager::Instance().GetFontListSize(), 0u);
    EXPECT_TRUE(m_log.Contains("Warning: AllFonts.xml was not loaded -- root must be named\"AllFonts\"."));
}

TEST_F(FontManager, UnknownNameGivesAFontThatDrawsNothingOnceMade)
{
    WriteFontList({});
    m_log.Clear();
    // An unknown name still returns a usable, non-null pointer and does not return null.
    CD3DFont* const font = CFontManager::Instance().GetFont(hashstring("Nowhere"));
    ASSERT_NE(font, nullptr);
    // The restore after the set-up does not repeat a set-up that failed on the data.
    EXPECT_EQ(m_log.Count("WARNING! Unknown font name \"Nowhere\"."), 1);
    EXPECT_FALSE(font->HasDevice());
    // With no device, drawing fails with STATUS_FAIL rather than doing anything.
    EXPECT_EQ(font->DrawTextScaled(0, 0, 0, 1, 1, "abc", 0xFFFFFFFF, 0), STATUS_FAIL);
    m_log.Clear();
    // The same name in other case returns the cached object and logs nothing, so the warning is
    // given once for each name.
    EXPECT_EQ(CFontManager::Instance().GetFont(hashstring("NOWHERE")), font);
    EXPECT_EQ(m_log.Count("Unknown font name"), 0);
}

// A damaged save naming many fonts must not make a glyph table for each.
TEST_F(FontManager, UnknownNamesShareOneFontAndAreReportedOnceEach)
{
    WriteFontList({});
    CFontManager& fonts = CFontManager::Instance();
    CD3DFont* const first = fonts.GetFont(hashstring("Nowhere"));
    // The count is taken after the first unknown font exists, so the loop must add no further
    // font.
    const size_t    count = fonts.GetFontCount();
    m_log.Clear();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(fonts.GetFont(hashstring("Missing" + std::to_string(i))), first);
    }
    EXPECT_EQ(fonts.GetFont(hashstring("missing7")), first);
    EXPECT_EQ(fonts.GetFontCount(), count);
    // It is 100 and not 101 because missing7 matches Missing7 when case is ignored.
    EXPECT_EQ(m_log.Count("Unknown font name"), 100);
}

TEST_F(FontManager, FontsSharingAFileShareOneFaceAndKeepTheirHeights)
{
    CopyDejaVu();
    WriteFontList({{"Small", "Small.xml"}, {"Large", "Large.xml"}});
    WriteDescription("Small.xml", "DejaVuSans.ttf", {{"iFontHeight", "10"}});
    // The path has a parent step, mixed separators and other case, yet it must reach the same file
    // as Small.xml, since the face count below is 1.
    WriteDescription("Large.xml", "..\\FONTS/dejavusans.TTF", {{"iFontHeight", "30"}});
    CD3DFont* const small = CFontManager::Instance().GetFont(hashstring("Small"));
    CD3DFont* const large = CFontManager::Instance().GetFont(hashstring("Large"));
    ASSERT_TRUE(small->HasDevice());
    ASSERT_TRUE(large->HasDevice());
    EXPECT_TRUE(small->IsOutline());
    // Measuring "H" at scale 1 gives the line height, which comes from each description's
    // iFontHeight.
    const float smallHeight = small->MeasureTextScaled("H", 1, 1).y;
    const float largeHeight = large->MeasureTextScaled("H", 1, 1).y;
    EXPECT_EQ(smallHeight, 10.0f);
    EXPECT_EQ(largeHeight, 30.0f);
    EXPECT_EQ(CFontManager::Instance().GetOpenFaceCount(), 1u);
    // The glyph images differ in size although the face is one.
    const tFontGlyph& a = small->GetGlyph(u'H');
    const tFontGlyph& b = large->GetGlyph(u'H');
    // Heights 10 and 30 are a ratio of 3, so requiring more than twice shows that each font
    // rasterises at its own size.
    EXPECT_GT((b.fBottom - b.fTop), 2.0f * (a.fBottom - a.fTop));
}

TEST_F(FontManager, BadFontFilesAreRefusedWithTheirMessage)
{
    // Two hundred 'x' bytes exist but are no font, giving the unsupported-format error;
    // Missing.ttf is never written, giving the can't-find error.
    Write("Fonts/Broken.ttf", std::string(200, 'x'));
    WriteFontList({{"Broken", "Broken.xml"}, {"Missing", "Missing.xml"}});
    WriteDescription("Broken.xml", "Broken.ttf", {{"iFontHeight", "12"}});
    WriteDescription("Missing.xml", "Missing.ttf", {{"iFontHeight", "12"}});
    EXPECT_FALSE(CFontManager::Instance().GetFont(hashstring("Broken"))->HasDevice());
    EXPECT_TRUE(m_log.Contains("Error! CFontManager: Unsupported font format! ("));
    EXPECT_FALSE(CFontManager::Instance().GetFont(hashstring("Missing"))->HasDevice());
    EXPECT_TRUE(m_log.Contains("Error! CFontManager: Can't find TTF font file! ("));
}

// Each failure is said once: fonts sharing a file that cannot be opened, and
// the application's restores, do not repeat it. After the device objects are
// deleted the next set-up tries the file again.
TEST_F(FontManager, AFontFileThatFailsIsReportedOnce)
{
    WriteFontList({{"Sans", "Sans.xml"}, {"SansSmall", "SansSmall.xml"}});
    WriteDescription("Sans.xml", "Missing.ttf", {{"iFontHeight", "16"}});
    // MISSING.ttf names the same missing file as Missing.ttf when case is ignored, so both fonts
    // share one failure.
    WriteDescription("SansSmall.xml", "MISSING.ttf", {{"iFontHeight", "10"}});
    CD3DFont* const sans  = CFontManager::Instance().GetFont(hashstring("Sans"));
    CD3DFont* const small = CFontManager::Instance().GetFont(hashstring("SansSmall"));
    // Two restores after the set-up must not log the failure again.
    CFontManager::Instance().RestoreDeviceObjects();
    CFontManager::Instance().RestoreDeviceObjects();
    EXPECT_FALSE(sans->HasDevice());
    EXPECT_FALSE(small->HasDevice());
    EXPECT_EQ(m_log.Count("Error! CFontManager: Can't find TTF font file! ("), 1);

    CFontManager::Instance().DeleteDeviceObjects();
    std::vector<uint8_t> dejaVu;
    // Reads the system DejaVu font, so the test needs that file installed at this path.
    ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejaVu));
    // The real face is put under the failing name; the retried set-up then works for both fonts
    // and logs no new error, so the count stays 1.
    Write("Fonts/Missing.ttf", std::string(dejaVu.begin(), dejaVu.end()));
    CFontManager::Instance().RestoreDeviceObjects();
    EXPECT_TRUE(sans->HasDevice());
    EXPECT_TRUE(small->HasDevice());
    EXPECT_EQ(m_log.Count("Error! CFontManager: Can't find TTF font file! ("), 1);
}

TEST_F(FontManager, FontPointersOutliveDeletedDeviceObjects)
{
    CD3DFont* const font = MakeOutlineFont(16);
    ASSERT_TRUE(font->HasDevice());
    // Measuring makes glyph images, so the delete below has textures to drop.
    font->MeasureTextScaled("abc", 1, 1);
    CFontManager::Instance().DeleteDeviceObjects();
    EXPECT_FALSE(font->HasDevice());
    EXPECT_EQ(font->GetGlyphTextureCount(), 0u);
    // An iTexture of -1 marks a glyph not made, and deleting the device objects resets every glyph
    // to it.
    EXPECT_EQ(font->GetGlyph(u'a').iTexture, -1);
    // The list and the descriptions are read again.
    WriteFontList({{"Sans", "Sans20.xml"}});
    WriteDescription("Sans20.xml", "DejaVuSans.ttf", {{"iFontHeight", "20"}});
    // The application makes its device objects again.
    CFontManager::Instance().RestoreDeviceObjects();
    EXPECT_EQ(font->GetHeight(), 20);
    // The object is the same after the restore, so pointers the game holds stay valid.
    EXPECT_EQ(CFontManager::Instance().GetFont(hashstring("Sans")), font);
    ASSERT_TRUE(font->HasDevice());
    EXPECT_EQ(font->DrawTextScaled(10, 20, 0, 1, 1, "abc", 0xFFFFFFFF, 0), STATUS_OK);
    // Drawing makes glyph 'a' again, in the first texture.
    EXPECT_EQ(font->GetGlyph(u'a').iTexture, 0);
}

TEST(FontScrambling, UndoesWhatThePackerDid)
{
    // The input includes zero, 0xFF and a repeated pair, and must come back byte for byte after
    // the round trip.
    std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, 0x5A, 0x5A, 7};
    const std::vector<uint8_t> plain = bytes;
    ScrambleFontData(bytes.data(), bytes.size());
    EXPECT_NE(bytes, plain);
    UnscrambleFontData(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, plain);
}

// Font files in the group file are stored scrambled; a loose file wins.
TEST_F(FontManager, ReadsGroupedFontsAndPrefersLooseOnes)
{
    std::vector<uint8_t> dejavu;
    ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejavu));
    std::vector<uint8_t> scrambled = dejavu;
    ScrambleFontData(scrambled.data(), scrambled.size());
    tGroupWriterFolder root;
    tGroupWriterFolder fonts;
    fonts.sName = "Fonts";
    // Only the scrambled copy of Grouped.ttf exists; it loads only if the manager unscrambles it.
    fonts.files.push_back({"Grouped.ttf", "", scrambled});
    // The grouped Both.ttf is 100 bytes that are no font, and the real loose copy written below is
    // the only way Both can load.
    fonts.files.push_back({"Both.ttf", "", std::vector<uint8_t>(100, 0x33)});
    // A zero-length grouped file gives the "Can't open grouped" error checked below.
    fonts.files.push_back({"Empty.ttf", "", {}});
    root.folders.push_back(fonts);
    std::string error;
    ASSERT_TRUE(WriteGroupFile(root, m_folder.Path() + "/Data.grp", error)) << error;
    ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));
    Write("Fonts/Both.ttf", std::string(dejavu.begin(), dejavu.end()));

    WriteFontList({{"Grouped", "Grouped.xml"}, {"Both", "Both.xml"}, {"Empty", "Empty.xml"}});
    for (const char* name : {"Grouped", "Both", "Empty"}) {
        WriteDescription(std::string(name) + ".xml", std::string(name) + ".ttf", {{"iFontHeight", "14"}});
    }
    CD3DFont* const grouped = CFontManager::Instance().GetFont(hashstring("Grouped"));
    ASSERT_TRUE(grouped->HasDevice());
    EXPECT_TRUE(grouped->CanRenderText("Grouped"));
    // A width above 30 for seven letters shows that real glyphs were measured.
    EXPECT_GT(grouped->MeasureTextScaled("Grouped", 1, 1).x, 30.0f);
    EXPECT_TRUE(CFontManager::Instance().GetFont(hashstring("Both"))->HasDevice());
    EXPECT_FALSE(CFontManager::Instance().GetFont(hashstring("Empty"))->HasDevice());
    EXPECT_TRUE(m_log.Contains("Error! CFontManager: Can't open grouped TTF font file! ("));
    // The manager and the group file are closed so later tests start without them.
    CFontManager::Shutdown();
    CGroupFile::Instance().Close();
}
