/*
 * Sends one form-encoded POST through libcurl and reports how it ended. Post initialises libcurl
 * once per run and makes a fresh easy handle and header list, both owned by unique_ptrs. It then
 * sets the URL, proxy exclusions, TLS checks, timeouts and a body sink, performs the request and
 * classifies libcurl's result. The timeouts come from two file-wide values that tests can change
 * and reset.
 */
#include "engine/platform/http/CPlatformHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace
{
uint32_t s_connectTimeoutMs = CPlatformHttp::kDefaultConnectTimeoutMs;
uint32_t s_totalTimeoutMs   = CPlatformHttp::kDefaultTotalTimeoutMs;

// libcurl's process-wide state, set up before the first request and kept
// for the run.
bool EnsureCurlReady()
{
    // A failed global init is remembered, so every later Post returns NoConnection at once.
    static const bool s_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return s_ready;
}

struct tEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct tHeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct tSink
{
    std::string* body;
    size_t       maxKept;
};

// Reads everything, keeps the first bytes: a long answer is drained, not
// refused, so the service sees a normal end of the exchange.
size_t WriteAnswer(char* data, size_t size, size_t count, void* user)
{
    tSink&       sink  = *static_cast<tSink*>(user);
    const size_t bytes = size * count;
    // Example: with maxKept 10 and 6 bytes kept, an 8-byte chunk appends 4. Returning all 8
    // matters, since returning fewer would make libcurl abort the transfer as a write error.
    if (sink.body->size() < sink.maxKept) {
        sink.body->append(data, std::min(bytes, sink.maxKept - sink.body->size()));
    }
    return bytes;
}

// The environment's no-proxy list with the loopback names always on it (an
// option given to libcurl replaces the environment's list, so it is joined).
std::string MakeNoProxyList()
{
    // The lower-case name wins; the upper-case one is read only when it is unset or empty.
    const char* fromEnvironment = std::getenv("no_proxy");
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
        fromEnvironment = std::getenv("NO_PROXY");
    }
    const std::string environment = fromEnvironment != nullptr ? fromEnvironment : "";
    // A lone "*" already excludes every host, so nothing is added to it.
    if (environment == "*") {
        return environment;
    }
    std::string list = "localhost,127.0.0.0/8,::1";
    if (!environment.empty()) {
        list += "," + environment;
    }
    return list;
}

eHttpPostResult Classify(CURLcode code)
{
    // Failures before the request could reach the service count as NoConnection; anything later is
    // Failed.
    switch (code) {
    case CURLE_OK:
        return eHttpPostResult::Answered;
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return eHttpPostResult::NoConnection;
    default:
        // Sending, receiving, an empty answer and both timeouts.
        return eHttpPostResult::Failed;
    }
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::char_traits<char>::length(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}
}   // namespace

std::string CPlatformHttp::MakeUrl(const std::string& server, const std::string& path)
{
    std::string url = StartsWithNoCase(server, "http://") || StartsWithNoCase(server, "https://")
                          ? server
                          : "http://" + server;
    if (path.empty() || path[0] != '/') {
        url += '/';
    }
    return url + path;
}

tHttpAnswer CPlatformHttp::Post(const tHttpPost& request)
{
    tHttpAnswer answer;
    // Starts as NoConnection, so each early return reports that result.
    answer.result = eHttpPostResult::NoConnection;
    if (!EnsureCurlReady()) {
        answer.sError = "the HTTP client could not be initialised";
        return answer;
    }
    const std::unique_ptr<CURL, tEasyDeleter> handle(curl_easy_init());
    if (!handle) {
        answer.sError = "the HTTP session could not be opened";
        return answer;
    }
    std::unique_ptr<curl_slist, tHeaderListDeleter> headers;
    for (const char* header : {"Accept: */*", "Content-Type: application/x-www-form-urlencoded"}) {
        curl_slist* const extended = curl_slist_append(headers.get(), header);
        if (extended == nullptr) {
            answer.sError = "the HTTP request could not be prepared";
            return answer;
        }
        // curl_slist_append returns the head of the list, which after the first node is the same
        // pointer; releasing it first keeps reset from freeing the list it is handed.
        headers.release();
        headers.reset(extended);
    }

    const std::string url     = MakeUrl(request.sServer, request.sPath);
    const std::string noProxy = MakeNoProxyList();
    tSink             sink{&answer.sBody, request.iMaxKeptBytes};
    char              error[CURL_ERROR_SIZE] = {};

    CURL* const curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // No signals are used for timeouts, so the request can run on any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, and redirects are not followed, so a redirect answer comes
    // back as it is.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.sUserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is set explicitly, so a body holding null bytes is sent whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.sBody.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.sBody.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s_connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(s_totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(curl);
    answer.result       = Classify(code);
    if (answer.result == eHttpPostResult::Answered) {
        // Answered covers every HTTP status, 404 and 500 included, because only libcurl's own
        // failures change the result.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.iStatus);
    } else {
        // The detailed buffer is preferred, with curl_easy_strerror as the fallback when it is
        // empty; any partial body is dropped.
        answer.sError = error[0] != '\0' ? error : curl_easy_strerror(code);
        answer.sBody.clear();
    }
    return answer;
}

void CPlatformHttp::SetTestTimeouts(uint32_t connectMs, uint32_t totalMs)
{
    s_connectTimeoutMs = connectMs;
    s_totalTimeoutMs   = totalMs;
}

void CPlatformHttp::ResetTimeouts()
{
    s_connectTimeoutMs = kDefaultConnectTimeoutMs;
    s_totalTimeoutMs   = kDefaultTotalTimeoutMs;
}
