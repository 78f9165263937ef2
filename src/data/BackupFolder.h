#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

namespace vantrel {

// The folder of backups the program keeps by itself ($XDG_DATA_HOME/Vantrel/backups): one
// compressed book file per backup, named with its local date and time and its number of books.
// Kept: every one of the newest day, and the newest of each of the last 7 days, 4 weeks and 12
// months that have one, within a bounded disk use, oldest first out.
class BackupFolder {
public:
    explicit BackupFolder(const QString &dir = defaultDir());
    static QString defaultDir();
    const QString &dir() const { return m_dir; }

    struct Entry {
        QString path;
        QDateTime time; // local
        qint64 books = 0;
        qint64 bytes = 0;
    };
    std::vector<Entry> list() const; // newest first
    bool hasBackupOn(const QDate &day) const;

    // A backup of the book list at `location` made now, named for `now`. Throws Error.
    Entry add(const QString &location, const QDateTime &now = QDateTime::currentDateTime());

    // Removes what retention no longer keeps, then the oldest while the folder holds more than
    // `maxBytes`; the newest always stays. Returns the files removed.
    std::vector<QString> prune(qint64 maxBytes) const;
    // The bound in use: the setting backups/maxMegabytes in Vantrel.conf, else the default.
    qint64 budget() const;
    // The default bound: the smaller of 5 GB and a tenth of the free space where the folder is.
    qint64 defaultBudget() const;
    // Which of `entries` (newest first) retention keeps.
    static std::vector<bool> kept(const std::vector<Entry> &entries);

    static QString nameFor(const QDateTime &time, qint64 books);

private:
    QString m_dir;
};

} // namespace vantrel
