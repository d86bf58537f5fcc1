/*
 * Runs the scripted loopback HTTP server: the constructor makes a stop pipe and a listening
 * socket, then starts a thread that loops in Serve, accepting one connection at a time and handing
 * it to ServeConnection. ReadRequest reads each request until its head and Content-Length body are
 * in, the request is stored under the mutex, and it is answered as the behaviour says. Every
 * blocking step also polls the stop pipe, and the destructor writes one byte to it, so any wait
 * ends and the thread returns and is joined before the descriptors are closed.
 */
#include "tests/support/CLoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace
{
// Bound of every wait for the client's bytes: a test client that stops
// talking lets the server go on to the next connection.
constexpr int kReadPollMs = 5000;

int OpenLoopbackSocket(uint16_t& port, bool listening)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family      = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length        = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || (listening && listen(fd, 8) != 0)
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The length the head's Content-Length gives, 0 without one.
size_t ContentLength(const std::string& head)
{
    size_t line = 0;
    // Only lines after a CRLF are looked at, so the head's first line never matches, and the first
    // match wins. Example: "...\r\nContent-Length: 12" gives 12, since strtoul skips the space.
    while ((line = head.find("\r\n", line)) != std::string::npos) {
        line += 2;
        static const char kName[] = "content-length:";
        if (strncasecmp(head.c_str() + line, kName, sizeof(kName) - 1) == 0) {
            return std::strtoul(head.c_str() + line + sizeof(kName) - 1, nullptr, 10);
        }
    }
    return 0;
}
}   // namespace

CLoopbackHttpServer::CLoopbackHttpServer(eBehaviour behaviour, std::string answer)
    : m_behaviour(behaviour), m_answer(std::move(answer))
{
    // Without the stop pipe nothing else is set up: m_listenFd stays -1 and IsListening reports
    // false.
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        return;
    }
    m_listenFd = OpenLoopbackSocket(m_port, true);
    if (m_listenFd >= 0) {
        m_thread = std::thread([this] { Serve(); });
    }
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
    // The byte is never read, so the pipe stays readable: Serve, ReadRequest and every later Wait
    // all see the stop at once.
    if (m_stopPipe[1] >= 0) {
        const char stop = 1;
        (void)!write(m_stopPipe[1], &stop, 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Closed only after the join, so the thread never polls a closed descriptor.
    for (const int fd : {m_listenFd, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::vector<std::string> CLoopbackHttpServer::Requests() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::string CLoopbackHttpServer::MakeAnswer(int status, const std::string& body)
{
    // A status below 400 gets the reason OK, any other Error; 404 with body "x" gives a head
    // ending in "Content-Length: 1".
    return "HTTP/1.0 " + std::to_string(status) + (status < 400 ? " OK" : " Error")
           + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

uint16_t CLoopbackHttpServer::FindClosedPort()
{
    uint16_t  port = 0;
    // Bound but not listening, then closed: connections to the port are refused until something
    // else takes it.
    const int fd   = OpenLoopbackSocket(port, false);
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

std::string CLoopbackHttpServer::BodyOf(const std::string& request)
{
    const size_t end = request.find("\r\n\r\n");
    // Everything after the first blank line; empty when the head has no end.
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

void CLoopbackHttpServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // The one-second timeout only runs the loop again; a poll error or the stop byte ends the
        // thread.
        if (poll(fds, 2, 1000) < 0 || (fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Counts every accepted connection, CloseAtOnce ones too; each is closed once served,
            // whatever happened.
            ++m_connections;
            ServeConnection(fd);
            close(fd);
        }
    }
}

void CLoopbackHttpServer::ServeConnection(int fd)
{
    if (m_behaviour == eBehaviour::CloseAtOnce) {
        return;
    }
    std::string request;
    // The request is stored even when incomplete, so tests see what arrived before a timeout or
    // close.
    const bool  complete = ReadRequest(fd, request);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    if (!complete) {
        return;
    }
    switch (m_behaviour) {
    case eBehaviour::Plain:
        WriteAll(fd, m_answer);
        break;
    case eBehaviour::Delayed:
        if (Wait(200)) {
            WriteAll(fd, m_answer);
        }
        break;
    case eBehaviour::Split: {
        // An 11-byte answer goes out as 5 bytes, a 100 ms pause, then 6 bytes.
        const size_t half = m_answer.size() / 2;
        if (WriteAll(fd, m_answer.substr(0, half)) && Wait(100)) {
            WriteAll(fd, m_answer.substr(half));
        }
        break;
    }
    case eBehaviour::Stall:
        // Holds the connection open until the server is stopped.
        while (Wait(1000)) {
        }
        break;
    case eBehaviour::NoAnswer:
    case eBehaviour::CloseAtOnce:
        break;
    }
}

bool CLoopbackHttpServer::ReadRequest(int fd, std::string& request)
{
    size_t headEnd = std::string::npos;
    for (;;) {
        // Complete once the head end is found and the body is in: a 40-byte head with
        // Content-Length 5 needs 40 + 4 + 5 = 49 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + ContentLength(request.substr(0, headEnd))) {
            return true;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // A client quiet for kReadPollMs, a stop, a poll error or the peer closing (recv giving 0)
        // ends the read as incomplete.
        if (poll(fds, 2, kReadPollMs) <= 0 || (fds[1].revents & POLLIN) != 0) {
            return false;
        }
        char          buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return false;
        }
        request.append(buffer, size_t(got));
        headEnd = request.find("\r\n\r\n");
    }
}

bool CLoopbackHttpServer::Wait(int milliseconds) const
{
    pollfd stop = {m_stopPipe[0], POLLIN, 0};
    // True only when the full time passes with no stop byte; a stop or a poll error gives false.
    return poll(&stop, 1, milliseconds) == 0;
}

bool CLoopbackHttpServer::WriteAll(int fd, const std::string& bytes) const
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t wrote = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent += size_t(wrote);
    }
    return true;
}
