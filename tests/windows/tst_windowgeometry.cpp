#include "TestMain.h"
#include "AppFixture.h"

#include "app/Application.h"
#include "forms/FormWindow.h"
#include "forms/Twips.h"
#include "report/DataReport1.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QFile>
#include <QTest>

using namespace vantrel;

// A window the user moved or resized opens there and so the next time the program starts;
// the first time it opens at the design's size and place. Kept in the test's own Vantrel.conf.
class WindowGeometryTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    // The program ends (its last window closed) and starts again over the same settings.
    void restartProgram()
    {
        app.reset();
        flushDeletes();
        app = std::make_unique<Application>();
        app->start();
    }
    static void choose(FormObject &form, const char *entry)
    {
        form.window()->findChild<QAction *>(QString::fromLatin1(entry))->trigger();
    }

private slots:
    void cleanup() { stopProgram(); }

    void windowsOpenWhereTheUserLeftThem()
    {
        startProgram(3);
        FormWindow *browse = app->form1().window();
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        // The first time: the design's client size, and Form2 at its design place.
        QCOMPARE(browse->clientArea()->size(), Twips::toPixels(4680, 5145));
        app->DataWin();
        FormWindow *entry = app->form2().window();
        QVERIFY(QTest::qWaitForWindowExposed(entry));
        QCOMPARE(entry->pos(), QPoint(Twips::toPixels(1110), Twips::toPixels(345)));
        const QRect entryDesign = entry->geometry();

        // The user moves and enlarges the entry window, goes back to the browse window, moves
        // and shrinks that one, and ends the program with 退出.
        const QRect entryLeft(entry->pos() + QPoint(40, 30), entry->size() + QSize(120, 60));
        entry->setGeometry(entryLeft);
        choose(app->form2(), "DataCtrl");
        browse = app->form1().window();
        const QRect browseLeft(QPoint(200, 150), browse->size() - QSize(30, 20));
        browse->setGeometry(browseLeft);
        choose(app->form1(), "Exit");
        QVERIFY(app->hasEnded());
        QFile conf(data->dir() + QStringLiteral("/config/Vantrel/Vantrel.conf"));
        QVERIFY2(conf.open(QIODevice::ReadOnly) && conf.readAll().contains("Form2\\geometry="), qPrintable(conf.fileName()));

        // The next run: both open as they were left.
        restartProgram();
        browse = app->form1().window();
        QVERIFY(QTest::qWaitForWindowExposed(browse));
        QCOMPARE(browse->geometry(), browseLeft);
        app->DataWin();
        entry = app->form2().window();
        QVERIFY(QTest::qWaitForWindowExposed(entry));
        QCOMPARE(entry->geometry(), entryLeft);
        QVERIFY(entry->geometry() != entryDesign);

        // Unloaded and shown again in the same run (退出, then 数据窗体): as left again.
        const QRect entryLater(entryLeft.topLeft() + QPoint(10, 10), entryLeft.size());
        entry->setGeometry(entryLater);
        choose(app->form2(), "Exit");
        app->DataWin();
        QVERIFY(QTest::qWaitForWindowExposed(app->form2().window()));
        QCOMPARE(app->form2().window()->geometry(), entryLater);
    }
};

VANTREL_TEST(WindowGeometryTest);
#include "tst_windowgeometry.moc"
