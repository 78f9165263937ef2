/*
 * Makes at most one backup a day of a local book file on a worker thread, then prunes the folder.
 * startFor() launches the thread, and a queued call brings the warning back to the object's
 * thread.
 */
#include "app/DailyBackup.h"
#include "core/Error.h"
#include "data/BackupFolder.h"
#include "data/Database.h"

#include <QDate>
#include <QFileInfo>
#include <QMetaObject>

namespace vantrel {

DailyBackup::DailyBackup(QObject *parent) : QObject(parent)
{
}

DailyBackup::~DailyBackup()
{
    wait();
}

void DailyBackup::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void DailyBackup::startFor(const QString &location)
{
    // Tests joinable(), not running(): a finished thread stays joinable until wait() joins it, so
    // a further call before that is ignored.
    if (m_thread.joinable() || Database::isServer(location) || !QFileInfo(location).isFile())
        return;
    const QString dir = BackupFolder::defaultDir();
    m_done = false;
    m_thread = std::thread([this, location, dir] {
        QString warning;
        try {
            BackupFolder folder(dir);
            if (!folder.hasBackupOn(QDate::currentDate())) {
                folder.add(location);
                folder.prune(folder.budget());
            }
        } catch (const Error &e) {
            warning = QStringLiteral("今天的自动备份没有完成：%1").arg(e.text());
        } catch (const std::exception &e) {
            warning = QStringLiteral("今天的自动备份没有完成：%1").arg(QString::fromLocal8Bit(e.what()));
        }
        // Set first, so running() is already false when finished arrives.
        m_done = true;
        QMetaObject::invokeMethod(this, [this, warning] { emit finished(warning); }, Qt::QueuedConnection);
    });
}

} // namespace vantrel
