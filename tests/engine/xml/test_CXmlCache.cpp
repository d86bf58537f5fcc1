/*
 * Tests the process-wide XML document cache, which hands out shared document trees. Each test
 * writes binary documents as loose .lbm files into its own temporary program folder, or packs them
 * into a group file, then asks the cache for them by .xml name. It checks which tree comes back,
 * whether lookups share one tree, and which lines are logged. The fixture points the platform
 * folders at the test's folder before any lookup. Afterwards it closes the group file, restores
 * the debug log level and resets the folders. DocumentBytes builds a one-value document and
 * ValueOf reads that value back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/files/CGroupFile.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"
#include "tools/grp/GroupFileWriter.h"

namespace {

// Builds a root element with a single iValue sub-parameter and returns its binary document bytes;
// a failed write is reported as a test failure, but the bytes are still returned.
std::vector<uint8_t> DocumentBytes(const char* rootTag, int value)
{
    enXml root(rootTag);
    root.SetIntSubParameter("iValue", value);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(BinaryXmlWriteDocument(root, bytes));
    return bytes;
}

int ValueOf(const CXmlCache::tDocument& document)
{
    int32_t value = -1;
    // Gives -1 both for a null document and for one without a readable iValue, so tests only store
    // values other than -1.
    return document && document->GetIntSubParameter("iValue", value) ? value : -1;
}

// A program folder of its own with the program's group file opened in it.
// The cache and the group file are the program's single instances: every
// test works in a folder no other test uses, so entries never meet.
class XmlCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must run before any lookup: relative names resolve against the program folder, and the
        // cache singleton keeps entries across tests, so each test needs a folder of its own.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        // Some tests raise the level to 4 to see cache-miss lines; TearDown puts the saved level
        // back.
        m_savedLevel = CDebugLog::Instance().GetDebugInfoLevel();
    }
    void TearDown() override
    {
        // Closes whatever OpenArchive opened, so the next test starts with no group file; the
        // cache itself is not emptied here.
        CGroupFile::Instance().Close();
        CDebugLog::Instance().SetDebugInfoLevel(m_savedLevel);
        CPlatformFolders::ResetTestFolders();
    }

    void WriteLoose(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        m_folder.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    // Opens a Data.grp holding these members at the program folder's root.
    void OpenArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
    {
        tGroupWriterFolder root;
        for (const auto& member : members) {
            // Every member goes in at the archive's root under its name as given, so differing
            // case such as GROUPONLY.LBM tests case-blind lookup.
            root.files.push_back({member.first, std::string(), member.second});
        }
        std::string error;
        ASSERT_TRUE(WriteGroupFile(root, m_folder.Path() + "/Data.grp", error)) << error;
        // Opened by a name relative to the program folder, which SetUp pointed at the temporary
        // folder.
        ASSERT_TRUE(CGroupFile::Instance().Open("Data.grp"));
    }
    // The absolute, normalized path that the cache reports as a document's file name and in its
    // log lines; tests pass the lower-case name the cache reports, e.g. Intro.xml is reported as
    // the canonical form of intro.lbm.
    static std::string Canonical(const std::string& relative)
    {
        std::string path = MakeAbsolutePath(relative);
        NormalizePath(path);
        return path;
    }

    CTempFolder m_folder;
    CXmlCache&  m_cache = CXmlCache::Instance();
    int         m_savedLevel = 1;
};

}  // namespace

TEST_F(XmlCache, NamesOfOneFileShareOneTreeReadOnce)
{
    WriteLoose("Intro.lbm", DocumentBytes("Scene", 1));
    // The last three letters of the name are replaced by lbm, so Intro.xml is read from Intro.lbm.
    const CXmlCache::tDocument first = m_cache.GetDocument("Intro.xml");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetTag(), hashstring("Scene"));
    EXPECT_EQ(first->GetFileName().str(), Canonical("intro.lbm"));

    // With the file gone and logging at level 4, the next lookups can only be served from the
    // cache, and the empty capture shows that no miss or read was logged.
    std::filesystem::remove(m_folder.Path() + "/Intro.lbm");
    CDebugLog::Instance().SetDebugInfoLevel(4);
    CLogCapture capture;
    EXPECT_EQ(m_cache.GetDocument("INTRO.XML").get(), first.get());
    EXPECT_EQ(m_cache.GetDocument(MakeAbsolutePath("intro.foo")).get(), first.get());   // any last three letters
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(XmlCache, ShortNames)
{
    // A three-letter name is all extension: xml maps to the file named lbm.
    WriteLoose("lbm", DocumentBytes("Three", 3));
    EXPECT_EQ(ValueOf(m_cache.GetDocument("xml")), 3);

    CDebugLog::Instance().SetDebugInfoLevel(4);
    CLogCapture capture;
    // Names shorter than three letters fail, and neither they nor Remove on them log anything,
    // even at level 4.
    EXPECT_FALSE(m_cache.GetDocument("ab"));
    EXPECT_FALSE(m_cache.GetDocument(""));
    m_cache.Remove("ab");
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(XmlCache, LooseFileFirstThenTheGroupFile)
{
    std::vector<uint8_t> damaged = DocumentBytes("Doc", 10);
    // One flipped bit in byte 4 makes the document fail its checksum, as the warnings below
    // expect.
    damaged[4] ^= 0x01;
    const std::vector<uint8_t> empty;
    WriteLoose("Both.lbm", DocumentBytes("Doc", 1));
    WriteLoose("Damaged.lbm", damaged);
    WriteLoose("DamagedOnly.lbm", damaged);
    OpenArchive({{"Both.lbm", DocumentBytes("Doc", 2)},
                 {"GROUPONLY.LBM", DocumentBytes("Doc", 3)},
                 {"Damaged.lbm", DocumentBytes("Doc", 4)},
                 {"Empty.lbm", empty},
                 {"Broken.lbm", damaged}});

    CLogCapture capture;
    // A loose file wins over a group member of the same name: value 1, not the member's 2.
    EXPECT_EQ(ValueOf(m_cache.GetDocument("Both.xml")), 1);
    // Found only in the group file, under an upper-case member name.
    EXPECT_EQ(ValueOf(m_cache.GetDocument("GroupOnly.xml")), 3);
    EXPECT_TRUE(capture.Lines().empty());

    // A damaged loose file gives way to the member, with a warning.
    EXPECT_EQ(ValueOf(m_cache.GetDocument("Damaged.xml")), 4);
    EXPECT_TRUE(capture.Contains("Warning: the loose document " + Canonical("damaged.lbm") + " is damaged (wrong checksum)"));
    EXPECT_FALSE(capture.Contains("Failed to load XML"));

    capture.Clear();
    for (const char* name : {"DamagedOnly.xml", "Empty.xml", "Broken.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m_cache.GetDocument(name));
        EXPECT_TRUE(capture.Contains(std::string("Failed to load XML: ") + name));
    }
    // Only DamagedOnly has a loose file; Empty and Broken exist only as members.
    EXPECT_EQ(capture.Count("Warning: the loose document"), 1);   // DamagedOnly's
    // The damaged member says why before its failure line; the empty one
    // holds no document, which the failure line says.
    EXPECT_EQ(capture.Count("Warning: the group file's document "), 1);
    EXPECT_TRUE(capture.Contains("Warning: the group file's document " + Canonical("broken.lbm") +
                                 " is damaged (wrong checksum)"));
}

TEST_F(XmlCache, AMissingDocumentIsAskedForAgainEachTime)
{
    CDebugLog::Instance().SetDebugInfoLevel(4);
    CLogCapture capture;
    // A miss is not remembered: each lookup searches again and logs both the miss and the failure.
    EXPECT_FALSE(m_cache.GetDocument("Nowhere.xml"));
    EXPECT_FALSE(m_cache.GetDocument("Nowhere.xml"));
    EXPECT_EQ(capture.Count("XML Cache miss with " + Canonical("nowhere.lbm")), 2);
    EXPECT_EQ(capture.Count("Failed to load XML: Nowhere.xml"), 2);

    // Once the file exists it is read, and from then on no miss is logged.
    WriteLoose("Nowhere.lbm", DocumentBytes("Doc", 5));
    EXPECT_EQ(ValueOf(m_cache.GetDocument("Nowhere.xml")), 5);
    capture.Clear();
    EXPECT_EQ(ValueOf(m_cache.GetDocument("Nowhere.xml")), 5);
    EXPECT_FALSE(capture.Contains("XML Cache miss"));
}

TEST_F(XmlCache, SaveDropsTheEntryButNotTheTreesHeldByLoaders)
{
    enXml options("Options");
    options.SetIntSubParameter("iValue", 1);
    // Saving Options.xml writes Options.lbm in the program folder, which the cache then reads.
    ASSERT_TRUE(options.Save("Options.xml"));
    const CXmlCache::tDocument held = m_cache.GetDocument("Options.xml");
    ASSERT_EQ(ValueOf(held), 1);

    options.SetIntSubParameter("iValue", 2);
    // Saving again drops the cache entry, so the next lookup reads the new file.
    ASSERT_TRUE(options.Save("Options.xml"));
    const CXmlCache::tDocument fresh = m_cache.GetDocument("Options.xml");
    EXPECT_EQ(ValueOf(fresh), 2);
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(ValueOf(held), 1);   // still a whole tree: the loader's reference keeps it

    // Remove matches names regardless of case.
    m_cache.Remove("OPTIONS.XML");
    EXPECT_EQ(ValueOf(fresh), 2);
    m_cache.Remove("Options.xml");   // a second time: nothing there, nothing happens
}

TEST_F(XmlCache, LoadCopiesTheCachedTree)
{
    WriteLoose("Scenes/Game.lbm", DocumentBytes("Scene", 7));
    enXml copy;
    // Load accepts backslashes and gives the element its own copy of the cached tree.
    ASSERT_TRUE(copy.Load("Scenes\\Game.xml"));
    EXPECT_EQ(copy.GetTag(), hashstring("Scene"));
    EXPECT_EQ(copy.GetFileName().str(), Canonical("scenes\\game.lbm"));
    // Editing the copy leaves the cached tree's value at 7.
    copy.SetIntSubParameter("iValue", 8);
    EXPECT_EQ(ValueOf(m_cache.GetDocument("scenes/game.xml")), 7);

    enXml untouched("Keep");
    // A failed Load leaves the element as it was.
    EXPECT_FALSE(untouched.Load("Scenes\\Missing.xml"));
    EXPECT_EQ(untouched.GetTag(), hashstring("Keep"));
}

TEST_F(XmlCache, DocumentsNamedAsTheyAre)
{
    WriteLoose("Levels/Island.cache", DocumentBytes("LevelCache", 9));
    // GetDocumentAsIs keeps the given extension instead of swapping it for lbm.
    EXPECT_EQ(ValueOf(m_cache.GetDocumentAsIs("Levels\\Island.cache")), 9);
    CLogCapture capture;
    EXPECT_FALSE(m_cache.GetDocumentAsIs("Levels\\Other.cache"));
    EXPECT_TRUE(capture.Contains("Failed to load XML: Levels\\Other.cache"));
}

TEST_F(XmlCache, PathsOfEqualHashAreToldApart)
{
    // The name hash adds rotated bytes: swapping bytes four apart keeps it.
    ASSERT_EQ(HashString(Canonical("abcde.lbm")), HashString(Canonical("ebcda.lbm")));
    // Both names hash alike, so the cache can only keep them apart by comparing whole paths.
    WriteLoose("abcde.lbm", DocumentBytes("Doc", 1));
    WriteLoose("ebcda.lbm", DocumentBytes("Doc", 2));
    const CXmlCache::tDocument first  = m_cache.GetDocument("abcde.xml");
    const CXmlCache::tDocument second = m_cache.GetDocument("ebcda.xml");
    EXPECT_EQ(ValueOf(first), 1);
    EXPECT_EQ(ValueOf(second), 2);

    // Removing one of the two colliding entries leaves the other cached; the removed one is read
    // again as a new tree.
    m_cache.Remove("ebcda.xml");
    EXPECT_EQ(m_cache.GetDocument("abcde.xml").get(), first.get());
    EXPECT_NE(m_cache.GetDocument("ebcda.xml").get(), second.get());
}
