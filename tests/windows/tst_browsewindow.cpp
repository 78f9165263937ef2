/*
 * Starts the whole program on a small book database and checks the browse window that Form1
 * provides: the place and look of its controls, the record it shows, tab order, saving and
 * resizing. Each test calls start(), finds controls by object name, acts through Qt Test or
 * WindowProbe, and then looks at widget state, at painted pixels or at the database file. The
 * watcher from AppFixture supplies the message boxes that appeared, which lets tests require that
 * there were none. cleanup() stops the program after each test and each data row.
 */
#include "TestMain.h"
#include "AppFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "forms/FormWindow.h"
#include "forms/MousePointer.h"
#include "forms/Shape.h"
#include "forms/Twips.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vantrel;

namespace {

// A list holds every face accepted for a design font. QFontInfo reports the face really used, not
// the one requested, so the outcome depends on the fonts installed.
const QStringList kaiFaces{QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN")};
const QStringList songFaces{QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL UMing CN"),
                            QStringLiteral("Noto Serif CJK SC")};
const QColor green(0, 0xC0, 0), red(0xFF, 0, 0), yellow(0xFF, 0xFF, 0), blue(0, 0, 0xFF), darkGreen(0, 0x80, 0);

// texts() returns the values in this order, and showsTheFirstBookNotTheSample() leaves out the
// first name, so the order matters.
const QStringList boxes{"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7"};

} // namespace

// QObject has to stay the first base class, as moc requires; the fixture is a private base beside
// it.
class BrowseWindowTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    // rows < 0: no database file at all.
    void start(int rows = 3)
    {
        startProgram(rows);
        // Failing here leaves start() only, not the test that called it.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    FormWindow *window() { return app->form1().window(); }
    RecordNavigator *data1() { return app->form1().Data1(); }
    template<class T = QWidget>
    T *control(const QString &name)
    {
        // Null when no child has this name or when the child is not a T.
        return window()->findChild<T *>(name);
    }
    QStringList texts()
    {
        QStringList out;
        for (const QString &name : boxes)
            out << control<QLineEdit>(name)->text();
        return out;
    }

private slots:
    // Qt Test calls this after a failed test as well, so the next row can start its own program.
    void cleanup() { stopProgram(); }

    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        const char *labels[] = {"图书号", "图书名称", "图书封面", "作者", "出版社", "定价", "图书类别"};
        const int widths[] = {375, 2535, 1575, 1215, 1815, 735, 1095};
        for (int i = 0; i < 7; ++i) {
            // Rows of controls lie 600 twips apart: Label1 and Text1 start at 240, Label7 and
            // Text7 at 240 + 600 * 6 = 3840.
            const int top = 240 + 600 * i;
            QTest::addRow("Label%d", i + 1) << QStringLiteral("Label%1").arg(i + 1) << QRect(240, top, 1335, 375)
                                            << QString::fromUtf8(labels[i]);
            QTest::addRow("Text%d", i + 1) << QStringLiteral("Text%1").arg(i + 1) << QRect(1800, top, widths[i], 375)
                                           << QString();
        }
        QTest::newRow("Shape1") << "Shape1" << QRect(120, 120, 4455, 4935) << QString();
        QTest::newRow("Data1") << "Data1" << QRect(240, 4440, 4080, 375) << QString();
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        start();
        QWidget *w = control(name);
        QVERIFY2(w, qPrintable(name));
        // px serves twice: as the widget's expected geometry in its parent and as the area to look
        // at in the painted client area. That works because both use client coordinates.
        const QRect px = Twips::toPixels(twips.x(), twips.y(), twips.width(), twips.height());
        QCOMPARE(w->geometry(), px);
        const QImage image = WindowProbe::paint(window());

        if (auto *label = qobject_cast<QLabel *>(w)) {
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            QVERIFY2(kaiFaces.contains(QFontInfo(label->font()).family()), qPrintable(QFontInfo(label->font()).family()));
            QCOMPARE(label->font().pointSizeF(), 14.25);
            QVERIFY(!label->font().bold() && !label->font().italic() && !label->font().underline());
            // Green over the whole rectangle, corners included; red text on it.
            for (QPoint p : {px.topLeft(), px.topRight(), px.bottomLeft(), px.bottomRight()})
                QVERIFY2(WindowProbe::near(image.pixelColor(p), green, 0), qPrintable(image.pixelColor(p).name()));
            // The default tolerance of 60 per channel lets in part of the blended glyph edges. The
            // count shows that red text is there, not that its shapes are right.
            QVERIFY(WindowProbe::count(image, px, red) > 20);
        } else if (auto *box = qobject_cast<QLineEdit *>(w)) {
            QVERIFY2(songFaces.contains(QFontInfo(box->font()).family()), qPrintable(QFontInfo(box->font()).family()));
            QCOMPARE(box->font().pointSizeF(), 12.0);
            QVERIFY(!box->font().bold());
            QVERIFY(!box->isReadOnly());
            // Yellow inside the frame, right of the text; blue text.
            const QPoint inside(px.right() - 3, px.center().y());
            QVERIFY2(WindowProbe::near(image.pixelColor(inside), yellow, 0), qPrintable(image.pixelColor(inside).name()));
            // With 110 per channel a pixel passes if red and green are at most 110 and blue at
            // least 145. Blended edges of the glyphs may pass, the yellow ground (255, 255, 0)
            // cannot.
            QVERIFY(WindowProbe::count(image, px, blue, 110) > 5);
        } else if (auto *shape = qobject_cast<Shape *>(w)) {
            QCOMPARE(shape->borderWidth(), 2);
            // Outline yellow, two pixels; inside the window's own background shows, not dark green.
            QVERIFY(WindowProbe::near(image.pixelColor(px.left(), px.center().y()), yellow, 0));
            QVERIFY(WindowProbe::near(image.pixelColor(px.left() + 1, px.center().y()), yellow, 0));
            QVERIFY(!WindowProbe::near(image.pixelColor(px.left() + 2, px.center().y()), yellow, 40));
            // The labels' green inside the shape is 0xC0 = 192 against 128 here, a difference of
            // 64, so a tolerance of 20 does not count them.
            QCOMPARE(WindowProbe::count(image, px, darkGreen, 20), 0);
            // Behind everything and never in the way of the mouse or the focus.
            QCOMPARE(window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).first(), shape);
            QVERIFY(shape->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(shape->focusPolicy(), Qt::NoFocus);
            // childAt() passes over widgets transparent for the mouse. The point is on the
            // outline, 120 twips left of the labels, so no other control is hit.
            QCOMPARE(window()->clientArea()->childAt(px.left(), px.center().y()), nullptr);
        } else {
            // A control of an unexpected class ends up here as well and fails by its name.
            QCOMPARE(name, QStringLiteral("Data1"));
            QCOMPARE(data1()->caption(), QStringLiteral("数据控件 Data1"));
        }
    }

    void showsTheFirstBookNotTheSample()
    {
        start();
        QCOMPARE(texts(), (QStringList{"01", "测试图书1", "c01.jpg", "作者1", "出版社1", "11", "大专教材"}));
        // A value wider than its box shows from its start (the box with the focus aside).
        for (const QString &name : boxes.mid(1))
            QVERIFY2(control<QLineEdit>(name)->cursorPosition() == 0, qPrintable(name));
        // QLineEdit::setText() leaves the cursor at the end, so the position has to be put back to
        // 0 for every record shown, not just the first.
        WindowProbe::clickBar(data1(), "moveNext");
        QCOMPARE(control<QLineEdit>("Text2")->cursorPosition(), 0);
        QVERIFY(watcher->boxes().isEmpty());
    }

    void noCurrentRecordLeavesTheBoxesEmpty_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty table") << 0;
        QTest::newRow("missing file") << -1;
    }
    void noCurrentRecordLeavesTheBoxesEmpty()
    {
        QFETCH(int, rows);
        start(rows);
        QCOMPARE(texts(), QStringList(7, QString()));
        QCOMPARE(data1()->caption(), QStringLiteral("数据控件 Data1"));
        if (rows < 0) {
            // The window handles no error notice: the navigator's own message, titled Vantrel.
            QTRY_COMPARE(watcher->boxes().size(), 1);
            // first() is valid here because the comparison above returns from the test if no box
            // arrives in time.
            QCOMPARE(watcher->boxes().first().title, QStringLiteral("Vantrel"));
            const QString text = watcher->boxes().first().text;
            QVERIFY2(text.startsWith(QStringLiteral("找不到数据库文件“%1”。").arg(data->databasePath())), qPrintable(text));
            // The message must also name the two tools by which a user can get a database file.
            QVERIFY2(text.contains(QStringLiteral("vantrel-sampledb")) && text.contains(QStringLiteral("vantrel-import")),
                     qPrintable(text));
        } else {
            QVERIFY(watcher->boxes().isEmpty());
        }
        // Even without a database file the window stays open.
        QVERIFY(app->form1().isVisible());
    }

    void tabGoesDownFromTheTopBoxThenUpwards()
    {
        start();
        // focusWidget() is null while no window of the program is active, and the loop below
        // dereferences it.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QStringList order;
        // Eight steps for seven boxes: the name is noted before Tab is pressed, so the last entry
        // shows that the focus wraps round to Text1 and that the navigator takes no stop.
        for (int i = 0; i < 8; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"Text1", "Text7", "Text6", "Text5", "Text4", "Text3", "Text2", "Text1"}));
    }

    void editSavedWhenTheNavigatorMovesOn()
    {
        start();
        const QString longTitle = QString(40, QChar(0x4E66)); // beyond the entry window's 30
        auto *title = control<QLineEdit>("Text2");
        title->setFocus();
        // With everything selected, the first key typed replaces the old title and the rest append
        // to it.
        title->selectAll();
        WindowProbe::type(title, longTitle);
        QCOMPARE(title->text(), longTitle);
        WindowProbe::clickBar(data1(), "moveNext");
        QCOMPARE(control<QLineEdit>("Text1")->text(), QStringLiteral("02"));
        // Read over a separate connection, so the move must have committed the edit and all 40
        // characters must have been kept.
        QCOMPARE(WindowProbe::field(data->databasePath(), "01", "图书名称"), longTitle);
        WindowProbe::clickBar(data1(), "moveLast");
        QCOMPARE(data1()->caption(), QStringLiteral("数据控件 Data1"));
        QVERIFY(watcher->boxes().isEmpty());
    }

    void resizingMovesNothing()
    {
        start();
        QHash<QString, QRect> before;
        for (QWidget *w : window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            before.insert(w->objectName(), w->geometry());
        // Seven labels, seven boxes, Shape1 and Data1 make 16. The hash is keyed by object name,
        // so two children sharing a name would lower the count and fail here.
        QCOMPARE(before.size(), 16);
        for (QSize size : {QSize(600, 500), QSize(200, 150)}) {
            window()->resize(size);
            // A window system may apply the new size later, so the geometries are compared only
            // once the client area has the requested width.
            QTRY_COMPARE(window()->clientArea()->width(), size.width());
            for (QWidget *w : window()->clientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                QCOMPARE(w->geometry(), before.value(w->objectName()));
        }
    }
};

VANTREL_TEST(BrowseWindowTest);
#include "tst_browsewindow.moc"
