#include "TestMain.h"
#include "RecordWindowFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "forms/FormWindow.h"
#include "navigator/FindBox.h"
#include "navigator/MatchList.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vantrel;

// The find box as a shop's barcode scanner uses it (digits and Enter, typed, book after book),
// and its list of every match, from which a book is made current as the find box would.
class ScanAndListTest : public QObject, private RecordWindowFixture {
    Q_OBJECT
private:
    FindBox *findOn(FormWindow *w, RecordNavigator *data, const QString &field)
    {
        data->showFind();
        FindBox *box = w->findChild<FindBox *>();
        if (box)
            box->fieldBox()->setCurrentText(field);
        return box;
    }
    // What a scanner does: the digits as key presses into whatever has the focus, then Enter.
    static void scan(const QString &digits)
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClicks(focus, digits);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

private slots:
    void cleanup() { stopProgram(); }

    void scannerFindsBookAfterBook_data()
    {
        QTest::addColumn<bool>("entryWindow");
        QTest::newRow("browse window") << false;
        QTest::newRow("entry window") << true;
    }
    void scannerFindsBookAfterBook()
    {
        QFETCH(bool, entryWindow);
        FormWindow *w = open(entryWindow, 40);
        QVERIFY(w);
        RecordNavigator *data = data1(entryWindow);
        FindBox *box = findOn(w, data, QStringLiteral("图书号"));
        QVERIFY(box);
        QTRY_COMPARE(QApplication::focusWidget(), box->textBox());
        struct Step {
            const char *digits;
            int position; // where the record is afterwards
            const char *status;
        };
        const Step steps[] = {
            {"07", 6, "找到图书号 07。"},
            {"31", 30, "找到图书号 31。"},
            {"0031", 30, "没有找到“0031”。"}, // a number is whole: not found, the book stays
            {"12", 11, "找到图书号 12。"},
        };
        for (const Step &step : steps) {
            scan(QString::fromUtf8(step.digits));
            QCOMPARE(data->recordset().absolutePosition(), step.position);
            QCOMPARE(box->status(), QString::fromUtf8(step.status));
            // Ready for the next scan at once: the focus kept and the number selected.
            QCOMPARE(QApplication::focusWidget(), box->textBox());
            QCOMPARE(box->textBox()->selectedText(), QString::fromUtf8(step.digits));
        }
        QVERIFY(watcher->boxes().isEmpty()); // not found is no box
    }

    // 全部列出: every match in a list, sortable; Enter or a double click moves the window's
    // navigator there, saving the edit on the book it leaves.
    void listMovesTheWindowThroughItsRules()
    {
        FormWindow *w = open(true, 40);
        QVERIFY(w);
        RecordNavigator *data = data1(true);
        auto *author = qobject_cast<QLineEdit *>(w->findChild<QWidget *>("txtFields(3)"));
        author->setFocus();
        author->selectAll();
        WindowProbe::type(author, QStringLiteral("新作者"));
        FindBox *box = findOn(w, data, QStringLiteral("图书名称"));
        box->textBox()->setText(QStringLiteral("图书1")); // 测试图书1, 10..19
        box->findChild<QPushButton *>(QStringLiteral("listAll"))->click();
        MatchList *list = box->matchList();
        QVERIFY(list && list->isVisible());
        QTableWidget *table = list->table();
        QCOMPARE(table->rowCount(), 11);
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("图书数量"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("01"));
        QCOMPARE(table->item(10, 1)->text(), QStringLiteral("测试图书19"));
        QCOMPARE(list->status(), QStringLiteral("共 11 本。按 Enter 或双击转到那本书。"));
        QVERIFY(list->windowTitle().contains(QStringLiteral("图书1")));
        QCOMPARE(data->recordset().absolutePosition(), 0); // listing moves nothing

        // Sorted by price, highest first, as numbers (11 < 20 < 110 would not hold as text).
        table->sortItems(4, Qt::DescendingOrder);
        QStringList prices;
        for (int row = 0; row < table->rowCount(); ++row)
            prices.append(table->item(row, 4)->text());
        QList<double> numbers;
        for (const QString &p : prices)
            numbers.append(p.toDouble());
        QVERIFY2(std::is_sorted(numbers.rbegin(), numbers.rend()), qPrintable(prices.join(u' ')));

        // Enter on a row: that book is current, the edit of the one left is stored.
        const QString chosen = table->item(3, 0)->text();
        table->setCurrentCell(3, 0);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(app->form2().Data1()->recordset().fieldText(QStringLiteral("图书号")), chosen);
        QCOMPARE(WindowProbe::field(AppFixture::data->databasePath(), "01", "作者"), QStringLiteral("新作者"));
        QCOMPARE(data->caption(), QStringLiteral("记录：%1").arg(chosen.toInt()));
        // A double click on another.
        const QString other = table->item(7, 0)->text();
        emit table->cellDoubleClicked(7, 1);
        QCOMPARE(data->recordset().fieldText(QStringLiteral("图书号")), other);
        QVERIFY(watcher->boxes().isEmpty());
    }

    // More than 10,000 matches: the first 10,000 and a plain note.
    void aLongListIsCutWithANote()
    {
        FormWindow *w = open(false, 10005);
        QVERIFY(w);
        FindBox *box = findOn(w, data1(false), QStringLiteral("图书名称"));
        box->textBox()->setText(QStringLiteral("测试图书"));
        box->listAll();
        QCOMPARE(box->matchList()->table()->rowCount(), 10000);
        QVERIFY2(box->matchList()->status().contains(QStringLiteral("超过 10000 本")), qPrintable(box->matchList()->status()));
    }
};

VANTREL_TEST(ScanAndListTest);
#include "tst_scanandlist.moc"
