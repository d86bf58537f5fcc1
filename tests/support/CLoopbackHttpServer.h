#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 (a port the system picks) that serves every
// connection with one scripted answer, for tests of the HTTP client. It runs
// on a thread of its own; every wait is a poll bounded in time or ended by
// the server's destruction, so a test never hangs on it.
class CLoopbackHttpServer
{
public:
    enum class eBehaviour
    {
        Plain,         // read the request, write the answer, close
        Delayed,       // the same, the answer held back for 200 ms
        Split,         // the answer's first half, 100 ms, the second half
        NoAnswer,      // read the request, close without a byte
        Stall,         // read the request, then keep the connection open, silent
        CloseAtOnce    // close as soon as the connection is accepted
    };

    // `answer` is written as it is (MakeAnswer builds a well-formed one).
    explicit CLoopbackHttpServer(eBehaviour behaviour, std::string answer = "");
    ~CLoopbackHttpServer();
    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

    bool        IsListening() const { return m_listenFd >= 0; }
    uint16_t    Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Connections accepted, and the raw requests read so far (head and body).
    int                      Connections() const { return m_connections.load(); }
    std::vector<std::string> Requests() const;

    // "HTTP/1.0 <status> <reason>\r\n" with a Content-Length and the body.
    static std::string MakeAnswer(int status, const std::string& body);
    // A port of 127.0.0.1 on which nothing listens (bound once, then closed).
    static uint16_t FindClosedPort();
    // The body of a raw request (the bytes after its head).
    static std::string BodyOf(const std::string& request);

private:
    void Serve();
    void ServeConnection(int fd);
    bool ReadRequest(int fd, std::string& request);
    // Sleeps up to `milliseconds`; false when the server is being stopped.
    bool Wait(int milliseconds) const;
    bool WriteAll(int fd, const std::string& bytes) const;

    const eBehaviour  m_behaviour;
    const std::string m_answer;
    int               m_listenFd = -1;
    int               m_stopPipe[2] = {-1, -1};
    uint16_t          m_port = 0;
    std::atomic<int>  m_connections{0};
    mutable std::mutex       m_mutex;
    std::vector<std::string> m_requests;
    std::thread              m_thread;
};
