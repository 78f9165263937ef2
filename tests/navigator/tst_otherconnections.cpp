#include "TestMain.h"
#include "ModalWatcher.h"
#include "BookWindow.h"
#include "TempData.h"
#include "ThrownError.h"

#include "TestEngines.h"
#include "data/Database.h"
#include "data/BookSchema.h"
#include "core/Error.h"

#include <QTest>

using namespace vantrel;

namespace {

// Another clerk: a connection of its own, on whichever engine the test runs.
void otherSets(const QString &path, const QString &column, const QVariant &value, const QString &number)
{
    auto db = Database::open(path, Database::OpenMode::ReadWrite);
    auto st = db->prepare(QStringLiteral("UPDATE \"图书记录表\" SET \"%1\" = ?1 WHERE \"图书号\" = ?2").arg(column));
    st.bind(1, value).bind(2, number);
    st.step();
}

void otherRuns(const QString &path, const QString &sql)
{
    Database::open(path, Database::OpenMode::ReadWrite)->exec(sql);
}

} // namespace

// Two windows on one file: what one connection saves, the other must neither lose nor hide.
class OtherConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void saveWritesOnlyTheEditedField()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.box("图书名称")->setMaxLength(3); // shows a cut title, which must not be written back
        w.data->open();
        otherSets(path, "作者", "别人改的", "01");
        w.type("图书定价", "45.0");
        w.data->updateRecord();
        QCOMPARE(TempData::stored(path, "作者", "01"), QStringLiteral("别人改的"));
        QCOMPARE(TempData::stored(path, "图书名称", "01"), QStringLiteral("测试图书1"));
        QCOMPARE(TempData::stored(path, "图书定价", "01"), QStringLiteral("45"));
        // The saved row is read back: the box shows what the file holds now.
        QCOMPARE(w.box("图书定价")->text(), QStringLiteral("45"));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("别人改的"));
    }

    void lostUpdateIsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("theirs");
        QTest::addColumn<QString>("mine");
        QTest::newRow("text") << "作者" << QVariant("别人") << "我";
        QTest::newRow("number") << "图书定价" << QVariant(99.5) << "46";
        QTest::newRow("from null") << "图书封面" << QVariant("x.jpg") << "y.jpg";
    }
    void lostUpdateIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, theirs);
        QFETCH(QString, mine);
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        if (column == "图书封面")
            otherSets(path, column, QVariant(), "01");
        ModalWatcher watcher;
        BookWindow w;
        w.data->open();
        otherSets(path, column, theirs, "01");
        w.type(column, mine);
        w.type("图书类别", "改了");
        watcher.answer({"取消"});
        try {
            w.data->updateRecord();
            QFAIL("the save overwrote another connection's change");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::ChangedByOtherUser));
            QVERIFY(e.text().contains(column));
        }
        // The box named the field with what was read, what is stored and what was typed.
        QCOMPARE(watcher.boxes().size(), 1);
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("“%1”").arg(column)));
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("现在保存的：%1").arg(theirs.toString())));
        QVERIFY(watcher.boxes()[0].text.contains(QStringLiteral("您输入的：%1").arg(mine)));
        QCOMPARE(TempData::stored(path, column, "01"), theirs.toString());
        QCOMPARE(TempData::stored(path, "图书类别", "01"), QStringLiteral("大专教材")); // one transaction
        // Re-read (dropping the refused edits), the other change shows and the save can be made again.
        w.saveOnReturn = 0;
        w.data->refresh();
        w.saveOnReturn = -2;
        QCOMPARE(w.box(column)->text(), theirs.toString());
        w.type(column, mine);
        w.data->updateRecord();
        QCOMPARE(TempData::stored(path, column, "01"), mine);
    }

    void rowDeletedByAnother()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(3);
        ModalWatcher watcher;
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        otherRuns(path, "DELETE FROM \"图书记录表\" WHERE \"图书号\" IN ('01', '02')");
        // Saving into the vanished current row: its box, and 取消 keeps the edit.
        w.type("作者", "x");
        watcher.answer({"取消"});
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::RecordDeleted));
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes()[0].buttons, (QStringList{"另存为新书", "放弃更改", "取消"}));
        QCOMPARE(w.box("作者")->text(), QStringLiteral("x"));
        w.saveOnReturn = 0;
        // Moving onto a vanished row: the error, and the set stays where it was.
        QCOMPARE(thrownNumber([&] { rs.moveNext(); }), int(ErrorCatalog::RecordDeleted));
        QCOMPARE(rs.absolutePosition(), 0);
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("01"));
        // The next move passes it by.
        rs.moveNext();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("03"));
        QCOMPARE(rs.absolutePosition(), 1);
        QCOMPARE(thrownNumber([&] { rs.moveFirst(); }), int(ErrorCatalog::RecordDeleted));
    }

    // A book deleted and another added with the same book number and the same values in the
    // edited field: the window still showing the deleted one must not save into the new one.
    // Neither engine gives a key twice in a table the tools made.
    void reusedKeyIsNotTheSameBook()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        ModalWatcher watcher;
        watcher.answer({"取消"});
        BookWindow w;
        w.data->open();
        w.data->recordset().moveLast(); // book 02
        {
            auto db = Database::open(path, Database::OpenMode::ReadWrite);
            db->exec("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '02'");
            db->exec("INSERT INTO \"图书记录表\" (\"图书号\", \"作者\") VALUES ('02', '作者2')");
            vantrel::Statement key = db->prepare(QStringLiteral("SELECT %1 FROM \"图书记录表\" WHERE \"图书号\" = '02'")
                                                     .arg(db->sql().key));
            QVERIFY(key.step());
            QVERIFY(key.int64(0) != 2);
        }
        w.type("作者", "我的");
        QCOMPARE(thrownNumber([&] { w.data->updateRecord(); }), int(ErrorCatalog::RecordDeleted));
        QCOMPARE(TempData::stored(path, "作者", "02"), QStringLiteral("作者2"));
        // Editing the book number itself together with another field still saves.
        w.saveOnReturn = 0;
        w.data->recordset().moveFirst();
        w.saveOnReturn = -2;
        w.type("图书号", "01a");
        w.type("作者", "新作者");
        w.data->updateRecord();
        QCOMPARE(TempData::stored(path, "作者", "01a"), QStringLiteral("新作者"));
    }

    // The current row goes through another connection and a move lands on it again: the rows
    // after it are not skipped, and its stale values do not stay in the boxes.
    void currentRowDeletedByAnother()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(4);
        BookWindow w;
        w.data->open();
        Recordset &rs = w.data->recordset();
        otherRuns(path, "DELETE FROM \"图书记录表\" WHERE \"图书号\" = '01'");
        QCOMPARE(thrownNumber([&] { rs.moveFirst(); }), int(ErrorCatalog::RecordDeleted));
        QCOMPARE(rs.absolutePosition(), -1);
        QCOMPARE(w.box("图书号")->text(), QString());
        rs.moveNext();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("02"));
        QCOMPARE(rs.absolutePosition(), 0);
    }

    void textStoredVerbatim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes and sql") << QStringLiteral("O'Brien \"引号\"; DROP TABLE 图书记录表; --");
        QTest::newRow("emoji") << QStringLiteral("📚 读书 👍🏽");
        QTest::newRow("lines") << QStringLiteral("第一行\n\n  第三行\t缩进\n");
        QTest::newRow("one megabyte") << QString(1 << 20, QChar(0x6587));
    }
    void textStoredVerbatim()
    {
        QFETCH(QString, text);
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        BookWindow w;
        w.data->open();
        w.type("内容简介", text);
        w.type("图书名称", text.left(200));
        w.data->recordset().moveNext();
        QCOMPARE(TempData::stored(path, "内容简介", "01"), text);
        w.data->recordset().moveFirst();
        QCOMPARE(w.summary->toPlainText(), text);
        QCOMPARE(w.box("图书名称")->text(), text.left(200));
    }
};

VANTREL_TEST(OtherConnectionTest);
#include "tst_otherconnections.moc"
