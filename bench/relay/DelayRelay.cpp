/*
 * Forwards PostgreSQL traffic over Unix sockets with a fixed delay in each direction, so a
 * benchmark can measure against a slower link. The constructor opens a listener in its own
 * temporary folder, and through() points a connection string there. One acceptor thread pairs each
 * client with a new server connection and starts two pumps, one per direction. Each pump reads on
 * its own thread while a writer thread sends what has come due.
 */
#include "DelayRelay.h"

#include <QDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

sockaddr_un address(const QString &folder)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray path = QDir(folder).filePath(QStringLiteral(".s.PGSQL.5432")).toLocal8Bit();
    // A path that fills sun_path exactly is refused too: the zeroed struct must keep one byte for
    // the terminator.
    if (std::size_t(path.size()) >= sizeof a.sun_path)
        throw std::runtime_error("socket path too long");
    std::copy(path.begin(), path.end(), a.sun_path);
    return a;
}

using Clock = std::chrono::steady_clock;

} // namespace

DelayRelay::DelayRelay(const QString &serverFolder, int oneWayMicroseconds)
    : m_server(serverFolder),
      m_delayUs(oneWayMicroseconds)
{
    const QString base = QDir::tempPath() + QStringLiteral("/vantrel-relay.XXXXXX");
    QByteArray pattern = base.toLocal8Bit();
    // mkdtemp writes the chosen name over the XXXXXX in place, so the folder is read back from
    // pattern.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no folder for the relay");
    m_folder = QString::fromLocal8Bit(pattern);
    m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = address(m_folder);
    if (bind(m_listener, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || listen(m_listener, 16) != 0)
        throw std::runtime_error("relay cannot listen");
    m_acceptor = std::thread([this] { accept(); });
}

DelayRelay::~DelayRelay()
{
    // The order matters: once the acceptor is joined, nothing else adds to m_sockets or m_pumps.
    // Shutting the sockets down then wakes pumps blocked in recv, and descriptors are closed after
    // the joins so no pump uses a reused number.
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    for (int s : m_sockets)
        shutdown(s, SHUT_RDWR);
    for (std::thread &t : m_pumps)
        t.join();
    for (int s : m_sockets)
        close(s);
    close(m_listener);
    QDir(m_folder).removeRecursively();
}

QString DelayRelay::through(const QString &connection) const
{
    QString out = connection;
    const qsizetype at = out.indexOf(QStringLiteral("host="));
    // For "host=/run/pg dbname=x", at is 0 and end is 12, so 12 characters are replaced; with host
    // last, end is -1 and the rest goes.
    const qsizetype end = out.indexOf(u' ', at);
    return out.replace(at, (end < 0 ? out.size() : end) - at, QStringLiteral("host=") + m_folder);
}

void DelayRelay::accept()
{
    while (!m_stopping) {
        pollfd p{m_listener, POLLIN, 0};
        // The 100 ms timeout lets the loop look at m_stopping even when no client comes.
        if (poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un a = address(m_server);
        if (::connect(server, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
            close(client);
            close(server);
            continue;
        }
        m_sockets.push_back(client);
        m_sockets.push_back(server);
        m_pumps.emplace_back(pump, client, server, m_delayUs, std::cref(m_stopping));
        m_pumps.emplace_back(pump, server, client, m_delayUs, std::cref(m_stopping));
    }
}

void DelayRelay::pump(int from, int to, int delayUs, const std::atomic<bool> &stopping)
{
    // What arrives is stamped and handed on once its delay has passed; reading goes on
    // meanwhile, so bytes that follow close behind are not held back twice.
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    std::deque<Chunk> queue;
    std::mutex lock;
    std::condition_variable ready;
    bool ended = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            // Chunks still queued when reading ends are sent before the loop breaks.
            ready.wait(held, [&] { return ended || !queue.empty(); });
            if (queue.empty())
                break;
            Chunk c = std::move(queue.front());
            queue.pop_front();
            // Sleeping and sending without the lock lets the reader go on stamping arrivals: with
            // a 500 µs delay, chunks read at 0 and 100 µs fall due at 500 and 600.
            held.unlock();
            std::this_thread::sleep_until(c.due);
            for (std::size_t sent = 0; sent < c.bytes.size();) {
                const ssize_t n = send(to, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            held.lock();
        }
        // Passes the end of the stream on after the last bytes, leaving the opposite direction
        // open.
        shutdown(to, SHUT_WR);
    });
    std::vector<char> buffer(65536);
    while (!stopping) {
        const ssize_t n = recv(from, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        const std::lock_guard<std::mutex> held(lock);
        queue.push_back({Clock::now() + std::chrono::microseconds(delayUs), {buffer.begin(), buffer.begin() + n}});
        ready.notify_one();
    }
    {
        const std::lock_guard<std::mutex> held(lock);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        ended = true;
    }
    ready.notify_one();
    writer.join();
}
