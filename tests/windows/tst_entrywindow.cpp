/*
 * Drives the entry window by keys, clicks and access keys, then compares what its boxes, caption
 * and mouse pointer show with what the database file holds. A test first calls start(), or
 * startProgram() with a set-up callback and then DataWin(), because the app, data and watcher it
 * uses belong to a running program; cleanup() stops that program again. Edits go in through
 * replace() and are saved by the update button, a navigator move or a refresh, after which
 * WindowProbe reads the stored row by its path. The watcher collects the message boxes, so an
 * empty list proves that an action went through silently.
 */
#include "TestMain.h"
#include "AppFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "data/BookSchema.h"
#include "navigator/RecordNavigator.h"
#include "data/SqliteDatabase.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "forms/FormWindow.h"
#include "forms/MousePointer.h"
#include "forms/Shape.h"
#include "forms/TextBox.h"
#include "forms/Twips.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

namespace {

// Lies outside the Basic Multilingual Plane and so takes two QChars. The limit tests need it to
// tell a count of characters from a count of UTF-16 units.
const QString grin = QStringLiteral("\U0001F600");
// Put before a data error's own text in the entry window's box. Refused values get a different box
// without it, so just the missing-file case expects it.
const QString prefix = QStringLiteral("数据错误事件命中错误：");

// Gives consecutive code points from U+4E00, one QChar each, so the string's size equals count. As
// they all differ, a text cut or shuffled at any place compares unequal: chinese(3) is U+4E00,
// U+4E01, U+4E02.
QString chinese(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(0x4E00 + i);
    return s;
}

} // namespace

class EntryWindowTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    // rows < 0: no database file at all. Opens the entry window as the menu's DataWin does.
    void start(int rows = 3)
    {
        // The program has to be running before DataWin() can be called on it, and the window has
        // to be exposed before a test paints it or sends it input.
        startProgram(rows);
        app->DataWin();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    Form2 &form() { return app->form2(); }
    FormWindow *window() { return form().window(); }
    RecordNavigator *data1() { return form().Data1(); }
    // Box 8, the summary, is a QPlainTextEdit and the others are line edits, hence the two ways to
    // read. Summary lines come back joined by a plain '\n'.
    QString text(int i)
    {
        QWidget *w = form().txtFields(i);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return plain->toPlainText();
        return qobject_cast<QLineEdit *>(w)->text();
    }
    // Works through the focused widget as a user does, so length limits apply to the value. It
    // saves nothing: the edit stays pending until a button or a move stores it.
    void replace(int i, const QString &value)
    {
        QWidget *w = form().txtFields(i);
        w->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->selectAll();
        else
            qobject_cast<QPlainTextEdit *>(w)->selectAll();
        // Typing an empty string would leave the selected text standing, so clearing a box takes a
        // real Delete key.
        if (value.isEmpty())
            QTest::keyClick(w, Qt::Key_Delete);
        else
            WindowProbe::type(w, value);
    }
    QString path() const { return data->databasePath(); }

private slots:
    // Runs after each test function and each of its data rows, also after a failed one, so edits
    // and deleted books do not reach the next row.
    void cleanup() { stopProgram(); }

    // Builds 24 rows: a label and a box for each index from 0 to 8, four buttons, the frame and
    // the navigator. Rectangles are x, y, width and height in twips, and names are the object
    // names that the test looks up.
    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("limit"); // -1: not a text box
        const char *captions[] = {"图书号:", "图书名称:", "图书封面:", "作者:", "出版社:",
                                  "图书定价:", "图书数量:", "图书类别:", "内容简介:"};
        const int labelTops[] = {300, 615, 945, 1260, 1575, 1905, 2220, 2535, 2865};
        const int boxTops[] = {285, 600, 915, 1245, 1560, 1875, 2205, 2520, 2835};
        const int widths[] = {1935, 3375, 3375, 3375, 3375, 1935, 1935, 3375, 4095};
        // Here 0 means no limit. The summary is no TextBox, so its entry does not reach the limit
        // check. The other values must agree with limitsCountCharacters_data().
        const int limits[] = {0, 30, 20, 8, 14, 0, 0, 8, 0};
        for (int i = 0; i < 9; ++i) {
            QTest::addRow("lblLabels(%d)", i) << QStringLiteral("lblLabels(%1)").arg(i)
                                              << QRect(360, labelTops[i], 1815, 255) << QString::fromUtf8(captions[i]) << -1;
            // The summary is 900 twips high, from 2835 to 3735, and so reaches below the
            // navigator's top at 3240. The overlap is intended and is checked below.
            QTest::addRow("txtFields(%d)", i) << QStringLiteral("txtFields(%1)").arg(i)
                                              << QRect(2280, boxTops[i], widths[i], i == 8 ? 900 : 285) << QString()
                                              << limits[i];
        }
        QTest::newRow("cmdAdd") << "cmdAdd" << QRect(1320, 4005, 975, 300) << "添加(&A)" << -1;
        QTest::newRow("cmdDelete") << "cmdDelete" << QRect(2400, 4005, 975, 300) << "删除(&D)" << -1;
        QTest::newRow("cmdRefresh") << "cmdRefresh" << QRect(3480, 4005, 975, 300) << "刷新(&R)" << -1;
        QTest::newRow("cmdUpdate") << "cmdUpdate" << QRect(4560, 4005, 975, 300) << "更新(&U)" << -1;
        QTest::newRow("Shape1") << "Shape1" << QRect(120, 120, 6615, 4455) << QString() << -1;
        // 3240 + 345 gives 3585, the height of the client area, so the navigator sits exactly on
        // its bottom edge.
        QTest::newRow("Data1") << "Data1" << QRect(0, 3240, 5520, 345) << QString() << -1;
    }
    // Checks one control per row, in a freshly started program. Geometry is checked for every
    // control; after that the branch is chosen by the widget's real class, not by its name.
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        QFETCH(int, limit);
        start();
        QCOMPARE(window()->clientArea()->size(), Twips::toPixels(5520, 3585));
        QWidget *w = window()->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // Goes through the same conversion as the window size above, so the expected values are
        // not tied to one fixed number of pixels per twip.
        const QRect px = Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height());
        QCOMPARE(w->geometry(), px);
        // The runtime's default font and colours everywhere.
        if (name != "Shape1" && name != "Data1") {
            QCOMPARE(QFontInfo(w->font()).family(), QFontInfo(QApplication::font()).family());
            QCOMPARE(w->font().pointSizeF(), QApplication::font().pointSizeF());
            QCOMPARE(w->palette(), QApplication::palette(w));
        }
        if (auto *label = qobject_cast<QLabel *>(w)) {
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(!button->isDefault() && !button->autoDefault());
            // Below the client area at the stored size, yet enabled and in the tab chain.
            QVERIFY(px.top() >= window()->clientArea()->height());
            // isVisible() stays true for a widget that merely lies outside its parent's rectangle.
            // The buttons start at 4005 twips in an area 3585 high, so they count as visible
            // though nobody can see them.
            QVERIFY(button->isEnabled() && button->isVisible());
        } else if (auto *box = qobject_cast<TextBox *>(w)) {
            QCOMPARE(box->lengthLimit(), limit);
            QVERIFY(!box->isReadOnly());
        } else if (auto *summary = qobject_cast<QPlainTextEdit *>(w)) {
            QCOMPARE(summary->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(!summary->isReadOnly());
            // The docked navigator covers its lower part.
            QVERIFY(data1()->geometry().intersects(px));
            // The probed point lies in the summary and the navigator at once. childAt() returns
            // the topmost widget there, and isAncestorOf() is false for the widget itself, so the
            // hit has to be a part inside the navigator.
            QVERIFY(data1()->isAncestorOf(window()->clientArea()->childAt(px.center().x(), data1()->geometry().center().y())));
        } else if (auto *shape = qobject_cast<Shape *>(w)) {
            // The frame is wider and higher than the client area, 120 + 6615 against 5520 twips,
            // so its right and bottom edges are out of view. The left edge is probed instead: both
            // pixel columns of the border must match exactly.
            QCOMPARE(shape->borderWidth(), 2);
            const QImage image = WindowProbe::paint(window());
            const int y = px.top() + 40;
            QVERIFY(WindowProbe::near(image.pixelColor(px.left(), y), QColor(0, 0xC0, 0), 0));
            QVERIFY(WindowProbe::near(image.pixelColor(px.left() + 1, y), QColor(0, 0xC0, 0), 0));
            // No darker green may appear anywhere in the image, not even within a tolerance of 20.
            QCOMPARE(WindowProbe::count(image, image.rect(), QColor(0, 0x80, 0), 20), 0);
            // Direct children are listed from the bottom of the stacking order up, so being first
            // means that the frame lies behind the other controls. Finding no child on its border
            // shows that it takes no mouse hits.
            QCOMPARE(window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first(), shape);
            QCOMPARE(window()->clientArea()->childAt(px.left(), y), nullptr);
        } else {
            // A control of a class not handled above ends up here and fails by its name instead of
            // passing unchecked.
            QCOMPARE(name, QStringLiteral("Data1"));
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
    }

    void dockedNavigatorFollowsTheBottomAndTheWidth()
    {
        start();
        // Remembers the positions at the design size. After both resizes all direct children
        // except the navigator must still be where they were.
        QHash<QString, QRect> before;
        for (QWidget *w : window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            before.insert(w->objectName(), w->geometry());
        // 4005 + 300 + 345 twips: the buttons stand whole, clear above the navigator.
        const QSize tall = Twips::toPixels(6000, 4005 + 300 + 345);
        const QSize around = window()->size() - window()->clientArea()->size(); // menu bar and status line
        // One size is higher than the design and one far smaller, so docking is checked for
        // growing and for shrinking.
        for (QSize size : {tall, QSize(200, 120)}) {
            window()->resize(size + around);
            QTRY_COMPARE(window()->clientArea()->size(), size);
            const int h = Twips::toPixels(345);
            QCOMPARE(data1()->geometry(), QRect(0, size.height() - h, size.width(), h));
            for (QWidget *w : window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w != data1())
                    QCOMPARE(w->geometry(), before.value(w->objectName()));
            // At the tall size the navigator's top is at 4650 - 345 = 4305 twips, and the buttons
            // end at 4005 + 300 = 4305. QRect::bottom() is one pixel less than the real edge,
            // hence the + 1.
            if (size == tall)
                QCOMPARE(form().cmdUpdate()->geometry().bottom() + 1, data1()->geometry().top());
        }
    }

    void navigatorHidesThePartOfTheSummaryUnderIt()
    {
        start();
        auto *summary = qobject_cast<QPlainTextEdit *>(form().txtFields(8));
        QPalette palette = summary->palette();
        // A background colour that can be counted in the painted image shows which part of the
        // summary is really visible.
        palette.setColor(QPalette::Base, Qt::magenta);
        summary->setPalette(palette);
        const QImage image = WindowProbe::paint(window());
        // Without this check the next one would also pass if the summary were not painted at all.
        QVERIFY(WindowProbe::count(image, summary->geometry(), Qt::magenta, 0) > 0);
        QCOMPARE(WindowProbe::count(image, data1()->geometry(), Qt::magenta, 0), 0);
    }

    // The caption shows the position plus one, with positions counted from 0. The pointer must be
    // back at 0 after the moves and after adding.
    void captionNumbersTheCurrentRecord()
    {
        start();
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
        QCOMPARE(MousePointer::value(), 0);
        WindowProbe::clickBar(data1(), "moveNext");
        QCOMPARE(data1()->caption(), QStringLiteral("记录：2"));
        WindowProbe::clickBar(data1(), "moveLast");
        QCOMPARE(data1()->caption(), QStringLiteral("记录：3"));
        WindowProbe::clickBar(data1(), "moveFirst");
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
        // A pending new record has position -1.
        form().cmdAdd()->click();
        QCOMPARE(data1()->caption(), QStringLiteral("记录：0"));
        QCOMPARE(MousePointer::value(), 0);
        QVERIFY(watcher->boxes().isEmpty());
    }

    // With no rows there is no current record to number, so the caption set at design time stays,
    // the boxes are empty and no error is shown.
    void emptyTableKeepsTheDesignCaption()
    {
        start(0);
        QCOMPARE(data1()->caption(), QStringLiteral("数据控件 Data1"));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(text(i), QString());
        QVERIFY(watcher->boxes().isEmpty());
    }

    void deleteMakesTheFollowingRecordCurrent_data()
    {
        QTest::addColumn<bool>("last");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("left");
        // Deleting 01 moves 02 up to the first place, so the number in the caption stays 1 while
        // the book changes. In the other row 03 goes, and 02 is shown at its own place, 2.
        QTest::newRow("first of three") << false << "02"
                                        << "记录：1" << QStringList{"02", "03"};
        // Past the end the navigator keeps the last record current.
        QTest::newRow("the last") << true << "02"
                                  << "记录：2" << QStringList{"01", "02"};
    }
    void deleteMakesTheFollowingRecordCurrent()
    {
        QFETCH(bool, last);
        QFETCH(QString, current);
        QFETCH(QString, caption);
        QFETCH(QStringList, left);
        start();
        if (last)
            WindowProbe::clickBar(data1(), "moveLast");
        // One click deletes the book without asking: the empty list of boxes below is part of what
        // is checked.
        form().cmdDelete()->click();
        QCOMPARE(WindowProbe::bookNumbers(path()), left);
        QCOMPARE(text(0), current);
        QCOMPARE(data1()->caption(), caption);
        QCOMPARE(MousePointer::value(), 0);
        QVERIFY(watcher->boxes().isEmpty());
    }

    void addTypeUpdateStoresTheNewRecordAndKeepsItCurrent()
    {
        start();
        form().cmdAdd()->click();
        for (int i = 0; i < 9; ++i)
            QCOMPARE(text(i), QString());
        const QStringList values{"04", "新书", "x.jpg", "王五", "北岭书局", "45", "7", "大专教材"};
        // Stops before box 8, whose text has a line break and is typed key by key below.
        for (int i = 0; i < 8; ++i)
            replace(i, values[i]);
        QWidget *summary = form().txtFields(8);
        summary->setFocus();
        WindowProbe::type(summary, QStringLiteral("第一行"));
        // In the summary Return has to start a new line and must not press a button. The break is
        // then expected as '\n' in the box and in the file.
        QTest::keyClick(summary, Qt::Key_Return);
        WindowProbe::type(summary, QStringLiteral("第二行"));
        QCOMPARE(text(8), QStringLiteral("第一行\n第二行"));
        form().cmdUpdate()->click();
        QVERIFY2(watcher->boxes().isEmpty(), qPrintable(watcher->texts().join('\n')));
        QCOMPARE(WindowProbe::rowCount(path()), 4);
        QCOMPARE(WindowProbe::field(path(), "04", "图书名称"), QStringLiteral("新书"));
        QCOMPARE(WindowProbe::field(path(), "04", "图书定价"), QStringLiteral("45"));
        QCOMPARE(WindowProbe::field(path(), "04", "内容简介"), QStringLiteral("第一行\n第二行"));
        // The boxes must still show the new book after the save, not jump back to the first. It
        // was appended to three, so its number is 4.
        QCOMPARE(text(0), QStringLiteral("04"));
        QCOMPARE(text(8), QStringLiteral("第一行\n第二行"));
        QCOMPARE(data1()->caption(), QStringLiteral("记录：4"));
    }

    void addAndLeaveWithoutTypingStoresNothing_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("move") << "move";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("exit") << "exit";
    }
    // A new record into which nothing was typed is dropped silently whichever way it is left: the
    // table keeps its three rows and no message appears.
    void addAndLeaveWithoutTypingStoresNothing()
    {
        QFETCH(QString, leave);
        start();
        form().cmdAdd()->click();
        if (leave == "move")
            WindowProbe::clickBar(data1(), "moveFirst");
        else if (leave == "refresh")
            form().cmdRefresh()->click();
        else
            form().unload();
        QCOMPARE(WindowProbe::rowCount(path()), 3);
        QVERIFY(watcher->boxes().isEmpty());
    }

    void limitsCountCharacters_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("limit");
        // Lists the five boxes that have a limit; those without one are covered by
        // unlimitedBoxesTakeAnyLength().
        for (auto [i, limit] : {std::pair{1, 30}, {2, 20}, {3, 8}, {4, 14}, {7, 8}})
            QTest::addRow("txtFields(%d)", i) << i << limit;
    }
    void limitsCountCharacters()
    {
        QFETCH(int, index);
        QFETCH(int, limit);
        start();
        // Types two characters too many and expects the surplus to be refused, not the whole text:
        // with a limit of 8, ten are typed and the first eight stay.
        replace(index, chinese(limit + 2));
        QCOMPARE(text(index), chinese(limit));
        // An emoji fits in the last place whole, and nothing goes beyond it.
        replace(index, chinese(limit - 1));
        // With a limit of 8, seven characters and the emoji make eight characters but nine QChars,
        // so a limit counted in QChars would refuse or split it. The second emoji would be the
        // ninth character and is refused.
        WindowProbe::type(form().txtFields(index), grin);
        WindowProbe::type(form().txtFields(index), grin);
        QCOMPARE(text(index), chinese(limit - 1) + grin);
        // What the box holds is what the file gets.
        WindowProbe::clickBar(data1(), "moveNext");
        // Box indexes and schema columns run in the same order, so the index also picks the column
        // to read.
        QCOMPARE(WindowProbe::field(path(), "01", BookSchema::columns().at(index)), chinese(limit - 1) + grin);
    }

    void longerStoredValueShowsWholeAndIsKept()
    {
        // The browse window sets no limit, so a title beyond 30 can be in the file.
        const QString longTitle = chinese(40);
        // The long title is written straight into the file during set-up, past any box, and is
        // there before the entry window loads the row.
        startProgram([&](TempData &d) {
            d.makeBookDatabase(3);
            SqliteDatabase db(d.databasePath(), Database::OpenMode::ReadWrite);
            auto st = db.prepare(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = ?1 WHERE \"图书号\" = '01'"));
            st.bind(1, longTitle);
            st.step();
        });
        app->DataWin();
        QCOMPARE(text(1), longTitle);
        QWidget *title = form().txtFields(1);
        title->setFocus();
        QTest::mouseClick(title, Qt::LeftButton);
        // A box already over its limit, 40 against 30, refuses more typing but does not cut what
        // it holds.
        WindowProbe::type(title, QStringLiteral("多"));
        QCOMPARE(text(1), longTitle);
        // An edit of another field makes the move save the row. The title must survive that save
        // at its full 40 characters.
        replace(3, QStringLiteral("新作者"));
        WindowProbe::clickBar(data1(), "moveNext");
        QCOMPARE(WindowProbe::field(path(), "01", "作者"), QStringLiteral("新作者"));
        QCOMPARE(WindowProbe::field(path(), "01", "图书名称"), longTitle);
        QVERIFY(watcher->boxes().isEmpty());
    }

    void unlimitedBoxesTakeAnyLength()
    {
        start();
        const QString longText = QString(60, QLatin1Char('7'));
        for (int i : {0, 5, 6, 8}) {
            replace(i, longText);
            QCOMPARE(text(i), longText);
        }
    }

    void updateWithARefusedPriceIsReportedAndChangesNothing()
    {
        start();
        // This edit is valid on its own. It is there to show that a refused price keeps the whole
        // record from being stored, not just the price.
        replace(1, QStringLiteral("改过的书名"));
        replace(5, QStringLiteral("abc"));
        form().cmdUpdate()->click();
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QCOMPARE(watcher->boxes().first().title, QStringLiteral("Vantrel"));
        QVERIFY2(watcher->boxes().first().text.contains(QStringLiteral("图书定价")),
                 qPrintable(watcher->boxes().first().text));
        QCOMPARE(WindowProbe::field(path(), "01", "图书定价"), QStringLiteral("11"));
        QCOMPARE(WindowProbe::field(path(), "01", "图书名称"), QStringLiteral("测试图书1"));
        // Still running, the edits still in the boxes, ready to be corrected.
        QVERIFY(form().isVisible() && !app->hasEnded());
        QCOMPARE(text(5), QStringLiteral("abc"));
        // Correcting the price alone is enough: the title typed earlier is still pending and goes
        // in with the same save. The count of boxes stays at 1, so the second save raised no
        // message.
        replace(5, QStringLiteral("12"));
        form().cmdUpdate()->click();
        QCOMPARE(WindowProbe::field(path(), "01", "图书定价"), QStringLiteral("12"));
        QCOMPARE(WindowProbe::field(path(), "01", "图书名称"), QStringLiteral("改过的书名"));
        QCOMPARE(watcher->boxes().size(), 1);
    }

    void dataErrorsShowTheEntryWindowBox_data()
    {
        QTest::addColumn<bool>("missingFile");
        QTest::newRow("missing file at load") << true;
        QTest::newRow("refused value on a move") << false;
    }
    void dataErrorsShowTheEntryWindowBox()
    {
        QFETCH(bool, missingFile);
        // A negative count starts the program with no database file, so the error arises while the
        // window loads; otherwise it arises when a move tries to save.
        start(missingFile ? -1 : 3);
        QString expected;
        if (missingFile) {
            // The browse window reported it with the navigator's own message; this is the entry window's box.
            QTRY_COMPARE(watcher->boxes().size(), 2);
            // What happened, and the two ways to a database: make the sample, import the old file.
            expected = prefix + QStringLiteral("找不到数据库文件“%1”。").arg(path());
        } else {
            // A refused value has a box of its own with its ways out, not the data error's.
            replace(5, QStringLiteral("abc"));
            WindowProbe::clickBar(data1(), "moveNext");
            QTRY_COMPARE(watcher->boxes().size(), 1);
            // The extra parentheses keep the commas of the braced list from being read as further
            // macro arguments.
            QCOMPARE(watcher->boxes().last().buttons, (QStringList{"返回修改", "放弃此项更改"}));
            expected = QStringLiteral("列“图书定价”不接受值“abc”。");
            QVERIFY2(watcher->boxes().last().text.contains(QStringLiteral("例如 45 或 32.5")),
                     qPrintable(watcher->boxes().last().text));
        }
        QCOMPARE(watcher->boxes().last().title, QStringLiteral("Vantrel"));
        QVERIFY2(watcher->boxes().last().text.startsWith(expected), qPrintable(watcher->boxes().last().text));
        if (missingFile)
            for (const char *tool : {"vantrel-sampledb", "vantrel-import"})
                QVERIFY2(watcher->boxes().last().text.contains(QLatin1String(tool)), tool);
        // Gives a late second box time to appear. Counting at once could miss it.
        QTest::qWait(50);
        QCOMPARE(watcher->boxes().size(), missingFile ? 2 : 1); // the navigator shows nothing of its own
        QVERIFY(form().isVisible());
    }

    void hourglassFromBeforeChangeToTheNextCurrentRecord()
    {
        start();
        // During a move the boxes are refilled between the two notices.
        QList<int> duringMove;
        // The slot runs directly inside the change of the box, so it records the pointer in the
        // middle of the move, which cannot be seen once the click has returned.
        connect(qobject_cast<QLineEdit *>(form().txtFields(0)), &QLineEdit::textChanged, this,
                [&] { duringMove << MousePointer::value(); });
        WindowProbe::clickBar(data1(), "moveNext");
        // Exactly one entry: box 0 goes straight from 01 to 02, without being emptied in between.
        QCOMPARE(duringMove, QList<int>{MousePointer::Hourglass});
        QCOMPARE(MousePointer::value(), 0);
        QVERIFY(!QApplication::overrideCursor());

        // A refused save: before-change, but no current-record notice follows.
        replace(5, QStringLiteral("abc"));
        form().cmdUpdate()->click();
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QCOMPARE(MousePointer::value(), int(MousePointer::Hourglass));
        // The hourglass is an override cursor of the whole application, so it must still be there
        // when the browse window comes to the front.
        app->DataCtrl();
        QVERIFY(app->form1().isVisible());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        app->DataWin();
        // With a price that can be stored, the move saves, reaches the next record and so ends the
        // hourglass left by the refused save.
        replace(5, QStringLiteral("12"));
        WindowProbe::clickBar(data1(), "moveNext");
        QCOMPARE(MousePointer::value(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void tabOrderAndFocus()
    {
        start();
        // Without an active window focusWidget() can be null, and the loop below uses it
        // unchecked.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QStringList order;
        // Nine boxes and four buttons make 13 stops; the 14th shows that the chain wraps to the
        // first box. The summary is among them, so it has to pass Tab on instead of inserting it.
        for (int i = 0; i < 14; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList expected;
        for (int i = 0; i < 9; ++i)
            expected << QStringLiteral("txtFields(%1)").arg(i);
        expected << "cmdAdd"
                 << "cmdDelete"
                 << "cmdRefresh"
                 << "cmdUpdate"
                 << "txtFields(0)";
        QCOMPARE(order, expected);
    }

    void enterNeverPressesAButton()
    {
        start();
        QWidget *first = form().txtFields(0);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QTest::keyClick(first, Qt::Key_Escape);
        // Leaves time for a wrongly pressed button to act. An add would then show as caption 0 and
        // an empty first box, a delete as a missing row.
        QTest::qWait(200);
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
        QCOMPARE(text(0), QStringLiteral("01"));
        QCOMPARE(WindowProbe::rowCount(path()), 3);
    }

    void accessKeysWorkWithTheButtonsOutOfView_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Alt+A adds") << int(Qt::Key_A);
        QTest::newRow("Alt+D deletes") << int(Qt::Key_D);
        QTest::newRow("Alt+R re-reads") << int(Qt::Key_R);
        QTest::newRow("Alt+U saves") << int(Qt::Key_U);
    }
    void accessKeysWorkWithTheButtonsOutOfView()
    {
        QFETCH(int, key);
        start();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Makes sure the case is the intended one: the key has to work while the button lies
        // outside the visible area. The four buttons share one top, so checking one is enough.
        QVERIFY(!window()->clientArea()->rect().intersects(form().cmdAdd()->geometry()));
        if (key == Qt::Key_R) {
            // Saved through another connection: only a re-read shows it.
            SqliteDatabase other(path(), Database::OpenMode::ReadWrite);
            auto st = other.prepare(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = ?1 WHERE \"图书号\" = '01'"));
            st.bind(1, QStringLiteral("别处改的"));
            st.step();
        }
        // A save with nothing changed would leave no trace in the file, so this case needs an edit
        // first.
        if (key == Qt::Key_U)
            replace(5, QStringLiteral("45"));
        // Access keys work for the active window only, hence the wait above.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        // A push button answers its access key with an animated click, so its action comes a
        // moment after the key. The first check of each case therefore polls, and the ones after
        // it can compare at once.
        switch (key) {
        case Qt::Key_A:
            QTRY_COMPARE(data1()->caption(), QStringLiteral("记录：0"));
            QCOMPARE(text(0), QString());
            break;
        case Qt::Key_D:
            QTRY_COMPARE(WindowProbe::rowCount(path()), 2);
            QCOMPARE(text(0), QStringLiteral("02"));
            break;
        case Qt::Key_R:
            QTRY_COMPARE(text(1), QStringLiteral("别处改的"));
            break;
        case Qt::Key_U:
            QTRY_COMPARE(WindowProbe::field(path(), "01", "图书定价"), QStringLiteral("45"));
            break;
        }
        QVERIFY(watcher->boxes().isEmpty());
    }

    void refreshSavesPendingEditsFirst()
    {
        start();
        // Editing the second book keeps the two effects apart: the save must reach 02, while the
        // refresh then shows 01.
        WindowProbe::clickBar(data1(), "moveNext");
        replace(3, QStringLiteral("新作者"));
        form().cmdRefresh()->click();
        QCOMPARE(WindowProbe::field(path(), "02", "作者"), QStringLiteral("新作者"));
        QCOMPARE(text(0), QStringLiteral("01")); // re-opened on the first record
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
    }

    void correctingAPrice()
    {
        // Start: the browse window shows the first book.
        start();
        app->DataCtrl();
        FormWindow *browse = app->form1().window();
        auto *browsePrice = browse->findChild<QLineEdit *>("Text6");
        QCOMPARE(browsePrice->text(), QStringLiteral("11"));
        app->DataWin();
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
        WindowProbe::clickBar(data1(), "moveNext");
        WindowProbe::clickBar(data1(), "movePrevious");
        replace(5, QStringLiteral("45"));
        form().cmdUpdate()->click();
        QCOMPARE(WindowProbe::field(path(), "01", "图书定价"), QStringLiteral("45"));
        QCOMPARE(data1()->caption(), QStringLiteral("记录：1"));
        // Back in the browse window: the old price until its navigator reads the row again.
        app->DataCtrl();
        // Both windows stand on the same book, but each navigator has its own copy of the row, so
        // a save in one does not change what the other shows.
        QCOMPARE(browsePrice->text(), QStringLiteral("11"));
        WindowProbe::clickBar(app->form1().Data1(), "moveNext");
        WindowProbe::clickBar(app->form1().Data1(), "movePrevious");
        QCOMPARE(browsePrice->text(), QStringLiteral("45"));
        // Moving in the browse window must not write its outdated 11 over the 45 just saved, since
        // nothing was typed there.
        QCOMPARE(WindowProbe::field(path(), "01", "图书定价"), QStringLiteral("45"));
        QVERIFY(watcher->boxes().isEmpty());
    }
};

// The .moc include that follows brings in the meta-object code, which a Q_OBJECT class defined in
// a .cpp file needs in order to link.
VANTREL_TEST(EntryWindowTest);
#include "tst_entrywindow.moc"
