#pragma once
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A relay between a client and a PostgreSQL server's Unix socket that holds every byte back
// for a fixed time each way, as a network between shop and server would: the benchmark's own
// wire, inside this process, touching no device the machine's other programs use.
class DelayRelay {
public:
    // Listens in a fresh temporary folder; `oneWayMicroseconds` is added to each direction.
    DelayRelay(const QString &serverFolder, int oneWayMicroseconds);
    ~DelayRelay();
    DelayRelay(const DelayRelay &) = delete;
    DelayRelay &operator=(const DelayRelay &) = delete;

    // The connection string `connection` (host=FOLDER …) with its host turned to the relay.
    QString through(const QString &connection) const;

private:
    void accept();
    static void pump(int from, int to, int delayUs, const std::atomic<bool> &stopping);

    QString m_server;
    QString m_folder;
    int m_delayUs;
    int m_listener = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_pumps;
    std::vector<int> m_sockets;
};
