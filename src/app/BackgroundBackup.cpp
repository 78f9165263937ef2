/*
 * Copies the books into the backup folder on a worker thread and reports the result on the
 * object's own thread. A daily request waits for the first paint or a timeout, whichever comes
 * first, then joins the immediate requests in start(), which runs one backup at a time. The worker
 * touches only its own copies and m_done; its texts travel back in a queued call.
 */
#include "app/BackgroundBackup.h"
#include "core/Error.h"
#include "data/BackupFolder.h"
#include "data/Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTimer>
#include <utility>

namespace vantrel {

BackgroundBackup::BackgroundBackup(QObject *parent) : QObject(parent)
{
}

BackgroundBackup::~BackgroundBackup()
{
    // The worker uses this object, and destroying a std::thread that is still joinable would
    // terminate the program.
    wait();
}

void BackgroundBackup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundBackup::startDaily(const QString &location)
{
    if (!Database::isServer(location) && QFileInfo(location).isFile())
        start(location, true);
}

void BackgroundBackup::startDailyAfterFirstPaint(const QString &location)
{
    // Two triggers share this field: the paint filter and the five-second timer. With a first
    // paint at 800 ms the backup starts at about 1000 ms, and the later timer finds the field
    // empty.
    m_pendingDaily = location;
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(5000, this, &BackgroundBackup::startPendingDaily);
}

bool BackgroundBackup::eventFilter(QObject *, QEvent *event)
{
    // A moment after the first paint, so the book is flushed to the screen (a round trip under
    // X11) and the event loop has let go before the check and its thread begin.
    if (event->type() == QEvent::Paint && !m_pendingDaily.isEmpty()) {
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(200, this, &BackgroundBackup::startPendingDaily);
    }
    // The filter only watches; true would swallow the event.
    return false;
}

void BackgroundBackup::startPendingDaily()
{
    if (m_pendingDaily.isEmpty())
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    const QString location = std::exchange(m_pendingDaily, QString());
    startDaily(location);
}

bool BackgroundBackup::startNow(const QString &location)
{
    if (running())
        return false;
    start(location, false);
    return true;
}

void BackgroundBackup::start(const QString &location, bool daily)
{
    if (running())
        return;
    wait(); // the last one's thread, over but not yet joined
    const QString dir = BackupFolder::defaultDir();
    // Set before the thread exists, so running() is true from the moment it is created.
    m_done = false;
    m_thread = std::thread([this, location, dir, daily] {
        QString made, warning;
        const QString failed = daily ? QStringLiteral("今天的自动备份没有完成：%1") : QStringLiteral("备份没有完成：%1");
        try {
            BackupFolder folder(dir);
            // Only the daily backup is skipped when today already has one; made and warning then
            // both stay empty.
            if (!daily || !folder.hasBackupOn(QDate::currentDate())) {
                const BackupFolder::Entry entry = folder.add(location);
                folder.prune(folder.budget());
                made = QStringLiteral("已备份 %1 本图书到“%2”（%3）。")
                           .arg(entry.books)
                           .arg(entry.path, QLocale(QLocale::Chinese, QLocale::China)
                                                .formattedDataSize(entry.bytes, 1, QLocale::DataSizeTraditionalFormat));
            }
        } catch (const Error &e) {
            warning = failed.arg(e.text());
        } catch (const std::exception &e) {
            warning = failed.arg(QString::fromLocal8Bit(e.what()));
        }
        // Set before the result is queued, so whoever receives finished can start another backup
        // straight away.
        m_done = true;
        QMetaObject::invokeMethod(
            this, [this, made, warning, daily] { emit finished(made, warning, daily); },
            Qt::QueuedConnection);
    });
}

} // namespace vantrel
