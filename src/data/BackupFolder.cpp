/*
 * Keeps dated book backups in one folder, with the file names as the only index: add() puts the
 * time and book count into the name, and list() parses them back, newest first. kept() and prune()
 * rely on that order, one to choose what each period retains, the other to delete from the old
 * end. Nothing is cached, so each listing reads the folder afresh.
 */
#include "data/BackupFolder.h"
#include "data/BookBackup.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <set>

namespace vantrel {

namespace {

// Names are both written and parsed with this, and namePattern() expects the same digits; changing
// one alone would make list() pass over backups.
const QString timeFormat = QStringLiteral("yyyy-MM-dd_HHmmss");

// books-2026-12-19_013100-12.db.zst: taken at 01:31:00 local time, 12 books.
const QRegularExpression &namePattern()
{
    // The optional middle group is the serial add() inserts when a name is taken:
    // books-2026-12-19_013100-2-12.db.zst is the second such backup, with 12 books.
    static const QRegularExpression pattern(QStringLiteral(R"(^books-(\d{4}-\d{2}-\d{2}_\d{6})(?:-(\d+))?-(\d+)\.db\.zst$)"));
    return pattern;
}

} // namespace

BackupFolder::BackupFolder(const QString &dir) : m_dir(dir)
{
}

QString BackupFolder::defaultDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vantrel/backups");
}

QString BackupFolder::nameFor(const QDateTime &time, qint64 books)
{
    return QStringLiteral("books-%1-%2.db.zst").arg(time.toString(timeFormat)).arg(books);
}

std::vector<BackupFolder::Entry> BackupFolder::list() const
{
    std::vector<Entry> entries;
    const QFileInfoList files = QDir(m_dir).entryInfoList({QStringLiteral("books-*.db.zst")}, QDir::Files);
    for (const QFileInfo &f : files) {
        const auto match = namePattern().match(f.fileName());
        if (!match.hasMatch())
            continue;
        const QDateTime time = QDateTime::fromString(match.captured(1), timeFormat);
        // The pattern checks only digits, so a name with month 13 matches but is dropped here.
        if (time.isValid())
            entries.push_back({f.absoluteFilePath(), time, match.captured(3).toLongLong(), f.size()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // Equal times fall back to the path, which keeps the order the same from call to call.
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    return entries;
}

bool BackupFolder::hasBackupOn(const QDate &day) const
{
    const auto entries = list();
    return std::any_of(entries.begin(), entries.end(), [&](const Entry &e) { return e.time.date() == day; });
}

BackupFolder::Entry BackupFolder::add(const QString &location, const QDateTime &now)
{
    if (!QDir().mkpath(m_dir))
        throw Error(ErrorCatalog::BackupFailed, {QStringLiteral("无法建立文件夹“%1”").arg(m_dir)});
    const QDir dir(m_dir);
    // The name contains the book count, so it is built in a callback that receives the count from
    // make().
    const BookBackup::Made made = BookBackup::make(
        location, [&](qint64 books) {
            QString name = nameFor(now, books);
            for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) // two in one second
                name = QStringLiteral("books-%1-%2-%3.db.zst").arg(now.toString(timeFormat)).arg(n).arg(books);
            return dir.filePath(name);
        },
        true);
    const QString final = made.path;
    return {final, now, made.books, made.bytes};
}

// Entries must come newest first. A backup stays if any one rule claims it, and only periods that
// have a backup use up a slot: with one on each of ten days, the day rule keeps the newest seven,
// and the eighth stays only as the newest of its week or month.
std::vector<bool> BackupFolder::kept(const std::vector<Entry> &entries)
{
    std::vector<bool> keep(entries.size(), false);
    // Newest first: the first seen of a day, a week or a month is that period's newest.
    std::set<QDate> days;
    std::set<std::pair<int, int>> weeks, months;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QDate d = entries[i].time.date();
        int weekYear = 0;
        // The week's own year is needed around New Year: 2027-01-01 lies in week 53 of 2026 and
        // shares it with 2026-12-31.
        const int week = d.weekNumber(&weekYear);
        // Every backup of the newest day stays: a restore's safety copy must not go to the next
        // backup made the same day.
        if (d == entries.front().time.date())
            keep[i] = true;
        // The size test comes first, so a full set takes no further days.
        if (days.size() < 7 && days.insert(d).second)
            keep[i] = true;
        if (weeks.size() < 4 && weeks.insert({weekYear, week}).second)
            keep[i] = true;
        if (months.size() < 12 && months.insert({d.year(), d.month()}).second)
            keep[i] = true;
    }
    return keep;
}

std::vector<QString> BackupFolder::prune(qint64 maxBytes) const
{
    std::vector<QString> removed;
    const auto entries = list();
    const auto keep = kept(entries);
    qint64 total = 0;
    std::vector<std::size_t> staying;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (keep[i]) {
            total += entries[i].bytes;
            staying.push_back(i);
        } else if (QFile::remove(entries[i].path)) {
            removed.push_back(entries[i].path);
        }
    }
    // Over the bound: oldest first out, the newest never.
    while (total > maxBytes && staying.size() > 1) {
        // Indexes were added in list order, so the back is the oldest. With 3, 2 and 2 GB staying
        // and a 5 GB bound, one deletion is enough.
        const Entry &oldest = entries[staying.back()];
        // A failed deletion ends the pass instead of moving on to newer backups.
        if (!QFile::remove(oldest.path))
            break;
        total -= oldest.bytes;
        removed.push_back(oldest.path);
        staying.pop_back();
    }
    return removed;
}

qint64 BackupFolder::budget() const
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
    bool ok = false;
    const qint64 megabytes = settings.value(QStringLiteral("backups/maxMegabytes")).toLongLong(&ok);
    // A missing, non-numeric, zero or negative setting falls back to the default; 200 gives
    // 209715200 bytes.
    return ok && megabytes > 0 ? megabytes * 1024 * 1024 : defaultBudget();
}

qint64 BackupFolder::defaultBudget() const
{
    constexpr qint64 fiveGigabytes = 5LL * 1024 * 1024 * 1024;
    QString existing = m_dir;
    // The folder may not exist before the first add(), so the nearest existing parent stands in
    // for finding the disk.
    while (!QFileInfo::exists(existing) && existing != QDir(existing).absoluteFilePath(QStringLiteral("..")))
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    // A tenth of the free space, capped: 30 GB free gives 3 GB, 80 GB free gives 5 GB.
    return storage.isValid() ? std::min(fiveGigabytes, storage.bytesAvailable() / 10) : fiveGigabytes;
}

} // namespace vantrel
