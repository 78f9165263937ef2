/*
 * Drives the windows with simulated keys and reads them back through Qt's accessibility tree. A
 * test on a record window calls open() first, which starts the program, and only then data1(),
 * since both reach the windows through app. Qt Test runs cleanup() after each data row, so no row
 * sees another's records or edits. The free functions turn a widget into its accessible interface:
 * one gathers focusable controls without a name, the other finds a box's label. A control counts
 * only while it is visible, so dialogs and lists are shown before they are walked.
 */
#include "TestMain.h"
#include "AppFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "forms/FormWindow.h"
#include "navigator/FindBox.h"
#include "navigator/MatchList.h"
#include "navigator/RecordNavigator.h"
#include "report/OutputDialog.h"
#include "report/PrintDialog.h"
#include "report/DataReport1.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace vantrel;

namespace {

// Every focusable control below `iface` that a screen reader would hear without a name.
void unnamedFocusable(QAccessibleInterface *iface, QStringList &out, int depth = 0)
{
    // child() may return null, and the depth limit ends the recursion: levels 0 to 30 are looked
    // at, anything deeper is not.
    if (!iface || depth > 30)
        return;
    const QAccessible::State state = iface->state();
    // A name of blanks alone counts as missing. The test decides only what is reported; the
    // children are walked in either case.
    if (state.focusable && !state.invisible && iface->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject *o = iface->object();
        // An accessible interface need not have a QObject behind it; such a control is listed as
        // "?" with an empty object name.
        out << QStringLiteral("%1 %2").arg(o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?"),
                                           o ? o->objectName() : QString());
    }
    for (int i = 0; i < iface->childCount(); ++i)
        unnamedFocusable(iface->child(i), out, depth + 1);
}

// A null widget gives a null interface and so an empty list, the same result as a window with
// every name in place. Callers must therefore check that the widget exists and is visible first.
QStringList unnamedFocusable(QWidget *window)
{
    QStringList out;
    unnamedFocusable(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// The caption a screen reader gives as the box's label.
QString labelledBy(QWidget *box)
{
    // The loop returns on its first pass, so with several labels only the first one reported
    // counts.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    // Each pair names the other object and how it stands to this one: here, as its label.
    for (const auto &[label, relation] : iface->relations(QAccessible::Label))
        return label->text(QAccessible::Name);
    // Without a label the result is empty, which fails the comparison with a real caption.
    return QString();
}

} // namespace

// Both record windows from the keyboard and through a screen reader: record moves on keys
// that no box and no access key uses, and a name for everything that takes the focus.
class KeysAndNamesTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    // Returns null when the window does not become active in time. QVERIFY contains a plain return
    // and cannot be used in a function with a result, so each caller checks the pointer itself.
    FormWindow *open(bool entryWindow)
    {
        startProgram(4);
        if (entryWindow)
            app->DataWin();
        FormWindow *w = entryWindow ? app->form2().window() : app->form1().window();
        // Keys are later sent to QApplication::focusWidget(), which is null while none of the
        // program's windows is active.
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }
    // Pass the same flag as to open(), or the navigator of the other window is returned.
    RecordNavigator *data1(bool entryWindow)
    {
        return entryWindow ? app->form2().Data1() : app->form1().Data1();
    }

private slots:
    // This also runs after the rows that build a lone navigator, so stopProgram() has to cope with
    // a program that was never started.
    void cleanup() { stopProgram(); }

    // The rows put the focus in different kinds of control, a button among them, because the keys
    // must work wherever the focus is.
    void keysMoveRecordsAsTheButtonsDo_data()
    {
        QTest::addColumn<bool>("entryWindow");
        QTest::addColumn<QString>("box");
        QTest::newRow("browse window, 图书号") << false << "Text1";
        QTest::newRow("browse window, 定价") << false << "Text6";
        QTest::newRow("entry window, 图书名称") << true << "txtFields(1)";
        QTest::newRow("entry window, 图书数量") << true << "txtFields(6)";
        QTest::newRow("entry window, the summary") << true << "txtFields(8)";
        QTest::newRow("entry window, a button") << true << "cmdAdd";
    }
    void keysMoveRecordsAsTheButtonsDo()
    {
        QFETCH(bool, entryWindow);
        QFETCH(QString, box);
        FormWindow *window = open(entryWindow);
        QVERIFY(window);
        RecordNavigator *data = data1(entryWindow);
        QWidget *focus = window->findChild<QWidget *>(box);
        QVERIFY(focus);
        focus->setFocus();
        // Positions count from 0, so the four records run from 0 to 3.
        auto position = [&] { return data->recordset().absolutePosition(); };
        // The key goes to whatever has the focus at that moment, so the same helper serves after
        // the focus moves to the title box.
        auto press = [&](Qt::Key key, Qt::KeyboardModifier modifier = Qt::ControlModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifier);
        };

        // The walk goes 0, 1, 3, 2, 0. It ends on the first record, which the edit below relies on
        // when it looks up book 01.
        press(Qt::Key_PageDown);
        QCOMPARE(position(), 1);
        press(Qt::Key_End, Qt::AltModifier);
        QCOMPARE(position(), 3);
        press(Qt::Key_PageUp);
        QCOMPARE(position(), 2);
        press(Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(position(), 0);
        QCOMPARE(QApplication::focusWidget(), focus); // the focus stays where the user works
        if (entryWindow)
            QCOMPARE(data->caption(), QStringLiteral("记录：1")); // the current-record notice ran

        // An edit goes with the move, as with the bar's buttons.
        auto *title = qobject_cast<QLineEdit *>(window->findChild<QWidget *>(entryWindow ? "txtFields(1)" : "Text2"));
        title->setFocus();
        title->selectAll();
        WindowProbe::type(title, QStringLiteral("键盘改的书名"));
        press(Qt::Key_PageDown);
        QCOMPARE(position(), 1);
        // The title is read through the database path, not from the box, so an edit that was shown
        // but not saved fails here.
        QCOMPARE(WindowProbe::field(AppFixture::data->databasePath(), "01", "图书名称"), QStringLiteral("键盘改的书名"));
        // Inside a box Ctrl+Home and Ctrl+End stay the box's own: the record does not move.
        QTest::keyClick(title, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(title, Qt::Key_Home, Qt::ControlModifier);
        // Position 1 is neither first nor last, so a move by either key would show: End would lead
        // to 3, Home to 0.
        QCOMPARE(position(), 1);
    }

    void buttonsAreNamedAndTheirTipsNameTheKeys_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("first") << "moveFirst"
                               << "第一条记录" << QKeySequence(Qt::ALT | Qt::Key_Home);
        QTest::newRow("previous") << "movePrevious"
                                  << "上一条记录" << QKeySequence(Qt::CTRL | Qt::Key_PageUp);
        QTest::newRow("next") << "moveNext"
                              << "下一条记录" << QKeySequence(Qt::CTRL | Qt::Key_PageDown);
        QTest::newRow("last") << "moveLast"
                              << "最后一条记录" << QKeySequence(Qt::ALT | Qt::Key_End);
    }
    void buttonsAreNamedAndTheirTipsNameTheKeys()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QKeySequence, key);
        // A navigator with no window or recordset is enough, as the names and tips must be there
        // once it is constructed.
        RecordNavigator bar;
        auto *b = bar.findChild<QToolButton *>(button);
        QVERIFY(b);
        QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), name);
        // NativeText spells the keys as the platform does, so the tip has to use that spelling
        // too.
        QVERIFY2(b->toolTip().contains(name) && b->toolTip().contains(key.toString(QKeySequence::NativeText)),
                 qPrintable(b->toolTip()));
    }

    // A screen reader walking either window meets no focusable control without a name, hears
    // each box by its caption, and can read the record number.
    void everyFocusableControlHasAName_data()
    {
        QTest::addColumn<bool>("entryWindow");
        QTest::newRow("browse window") << false;
        QTest::newRow("entry window") << true;
    }
    void everyFocusableControlHasAName()
    {
        QFETCH(bool, entryWindow);
        FormWindow *window = open(entryWindow);
        QVERIFY(window);
        QCOMPARE(unnamedFocusable(window), QStringList());
        data1(entryWindow)->showFind();
        QWidget *find = window->findChild<QWidget *>(QStringLiteral("findBox"));
        QVERIFY(find);
        QCOMPARE(unnamedFocusable(find), QStringList());
        find->close();
        if (entryWindow) {
            for (int i = 0; i < 9; ++i) {
                QString caption = app->form2().lblLabels(i)->text();
                QCOMPARE(labelledBy(app->form2().txtFields(i)), caption);
                caption.chop(1); // the box's own name goes without the colon
                QCOMPARE(QAccessible::queryAccessibleInterface(app->form2().txtFields(i))->text(QAccessible::Name),
                         caption);
            }
            QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(data1(true));
            QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("记录：1"));
            // The description is read again from the same interface after the move, which proves
            // that it follows the record and is not fixed at creation.
            QTest::keyClick(app->form2().txtFields(0), Qt::Key_PageDown, Qt::ControlModifier);
            QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("记录：2"));
        } else {
            const QStringList captions{"图书号", "图书名称", "图书封面", "作者", "出版社", "定价", "图书类别"};
            // The boxes count from 1 and the captions from 0: Text4 goes with captions[3], 作者.
            for (int i = 0; i < 7; ++i)
                QCOMPARE(labelledBy(window->findChild<QWidget *>(QStringLiteral("Text%1").arg(i + 1))), captions[i]);
        }
    }

    void reportWindowHasANameForEveryFocusableControl()
    {
        startProgram(50);
        app->BookRep();
        QWidget *report = app->dataReport1().window();
        // Being exposed is enough here, since no keys are sent and the walk needs only visible
        // controls.
        QVERIFY(report && QTest::qWaitForWindowExposed(report));
        QCOMPARE(unnamedFocusable(report), QStringList());
    }

    // The find box's list, the print dialog and the labels/list dialog: a name for everything
    // that takes the focus, and the print dialog walked with Tab alone.
    void printingAndListWindowsHaveNames()
    {
        FormWindow *window = open(false);
        QVERIFY(window);
        data1(false)->showFind();
        auto *find = window->findChild<FindBox *>();
        find->textBox()->setText(QStringLiteral("图书"));
        find->listAll();
        // A missing or hidden list would pass the name check below without testing anything.
        QVERIFY(find->matchList() && find->matchList()->isVisible());
        QCOMPARE(unnamedFocusable(find->matchList()), QStringList());

        // Both dialogs live on the stack with the window as parent. They are destroyed when the
        // test returns, before cleanup() stops the program, so the parent never deletes them.
        PrintDialog print(QStringLiteral("打印报表"), {{QStringLiteral("A4"), true, true, false}}, 5, window);
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        QCOMPARE(unnamedFocusable(&print), QStringList());
        // Tab skips disabled widgets, so the range is chosen before the walk that must reach
        // fromBox and toBox.
        print.rangeButton()->setChecked(true);
        QStringList reached;
        print.queueBox()->setFocus();
        // The name is noted before Tab is pressed, so queueBox comes first. Eight stops for five
        // required names leave room for other controls, and the order is not checked.
        for (int i = 0; i < 8; ++i) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (const char *name : {"queueBox", "copiesBox", "fromBox", "toBox", "printButton"})
            QVERIFY2(reached.contains(QLatin1String(name)), qPrintable(reached.join(u' ')));
        print.reject();

        OutputDialog output(QStringLiteral("库存不足图书"), QStringLiteral("说明"), QStringLiteral("数量少于(&N)："), 5, 1, 99, window);
        output.show();
        QVERIFY(QTest::qWaitForWindowExposed(&output));
        QCOMPARE(unnamedFocusable(&output), QStringList());
        // The caption passed in as 数量少于(&N)： must be heard without its access key and colon.
        QCOMPARE(QAccessible::queryAccessibleInterface(output.numberBox())->text(QAccessible::Name), QStringLiteral("数量少于"));
        output.reject();
    }
};

VANTREL_TEST(KeysAndNamesTest);
#include "tst_keysandnames.moc"
