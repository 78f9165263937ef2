/*
 * Checks that concurrent writers to one SQLite file lose no acknowledged save. The test notes each
 * book's starting count, runs two "clerk" workers and one "outside" worker on the file, then
 * tallies the lines they print. The starting count plus the acknowledged increments must equal
 * what the file holds at the end, so the first read has to come before any worker is created.
 */
#include "TestMain.h"
#include "TempData.h"
#include "Worker.h"

#include "data/SqliteDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <memory>
#include <vector>

using namespace vantrel;

// Two programs' record sets and an outside writer on one file, their saves, reads and closes
// interleaved: every increment acknowledged is counted in the file, and every save refused
// is refused as a conflict (3197 changed by another user, 3167 deleted), nothing else.
class ProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void interleavedSavesLoseNothing()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(6); // few books: many conflicts
        QHash<QString, qint64> counts;
        {
            // The inner scope closes this read-only connection before the workers exist, so it
            // holds nothing open on the file while they write.
            SqliteDatabase db(path, Database::OpenMode::ReadOnly);
            Statement st = db.prepare(QStringLiteral("SELECT \"图书号\", \"图书数量\" FROM \"图书记录表\""));
            while (st.step())
                counts[st.text(0)] = st.int64(1);
        }
        // An unset, non-numeric or non-positive variable falls back to 400 steps for each worker.
        const int steps = qEnvironmentVariableIntValue("VANTREL_PROCESS_STEPS") > 0
                              ? qEnvironmentVariableIntValue("VANTREL_PROCESS_STEPS")
                              : 400;
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<Worker>> workers;
        workers.push_back(std::make_unique<Worker>(QStringList{"clerk", path, "1", QString::number(steps)}));
        workers.push_back(std::make_unique<Worker>(QStringList{"clerk", path, "2", QString::number(steps)}));
        workers.push_back(std::make_unique<Worker>(QStringList{"outside", path, "3", QString::number(steps)}));
        QHash<QString, qint64> increments;
        int acknowledged = 0;
        QHash<QString, int> conflicts;
        int busy = 0;
        // All three workers are created before the first wait, so waiting for them in turn does
        // not run them one after another.
        for (auto &w : workers) {
            const int status = w->finish(120000);
            for (const QString &line : w->lines()) {
                if (status != 0 && line.startsWith(QLatin1String("bad")))
                    qWarning("%s", qPrintable(line));
            }
            // QCOMPARE leaves the test on a mismatch, so the "bad" lines have to be logged before
            // it.
            QCOMPARE(status, 0);
            for (const QString &line : w->lines()) {
                const QStringList words = line.split(QLatin1Char(' '));
                QVERIFY2(words[0] != QLatin1String("bad") && words[0] != QLatin1String("notice"), qPrintable(line));
                if (words[0] == QLatin1String("inc")) {
                    ++increments[words[1]];
                    ++acknowledged;
                } else if (words[0] == QLatin1String("conflict")) {
                    ++conflicts[words[1]];
                } else if (words[0] == QLatin1String("busy")) {
                    // Busy saves stay out of the expected total: one that had changed the file
                    // after all would show up below as a mismatch.
                    ++busy; // refused with its message, never acknowledged
                }
            }
        }
        SqliteDatabase db(path, Database::OpenMode::ReadOnly);
        Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        int lost = 0;
        Statement st = db.prepare(QStringLiteral("SELECT \"图书号\", \"图书数量\" FROM \"图书记录表\""));
        while (st.step()) {
            const QString number = st.text(0);
            // A book that started at 10 with 7 "inc" lines must hold 17: 16 means a lost save, 18
            // a write nobody acknowledged.
            const qint64 expected = counts.value(number) + increments.value(number);
            if (st.int64(1) != expected) {
                qWarning("book %s holds %lld, %lld acknowledged", qPrintable(number), st.int64(1), expected);
                // Counted rather than failed at once, so that each mismatched book is logged
                // before the test stops.
                ++lost;
            }
        }
        QCOMPARE(lost, 0);
        QVERIFY(acknowledged > steps);                        // the clerks got their saves in, not only conflicts
        QVERIFY(conflicts.value(QStringLiteral("3197")) > 0); // and they did meet each other
        qInfo("processes: %d acknowledged increments, 0 lost; conflicts 3197: %d, 3167: %d; refused busy: %d; %.1f s",
              acknowledged, conflicts.value(QStringLiteral("3197")), conflicts.value(QStringLiteral("3167")), busy,
              clock.elapsed() / 1000.0);
    }
};

VANTREL_TEST(ProcessesTest);
#include "tst_processes.moc"
