/*
 * Tests the lbm tool, run as a separate process inside a temporary folder, through its two
 * commands: compile (text XML to the binary form) and dump (binary back to indented text). Results
 * are checked against the program's own code: enXml::Load reads the tool's output, and
 * BinaryXmlWriteDocument gives the bytes the tool must match exactly. The tests also fix the exit
 * codes: 0 on success, 1 when an input or output file is bad, and 2 for a usage error.
 */
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/xml/BinaryXml.h"
#include "engine/files/Paths.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"

namespace {

// Every test starts the tool through this helper; the folder is handed on to RunTool together with
// the arguments.
tToolRun RunLbm(const CTempFolder& folder, const std::vector<std::string>& args)
{
    return RunTool(OSTREL_LBM, args, folder);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in void functions; a
    // failed read still fails the test with the path in the message, and the caller goes on with
    // whatever bytes holds.
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// Default passed to the ...Ret getters, so a key the document lacks yields this value instead of
// the expected text and the comparison fails.
const std::string kNone;

}  // namespace

// The compiled fixture must load through the program's own loader, with every typed value reading
// back as the exact text listed in cases.
TEST(lbmFixtures, BuildCompiledTextLoadsInTheProgram)
{
    enXml doc;
    // Load takes an engine path, so the fixture's disk path is converted first.
    ASSERT_TRUE(doc.Load(DiskPathToEnginePath(std::string(OSTREL_LBM_FIXTURES) + "/Sample.xml")));
    EXPECT_EQ(doc.GetTag(), hashstring("Entity"));
    EXPECT_EQ(doc.GetRootName(), "Hut");
    // One entry per prefix kind the fixture uses (f, i, dw, b, p3, b3, s) and one without a
    // prefix; the float shows as 1.23457, six significant digits.
    const struct { const char* key; const char* text; } cases[] = {
        {"fSpeed", "1.23457"}, {"iCount", "-12"}, {"dwColor", "ff8000"}, {"bVisible", "true"},
        {"bHidden", "false"}, {"p3Origin", "1,2.5,-3"}, {"b3LocalBB", "-1,-1,-1,1,1,1"},
        {"sTitle", "H\xC3\xBCtte & Hof"}, {"Notes", "kept as text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(doc.GetStringSubParameterRet(c.key, kNone), c.text);
    }
    std::string file;
    ASSERT_NE(doc.FindChild("Model"), nullptr);
    EXPECT_TRUE(doc.FindChild("Model")->GetStringSubParameter("FileName", file));
    EXPECT_EQ(file, "Models\\Hut.x");
    // The inner FindChild is only reached when AIList exists, so a missing list fails the ASSERT
    // below and is never dereferenced.
    const enXml* ai = doc.FindChild("AIList") ? doc.FindChild("AIList")->FindChild("AI") : nullptr;
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetStringAttributeRet("fSpeed", kNone), "2");   // attributes stay text

    enXml tree;
    // A fixture in a subfolder must load as well.
    EXPECT_TRUE(tree.Load(DiskPathToEnginePath(std::string(OSTREL_LBM_FIXTURES) + "/Entities/Tree.xml")));
    EXPECT_NE(tree.FindChild("SubEntityList"), nullptr);
}

// Compiling text must give the same bytes the program's writer gives for the same tree; the XML
// comment and the whitespace between elements leave no trace in the output.
TEST(lbmCompile, SameBytesAsTheProgramsWriter)
{
    CTempFolder folder;
    const std::string in = folder.WriteFile("Doc.xml",
        "<Options Version=\"4\">\n"
        "  <!-- comment -->\n"
        "  <bFirstLaunch Value=\"true\"/>\n"
        "  <fVolume Value=\"0.75\"/>\n"
        "  <Profile Name=\"Ann\"><iSlot Value=\"2\"/></Profile>\n"
        "</Options>\n");
    const tToolRun run = RunLbm(folder, {"compile", in, folder.Path() + "/Doc.lbm"});
    ASSERT_EQ(run.iExit, 0) << run.sErr;

    // Hand-built copy of the text: ordinary attributes become string attributes, and each
    // element's Value attribute becomes that element's string value.
    enXml root("Options");
    root.SetStringAttribute("Version", "4");
    root.AddChild("bFirstLaunch")->SetStringValue("true");
    root.AddChild("fVolume")->SetStringValue("0.75");
    enXml* profile = root.AddChild("Profile");
    profile->SetStringAttribute("Name", "Ann");
    profile->AddChild("iSlot")->SetStringValue("2");
    std::vector<uint8_t> expected;
    ASSERT_TRUE(BinaryXmlWriteDocument(root, expected));
    EXPECT_EQ(ReadBytes(folder.Path() + "/Doc.lbm"), expected);
}

// The build compiles a folder in one run: every good pair is written, a bad
// one fails the run without a file, and a pair cut in half is a usage error.
TEST(lbmCompile, ManyPairsInOneRun)
{
    CTempFolder folder;
    const std::string a   = folder.WriteFile("A.xml", "<A x=\"1\"/>");
    const std::string bad = folder.WriteFile("Bad.xml", "<A><B></A>");
    const std::string b   = folder.WriteFile("B.xml", "<B y=\"2\"/>");
    const tToolRun run = RunLbm(folder, {"compile", a, folder.Path() + "/A.lbm", bad, folder.Path() + "/Bad.lbm",
                                         b, folder.Path() + "/B.lbm"});
    // One bad pair is enough for exit 1, even though the other two pairs compile.
    EXPECT_EQ(run.iExit, 1);
    EXPECT_NE(run.sErr.find("Bad.xml:1:"), std::string::npos) << run.sErr;
    std::vector<uint8_t> bytes;
    // A failed compile leaves no Bad.lbm behind.
    EXPECT_FALSE(ReadWholeFile(folder.Path() + "/Bad.lbm", bytes));
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        enXml doc;
        ASSERT_TRUE(doc.Load(DiskPathToEnginePath(folder.Path() + "/" + name + ".xml")));
        EXPECT_EQ(doc.GetTag(), hashstring(name));
    }

    // Three paths after compile leave a pair unfinished: exit 2, and not even the complete first
    // pair is written, so the arguments are checked before any compile starts.
    const tToolRun odd = RunLbm(folder, {"compile", a, folder.Path() + "/A2.lbm", b});
    EXPECT_EQ(odd.iExit, 2);
    EXPECT_FALSE(ReadWholeFile(folder.Path() + "/A2.lbm", bytes));
}

// Dumping a binary file gives fixed indented text, and compiling that text again yields the same
// tree.
TEST(lbmDump, IndentedTextThatCompilesBackToTheSameBytes)
{
    CTempFolder folder;
    const std::string lbm = std::string(OSTREL_LBM_FIXTURES) + "/Sample.lbm";
    const tToolRun dump = RunLbm(folder, {"dump", lbm});
    ASSERT_EQ(dump.iExit, 0) << dump.sErr;
    // The dump writes each element value as a Value attribute, indents two spaces per level,
    // escapes & as &amp;, and puts a space before every />.
    EXPECT_EQ(dump.sOut,
              "<?xml version=\"1.0\"?>\n"
              "<Entity Name=\"Hut\">\n"
              "  <Model>\n"
              "    <FileName Value=\"Models\\Hut.x\" />\n"
              "  </Model>\n"
              "  <fSpeed Value=\"1.23457\" />\n"
              "  <iCount Value=\"-12\" />\n"
              "  <dwColor Value=\"ff8000\" />\n"
              "  <bVisible Value=\"true\" />\n"
              "  <bHidden Value=\"false\" />\n"
              "  <p3Origin Value=\"1,2.5,-3\" />\n"
              "  <b3LocalBB Value=\"-1,-1,-1,1,1,1\" />\n"
              "  <sTitle Value=\"H\xC3\xBCtte &amp; Hof\" />\n"
              "  <Notes Value=\"kept as text\" />\n"
              "  <AIList>\n"
              "    <AI Class=\"CAIMove\" fSpeed=\"2\" />\n"
              "  </AIList>\n"
              "</Entity>\n");

    // text -> lbm -> text -> lbm: the dumped text holds the read values, so
    // compiling it again reproduces the tree the program read.
    const std::string text = folder.WriteFile("Again.xml", dump.sOut);
    ASSERT_EQ(RunLbm(folder, {"compile", text, folder.Path() + "/Again.lbm"}).iExit, 0);
    enXml first, second;
    ASSERT_TRUE(first.Load(DiskPathToEnginePath(lbm)));
    ASSERT_TRUE(second.Load(DiskPathToEnginePath(folder.Path() + "/Again.lbm")));
    std::vector<uint8_t> a, b;
    // Both loaded trees are serialised again with the same writer and those byte streams are
    // compared, so what must match is the tree each file loads as.
    ASSERT_TRUE(BinaryXmlWriteDocument(first, a));
    ASSERT_TRUE(BinaryXmlWriteDocument(second, b));
    EXPECT_EQ(a, b);
    // Dumping the recompiled file gives back the same text, so dump followed by compile changes
    // nothing.
    EXPECT_EQ(RunLbm(folder, {"dump", folder.Path() + "/Again.lbm"}).sOut, dump.sOut);
}

// Each bad input gives exit 1, an error message containing the expected words, and no output file.
TEST(lbmErrors, BadInputGivesAMessageAndNoFile)
{
    const struct { const char* name; const char* text; const char* message; } cases[] = {
        {"malformed", "<Options><bX Value=\"1\"></Options>", "Doc.xml:1:"},
        {"text content", "<Options>\n  loose words\n</Options>", "Doc.xml:1: text inside 'Options'"},
        {"twice the same attribute", "<Options a=\"1\" a=\"2\"/>", "attribute 'a' given twice"},
        {"two roots", "<A/><B/>", "a second root element"},
        {"no root", "<!-- nothing -->", "No document element found"},
        {"too long a name", nullptr, "longer than 32767 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so a Doc.lbm left by one case cannot hide a stray file from the
        // next.
        CTempFolder folder;
        // A null text stands for a 40000-byte attribute value, over the 32767-byte limit the
        // message names.
        const std::string text = c.text ? c.text : "<Options a=\"" + std::string(40000, 'x') + "\"/>";
        const std::string in   = folder.WriteFile("Doc.xml", text);
        const tToolRun run = RunLbm(folder, {"compile", in, folder.Path() + "/Doc.lbm"});
        EXPECT_EQ(run.iExit, 1);
        EXPECT_NE(run.sErr.find(c.message), std::string::npos) << run.sErr;
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(ReadWholeFile(folder.Path() + "/Doc.lbm", bytes));
    }
}

TEST(lbmErrors, DamagedOrMissingFilesAndUsage)
{
    CTempFolder folder;
    std::vector<uint8_t> bytes = ReadBytes(std::string(OSTREL_LBM_FIXTURES) + "/Sample.lbm");
    // Flipping bit 0x10 of the middle byte must be caught by the checksum; the dump then prints
    // nothing to standard output.
    bytes[bytes.size() / 2] ^= 0x10;
    const std::string damaged = folder.WriteFile("Damaged.lbm", std::string(bytes.begin(), bytes.end()));

    tToolRun run = RunLbm(folder, {"dump", damaged});
    EXPECT_EQ(run.iExit, 1);
    EXPECT_NE(run.sErr.find("is damaged: wrong checksum"), std::string::npos) << run.sErr;
    EXPECT_TRUE(run.sOut.empty());

    run = RunLbm(folder, {"dump", folder.Path() + "/Missing.lbm"});
    EXPECT_EQ(run.iExit, 1);
    EXPECT_NE(run.sErr.find("cannot read"), std::string::npos);
    // A missing source file is a file error (exit 1), not a usage error.
    run = RunLbm(folder, {"compile", folder.Path() + "/Missing.xml", folder.Path() + "/x.lbm"});
    EXPECT_EQ(run.iExit, 1);
    // Writing into a folder that does not exist also gives exit 1.
    run = RunLbm(folder, {"compile", OSTREL_LBM_SOURCES "/Sample.xml", folder.Path() + "/no/such/folder/x.lbm"});
    EXPECT_EQ(run.iExit, 1);
    // An unknown command is a usage error: exit 2 and the usage text.
    run = RunLbm(folder, {"frobnicate"});
    EXPECT_EQ(run.iExit, 2);
    EXPECT_NE(run.sErr.find("usage:"), std::string::npos);
}
