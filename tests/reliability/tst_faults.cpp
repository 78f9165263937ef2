#include "TestMain.h"
#include "BookFile.h"
#include "BookWindow.h"
#include "FaultVfs.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/SqliteDatabase.h"

#include <QFileInfo>
#include <QTest>

using namespace vantrel;
using BookFile::integrity;
using BookFile::stored;

namespace {

QStringList storedBook(const QString &path, const QString &number)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto st = db.prepare(
        QStringLiteral("SELECT \"图书定价\", \"作者\", \"内容简介\" FROM \"图书记录表\" WHERE \"图书号\" = ?1"));
    st.bind(1, number);
    return st.step() ? QStringList{st.value(0).toString(), st.text(1), st.text(2)} : QStringList{};
}

} // namespace

// Writes that fail underneath SQLite, as a full disk or a failing disk makes them fail: a
// save is stored whole or refused with its message, the edit stays, the program goes on and
// the file stays whole.
class FaultTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FaultVfs::install(); }
    void cleanup() { FaultVfs::disarm(); }
    void cleanupTestCase() { qInfo("faults: %d saves stored whole, %d refused whole, file intact after each", m_stored, m_refused); }

    void saveStoredWholeOrRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("nth");
        for (int nth : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 25, 30, 40}) {
            QTest::addRow("full disk at write %d", nth) << int(FaultVfs::Fault::DiskFull) << nth;
            QTest::addRow("write error at write %d", nth) << int(FaultVfs::Fault::WriteError) << nth;
        }
    }
    void saveStoredWholeOrRefused()
    {
        QFETCH(int, fault);
        QFETCH(int, nth);
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        BookWindow w;
        w.data->open();
        const QStringList before = storedBook(path, QStringLiteral("01"));
        // A summary over several pages: the save takes many writes, the fault lands among them.
        const QStringList mine{QStringLiteral("4242"), QStringLiteral("故障"), QString(12000, QChar(0x6545))};
        w.type(QStringLiteral("图书定价"), mine[0]);
        w.type(QStringLiteral("作者"), mine[1]);
        w.type(QStringLiteral("内容简介"), mine[2]);
        FaultVfs::arm(FaultVfs::Fault(fault), nth);
        const int number = thrownNumber([&] { w.data->updateRecord(); });
        FaultVfs::disarm();
        QCOMPARE(integrity(path), QStringLiteral("ok"));
        if (number == 0) {
            ++m_stored;
            QCOMPARE(storedBook(path, QStringLiteral("01")), mine);
            return;
        }
        ++m_refused;
        QVERIFY2(number == ErrorCatalog::DiskFull || number == ErrorCatalog::DiskError, qPrintable(QString::number(number)));
        QCOMPARE(storedBook(path, QStringLiteral("01")), before); // nothing of the save, not half of it
        QCOMPARE(w.box(QStringLiteral("图书定价"))->text(), mine[0]);
        QCOMPARE(w.box(QStringLiteral("作者"))->text(), mine[1]);
        QCOMPARE(w.summary->toPlainText(), mine[2]);
        // The disk is back: the same edit saves, through the same record set.
        w.data->updateRecord();
        QCOMPARE(storedBook(path, QStringLiteral("01")), mine);
        QCOMPARE(integrity(path), QStringLiteral("ok"));
    }

    // A full disk at open: its own words, and no log or index left beside the file.
    void fullDiskAtOpenLeavesNothing()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        BookWindow w;
        w.responseOnReturn = 0;
        FaultVfs::arm(FaultVfs::Fault::DiskFull, 1);
        w.data->open();
        FaultVfs::disarm();
        QVERIFY(FaultVfs::fired());
        QCOMPARE(w.log, QStringList{QStringLiteral("error %1").arg(int(ErrorCatalog::DiskFullAtOpen))});
        QVERIFY(w.data->errorText(ErrorCatalog::DiskFullAtOpen).contains(QStringLiteral("磁盘已满")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
        w.data->open();
        QVERIFY(w.data->isOpen());
    }

private:
    int m_stored = 0;
    int m_refused = 0;
};

VANTREL_TEST(FaultTest);
#include "tst_faults.moc"
