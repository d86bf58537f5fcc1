#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One blocking HTTP POST, for the trophy upload. The calling thread waits
// until the answer is read or the exchange fails; the connect and total
// timeouts bound that wait.
//
// The address is "http://" + server + path; a server that already begins
// with "http://" or "https://" is used as given (https checks the peer's
// certificate and host name). The server may carry ":port". A path without
// a leading "/" gets one. Proxies come from the environment (http_proxy,
// https_proxy, no_proxy), but loopback addresses never go through one.
// Redirects are not followed.
//
// The request is HTTP/1.0 with the given user agent, "Accept: */*",
// "Content-Type: application/x-www-form-urlencoded" and the body as given.
// The whole answer is read (whatever its status: a 4xx or 5xx answer's body
// is an answer like any other); only its first `maxKeptBytes` bytes are kept.
struct tHttpPost
{
    std::string sServer;
    std::string sPath;
    std::string sUserAgent;
    std::string sBody;
    size_t      iMaxKeptBytes = 1023;
};

enum class eHttpPostResult
{
    Answered,       // an answer arrived: status and body are valid
    NoConnection,   // the client could not start, the name did not resolve, the connection or TLS handshake failed
    Failed          // the request could not be sent, the answer not read, nothing came back, or a timeout ran out
};

struct tHttpAnswer
{
    eHttpPostResult result  = eHttpPostResult::Failed;
    long            iStatus = 0;   // the HTTP status, when answered
    std::string     sBody;         // at most iMaxKeptBytes bytes
    std::string     sError;        // the client's description of a failure, for the log
};

class CPlatformHttp
{
public:
    // Connect 10 s, whole exchange 20 s.
    static constexpr uint32_t kDefaultConnectTimeoutMs = 10000;
    static constexpr uint32_t kDefaultTotalTimeoutMs   = 20000;

    static tHttpAnswer Post(const tHttpPost& request);

    // The address Post would use for `server` and `path`.
    static std::string MakeUrl(const std::string& server, const std::string& path);

    // Test hook: shorter timeouts for tests of a stalled service; Reset()
    // returns to the defaults.
    static void SetTestTimeouts(uint32_t connectMs, uint32_t totalMs);
    static void ResetTimeouts();
};
