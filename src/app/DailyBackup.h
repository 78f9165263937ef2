#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

namespace vantrel {

// The backup the program makes by itself the first time it opens a book file each day: in a
// thread of its own on a connection of its own, so the window opens as fast as without it and
// saves are not held up; then the folder is pruned to what retention keeps. A server is backed
// up by its administrator (pg_dump), not here.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    explicit DailyBackup(QObject *parent = nullptr);
    ~DailyBackup() override; // waits for a backup under way

    // Starts one when `location` is a book file and the folder has none from today.
    void startFor(const QString &location);
    bool running() const { return m_thread.joinable() && !m_done; }
    void wait();

signals:
    // On the window's thread once it is over; `warning` is empty when it went well.
    void finished(const QString &warning);

private:
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};

} // namespace vantrel
