/*
 * Tests the pieces of TrophySender on their own, then together. The password digest, the
 * substitution table with CryptXML, the escaped XML from GenerateXML, ParseAnswer and the
 * result-code keys are checked directly. SendTrophys is then run against a loopback server that
 * answers plainly, in parts, late, not at all or by closing. A sender is filled with SetHeader and
 * AddTrophyRecord, then generates or sends, and Clear empties it; the fixture raises the log level
 * to capture the sender's lines and restores it and the HTTP timeouts afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Source/Trophys/TrophySender.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/http/CPlatformHttp.h"
#include "tests/Source/Trophys/PublishingTestSupport.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CLoopbackHttpServer.h"

namespace {

using eBehaviour = CLoopbackHttpServer::eBehaviour;

// Wraps the out-parameter call so digests can be compared inline.
std::string Digest(const std::string& text)
{
    std::string digest;
    MakePublishDigest(text, digest);
    return digest;
}

// The sender's log lines at every level; the timeouts back to normal after.
class SenderTest : public ::testing::Test
{
protected:
    SenderTest() : m_level(CDebugLog::Instance().GetDebugInfoLevel())
    {
        CDebugLog::Instance().SetDebugInfoLevel(2);
    }
    ~SenderTest() override
    {
        CDebugLog::Instance().SetDebugInfoLevel(m_level);
        // Reset even when a test already did so, so shortened timeouts never reach the next test.
        CPlatformHttp::ResetTimeouts();
    }

    void Fill(TrophySender& sender, const std::string& login = "hero") const
    {
        sender.SetHeader(login, "Pa55word", "ostrel2", "1.0");
        sender.AddTrophyRecord("Fisher_Bronze", "07/03/09 08:05:09");
        sender.AddTrophyRecord("Fisher_Silver", "08/03/09 10:00:00");
    }

    const int   m_level;
    CLogCapture m_log;
};

TEST(PublishDigest, KnownValuesAndTheSixtyFourByteBlock)
{
    // The documented vectors (docs/trophy-publishing.md): the service
    // computes the same.
    EXPECT_EQ(Digest(""), "cd13b5ab31242a74f4b5fc6e335616c0");
    EXPECT_EQ(Digest("secret"), "526ca91547d6503e907fe7ad6580d9f");

    const std::string sixtyFour = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Only the first 64 bytes count: a 65th byte changes nothing, while changing the 64th does.
    EXPECT_EQ(Digest(sixtyFour + "X"), Digest(sixtyFour));
    EXPECT_NE(Digest(sixtyFour.substr(0, 63) + "X"), Digest(sixtyFour));
    // Input is zero-filled to the 64-byte block, so an empty password gives the same digest as 64
    // NUL bytes.
    EXPECT_EQ(Digest(""), Digest(std::string(64, '\0')));   // zero-filled

    std::set<std::string> seen;
    for (const std::string& password : std::vector<std::string>{"", "a", "b", "secret", "secreu", sixtyFour, std::string("\xc3\xa9t\xc3\xa9")}) {
        const std::string digest = Digest(password);
        EXPECT_GE(digest.size(), 4u);
        EXPECT_LE(digest.size(), 32u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
        // All seven passwords give distinct digests, including ones that differ by a single
        // letter.
        EXPECT_TRUE(seen.insert(digest).second) << password;
    }
}

TEST(Substitution, TheTableIsAPermutationSoEveryByteCanBeUndone)
{
    std::set<int> targets(std::begin(TrophySender::kSubstitution), std::end(TrophySender::kSubstitution));
    // 96 distinct values whose smallest is 32 and largest is 127 must be each of 32 to 127 exactly
    // once, so the table is a permutation and the inverse built in UndoSubstitution loses nothing.
    EXPECT_EQ(targets.size(), 96u);
    EXPECT_EQ(*targets.begin(), 32);
    EXPECT_EQ(*targets.rbegin(), 127);
}

TEST(Substitution, CharactersAreReplacedAndLineFeedsAndTabsSpelledOut)
{
    // By hand from the documented table.
    std::string text = "<DATA> \n\t~\x7f";
    std::string error;
    ASSERT_TRUE(TrophySender::CryptXML(text, error));
    // Eleven bytes go in and thirteen come out: line feed and tab each become a backslash pair,
    // and the other nine bytes are replaced one for one.
    EXPECT_EQ(text, "OmZLZ *\\n\\t\x7fH");

    std::string printable;
    for (int c = 32; c < 128; ++c) {
        printable += static_cast<char>(c);
    }
    std::string crypted = printable;
    ASSERT_TRUE(TrophySender::CryptXML(crypted, error));
    EXPECT_EQ(UndoSubstitution(crypted), printable);
}

TEST(Substitution, AnyOtherCodeStopsItWithItsPosition)
{
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"abc\xc3\xa9", "symbol (\xc3) invalid. index is: 3"},
        {"\x01", std::string("symbol (\x01) invalid. index is: 0")},
        {"line\r\n", "symbol (\r) invalid. index is: 4"},
        {std::string("a\0b", 3), std::string("symbol (\0) invalid. index is: 1", 31)},
    };
    // Anything outside 32 to 127 other than line feed and tab fails at the first such byte; in
    // "line\r\n" the carriage return stops it at index 4, before the line feed is reached.
    for (const auto& c : cases) {
        std::string text = c.text;
        std::string error;
        EXPECT_FALSE(TrophySender::CryptXML(text, error));
        // The message holds the raw byte and its index; the NUL case builds both strings with
        // explicit lengths, 3 and 31, so they are not cut at the zero byte.
        EXPECT_EQ(error, c.error);
        // A failed call leaves the text as it was.
        EXPECT_EQ(text, c.text);
    }
}

TEST(TrophySenderRequest, TheGoldenRequestWithEveryValueEscaped)
{
    TrophySender sender;
    sender.SetHeader("a\"<&'>b", "pw", "game&1", "1.0");
    sender.AddTrophyRecord("Fisher_Bronze", "07/03/09 08:05:09");
    sender.AddTrophyRecord("Odd<Id>_Gold", "line\nand\ttab");
    std::string text;
    // GenerateXML escapes quote, less-than, ampersand, apostrophe and greater-than in the login,
    // game id, record id and time, and writes line feed and tab as &#10; and &#9;; the version
    // passed to SetHeader does not appear in the request.
    sender.GenerateXML(text);
    EXPECT_EQ(text, "<DATA><GAME id=\"game&amp;1\"/><USER login=\"a&quot;&lt;&amp;&apos;&gt;b\" pass=\"" + Digest("pw")
                        + "\" /><TROPHY param0=\"Fisher_Bronze\" param1=\"07/03/09 08:05:09\"/>"
                          "<TROPHY param0=\"Odd&lt;Id&gt;_Gold\" param1=\"line&#10;and&#9;tab\"/></DATA>");

    // Long values are sent whole.
    sender.Clear();
    // A 9000-byte login passes through untruncated, and a header with no records still yields a
    // closed DATA element.
    const std::string longLogin(9000, 'L');
    sender.SetHeader(longLogin, "pw", "g", "1");
    sender.GenerateXML(text);
    EXPECT_NE(text.find("login=\"" + longLogin + "\""), std::string::npos);
    EXPECT_EQ(text, "<DATA><GAME id=\"g\"/><USER login=\"" + longLogin + "\" pass=\"" + Digest("pw") + "\" /></DATA>");

    sender.Clear();
    EXPECT_TRUE(sender.GetLogin().empty());
    EXPECT_FALSE(sender.HasPasswordDigest());
    EXPECT_TRUE(sender.GetRecords().empty());
}

TEST(TrophySenderAnswer, TheCodeAfterTheFirstLineFeed)
{
    const struct
    {
        const char* answer;
        int32_t     code;
    } cases[] = {
        {"anything at all\nCODE=0&URL=http://x/y", 0},
        {"CODE=2&URL=x", 2},                 // one line only
        {"CODE=6", 6},                       // the URL is not needed
        {"\r\nCODE=1&URL=", 1},
        {"first\r\nCODE=-3&URL=", -3},
        {"x\nCODE=2147483647", 2147483647},
        {"x\nCODE=-2147483648", -2147483647 - 1},
        {"x\nCODE=2147483648", 4},           // out of range
        {"x\nCODE=99999999999999999999", 4},
        {"x\nCODE=", 4},
        {"x\nCODE=&URL=1", 4},
        {"x\nOK CODE=0", 4},
        {"CODE=0\nCODE=1", 1},               // the first line is always skipped
        {"CODE=0\nhello", 4},
        {"", 4},
        {"\n", 4},
    };
    for (const auto& c : cases) {
        // ParseAnswer skips everything up to and including the first line feed, if there is one,
        // then needs CODE= right there, followed by a 32-bit number that ends at & or at the end
        // of the text. A missing number, any text before CODE=, an overflow or an empty answer all
        // give 4, the not-accepted code; a carriage return before the line feed is skipped along
        // with the first line.
        EXPECT_EQ(TrophySender::ParseAnswer(c.answer), c.code) << c.answer;
    }
}

TEST_F(SenderTest, CodesHaveTextKeysAndAnUnknownCodeIsLogged)
{
    const char* const keys[] = {"pub_res_success",     "pub_res_needauthentication", "pub_res_wrongpassword",
                                "pub_res_noconnection", "pub_res_notaccepted",       "pub_res_invaliddata",
                                "pub_res_socketnotcreated", "pub_res_systemerror",   "pub_res_timeout"};
    for (int32_t code = 0; code <= 8; ++code) {
        // Codes 0 to 8 index the keys in order, so 3 is no-connection, 4 not-accepted, 5
        // invalid-data and 8 timeout.
        EXPECT_EQ(TrophySender::ConvertResultCodeToString(code), keys[code]);
    }
    EXPECT_TRUE(m_log.Lines().empty());
    for (const int32_t code : {9, -1}) {
        EXPECT_EQ(TrophySender::ConvertResultCodeToString(code), "UNKNOWN ERROR");
        EXPECT_TRUE(m_log.Contains("TrophySender::ConvertResultCodeToString: Incorrect return code "
                                   + std::to_string(code) + "."));
    }
}

TEST_F(SenderTest, TheServiceGetsTheSubstitutedRequestAndNoSecretIsLogged)
{
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "hello\nCODE=0&URL=u"));
    TrophySender        sender;
    Fill(sender);
    std::string expected;
    sender.GenerateXML(expected);
    const std::string digest = Digest("Pa55word");
    // The plain request holds the digest, so the log checks below show that it was kept out of the
    // log.
    ASSERT_NE(expected.find(digest), std::string::npos);

    EXPECT_EQ(sender.SendTrophys(server.Address(), "/publish"), 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body = CLoopbackHttpServer::BodyOf(requests[0]);
    // The sent body has no readable markup; undoing the substitution gives the generated text
    // exactly.
    EXPECT_EQ(body.find("<DATA>"), std::string::npos);
    EXPECT_EQ(UndoSubstitution(body), expected);

    // The digest is gone once sent; the records stay until the next Clear.
    EXPECT_FALSE(sender.HasPasswordDigest());
    EXPECT_EQ(sender.GetRecords().size(), 2u);

    // Only the markers are logged, once each; the loop below checks that neither the digest, nor
    // the password, nor the plain XML, nor the sent body appears.
    EXPECT_EQ(m_log.Count("----TrophySender::GenerateAndCryptXML DATA-BEGIN----------"), 1);
    EXPECT_EQ(m_log.Count("----TrophySender::GenerateAndCryptXML DATA-END------------"), 1);
    // The server's answer is logged whole, line feed included.
    EXPECT_EQ(m_log.Count("TrophySender::SendTrophys: Server response: hello\nCODE=0&URL=u"), 1);
    for (const std::string& secret : {digest, std::string("Pa55word"), std::string("<DATA>"), body}) {
        EXPECT_FALSE(m_log.Contains(secret)) << secret;
    }
}

TEST_F(SenderTest, EachAnswerGivesItsCode)
{
    const std::string bigUrl(5000, 'u');
    const struct
    {
        const char* name;
        eBehaviour  behaviour;
        std::string answer;
        int32_t     code;
    } cases[] = {
        {"second line", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "x\nCODE=0&URL=u"), 0},
        {"one line", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=2&URL=u"), 2},
        {"no code", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "x\nWELCOME"), 4},
        {"HTTP 500 with a body", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(500, "err\nCODE=7&URL="), 7},
        {"HTTP 404 without a code", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(404, "<html>gone</html>"), 4},
        {"split", eBehaviour::Split, CLoopbackHttpServer::MakeAnswer(200, "line\nCODE=1&URL=u"), 1},
        {"delayed", eBehaviour::Delayed, CLoopbackHttpServer::MakeAnswer(200, "line\nCODE=6&URL=u"), 6},
        {"5 KB", eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "x\nCODE=3&URL=" + bigUrl), 3},
        {"no answer", eBehaviour::NoAnswer, "", 8},
        {"closed at once", eBehaviour::CloseAtOnce, "", 8},
    };
    // Each case gets a fresh server and sender. The code is read from the body whatever the HTTP
    // status, so 500 with CODE=7 gives 7 and 404 without a code gives 4. Split and delayed answers
    // are read whole, a 5000-byte URL makes no difference, and no answer or an early close gives
    // 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackHttpServer server(c.behaviour, c.answer);
        TrophySender        sender;
        Fill(sender);
        EXPECT_EQ(sender.SendTrophys(server.Address(), "/publish"), c.code);
        EXPECT_EQ(server.Connections(), 1);
        // The digest is dropped whether the send succeeded or not.
        EXPECT_FALSE(sender.HasPasswordDigest());
    }
}

TEST_F(SenderTest, AStalledServiceTimesOutAndNothingListeningIsNoConnection)
{
    {
        // Shortened timeouts for the stalled server; the destructor resets them as well.
        CPlatformHttp::SetTestTimeouts(2000, 300);
        CLoopbackHttpServer server(eBehaviour::Stall);
        TrophySender        sender;
        Fill(sender);
        // A stall ends in 8, logged as a failed request.
        EXPECT_EQ(sender.SendTrophys(server.Address(), "/publish"), 8);
        EXPECT_TRUE(m_log.Contains("TrophySender::SendTrophys: Error! Request failed: "));
        // Reset inside the block so the refused connection below runs with full timeouts.
        CPlatformHttp::ResetTimeouts();
    }
    // Full timeouts: refused at once, so no connection rather than a timeout.
    TrophySender sender;
    Fill(sender);
    EXPECT_EQ(sender.SendTrophys("127.0.0.1:" + std::to_string(CLoopbackHttpServer::FindClosedPort()), "/publish"),
              3);
    EXPECT_TRUE(m_log.Contains("TrophySender::SendTrophys: Error! No connection: "));
    EXPECT_EQ(TrophySender::ConvertResultCodeToString(3), "pub_res_noconnection");
}

TEST_F(SenderTest, ALoginTheSubstitutionRefusesSendsNothing)
{
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    TrophySender        sender;
    Fill(sender, "h\xc3\xa9ro");
    // The byte above 127 fails the substitution before any connection, giving 5, and the digest is
    // still dropped.
    EXPECT_EQ(sender.SendTrophys(server.Address(), "/publish"), 5);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_FALSE(sender.HasPasswordDigest());
    // Index 40, traced: <DATA> takes 6 bytes, the GAME element with its seven-byte game id takes
    // 20, and <USER login=" takes 13, so h sits at 39 and the bad byte at 40.
    EXPECT_TRUE(m_log.Contains("TrophySender::GenerateAndCryptXML: Error: symbol (\xc3) invalid. index is: 40"));
    EXPECT_TRUE(m_log.Contains("TrophySender::SendTrophys: Error! Failed to generate or crypt data."));
    EXPECT_EQ(TrophySender::ConvertResultCodeToString(5), "pub_res_invaliddata");
}

}  // namespace
