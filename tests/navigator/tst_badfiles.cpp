#include "TestMain.h"
#include "BookWindow.h"
#include "Fixture.h"
#include "ModalWatcher.h"
#include "TempData.h"

#include "data/SqliteDatabase.h"
#include "core/ErrorCatalog.h"
#include "core/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace vantrel;

namespace {

// Every file under a folder with a hash of its bytes and its permissions.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QByteArray hash;
        if (it.fileInfo().isFile() && f.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        out << QStringLiteral("%1 %2 %3").arg(path, QString::fromLatin1(hash)).arg(int(it.fileInfo().permissions()));
    }
    out.sort();
    return out;
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class BadFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = Fixture::problems();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void errorNoticeAndNothingTouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("named"); // what the message names
        QTest::newRow("missing") << "missing" << int(ErrorCatalog::FileNotFound) << "wssdk97.mdb";
        QTest::newRow("zero bytes") << "empty" << int(ErrorCatalog::NotADatabase) << "wssdk97.mdb";
        QTest::newRow("random bytes") << "random" << int(ErrorCatalog::NotADatabase) << "wssdk97.mdb";
        QTest::newRow("jet file") << "jet" << int(ErrorCatalog::OldDesktopDatabase) << "vantrel-import";
        QTest::newRow("table missing") << "notable" << int(ErrorCatalog::TableMissing) << "图书记录表";
        QTest::newRow("column missing") << "nocolumn" << int(ErrorCatalog::ColumnMissing) << "图书类别";
        QTest::newRow("read-only file") << "rofile" << int(ErrorCatalog::ReadOnly) << "wssdk97.mdb";
        QTest::newRow("read-only folder") << "rofolder" << int(ErrorCatalog::ReadOnly) << "wssdk97.mdb";
    }
    void errorNoticeAndNothingTouched()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFETCH(QString, named);
        TempData temp;
        const QString path = temp.databasePath();
        const QString folder = QFileInfo(path).absolutePath();
        if (kind == "empty") {
            write(path, {});
        } else if (kind == "random") {
            QByteArray bytes(8192, Qt::Uninitialized);
            QRandomGenerator gen(7);
            for (char &c : bytes)
                c = char(gen.bounded(256));
            write(path, bytes);
        } else if (kind == "jet") {
            const QByteArray jet = Fixture::bytes(QStringLiteral("jet/books_jet3_gbk.mdb"));
            QVERIFY(!jet.isEmpty());
            write(path, jet);
        } else if (kind == "notable" || kind == "nocolumn") {
            QDir().mkpath(folder);
            SqliteDatabase db(path, Database::OpenMode::Create);
            db.exec("PRAGMA journal_mode = WAL");
            if (kind == "notable")
                db.exec("CREATE TABLE books (x TEXT)");
            else
                db.exec("CREATE TABLE \"图书记录表\" (\"图书号\", \"图书名称\", \"图书封面\", \"作者\", \"出版社\", "
                        "\"图书定价\", \"图书数量\", \"内容简介\")");
        } else if (kind == "rofile" || kind == "rofolder") {
            temp.makeBookDatabase(2);
            QFile::setPermissions(kind == "rofile" ? path : folder,
                                  QFile::ReadOwner | QFile::ReadUser | QFile::ExeOwner | QFile::ExeUser);
        }
        const QStringList before = snapshot(temp.dir());

        ModalWatcher watcher;
        {
            BookWindow w;
            w.data->open();
            QCOMPARE(w.log, QStringList{QStringLiteral("error %1").arg(number)});
            QVERIFY(!w.data->isOpen());
            QTRY_COMPARE(watcher.boxes().size(), 1);
            QCOMPARE(watcher.boxes().first().title, QStringLiteral("Vantrel"));
            QVERIFY2(watcher.boxes().first().text.contains(named), qPrintable(watcher.boxes().first().text));
            QCOMPARE(w.data->errorText(number), watcher.boxes().first().text);
            for (const QString &t : w.texts())
                QVERIFY(t.isEmpty());
            // The window's code then gets "no record set".
            QVERIFY_THROWS_EXCEPTION(Error, w.data->recordset());
        }
        QCOMPARE(snapshot(temp.dir()), before);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    void responseZeroSuppressesTheMessage()
    {
        TempData temp;
        ModalWatcher watcher;
        BookWindow w;
        w.responseOnReturn = 0;
        w.data->open();
        QCOMPARE(w.log, QStringList{"error 3024"});
        QTest::qWait(50);
        QVERIFY(watcher.boxes().isEmpty());
        QVERIFY(!QFile::exists(temp.databasePath()));
    }
};

VANTREL_TEST(BadFileTest);
#include "tst_badfiles.moc"
