#pragma once

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of the local PostgreSQL server, which can cut a connection
// exactly at COMMIT: before the COMMIT reaches the server (it is never stored) or right after
// (the server commits, the client never hears). It can also refuse new connections, as an
// unreachable server does. Runs on a thread of its own; every socket stays on this machine.
class Relay
{
public:
    enum class Mode { Pass, CutBeforeCommit, CutAfterCommit };

    explicit Relay(int targetPort);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    int port() const { return m_port; }
    // The next COMMIT is cut this way (or, with skipCommits, the one after that many more pass); the
    // mode returns to Pass after one cut.
    void setMode(Mode mode, int skipCommits = 0)
    {
        m_skip = skipCommits;
        m_mode = mode;
    }
    // COMMITs passed on to the server so far.
    int commits() const { return m_commits; }
    // While refusing, new connections are closed at once (existing ones are dropped too).
    void setRefusing(bool refusing) { m_refusing = refusing; }
    int cuts() const { return m_cuts; }

private:
    struct Pair
    {
        int client;
        int server;
    };
    void loop();
    void dropAll();

    int m_listen = -1;
    int m_port = 0;
    int m_targetPort;
    std::atomic<Mode> m_mode{Mode::Pass};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cuts{0};
    std::atomic<int> m_skip{0};
    std::atomic<int> m_commits{0};
    std::vector<Pair> m_pairs;
    std::thread m_thread;
};
