#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine/files/FileIO.h"
#include "engine/xml/BinaryXml.h"
#include "engine/files/Paths.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"

extern char** environ;

namespace {

struct tRun
{
    int         iExit = -1;
    std::string sOut;
    std::string sErr;
};

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Runs lbm with the arguments, its output caught in files of `folder`.
tRun RunLbm(const CTempFolder& folder, std::vector<std::string> args)
{
    args.insert(args.begin(), OSTREL_LBM);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const std::string out = folder.Path() + "/stdout.txt";
    const std::string err = folder.Path() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    tRun  run;
    pid_t pid = 0;
    if (posix_spawn(&pid, OSTREL_LBM, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.iExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.sOut = ReadText(out);
    run.sErr = ReadText(err);
    return run;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

const std::string kNone;

}  // namespace

TEST(lbmFixtures, BuildCompiledTextLoadsInTheProgram)
{
    enXml doc;
    ASSERT_TRUE(doc.Load(DiskPathToEnginePath(std::string(OSTREL_LBM_FIXTURES) + "/Sample.xml")));
    EXPECT_EQ(doc.GetTag(), hashstring("Entity"));
    EXPECT_EQ(doc.GetRootName(), "Hut");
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
    const enXml* ai = doc.FindChild("AIList") ? doc.FindChild("AIList")->FindChild("AI") : nullptr;
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetStringAttributeRet("fSpeed", kNone), "2");   // attributes stay text

    enXml tree;
    EXPECT_TRUE(tree.Load(DiskPathToEnginePath(std::string(OSTREL_LBM_FIXTURES) + "/Entities/Tree.xml")));
    EXPECT_NE(tree.FindChild("SubEntityList"), nullptr);
}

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
    const tRun run = RunLbm(folder, {"compile", in, folder.Path() + "/Doc.lbm"});
    ASSERT_EQ(run.iExit, 0) << run.sErr;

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

TEST(lbmDump, IndentedTextThatCompilesBackToTheSameBytes)
{
    CTempFolder folder;
    const std::string lbm = std::string(OSTREL_LBM_FIXTURES) + "/Sample.lbm";
    const tRun dump = RunLbm(folder, {"dump", lbm});
    ASSERT_EQ(dump.iExit, 0) << dump.sErr;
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
    ASSERT_TRUE(BinaryXmlWriteDocument(first, a));
    ASSERT_TRUE(BinaryXmlWriteDocument(second, b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(RunLbm(folder, {"dump", folder.Path() + "/Again.lbm"}).sOut, dump.sOut);
}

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
        CTempFolder folder;
        const std::string text = c.text ? c.text : "<Options a=\"" + std::string(40000, 'x') + "\"/>";
        const std::string in   = folder.WriteFile("Doc.xml", text);
        const tRun run = RunLbm(folder, {"compile", in, folder.Path() + "/Doc.lbm"});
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
    bytes[bytes.size() / 2] ^= 0x10;
    const std::string damaged = folder.WriteFile("Damaged.lbm", std::string(bytes.begin(), bytes.end()));

    tRun run = RunLbm(folder, {"dump", damaged});
    EXPECT_EQ(run.iExit, 1);
    EXPECT_NE(run.sErr.find("is damaged: wrong checksum"), std::string::npos) << run.sErr;
    EXPECT_TRUE(run.sOut.empty());

    run = RunLbm(folder, {"dump", folder.Path() + "/Missing.lbm"});
    EXPECT_EQ(run.iExit, 1);
    EXPECT_NE(run.sErr.find("cannot read"), std::string::npos);
    run = RunLbm(folder, {"compile", folder.Path() + "/Missing.xml", folder.Path() + "/x.lbm"});
    EXPECT_EQ(run.iExit, 1);
    run = RunLbm(folder, {"compile", OSTREL_LBM_SOURCES "/Sample.xml", folder.Path() + "/no/such/folder/x.lbm"});
    EXPECT_EQ(run.iExit, 1);
    run = RunLbm(folder, {"frobnicate"});
    EXPECT_EQ(run.iExit, 2);
    EXPECT_NE(run.sErr.find("usage:"), std::string::npos);
}
