/*
 * Checks the frontend manager's link openers against a temporary program folder. Web links must be
 * http or https URLs, and local links must resolve to an existing file inside the program folder.
 * The same checks must hold when the links arrive as broker messages or come from the affiliate
 * file. Each case clears the launched list and the log first, so its expectations count only what
 * that case caused: an allowed link appears once in launched, and a refused one launches nothing
 * and adds exactly one refusal line.
 */
#include <unistd.h>

#include "tests/engine/frontend/FrontendTestWorld.h"

#include "engine/files/Paths.h"
#include "engine/platform/shell/CPlatformDesktop.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/support/CTempFolder.h"

// A program folder of the test's own, holding a file, a folder, a neighbour
// folder outside it and a symbolic link that leads out.
class FrontendLinks : public FrontendWorld
{
protected:
    // Builds root/bin as the program folder, with Docs/Manual.pdf and Readme.txt inside it.
    // secret.txt sits beside it, and bin2/Other.txt sits in a neighbour folder whose name begins
    // with bin, so a comparison by string prefix alone would count bin2 as inside.
    FrontendLinks()
    {
        m_program = m_root.Path() + "/bin";
        m_root.WriteFile("bin/Docs/Manual.pdf", "pdf");
        m_root.WriteFile("bin/Readme.txt", "readme");
        m_root.WriteFile("secret.txt", "outside");
        m_root.WriteFile("bin2/Other.txt", "neighbour");
        // bin/Escape.txt is a symbolic link to the outside secret.txt; symlink returns 0 when the
        // link is made.
        EXPECT_EQ(symlink((m_root.Path() + "/secret.txt").c_str(), (m_program + "/Escape.txt").c_str()), 0);
        // From here on the manager resolves local links against bin instead of the real program
        // folder.
        CPlatformFolders::SetTestProgramFolder(m_program);
    }
    // Undoes the program-folder override so later tests see the default folders.
    ~FrontendLinks() override { CPlatformFolders::ResetTestFolders(); }

    CTempFolder m_root;
    std::string m_program;
};

TEST_F(FrontendLinks, WebLinksOpenOnlyHttpAndHttps)
{
    // Allowed: either scheme in any letter case, followed by a host. Refused: an empty host, other
    // schemes, text that reads as a command-line option, empty input, and any space or control
    // character, including a leading space.
    const struct { const char* url; bool opens; } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/scores?a=1&b=2", true},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-help", false},
        {"", false},
        {"ftp://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--x", false},
        {" http://example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        launched.clear();
        m_log.Clear();
        EXPECT_EQ(Manager().OpenWebLink(c.url), c.opens);
        EXPECT_EQ(launched, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(m_log.Count("Refused to open the web link"), c.opens ? 0 : 1);
    }
}

TEST_F(FrontendLinks, LocalLinksOpenOnlyFilesInsideTheProgramFolder)
{
    // Backslashes act as separators, and "." and ".." are resolved before the check. Refused are
    // paths that climb out, the neighbour bin2, a link whose target is outside, a folder, a
    // missing file, a drive-lettered absolute path and empty input.
    const struct { const char* path; const char* opens; } cases[] = {
        {"Readme.txt", "/Readme.txt"},
        {"Docs\\Manual.pdf", "/Docs/Manual.pdf"},
        {"Docs\\..\\Readme.txt", "/Readme.txt"},
        {".\\Docs\\.\\Manual.pdf", "/Docs/Manual.pdf"},
        {"..\\secret.txt", nullptr},
        {"..\\bin2\\Other.txt", nullptr},
        {"Docs\\..\\..\\secret.txt", nullptr},
        {"Escape.txt", nullptr},          // a link that leads outside
        {"Docs", nullptr},                // a folder
        {"Missing.txt", nullptr},
        {"C:\\etc\\passwd", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        launched.clear();
        m_log.Clear();
        EXPECT_EQ(Manager().OpenLocalLink(c.path), c.opens != nullptr);
        if (c.opens) {
            // The expected target is built on the real path of bin, since the temporary folder may
            // itself sit behind links; realpath with a null buffer allocates its result, hence the
            // free.
            char* real = realpath(m_program.c_str(), nullptr);
            // A failure here ends the whole test and skips the remaining cases.
            ASSERT_NE(real, nullptr);
            EXPECT_EQ(launched, std::vector<std::string>{std::string(real) + c.opens});
            free(real);
        } else {
            EXPECT_TRUE(launched.empty());
            EXPECT_EQ(m_log.Count("Refused to open the local link"), 1);
        }
    }
}

TEST_F(FrontendLinks, LinkMessagesGoThroughTheSameChecks)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    // Two allowed and two refused links go through the message broker; only the allowed ones
    // launch, in the order they were posted.
    board.PostMessageText("OpenWebLink(https://example.org/)", -1);
    board.PostMessageText("OpenWebLink(file:///etc/passwd)", -1);
    board.PostMessageText("OpenLocalLink(Readme.txt)", -1);
    board.PostMessageText("OpenLocalLink(..\\secret.txt)", -1);
    for (int tick = 0; tick < 4; ++tick) {
        Frame();
    }
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], "https://example.org/");
    // Only the tail is compared, because the real path in front of bin varies from run to run.
    EXPECT_NE(launched[1].find("/bin/Readme.txt"), std::string::npos);
    EXPECT_EQ(m_log.Count("Refused to open"), 2);
}

TEST_F(FrontendLinks, HighScoreLinkComesFromAffiliateXml)
{
    // No file, then a root without the attribute: nothing, silently.
    EXPECT_FALSE(Manager().OpenHighScoreLink());
    // An Affiliate root without a HighScoreLink attribute gives no link, and this is not logged as
    // a warning or a refusal.
    enXml root(hashstring("Affiliate"));
    ASSERT_TRUE(root.Save(GetModuleDirectory() + "Affiliate.xml"));
    EXPECT_FALSE(Manager().OpenHighScoreLink());
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(m_log.Count("Warning"), 0);
    EXPECT_EQ(m_log.Count("Refused"), 0);

    const struct { const char* link; bool opens; } cases[] = {
        {"https://scores.example.org/", true},
        {"file:///home", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        launched.clear();
        enXml withLink(hashstring("Affiliate"));
        withLink.AppendAttribute(hashstring("HighScoreLink"), c.link);
        ASSERT_TRUE(withLink.Save(GetModuleDirectory() + "Affiliate.xml"));
        CMessagesBroker::Instance().PostMessageText("OpenHighScoreLink()", -1);
        Frame();
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u);
    }
    // The file link is refused by the web-link check, whose log line quotes the link.
    EXPECT_EQ(m_log.Count("Refused to open the web link \"file:///home\""), 1);
}

// The desktop opener's own last line of defence; none of these starts a
// process.
TEST_F(FrontendLinks, DesktopOpenerRefusesOptionsAndControlCharacters)
{
    // Empty, option-like and control-character targets are each refused with exactly one log line.
    for (const char* target : {"", "-help", "--version", "http://a/\nb", "/tmp/a\tb"}) {
        SCOPED_TRACE(target);
        m_log.Clear();
        EXPECT_FALSE(OpenWithDesktop(target));
        EXPECT_EQ(m_log.Count("OpenWithDesktop: refused to open"), 1);
    }
}
