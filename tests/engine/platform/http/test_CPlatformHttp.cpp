/*
 * Drives CPlatformHttp::Post against CLoopbackHttpServer, a local server whose eBehaviour chooses
 * how it answers, and checks both the request it received and the returned tHttpAnswer. The result
 * separates three cases: Answered, Failed (a connection with no usable answer), and NoConnection
 * (a refused connection or a failed TLS handshake). The HttpTest fixture resets the timeouts after
 * each test, because SetTestTimeouts changes them for every later Post. MakeUrl is checked on its
 * own, for how a server and a path join into one URL.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/http/CPlatformHttp.h"
#include "tests/support/CLoopbackHttpServer.h"

namespace
{
using eBehaviour = CLoopbackHttpServer::eBehaviour;

// Builds the post every test sends. Only the server and the body vary, and the body is sent
// exactly as given.
tHttpPost MakePost(const std::string& server, const std::string& body = "a=1&b=2")
{
    tHttpPost post;
    post.sServer    = server;
    post.sPath      = "/trophys/upload.php";
    post.sUserAgent = "TROPHYSENDER";
    post.sBody      = body;
    return post;
}

class HttpTest : public ::testing::Test
{
protected:
    // Undoes SetTestTimeouts so that short timeouts from one test do not reach the next.
    ~HttpTest() override { CPlatformHttp::ResetTimeouts(); }
};
}   // namespace

TEST_F(HttpTest, ThePostIsHttp10WithItsHeadersAndTheRawBody)
{
    const std::string answer = "line one\nCODE=0&URL=x";
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, answer));
    ASSERT_TRUE(server.IsListening());
    // Percent signs, plus, space and a control byte must reach the server unchanged, and
    // Content-Length counts these raw bytes.
    const std::string body = "%41+ &=\x7f raw";   // nothing is form-encoded

    const tHttpAnswer got = CPlatformHttp::Post(MakePost(server.Address(), body));
    ASSERT_EQ(got.result, eHttpPostResult::Answered) << got.sError;
    EXPECT_EQ(got.iStatus, 200);
    EXPECT_EQ(got.sBody, answer);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("POST /trophys/upload.php HTTP/1.0\r\n", 0), 0u) << request;
    for (const std::string& header : std::vector<std::string>{
             "User-Agent: TROPHYSENDER\r\n", "Accept: */*\r\n", "Content-Type: application/x-www-form-urlencoded\r\n",
          "Host: " + server.Address() + "\r\n", "Content-Length: " + std::to_string(body.size()) + "\r\n"}) {
        EXPECT_NE(request.find(header), std::string::npos) << header << request;
    }
    // Equal first and last positions mean the Accept header appears exactly once.
    EXPECT_EQ(request.find("Accept: */*"), request.rfind("Accept: */*"));   // replaced, not doubled
    EXPECT_EQ(CLoopbackHttpServer::BodyOf(request), body);
}

TEST_F(HttpTest, EveryAnswerIsReadToTheEndAndItsStartKept)
{
    const std::string big(5 * 1024, 'k');
    // The 5 KB answer is read to its end, but only its first 1023 bytes are kept. A 500 status
    // still counts as Answered and keeps its body.
    const struct
    {
        const char* name;
        eBehaviour  behaviour;
        int         status;
        std::string body;
        std::string kept;
    } cases[] = {
        {"delayed", eBehaviour::Delayed, 200, "x\nCODE=1", "x\nCODE=1"},
        {"split in two parts", eBehaviour::Split, 200, "first line\nCODE=2&URL=abc", "first line\nCODE=2&URL=abc"},
        {"5 KB", eBehaviour::Plain, 200, big, big.substr(0, 1023)},
        {"HTTP 500 with a body", eBehaviour::Plain, 500, "oops\nCODE=7", "oops\nCODE=7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackHttpServer server(c.behaviour, CLoopbackHttpServer::MakeAnswer(c.status, c.body));
        const tHttpAnswer   got = CPlatformHttp::Post(MakePost(server.Address()));
        ASSERT_EQ(got.result, eHttpPostResult::Answered) << got.sError;
        EXPECT_EQ(got.iStatus, c.status);
        EXPECT_EQ(got.sBody, c.kept);
    }
}

TEST_F(HttpTest, AnAnswerWithoutLengthEndsWithTheConnection)
{
    // The raw answer has no Content-Length and the server sends it in two parts, so the body ends
    // only when the connection closes.
    CLoopbackHttpServer server(eBehaviour::Split, "HTTP/1.0 200 OK\r\n\r\nhead\nCODE=0&URL=u");
    const tHttpAnswer   got = CPlatformHttp::Post(MakePost(server.Address()));
    ASSERT_EQ(got.result, eHttpPostResult::Answered) << got.sError;
    EXPECT_EQ(got.sBody, "head\nCODE=0&URL=u");
}

TEST_F(HttpTest, AServerThatSaysNothingFailsTheExchange)
{
    // Timeouts short enough that the stall ends the test quickly.
    CPlatformHttp::SetTestTimeouts(2000, 300);
    // Each behaviour must fail with an error text and no body. A connection count of one shows
    // that Post does not retry.
    for (const eBehaviour behaviour : {eBehaviour::NoAnswer, eBehaviour::CloseAtOnce, eBehaviour::Stall}) {
        SCOPED_TRACE(int(behaviour));
        CLoopbackHttpServer server(behaviour);
        const tHttpAnswer   got = CPlatformHttp::Post(MakePost(server.Address()));
        EXPECT_EQ(got.result, eHttpPostResult::Failed);
        EXPECT_FALSE(got.sError.empty());
        EXPECT_TRUE(got.sBody.empty());
        EXPECT_EQ(server.Connections(), 1);
    }
}

TEST_F(HttpTest, NothingListeningIsNoConnectionNotATimeout)
{
    // With the full timeouts: a refused connection must be told at once,
    // not waited out (a timeout would come back as Failed).
    const uint16_t    port = CLoopbackHttpServer::FindClosedPort();
    const tHttpAnswer got  = CPlatformHttp::Post(MakePost("127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(got.result, eHttpPostResult::NoConnection);
    EXPECT_FALSE(got.sError.empty());
}

TEST_F(HttpTest, LoopbackNeverGoesThroughTheEnvironmentsProxy)
{
    // The proxy points at a closed port, so a Post sent through it could not come back Answered.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(CLoopbackHttpServer::FindClosedPort());
    ASSERT_EQ(setenv("http_proxy", proxy.c_str(), 1), 0);
    // no_proxy names a different host, so only a rule that skips the proxy for loopback lets the
    // post through.
    ASSERT_EQ(setenv("no_proxy", "example.org", 1), 0);
    CLoopbackHttpServer server(eBehaviour::Plain, CLoopbackHttpServer::MakeAnswer(200, "CODE=0"));
    const tHttpAnswer   got = CPlatformHttp::Post(MakePost(server.Address()));
    // The variables are removed before the assertions, so a failing ASSERT cannot leave the proxy
    // set for later tests.
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    ASSERT_EQ(got.result, eHttpPostResult::Answered) << got.sError;
    EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpUrl, ServersAndPathsMakeOneAddress)
{
    const struct
    {
        const char* server;
        const char* path;
        const char* url;
    } cases[] = {
        {"scores.example.org", "/up.php", "http://scores.example.org/up.php"},
        {"127.0.0.1:8080", "/up", "http://127.0.0.1:8080/up"},
        {"scores.example.org", "up.php", "http://scores.example.org/up.php"},
        {"https://scores.example.org", "/up", "https://scores.example.org/up"},
        {"HTTP://scores.example.org:81", "/up", "HTTP://scores.example.org:81/up"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPlatformHttp::MakeUrl(c.server, c.path), c.url);
    }
}

TEST_F(HttpTest, AnHttpsServerIsSpokenToWithTls)
{
    // A plain server that hangs up: the handshake fails, so no connection
    // (an address mangled into "http://https://..." would not get this far).
    CLoopbackHttpServer server(eBehaviour::CloseAtOnce);
    const tHttpAnswer   got = CPlatformHttp::Post(MakePost("https://" + server.Address()));
    EXPECT_EQ(got.result, eHttpPostResult::NoConnection) << got.sError;
    EXPECT_EQ(server.Connections(), 1);
}
