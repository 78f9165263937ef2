#include "TestMain.h"
#include "RecordWindowFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "data/SqliteDatabase.h"
#include "forms/FormWindow.h"
#include "navigator/FindBox.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace vantrel;

// The find box as a clerk uses it in either window: Ctrl+F, type, Enter; the navigator moves
// to the book found as its buttons would move it.
class FindBoxTest : public QObject, private RecordWindowFixture {
    Q_OBJECT
private:
    FindBox *findBox(FormWindow *w) { return w->findChild<FindBox *>(); }

private slots:
    void cleanup() { stopProgram(); }

    void windows_data()
    {
        QTest::addColumn<bool>("entryWindow");
        QTest::newRow("browse window") << false;
        QTest::newRow("entry window") << true;
    }

    void ctrlFFindsAndMovesAsTheButtonsDo_data() { windows_data(); }
    void ctrlFFindsAndMovesAsTheButtonsDo()
    {
        QFETCH(bool, entryWindow);
        FormWindow *w = open(entryWindow);
        QVERIFY(w);
        RecordNavigator *data = data1(entryWindow);
        // An edit in the first book, then Ctrl+F from a box.
        auto *author = qobject_cast<QLineEdit *>(w->findChild<QWidget *>(entryWindow ? "txtFields(3)" : "Text4"));
        author->setFocus();
        author->selectAll();
        WindowProbe::type(author, QStringLiteral("新作者"));
        QTest::keyClick(author, Qt::Key_F, Qt::ControlModifier);
        FindBox *box = findBox(w);
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->fieldBox()->currentText(), QStringLiteral("图书名称"));
        QTRY_COMPARE(QApplication::focusWidget(), box->textBox());

        WindowProbe::type(box->textBox(), QStringLiteral("图书2")); // 测试图书2, then 测试图书20..29
        QTest::keyClick(box->textBox(), Qt::Key_Return);
        QCOMPARE(data->recordset().absolutePosition(), 1);
        QCOMPARE(WindowProbe::field(AppFixture::data->databasePath(), "01", "作者"), QStringLiteral("新作者"));
        QTest::keyClick(box->textBox(), Qt::Key_Return);
        QCOMPARE(data->recordset().absolutePosition(), 19);
        if (entryWindow)
            QCOMPARE(data->caption(), QStringLiteral("记录：20")); // the current-record notice ran
        QTest::keyClick(box->textBox(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(data->recordset().absolutePosition(), 1);
        // Backwards from the first match wraps round to the last one.
        QTest::keyClick(box->textBox(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(data->recordset().absolutePosition(), 28);
        QVERIFY2(box->status().contains(QStringLiteral("从末尾")), qPrintable(box->status()));

        // The author field; something that is not there leaves the record where it is.
        box->fieldBox()->setCurrentText(QStringLiteral("作者"));
        box->textBox()->setText(QStringLiteral("作者7"));
        QTest::keyClick(box->textBox(), Qt::Key_Return);
        QCOMPARE(data->recordset().absolutePosition(), 6);
        box->textBox()->setText(QStringLiteral("没有这个人"));
        QTest::keyClick(box->textBox(), Qt::Key_Return);
        QCOMPARE(data->recordset().absolutePosition(), 6);
        QCOMPARE(box->status(), QStringLiteral("没有找到“没有这个人”。"));

        // Escape closes it; opened again it is on 图书名称 once more.
        QTest::keyClick(box->textBox(), Qt::Key_Escape);
        QVERIFY(!box->isVisible());
        data->showFind();
        QCOMPARE(box->fieldBox()->currentText(), QStringLiteral("图书名称"));
    }

    // The navigator's context menu offers the find box beside its moves.
    void contextMenuOffersFind()
    {
        FormWindow *w = open(false);
        QVERIFY(w);
        RecordNavigator *data = data1(false);
        QCOMPARE(data->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction *find = data->findChild<QAction *>(QStringLiteral("findKey"));
        QVERIFY(find && data->actions().contains(find));
        QCOMPARE(find->shortcut(), QKeySequence(QKeySequence::Find));
        find->trigger();
        QVERIFY(findBox(w) && findBox(w)->isVisible());
    }

    // A file made before the index: the search scans, finds the same book, and a scan that is
    // cancelled leaves the record where it was.
    void withoutTheIndexItScansAndCanBeCancelled()
    {
        startProgram([](TempData &d) {
            d.makeBookDatabase(30);
            TempData::dropSearchIndex(d.databasePath());
            SqliteDatabase db(d.databasePath(), Database::OpenMode::ReadWrite);
            // Far keys: a scan walks keys a chunk at a time, so this one is several chunks away.
            db.exec(QStringLiteral(R"sql(INSERT INTO "图书记录表" (rowid, "图书号", "图书名称") VALUES (200000, '99', '远处的书'))sql"));
        });
        app->DataWin();
        RecordNavigator *data = data1(true);
        int calls = 0;
        auto found = data->findRecord(QStringLiteral("图书名称"), QStringLiteral("远处的书"), BookSearch::Direction::Forward,
                                      [&](std::int64_t, std::int64_t) { return ++calls > 0; });
        QVERIFY(found.key && !found.cancelled);
        QVERIFY(calls >= 5);
        QCOMPARE(data->recordset().absolutePosition(), 30);
        QCOMPARE(data->caption(), QStringLiteral("记录：31"));
        data->recordset().moveFirst();
        auto cancelled = data->findRecord(QStringLiteral("图书名称"), QStringLiteral("远处的书"),
                                          BookSearch::Direction::Forward, [](std::int64_t, std::int64_t) { return false; });
        QVERIFY(cancelled.cancelled && !cancelled.key);
        QCOMPARE(data->recordset().absolutePosition(), 0);
        QVERIFY(watcher->boxes().isEmpty());
    }

    // No database: the find box says so in the navigator's words and the program goes on.
    void withoutADatabaseTheFindBoxReportsIt()
    {
        FormWindow *w = open(true, -1);
        QVERIFY(w);
        QTRY_COMPARE(watcher->boxes().size(), 2); // both windows reported the missing file
        data1(true)->showFind();
        FindBox *box = findBox(w);
        box->textBox()->setText(QStringLiteral("数据库"));
        box->findNext();
        QTRY_COMPARE(watcher->boxes().size(), 3);
        QVERIFY2(watcher->boxes().last().text.contains(QStringLiteral("没有打开")), qPrintable(watcher->boxes().last().text));
        // Enter, as the clerk presses it, the same.
        QTest::keyClick(box->textBox(), Qt::Key_Return);
        QTRY_COMPARE(watcher->boxes().size(), 4);
        QVERIFY2(watcher->boxes().last().text.contains(QStringLiteral("没有打开")), qPrintable(watcher->boxes().last().text));
        QVERIFY(box->isVisible());
    }
};

VANTREL_TEST(FindBoxTest);
#include "tst_findbox.moc"
