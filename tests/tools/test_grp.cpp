/*
 * Drives the group-file tool, the program at OSTREL_GRP, through RunTool in a fresh temporary
 * folder for each test, and checks its exit codes and printed output. The tests cover packing a
 * folder and listing or extracting members, refusing damaged files and wrong usage, and listing a
 * group file the build made. A round trip has the engine save documents, the tool pack them, and
 * the engine load them back from the group file and from loose files. Exit 0 is success, 1 a
 * failure on the files, 2 a command line the tool rejects.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/CGroupFile.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CToolRun.h"

namespace {

tToolRun RunGrp(const CTempFolder& folder, const std::vector<std::string>& args)
{
    return RunTool(OSTREL_GRP, args, folder);
}

class GrpTool : public ::testing::Test
{
protected:
    CTempFolder m_folder;
    // A path inside the test's folder; Path("in") is the folder that gets packed.
    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }
};

}  // namespace

TEST_F(GrpTool, PacksListsAndExtracts)
{
    m_folder.WriteFile("in/Data/Models/Tree.X", "tree");
    m_folder.WriteFile("in/Data/Models/tree.x", "lower");   // the same name once lower-cased
    m_folder.WriteFile("in/Intro.lbm", "intro");
    m_folder.WriteFile("in/Empty.txt", "");
    // pack takes the folder to pack and the group file to write.
    ASSERT_EQ(RunGrp(m_folder, {"pack", Path("in"), Path("Data.grp")}).iExit, 0);

    const tToolRun list = RunGrp(m_folder, {"list", Path("Data.grp")});
    EXPECT_EQ(list.iExit, 0) << list.sErr;
    // Each member is listed as its name, lower-cased with backslash separators, then a tab and its
    // size; Tree.X and tree.x stay separate members under one name.
    EXPECT_EQ(list.sOut, "empty.txt\t0\n"
                         "intro.lbm\t5\n"
                         "data\\models\\tree.x\t4\n"
                         "data\\models\\tree.x\t5\n");

    // The first of equal names wins, found in any case and with either separator.
    ASSERT_EQ(RunGrp(m_folder, {"extract", Path("Data.grp"), "DATA/Models\\TREE.x", Path("out.x")}).iExit, 0);
    EXPECT_EQ(ReadText(Path("out.x")), "tree");
    ASSERT_EQ(RunGrp(m_folder, {"extract", Path("Data.grp"), "Empty.txt", Path("empty.out")}).iExit, 0);
    // A zero-length member still produces an output file.
    EXPECT_TRUE(std::filesystem::exists(Path("empty.out")));

    // A folder's name is not a member, so the lookup fails with exit 1.
    const tToolRun missing = RunGrp(m_folder, {"extract", Path("Data.grp"), "data\\models", Path("x")});
    EXPECT_EQ(missing.iExit, 1);
    EXPECT_NE(missing.sErr.find("no member data\\models"), std::string::npos);
}

TEST_F(GrpTool, DamagedFilesAndWrongUsage)
{
    m_folder.WriteFile("in/a.x", "aaaa");
    ASSERT_EQ(RunGrp(m_folder, {"pack", Path("in"), Path("Data.grp")}).iExit, 0);
    // A valid group file, which each case damages in one way.
    const std::string good = ReadText(Path("Data.grp"));

    // Dropping the last byte, setting the first byte to 7 and setting the byte at offset 26 to
    // 0xFF each break the file; "hello" is no group file at all.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 1), "Wrong suffix signature"},
        {"version 7", std::string("\x07", 1) + good.substr(1), "Wrong version of the group file 7i."},
        {"member past the end", good.substr(0, 26) + std::string("\xFF", 1) + good.substr(27), "past the end"},
        {"not a group file", "hello", "Wrong version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.WriteFile("Bad.grp", c.bytes);
        // Both commands must reject each damaged file alike: exit 1, the specific message plus the
        // general one, and nothing on stdout.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", Path("Bad.grp")},
              std::vector<std::string>{"extract", Path("Bad.grp"), "a.x", Path("out.x")}}) {
            const tToolRun run = RunGrp(m_folder, args);
            EXPECT_EQ(run.iExit, 1);
            EXPECT_NE(run.sErr.find(c.message), std::string::npos) << run.sErr;
            EXPECT_NE(run.sErr.find("not a usable group file"), std::string::npos);
            EXPECT_TRUE(run.sOut.empty());
        }
        // A failed extract must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(Path("out.x")));
    }

    // Packing into a file inside the folder being packed is refused.
    const tToolRun inside = RunGrp(m_folder, {"pack", Path("in"), Path("in/Data.grp")});
    EXPECT_EQ(inside.iExit, 1);
    EXPECT_NE(inside.sErr.find("lies inside the folder it would pack"), std::string::npos);
    EXPECT_EQ(RunGrp(m_folder, {"pack", Path("missing"), Path("x.grp")}).iExit, 1);
    // A missing source folder fails without creating the group file.
    EXPECT_FALSE(std::filesystem::exists(Path("x.grp")));
    // A missing argument and an unknown command are usage errors, exit 2.
    EXPECT_EQ(RunGrp(m_folder, {"list"}).iExit, 2);
    EXPECT_EQ(RunGrp(m_folder, {"unpack", Path("Data.grp")}).iExit, 2);
}

TEST_F(GrpTool, TheBuildPacksFolders)
{
    // OSTREL_GRP_FIXTURE is a group file made by the build, and its listing is checked exactly.
    const tToolRun list = RunGrp(m_folder, {"list", OSTREL_GRP_FIXTURE});
    EXPECT_EQ(list.iExit, 0) << list.sErr;
    EXPECT_EQ(list.sOut, "readme.txt\t21\n"
                         "models\\tree.x\t17\n"
                         "scripts\\start.lub\t10\n");
}

// The whole road: documents saved by the program, packed by the tool into
// the program folder's Data.grp, loaded back from it and from loose files,
// loose first.
TEST_F(GrpTool, DocumentsLoadFromThePackedDataAndLooseFilesLooseFirst)
{
    // data/Scenes receives the documents to pack, program/Scenes the loose copy that must win.
    std::filesystem::create_directories(Path("data/Scenes"));
    std::filesystem::create_directories(Path("program/Scenes"));
    for (const char* name : {"Intro", "Menu"}) {
        enXml scene("Scene");
        scene.SetStringSubParameter("sFrom", "group");
        // Both scenes are saved with sFrom set to group, through an engine path made from the disk
        // path.
        ASSERT_TRUE(scene.Save(DiskPathToEnginePath(Path(std::string("data/Scenes/") + name + ".xml"))));
    }
    ASSERT_EQ(RunGrp(m_folder, {"pack", Path("data"), Path("program/Data.grp")}).iExit, 0);

    // From here the engine's paths resolve below program, where the loose Intro and Data.grp are
    // found.
    CPlatformFolders::SetTestProgramFolder(Path("program"));
    enXml loose("Scene");
    loose.SetStringSubParameter("sFrom", "loose");
    ASSERT_TRUE(loose.Save("Scenes\\Intro.xml"));
    ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));

    // Intro exists both loose and packed and must come from the loose file; Menu exists only in
    // the group and is found despite other case and a forward slash.
    const struct
    {
        const char* name;
        const char* from;
    } cases[] = {{"Scenes\\Intro.xml", "loose"}, {"SCENES/menu.xml", "group"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enXml document;
        ASSERT_TRUE(document.Load(c.name));
        std::string from;
        EXPECT_TRUE(document.GetStringSubParameter("sFrom", from));
        EXPECT_EQ(from, c.from);
    }
    // The open group file and the test program folder are global, so both are undone for later
    // tests.
    CGroupFile::Instance().Close();
    CPlatformFolders::ResetTestFolders();
}
