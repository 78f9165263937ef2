#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

namespace vantrel {

// Backups made in a thread of their own on a connection of their own, so the windows stay
// responsive and saves are not held up: the one the program makes by itself the first time it
// opens a book file each day, and 备份… from the menu. The folder is pruned to what retention
// keeps afterwards. A server is backed up by its administrator (pg_dump), not by itself.
class BackgroundBackup : public QObject {
    Q_OBJECT
public:
    explicit BackgroundBackup(QObject *parent = nullptr);
    ~BackgroundBackup() override; // waits for a backup under way

    // When `location` is a book file and the folder has none from today.
    void startDaily(const QString &location);
    // The same a moment after a window of the program is first painted, so neither the check nor
    // its thread competes with the first book's paint; after a few seconds when no window is
    // painted by then (a window started minimised).
    void startDailyAfterFirstPaint(const QString &location);
    // Now, of a file or a server; false while another is under way.
    bool startNow(const QString &location);
    bool running() const { return m_thread.joinable() && !m_done; }
    void wait();

signals:
    // On the window's thread once it is over: what was made, or why not (`made` empty).
    void finished(const QString &made, const QString &warning, bool daily);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start(const QString &location, bool daily);
    void startPendingDaily();

    QString m_pendingDaily; // the book file of a day's backup waiting for the first paint

    std::thread m_thread;
    std::atomic<bool> m_done{true};
};

} // namespace vantrel
