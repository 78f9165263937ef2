#include "TestMain.h"
#include "TempData.h"

#include "data/BackupFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <set>

using namespace vantrel;

// What the backups folder keeps over a year and more of simulated days: the newest of each of
// the last 7 days, 4 weeks and 12 months, within its bound on disk.
class BackupFolderTest : public QObject {
    Q_OBJECT

    // A backup per day (two on some) from `first` for `days` days, each of `bytes` bytes.
    static void simulate(const QString &dir, const QDate &first, int days, qint64 bytes = 100)
    {
        QDir().mkpath(dir);
        for (int i = 0; i < days; ++i) {
            const QDate day = first.addDays(i);
            for (const QTime &at : {QTime(9, 0), QTime(17, 30)}) {
                if (at.hour() == 17 && i % 3)
                    continue;
                QFile f(QDir(dir).filePath(BackupFolder::nameFor(QDateTime(day, at), 10 + i)));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(bytes, 'b'));
            }
        }
    }

private slots:
    void retentionOverSimulatedDays()
    {
        TempData temp;
        const QString dir = temp.dir() + QStringLiteral("/backups");
        const QDate last(2026, 12, 19);
        const QDate first = last.addDays(-499);
        simulate(dir, first, 500);
        // A file that is no backup of ours is never touched.
        QFile other(QDir(dir).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        BackupFolder folder(dir);
        const auto removed = folder.prune(std::numeric_limits<qint64>::max());
        QVERIFY(!removed.empty());
        const auto kept = folder.list();
        QVERIFY(QFile::exists(other.fileName()));
        std::set<QDate> days;
        std::set<std::pair<int, int>> weeks, months;
        for (const auto &e : kept) {
            QVERIFY(days.insert(e.time.date()).second); // one per day at most: the day's newest
            QCOMPARE(e.time.time(), first.daysTo(e.time.date()) % 3 == 0 ? QTime(17, 30) : QTime(9, 0));
            int y = 0;
            weeks.insert({e.time.date().weekNumber(&y), y});
            months.insert({e.time.date().year(), e.time.date().month()});
        }
        for (int i = 0; i < 7; ++i)
            QVERIFY2(days.count(last.addDays(-i)), qPrintable(last.addDays(-i).toString()));
        QVERIFY(weeks.size() >= 4);
        QCOMPARE(months.size(), size_t(12));
        QVERIFY(kept.size() <= 7 + 4 + 12);
        QVERIFY(kept.back().time.date() > last.addMonths(-12)); // nothing older than a year
        // Another day and another prune: the same rule, one day on; both of that day's stay
        // (the newest day keeps every backup, a restore's safety copy among them).
        simulate(dir, last.addDays(1), 1);
        folder.prune(std::numeric_limits<qint64>::max());
        QCOMPARE(folder.list().front().time.date(), last.addDays(1));
        QCOMPARE(folder.list()[1].time.date(), last.addDays(1));
        QVERIFY(folder.list().size() <= 7 + 4 + 12 + 1);
    }

    void boundOnDiskRemovesOldestFirstAndKeepsTheNewest()
    {
        TempData temp;
        const QString dir = temp.dir() + QStringLiteral("/backups");
        const QDate last(2026, 12, 19);
        simulate(dir, last.addDays(-9), 10, 1000);
        BackupFolder folder(dir);
        folder.prune(3500);
        auto kept = folder.list();
        QCOMPARE(kept.size(), size_t(3));
        QCOMPARE(kept.front().time.date(), last);
        QCOMPARE(kept[1].time.date(), last); // the newest day had two
        QCOMPARE(kept.back().time.date(), last.addDays(-1));
        folder.prune(10); // smaller than one backup: the newest still stays
        kept = folder.list();
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept.front().time.date(), last);
        QVERIFY(folder.defaultBudget() > 0 && folder.defaultBudget() <= 5LL * 1024 * 1024 * 1024);
    }
};

VANTREL_TEST(BackupFolderTest);
#include "tst_backupfolder.moc"
