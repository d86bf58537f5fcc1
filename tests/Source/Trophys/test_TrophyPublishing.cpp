/*
 * Drives PublishTrophyLevels end to end against a loopback HTTP server. The configuration comes
 * from the packed PublishTrophys document in a temporary program folder. The trophy state comes
 * from Game\\Trophys in the broker, which the fixture empties before and after each test. Each
 * test writes levels and stamps, calls the function with a login and password, then checks the
 * substituted request, the return value and errorText.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Source/Trophys/TrophyPublishing.h"
#include "Source/Trophys/TrophySender.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Trophys/PublishingTestSupport.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CLoopbackHttpServer.h"
#include "tests/support/CTempFolder.h"

namespace {

using eBehaviour = CLoopbackHttpServer::eBehaviour;

// This list decides what is published: an identifier set in the broker but absent here, such as
// Unlisted, is never sent.
const std::vector<std::string> kTrophies = {"Fisher", "Pearler", "Runner", "Farmer", "Cook"};

// A program folder of its own with a broker holding the trophies' state.
class PublishingTest : public ::testing::Test
{
protected:
    PublishingTest()
    {
        CPlatformFolders::SetTestProgramFolder(m_program.Path());
        CBroker::Instance().DeleteChildren();
    }
    ~PublishingTest() override
    {
        CBroker::Instance().DeleteChildren();
        CPlatformFolders::ResetTestFolders();
    }

    // The packed document the cache reads ("PublishTrophys.lbm").
    void WriteConfig(const std::map<std::string, std::string>& keys) const
    {
        enXml config(hashstring("PublishTrophys"));
        for (const auto& key : keys) {
            config.SetStringSubParameter(hashstring(key.first.c_str()), key.second);
        }
        // An ASSERT inside a void helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(config.Save(GetModuleDirectory() + "PublishTrophys.xml"));
    }
    std::map<std::string, std::string> Config(const CLoopbackHttpServer& server) const
    {
        // All four keys are needed; emptying any one of them means nothing is sent.
        return {{"Server", server.Address()}, {"Path", "/publish.php"}, {"game_id", "ostrel2"}, {"game_version", "1.0"}};
    }

    static void SetLevel(const std::string& id, int32_t level, int32_t newLevel)
    {
        // iLevel is the committed level and iNewLevel the awarded one; publishing goes by the
        // awarded one, so Pearler at 1 and 2 sends silver.
        CBroker::Instance().SetIntSubParameter("Game\\Trophys\\" + id + "\\iLevel", level);
        CBroker::Instance().SetIntSubParameter("Game\\Trophys\\" + id + "\\iNewLevel", newLevel);
    }
    static void SetTime(const std::string& id, int level, const std::string& time)
    {
        // Each level has its own stamp key, for example sLevel3GotTime for gold.
        CBroker::Instance().SetStringSubParameter(
            "Game\\Trophys\\" + id + "\\sLevel" + std::to_string(level) + "GotTime", time);
    }

    CTempFolder m_program;
    CLogCapture m_log;
};

TEST_F(PublishingTest, EveryGotLevelIsSentWithTheTimeOfTheLevelAwarded)
{
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "ok\nCODE=0&URL=x"));
    WriteConfig(Config(server));
    SetLevel("Fisher", 3, 3);   // gold awarded directly: one stamp
    SetTime("Fisher", 3, "07/03/09 08:05:09");
    SetLevel("Pearler", 1, 2);  // silver not yet committed
    SetTime("Pearler", 1, "01/01/10 00:00:01");
    SetTime("Pearler", 2, "02/01/10 00:00:02");
    SetLevel("Runner", 0, 1);   // no stamp at all
    SetLevel("Farmer", 0, 0);
    SetLevel("Unlisted", 3, 3);

    std::string errorText;
    // Worked through: Fisher, awarded 3, sends bronze, silver and gold, each with the only stamp
    // there is, level 3's. Runner at 1 with no stamp sends "No time!". Farmer at 0 and the
    // unlisted identifier send nothing.
    EXPECT_TRUE(PublishTrophyLevels(kTrophies, "hero", "Pa55word", errorText));
    // errorText keeps "Unknown error" even on success, so only the return value shows the outcome.
    EXPECT_EQ(errorText, "Unknown error");

    std::string digest;
    MakePublishDigest("Pa55word", digest);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind from position 0 returns 0 only when the request begins with this line, so this is a
    // starts-with check.
    EXPECT_EQ(requests[0].rfind("POST /publish.php HTTP/1.0\r\n", 0), 0u);
    // The body is substituted on the wire; undoing the substitution gives the plain XML, in which
    // the password appears only as its digest.
    EXPECT_EQ(UndoSubstitution(CLoopbackHttpServer::BodyOf(requests[0])),
              "<DATA><GAME id=\"ostrel2\"/><USER login=\"hero\" pass=\"" + digest + "\" />"
              "<TROPHY param0=\"Fisher_Bronze\" param1=\"07/03/09 08:05:09\"/>"
              "<TROPHY param0=\"Fisher_Silver\" param1=\"07/03/09 08:05:09\"/>"
              "<TROPHY param0=\"Fisher_Gold\" param1=\"07/03/09 08:05:09\"/>"
              "<TROPHY param0=\"Pearler_Bronze\" param1=\"01/01/10 00:00:01\"/>"
              "<TROPHY param0=\"Pearler_Silver\" param1=\"02/01/10 00:00:02\"/>"
              "<TROPHY param0=\"Runner_Bronze\" param1=\"No time!\"/></DATA>");
    // Publishing leaves the trophies as they were.
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\Trophys\\Pearler\\iLevel", -1), 1);
}

TEST_F(PublishingTest, AnIncompleteConfigurationSendsNothing)
{
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    SetLevel("Fisher", 1, 1);
    for (const char* emptied : {"Server", "Path", "game_id", "game_version"}) {
        SCOPED_TRACE(emptied);
        auto keys     = Config(server);
        // Each pass empties one key while the other three stay valid.
        keys[emptied] = "";
        WriteConfig(keys);
        std::string errorText;
        EXPECT_FALSE(PublishTrophyLevels(kTrophies, "hero", "pw", errorText));
        EXPECT_EQ(errorText, "Unknown error");
    }
    // None of the four calls opened a connection, so the configuration is checked before anything
    // is sent.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(PublishingTest, OnlyThePackedDocumentConfiguresIt)
{
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    SetLevel("Fisher", 1, 1);
    // A text file under the ".xml" name is not what the document cache reads.
    m_program.WriteFile("PublishTrophys.xml", "<PublishTrophys><Server Value=\"" + server.Address()
                                                  + "\"/><Path Value=\"/p\"/><game_id Value=\"g\"/>"
                                                    "<game_version Value=\"1\"/></PublishTrophys>");
    std::string errorText;
    // Without the packed document the call fails exactly as it does with an incomplete
    // configuration.
    EXPECT_FALSE(PublishTrophyLevels(kTrophies, "hero", "pw", errorText));
    EXPECT_EQ(errorText, "Unknown error");
    EXPECT_EQ(server.Connections(), 0);

    WriteConfig(Config(server));
    // errorText is reused here; the return value and the single connection show that the packed
    // document is read.
    EXPECT_TRUE(PublishTrophyLevels(kTrophies, "hero", "pw", errorText));
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(PublishingTest, NoTrophiesOrARefusalComeBackAsTextKeys)
{
    std::string errorText;
    {
        CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
        WriteConfig(Config(server));
        SetLevel("Farmer", 0, 0);
        // Farmer at level 0 is the only state, so there is nothing to send and the failure comes
        // before any connection.
        EXPECT_FALSE(PublishTrophyLevels(kTrophies, "hero", "pw", errorText));
        EXPECT_EQ(errorText, "pub_notrophys");
        EXPECT_EQ(server.Connections(), 0);
    }
    // Committed 1 and awarded 0 is enough to get past the no-trophies check, so each case below
    // reaches the server.
    SetLevel("Cook", 1, 0);
    const struct
    {
        const char* answer;
        const char* text;
    } cases[] = {{"x\nCODE=2&URL=", "pub_res_wrongpassword"}, {"x\nCODE=42&URL=", "UNKNOWN ERROR"}};
    // Code 2 maps to the wrong-password key; the unknown code 42 gives the upper-case "UNKNOWN
    // ERROR", unlike the "Unknown error" left on success.
    for (const auto& c : cases) {
        CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, c.answer));
        WriteConfig(Config(server));
        EXPECT_FALSE(PublishTrophyLevels(kTrophies, "hero", "pw", errorText));
        EXPECT_EQ(errorText, c.text);
    }
}

TEST_F(PublishingTest, ALoginWithAnEscapedCharacterOrANonAsciiByte)
{
    SetLevel("Fisher", 1, 1);
    {
        CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
        WriteConfig(Config(server));
        std::string errorText;
        EXPECT_TRUE(PublishTrophyLevels(kTrophies, "\"<&", "pw", errorText));
        const std::string body = UndoSubstitution(CLoopbackHttpServer::BodyOf(server.Requests().at(0)));
        // The login's quote, less-than and ampersand arrive as character references.
        EXPECT_NE(body.find("<USER login=\"&quot;&lt;&amp;\" pass=\""), std::string::npos) << body;
    }
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    WriteConfig(Config(server));
    std::string errorText;
    // A byte above 127 in the login fails the substitution, so nothing is sent and errorText is
    // the invalid-data key.
    EXPECT_FALSE(PublishTrophyLevels(kTrophies, "h\xc3\xa9ro", "pw", errorText));
    EXPECT_EQ(errorText, "pub_res_invaliddata");
    EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
