#include "TestMain.h"
#include "TempData.h"
#include "Worker.h"

#include "core/Error.h"
#include "data/SqliteDatabase.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

using namespace vantrel;

// A process shaped like the program (both windows' navigators and the report's connection
// open) killed with SIGKILL at random moments, while another user opens and closes the file:
// every save it acknowledged is in the file afterwards, and the file is whole.
class CrashTest : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLosesNoAcknowledgedSave()
    {
        // 300 kills in the soak run; 30 in the everyday one.
        const int rounds = qEnvironmentVariableIntValue("VANTREL_CRASH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VANTREL_CRASH_ROUNDS")
                           : vantrel::test::soak() ? 300
                                                   : 30;
        TempData temp;
        const QString path = temp.makeBookDatabase(12);
        QRandomGenerator random(20261218);
        QHash<QString, qint64> acknowledged; // "图书号 column" -> the last value acknowledged
        QSet<QString> added;
        qint64 saves = 0;
        int unopened = 0;
        QElapsedTimer clock;
        clock.start();
        for (int round = 1; round <= rounds; ++round) {
            Worker writer({QStringLiteral("writer"), path, QString::number(round)});
            if (!writer.waitForLine(QStringLiteral("ready"), 20000)) {
                // Only a wait for another connection's lock may keep it from opening.
                QCOMPARE(writer.finish(1000), 3);
                QCOMPARE(writer.lines(), QStringList{QStringLiteral("notice %1").arg(int(ErrorCatalog::Busy))});
                ++unopened;
                continue;
            }
            // Meanwhile another user comes and goes, as the shell or a second program would.
            QElapsedTimer running;
            running.start();
            const int lifetime = random.bounded(20, 300);
            while (running.elapsed() < lifetime) {
                SqliteDatabase other(path, Database::OpenMode::ReadOnly);
                QThread::msleep(random.bounded(1, 15));
            }
            writer.kill();
            for (const QString &line : writer.lines()) {
                const QStringList words = line.split(QLatin1Char(' '));
                QVERIFY2(words[0] != QLatin1String("bad") && words[0] != QLatin1String("notice"),
                         qPrintable(writer.lines().join(QLatin1Char('\n')).right(2000)));
                if (words[0] == QLatin1String("ack")) {
                    acknowledged[words[1] + QLatin1Char(' ') + words[2]] = words[3].toLongLong();
                    ++saves;
                } else if (words[0] == QLatin1String("add")) {
                    added.insert(words[1]);
                    ++saves;
                }
            }
            SqliteDatabase db(path, Database::OpenMode::ReadOnly);
            Statement check = db.prepare(QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(check.step());
            QCOMPARE(check.text(0), QStringLiteral("ok"));
            for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it) {
                const QStringList key = it.key().split(QLatin1Char(' '));
                Statement st = db.prepare(
                    QStringLiteral("SELECT %1 FROM \"图书记录表\" WHERE \"图书号\" = ?1").arg(Database::quoteIdentifier(key[1])));
                st.bind(1, key[0]);
                QVERIFY2(st.step(), qPrintable(QStringLiteral("book %1 is gone").arg(key[0])));
                // A later save may have landed before its acknowledgement was printed; none may be missing.
                QVERIFY2(st.int64(0) >= it.value(),
                         qPrintable(QStringLiteral("round %1: %2 holds %3, acknowledged %4")
                                        .arg(round)
                                        .arg(it.key())
                                        .arg(st.int64(0))
                                        .arg(it.value())));
            }
            for (const QString &number : added) {
                Statement st = db.prepare(QStringLiteral("SELECT 1 FROM \"图书记录表\" WHERE \"图书号\" = ?1"));
                st.bind(1, number);
                QVERIFY2(st.step(), qPrintable(QStringLiteral("round %1: added book %2 is gone").arg(round).arg(number)));
            }
        }
        QVERIFY(saves >= rounds / 4); // the writer did get to save between the kills
        qInfo("crash: %d kills, %lld acknowledged saves, 0 lost, integrity ok after each (%d writers could not "
              "open past another's lock), %.1f s",
              rounds - unopened, saves, unopened, clock.elapsed() / 1000.0);
    }
};

VANTREL_TEST(CrashTest);
#include "tst_crash.moc"
