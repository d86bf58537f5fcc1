/*
 * Tests enXml's value accessors on sub-parameter children and on attributes. They cover the text
 * forms values are stored in, how texts parse back, and deep copies of trees. They also cover file
 * name and root name living on the root, and saving and loading through the .lbm file that stands
 * for an .xml name. WithValue builds a root with one string-valued child, so parsing tests can
 * feed any text. The enXmlFiles fixture gives each test a temporary folder and reads a file's raw
 * bytes. The last test runs in a child process and checks a save made from an exit handler.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/files/FileIO.h"
#include "engine/xml/BinaryXml.h"
#include "engine/files/Paths.h"
#include "engine/xml/enXml.h"
#include "tests/engine/xml/XmlTestTrees.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// An element with one SubParameter child holding `text`.
std::unique_ptr<enXml> WithValue(const char* key, const std::string& text)
{
    auto element = std::make_unique<enXml>("Root");
    // The text is stored as given, so the getters below parse it exactly as written.
    element->AddChild(key)->SetStringValue(text);
    return element;
}

}  // namespace

TEST(enXmlAccessors, SubParameterSetMakesOneChildWithOneValue)
{
    enXml root("Root");
    root.SetIntSubParameter("iCount", 3);
    // A second set replaces the child's value instead of adding a second child.
    root.SetIntSubParameter("iCount", -12);
    ASSERT_EQ(root.GetChildCount(), 1);
    const enXml* child = root.FindChild("iCount");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetAttributes().size(), 1u);
    // The value is kept as the child's only attribute, under the key Value, in text form.
    EXPECT_EQ(child->GetAttributes()[0].key, hashstring("Value"));
    EXPECT_EQ(child->GetAttributes()[0].sValue, "-12");
    int32_t value = 0;
    EXPECT_TRUE(root.GetIntSubParameter("iCount", value));
    EXPECT_EQ(value, -12);
}

TEST(enXmlAccessors, OnlyTheFirstChildWithTheKeyCounts)
{
    enXml root("Root");
    // The first iCount child holds no value; the lookup stops there although the second one holds
    // "3".
    root.AddChild("iCount");
    root.AddChild("iCount")->SetStringValue("3");
    int32_t value = 7;
    EXPECT_FALSE(root.GetIntSubParameter("iCount", value));
    // A failed get leaves the output untouched.
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(root.GetIntSubParameter("iMissing", value));
    const std::string fallback = "x";
    // On failure the Ret form returns a reference to the fallback object itself, not to a copy.
    EXPECT_EQ(&root.GetStringSubParameterRet("iCount", fallback), &fallback);
}

TEST(enXmlAccessors, TextFormsAsWritten)
{
    enXml root("Root");
    root.SetIntSubParameter("i", -5);
    root.SetDwordSubParameter("dw", 255);
    root.SetBoolSubParameter("bOn", true);
    root.SetBoolSubParameter("bOff", false);
    root.SetFloatSubParameter("f", 0.1234567f);
    root.SetFloatSubParameter("fBig", 1234567.0f);
    root.SetFloatSubParameter("fSmall", 0.00001f);
    root.SetFloatSubParameter("fWhole", 2.5f);
    root.SetFloatSubParameter("fInt", 999999.0f);
    root.SetFloatSubParameter("fMillion", 1000000.0f);
    root.SetFloatSubParameter("fNegZero", -0.0f);
    root.SetFloatSubParameter("fNeg", -42.0f);
    root.SetVector3SubParameter("p3", CVector3(1.0f, -2.5f, 0.0f));
    root.SetBoxSubParameter("b3", CBox{CVector3(0, 1, 2), CVector3(3, 4, 5)});
    root.SetMatrixSubParameter("m", IdentityMatrix);
    // Floats keep six significant digits, switching to exponent form when needed: 0.1234567 gives
    // 0.123457 and 1234567 gives 1.23457e+06, 999999 still fits as digits, and 1000000 becomes
    // 1e+06. Dwords are written as lower-case hex without a prefix, and matrices as sixteen
    // comma-separated numbers.
    const struct { const char* key; const char* text; } cases[] = {
        {"i", "-5"}, {"dw", "ff"}, {"bOn", "true"}, {"bOff", "false"},
        {"f", "0.123457"}, {"fBig", "1.23457e+06"}, {"fSmall", "1e-05"}, {"fWhole", "2.5"},
        {"fInt", "999999"}, {"fMillion", "1e+06"}, {"fNegZero", "-0"}, {"fNeg", "-42"},
        {"p3", "1,-2.5,0"}, {"b3", "0,1,2,3,4,5"},
        {"m", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string text;
        EXPECT_TRUE(root.GetStringSubParameter(c.key, text));
        EXPECT_EQ(text, c.text);
    }
    float f = 0.0f;
    // Parses the stored text "0.123457", so the float read back differs from the one set.
    root.GetFloatSubParameter("f", f);
    EXPECT_EQ(f, 0.123457f);   // the stored text, not the value that was set
}

TEST(enXmlAccessors, ReadingTexts)
{
    // Every get succeeds on any text. The bool is false only for "false" in any case, so "0", ""
    // and "no" read as true. Ints skip leading spaces and stop at the first non-digit: "  42abc"
    // gives 42, "1.5e2x" gives 1. "99999999999" is clamped to INT32_MAX. The float reads "1.5e2x"
    // as 150.
    const struct { const char* text; bool b; int32_t i; float f; } cases[] = {
        {"false", false, 0, 0.0f}, {"FaLsE", false, 0, 0.0f}, {"0", true, 0, 0.0f},
        {"", true, 0, 0.0f}, {"no", true, 0, 0.0f}, {"  42abc", true, 42, 42.0f},
        {"-7", true, -7, -7.0f}, {"1.5e2x", true, 1, 150.0f}, {"99999999999", true, INT32_MAX, 1e11f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::unique_ptr<enXml> root = WithValue("x", c.text);
        bool    b = !c.b;
        int32_t i = 1234;
        float   f = 1234.0f;
        EXPECT_TRUE(root->GetBoolSubParameter("x", b));
        EXPECT_TRUE(root->GetIntSubParameter("x", i));
        EXPECT_TRUE(root->GetFloatSubParameter("x", f));
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(i, c.i);
        EXPECT_FLOAT_EQ(f, c.f);
    }
}

TEST(enXmlAccessors, DwordReadsHexWithOrWithoutPrefix)
{
    // Hex is read with or without a 0x prefix, in any case, after leading spaces.
    for (const char* text : {"ff", "FF", "0xff", " 0XfF"}) {
        SCOPED_TRACE(text);
        uint32_t value = 0;
        EXPECT_TRUE(WithValue("dw", text)->GetDwordSubParameter("dw", value));
        EXPECT_EQ(value, 255u);
    }
    // "-2" wraps to 0xFFFFFFFE, "+10" is hex 16, and "123456789" overflows 32 bits and saturates
    // at 0xFFFFFFFF. Texts with no hex digits leave the preset 77, yet the call still returns
    // true.
    const struct { const char* text; uint32_t value; } cases[] = {
        {"-2", 0xFFFFFFFEu}, {"+10", 16u}, {"123456789", 0xFFFFFFFFu}, {"ffffffff", 0xFFFFFFFFu},
        {"zz", 77u}, {"", 77u}, {"--1", 77u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 77;
        EXPECT_TRUE(WithValue("dw", c.text)->GetDwordSubParameter("dw", value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(enXmlAccessors, PartialScansKeepTheRest)
{
    CVector3 v(9, 9, 9);
    // Components are read until the text runs out; the rest keep their earlier values, so z stays
    // 9.
    EXPECT_TRUE(WithValue("p3", "1,2")->GetVector3SubParameter("p3", v));
    EXPECT_EQ(v, CVector3(1, 2, 9));
    CBox box{CVector3(7, 7, 7), CVector3(7, 7, 7)};
    // Parsing stops at "x", so only vMin.x and vMin.y change; all of vMax keeps 7.
    EXPECT_TRUE(WithValue("b3", "1, 2,x")->GetBoxSubParameter("b3", box));
    EXPECT_EQ(box.vMin, CVector3(1, 2, 7));
    EXPECT_EQ(box.vMax, CVector3(7, 7, 7));
    CMatrix m = IdentityMatrix;
    // Numbers fill the matrix row by row from m[0][0]; the untouched entries keep the identity's
    // values.
    EXPECT_TRUE(WithValue("m", "5,6")->GetMatrixSubParameter("m", m));
    EXPECT_EQ(m.m[0][0], 5.0f);
    EXPECT_EQ(m.m[0][1], 6.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
}

TEST(enXmlAccessors, AttributeFormAndDefaults)
{
    enXml e("Item");
    e.SetStringAttribute("Name", "Axe");
    e.SetIntAttribute("iCost", 4);
    // Setting an existing key replaces its value in place, keeping the attribute count and order.
    e.SetStringAttribute("Name", "Saw");
    ASSERT_EQ(e.GetAttributes().size(), 2u);
    EXPECT_EQ(e.GetAttributes()[0].sValue, "Saw");
    const std::string fallback = "none";
    EXPECT_EQ(e.GetStringAttributeRet("Name", fallback), "Saw");
    EXPECT_EQ(&e.GetStringAttributeRet("Missing", fallback), &fallback);
    hashstring handle;
    EXPECT_TRUE(e.GetHashStringAttribute("Name", handle));
    EXPECT_EQ(handle, hashstring("Saw"));
    // The Ret form returns the given default when the child is missing.
    EXPECT_TRUE(e.GetBoolSubParameterRet("bMissing", true));
    e.SetStringValue("v");
    std::string value;
    EXPECT_TRUE(e.GetStringValue(value));
    EXPECT_EQ(value, "v");
    EXPECT_EQ(e.GetStringValueRet(fallback), "v");
}

TEST(enXmlTree, CloneAndCopyFromAreDeep)
{
    enXml source("Src");
    source.SetStringAttribute("Name", "s");
    for (const char* tag : {"a", "b", "c"}) {
        source.AddChild(tag)->AddChild("deep")->SetStringValue(tag);
    }
    source.SetFileName(hashstring_filename("src.lbm"));

    enXml parent("Parent");
    enXml* target = parent.AddChild("Target");
    target->AddChild("x");
    target->AddChild("y");
    parent.AddChild("Sibling");
    // CopyFrom replaces tag, attributes and children but keeps the target's place under its parent
    // and among its siblings.
    target->CopyFrom(source);
    EXPECT_EQ(target->GetTag(), hashstring("Src"));
    EXPECT_EQ(target->GetParent(), &parent);
    EXPECT_EQ(target->GetNext()->GetTag(), hashstring("Sibling"));
    ASSERT_EQ(target->GetChildCount(), 3);
    EXPECT_EQ(target->GetFirstChild()->GetTag(), hashstring("a"));
    EXPECT_EQ(target->GetLastChild()->GetTag(), hashstring("c"));
    // The children are new elements, not shared with the source.
    EXPECT_NE(target->GetFirstChild(), source.GetFirstChild());

    // Clone gives a parentless tree that still carries the source's file name and its root's Name.
    std::unique_ptr<enXml> clone = source.Clone();
    EXPECT_EQ(clone->GetParent(), nullptr);
    EXPECT_EQ(clone->GetFileName(), hashstring_filename("src.lbm"));
    EXPECT_EQ(clone->GetRootName(), "s");
    EXPECT_EQ(clone->GetLastChild()->GetFirstChild()->GetStringValueRet(kNone), "c");
}

TEST(enXmlTree, CopyFromOwnDescendant)
{
    enXml root("Root");
    enXml* child = root.AddChild("Child");
    child->SetIntAttribute("iX", 1);
    child->AddChild("Grand");
    // Copying from a descendant of the target must still give the descendant's contents: tag Child
    // with its one child Grand.
    root.CopyFrom(*child);
    EXPECT_EQ(root.GetTag(), hashstring("Child"));
    ASSERT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(root.GetFirstChild()->GetTag(), hashstring("Grand"));
}

TEST(enXmlTree, FileNameAndRootNameLiveOnTheRoot)
{
    enXml root("Doc");
    enXml* leaf = root.AddChild("a")->AddChild("b");
    // The root name is the root's Name attribute, empty while it has none.
    EXPECT_EQ(leaf->GetRootName(), "");
    root.SetStringAttribute("Name", "Hut");
    EXPECT_EQ(leaf->GetRootName(), "Hut");
    // Setting the file name on any element stores it on the root.
    leaf->SetFileName(hashstring_filename("hut.lbm"));
    EXPECT_EQ(root.GetFileName(), hashstring_filename("hut.lbm"));
}

class enXmlFiles : public ::testing::Test
{
protected:
    CTempFolder m_folder;
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
    static std::string Read(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        ReadWholeFile(path, bytes);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(enXmlFiles, SaveWritesTheLbmFileAndLoadReadsIt)
{
    enXml doc("Options");
    doc.SetBoolSubParameter("bFirstLaunch", true);
    doc.SetStringAttribute("Version", "4");
    // Saving under an .xml name writes only the .lbm file beside it.
    ASSERT_TRUE(doc.Save(DiskPathToEnginePath(Path("Options.xml"))));
    EXPECT_FALSE(std::filesystem::exists(Path("Options.xml")));
    ASSERT_TRUE(std::filesystem::exists(Path("Options.lbm")));

    // Load replaces the whole element, so the stale tag and child are gone.
    enXml loaded("Stale");
    loaded.AddChild("old");
    ASSERT_TRUE(loaded.Load(DiskPathToEnginePath(Path("Options.xml"))));
    EXPECT_EQ(loaded.GetTag(), hashstring("Options"));
    EXPECT_EQ(loaded.GetChildCount(), 1);
    EXPECT_TRUE(loaded.GetBoolSubParameterRet("bFirstLaunch", false));
    // The cache names the tree by its canonical path.
    std::string canonical = DiskPathToEnginePath(Path("Options.lbm"));
    NormalizePath(canonical);
    EXPECT_EQ(loaded.GetFileName().str(), canonical);
}

TEST_F(enXmlFiles, ShortNamesFailWithoutWriting)
{
    enXml doc("Doc");
    // Names under three letters fail both ways and map to no disk path.
    EXPECT_FALSE(doc.Save("ab"));
    EXPECT_FALSE(doc.Load("ab"));
    EXPECT_EQ(enXml::DocumentDiskPath("ab"), "");
    // Relative names are taken from the program folder.
    std::string programFolder;
    ASSERT_TRUE(GetDiskPath(GetModuleDirectory(), programFolder));
    if (programFolder.back() != '/') {
        programFolder += '/';
    }
    // A three-letter name is all extension: "xml" becomes the file lbm in the program folder.
    EXPECT_EQ(enXml::DocumentDiskPath("xml"), programFolder + "lbm");
    EXPECT_EQ(enXml::DocumentDiskPath("Intro.XML"), programFolder + "Intro.lbm");
}

TEST_F(enXmlFiles, RefusedTreeKeepsTheOldFile)
{
    const std::string old = m_folder.WriteFile("Profiles.lbm", "previous");
    enXml doc("Profiles");
    // An empty name makes the save fail before the existing file is replaced, so its old text
    // stays.
    doc.AddChild("Profile")->AddChild(hashstring());   // an empty name the reader would refuse
    CLogCapture capture;
    EXPECT_FALSE(doc.Save(DiskPathToEnginePath(Path("Profiles.xml"))));
    EXPECT_TRUE(capture.Contains("an element without a name"));
    EXPECT_EQ(Read(old), "previous");
}

TEST_F(enXmlFiles, FailedWriteKeepsTheOldFile)
{
    // A folder where the file should be: the rename fails even for root.
    std::filesystem::create_directories(Path("Options.lbm/keep"));
    // A folder already at Options.lbm makes the final rename fail.
    enXml doc("Options");
    CLogCapture capture;
    EXPECT_FALSE(doc.Save(DiskPathToEnginePath(Path("Options.xml"))));
    // The blocking folder survives the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(Path("Options.lbm/keep")));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()), 1);
}

TEST_F(enXmlFiles, LoadOfMissingOrDamagedFileLogsAndKeepsTheElement)
{
    enXml doc("Options");
    ASSERT_TRUE(doc.Save(DiskPathToEnginePath(Path("Options.xml"))));
    std::string bytes = Read(Path("Options.lbm"));
    // One flipped bit in byte 3 of a saved file makes it fail its checksum when loaded.
    bytes[3] ^= 0x20;
    m_folder.WriteFile("Damaged.lbm", bytes);

    for (const char* name : {"Missing.xml", "Damaged.xml"}) {
        SCOPED_TRACE(name);
        enXml target("Keep");
        target.AddChild("child");
        CLogCapture capture;
        EXPECT_FALSE(target.Load(DiskPathToEnginePath(Path(name))));
        // The failure line names the path exactly as it was passed to Load.
        EXPECT_TRUE(capture.Contains("Failed to load XML: " + DiskPathToEnginePath(Path(name))));
        EXPECT_EQ(target.GetTag(), hashstring("Keep"));
        EXPECT_EQ(target.GetChildCount(), 1);
    }
    CLogCapture capture;
    enXml target;
    // A load of the damaged file logs the checksum as the reason.
    target.Load(DiskPathToEnginePath(Path("Damaged.xml")));
    EXPECT_TRUE(capture.Contains("wrong checksum"));
}

namespace {

char   g_exitFolder[64];   // plain bytes: still there while the program exits
// Made with new and never deleted, so it is still alive when the exit handler runs.
enXml* g_exitDocument = nullptr;

// Runs after every static object made since it was registered is gone, as
// the destructor of an object made early (the model cache, holding its
// metrics) does.
void SaveWhileExiting()
{
    const std::string folder = g_exitFolder;
    // This save runs after the static objects made during the first save have been destroyed.
    const bool saved   = g_exitDocument->Save(DiskPathToEnginePath(folder + "/Options.xml"));
    const bool written = std::filesystem::exists(folder + "/Options.lbm");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // _Exit skips the rest of the exit processing; code 0 only if the save reported success and
    // the file exists, otherwise 3.
    std::_Exit(saved && written ? 0 : 3);
}

}  // namespace

// An object made before the first save and dying while the program exits
// saves its document then: the save must not need anything that the first
// save left in a static object, which is gone by then.
TEST(enXmlSaveAtExit, ASaveWorksAfterTheStaticObjectsMadeLaterAreGone)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";   // a fresh process: no save ran in it yet
    // The handler is registered before the first save, so it runs after everything that save
    // created statically is gone; codes 2 and 4 mark failed setup, not the save under test.
    EXPECT_EXIT(
        {
            std::snprintf(g_exitFolder, sizeof(g_exitFolder), "/tmp/ostrel-save-XXXXXX");
            if (!mkdtemp(g_exitFolder)) {
                std::_Exit(2);
            }
            g_exitDocument = new enXml("Options");
            g_exitDocument->SetBoolSubParameter("bFirstLaunch", true);
            const std::string path = DiskPathToEnginePath(std::string(g_exitFolder) + "/Options.xml");
            std::atexit(SaveWhileExiting);
            enXml first("Options");
            first.SetBoolSubParameter("bFirstLaunch", false);
            if (!first.Save(path)) {
                std::_Exit(4);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
