#pragma once
#include <QString>
#include <functional>

namespace vantrel {

// A backup of a book list: a SQLite book file with every book under its key and the change
// history, taken from one consistent snapshot (VACUUM INTO on a file, one read transaction on a
// server), never a plain copy of a file others may be writing. Written under a temporary name
// and put in place only once checked (quick_check, the row counter against the rows).
class BookBackup {
public:
    struct Made {
        QString path;
        qint64 books = 0;
        qint64 bytes = 0;
    };
    // `target` must not exist. Compressed (zstd) when asked. Throws Error; leaves no file then.
    static Made make(const QString &location, const QString &target, bool compressed = false);
    // The same where the name says how many books it holds: `targetFor` is given the count.
    static Made make(const QString &location, const std::function<QString(qint64 books)> &targetFor, bool compressed);

    struct Checked {
        qint64 books = 0;
        QString time; // when it was taken, UTC ISO 8601; empty when it does not say
    };
    // A backup (plain or compressed) as restore would use it: whole, with the book table and
    // its nine columns. Throws NotABackup.
    static Checked check(const QString &backup);

    struct Restored {
        qint64 before = 0;
        qint64 after = 0;
        QString safetyBackup; // what the target held, kept first
    };
    // Replaces every book at `location` by the backup's, in one transaction, after a safety
    // backup of what it replaces into `safetyFolder`. Refused (BackupNewerBooks, naming how
    // many) while the target holds books added or changed since the backup, unless `force`.
    // The target's history stays, with one line for the restore; keys are never handed out again.
    static Restored restore(const QString &backup, const QString &location, const QString &safetyFolder, bool force);

    // Books at the target added or changed after `time` (UTC ISO), by its history; without
    // history, the books under a key above `highestKey`.
    static qint64 newerBooks(const QString &location, const QString &time, qint64 highestKey);
};

} // namespace vantrel
