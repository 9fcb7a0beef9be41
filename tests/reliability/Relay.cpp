/*
 * Passes TCP traffic between clients on a loopback port and a server on the target port, and can
 * break a connection exactly at a COMMIT. One background thread does all the accepting and
 * copying, and each client gets its own server connection. The mode, skip count and refusing flag
 * steer that thread between rounds. The list of pairs is touched only by the thread, or by the
 * destructor once the thread has ended.
 */
#include "Relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
const char kCommit[] = "COMMIT"; // a simple Query message: 'Q', length, "COMMIT\0"

// Looks for the message anywhere in the chunk, as others may come before it. The text starts five
// bytes after 'Q', past the four length bytes, which are not compared. Alone the message has 12
// bytes and matches at i = 5.
bool isCommit(const char *data, ssize_t n)
{
    const ssize_t len = ssize_t(sizeof(kCommit)); // with its terminating zero
    for (ssize_t i = 5; i + len <= n; ++i) {
        if (data[i - 5] == 'Q' && std::memcmp(data + i, kCommit, size_t(len)) == 0)
            return true;
    }
    return false;
}

// send may take only part of the data, so it repeats until all is gone. MSG_NOSIGNAL turns a
// closed peer into an error return instead of a signal that would end the process.
bool sendAll(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}
} // namespace

Relay::Relay(int targetPort) : m_targetPort(targetPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, which getsockname reads back below. Listening
    // starts before the thread does, so clients can connect as soon as the constructor returns.
    addr.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listen, 16);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { loop(); });
}

Relay::~Relay()
{
    m_stop = true;
    // The thread uses the sockets and pairs, so it must have ended before they are closed.
    m_thread.join();
    dropAll();
    ::close(m_listen);
}

void Relay::dropAll()
{
    for (const Pair &p : m_pairs) {
        ::close(p.client);
        ::close(p.server);
    }
    m_pairs.clear();
}

void Relay::loop()
{
    char buffer[65536];
    while (!m_stop) {
        if (m_refusing && !m_pairs.empty())
            dropAll();
        std::vector<pollfd> fds;
        // The listener is entry 0, and pair i has its client at 1 + 2i and its server at 2 + 2i.
        fds.push_back({m_listen, POLLIN, 0});
        for (const Pair &p : m_pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The 50 ms limit lets the thread notice a stop or refusal even without traffic.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        // Only the pairs polled above have results; one accepted below waits for the next round.
        const size_t polled = m_pairs.size();
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                if (m_refusing) {
                    ::close(client);
                } else {
                    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in addr{};
                    addr.sin_family = AF_INET;
                    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    addr.sin_port = htons(uint16_t(m_targetPort));
                    if (::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
                        m_pairs.push_back({client, server});
                    } else {
                        ::close(server);
                        ::close(client);
                    }
                }
            }
        }
        std::vector<size_t> dead;
        for (size_t i = 0; i < polled; ++i) {
            const Pair p = m_pairs[i];
            const short fromClient = fds[1 + 2 * i].revents;
            const short fromServer = fds[2 + 2 * i].revents;
            bool ok = true;
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ok = false;
                } else {
                    // A copy, so that a skipped COMMIT passes without disarming the relay.
                    Mode mode = m_mode;
                    const bool commit = isCommit(buffer, n);
                    // With m_skip at 2, two COMMITs go through and the third is cut.
                    if (commit && mode != Mode::Pass && m_skip > 0) {
                        --m_skip;
                        mode = Mode::Pass;
                    }
                    if (commit && mode == Mode::Pass)
                        ++m_commits;
                    if (mode != Mode::Pass && commit) {
                        // In this mode the server gets the COMMIT but the client never sees the
                        // reply; in the other the server never gets it.
                        if (mode == Mode::CutAfterCommit)
                            sendAll(p.server, buffer, n);
                        // Each arming cuts once.
                        m_mode = Mode::Pass;
                        ++m_cuts;
                        // Let the server act on what it got before the connection goes.
                        if (mode == Mode::CutAfterCommit)
                            ::usleep(200 * 1000);
                        ok = false;
                    } else {
                        ok = sendAll(p.server, buffer, n);
                    }
                }
            }
            if (ok && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                ok = n > 0 && sendAll(p.client, buffer, n);
            }
            if (!ok) {
                ::close(p.client);
                ::close(p.server);
                // Only noted here, because erasing now would shift the later pairs away from their
                // poll entries.
                dead.push_back(i);
            }
        }
        // Goes from the highest index down: erasing 1 before 3 would move pair 3 to 2.
        for (auto it = dead.rbegin(); it != dead.rend(); ++it)
            m_pairs.erase(m_pairs.begin() + long(*it));
    }
}
