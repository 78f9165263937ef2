/*
 * The running program is driven through its menus to check which windows exist, which are visible
 * and when the application ends. AppFixture supplies the shared app and watcher: init starts a new
 * program for each test and cleanup stops it, so no window carries over. Tests act through choose,
 * which triggers a menu entry of a given form, and then look at three separate states: whether an
 * instance exists, whether its window is loaded, and whether it is visible. The rule behind most
 * of the sequences is that a hidden window stays loaded but does not keep the application alive;
 * once nothing is visible the application ends and unloads what is left.
 */
#include "TestRegistry.h"
#include "AppFixture.h"

#include "Application.h"
#include "DataReport1.h"
#include "Form1.h"
#include "Form2.h"
#include "FormWindow.h"
#include "MousePointer.h"
#include "Twips.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

namespace {

// Finds the entry by object name, not by caption, anywhere below the form's window. The checks
// return from this helper alone, which avoids using a null pointer but lets the test go on after
// the failure is recorded.
void choose(FormObject &form, const char *entry)
{
    QVERIFY2(form.window(), entry);
    auto *action = form.window()->findChild<QAction *>(QString::fromLatin1(entry));
    QVERIFY2(action, entry);
    action->trigger();
}

} // namespace

class ApplicationTest : public QObject, private AppFixture {
    Q_OBJECT
private slots:
    void init()
    {
        startProgram();
    }
    void cleanup()
    {
        // Looked at before stopProgram because the shutdown can raise a notice of its own. At this
        // point any box still recorded is one that the test did not deal with, and its text
        // becomes the failure message.
        QVERIFY2(watcher->boxes().isEmpty(), qPrintable(watcher->texts().join(QLatin1Char('\n'))));
        // Closing the entry window raises its before-change notice, which leaves the
        // process-wide hourglass on; the next test starts with the default pointer.
        stopProgram();
    }

    void startShowsOnlyTheBrowseWindow()
    {
        QVERIFY(app->hasForm1());
        QVERIFY(app->Form1().isVisible());
        QVERIFY(!app->hasForm2());
        QVERIFY(!app->hasDataReport1());
        FormWindow *w = app->Form1().window();
        QCOMPARE(w->windowTitle(), QStringLiteral("图书管理-数据控件 Kestrow 2007.1."));
        // Design sizes are in twips, 1440 to the inch. At 96 dots per inch that is 15 to a pixel,
        // so 4680 by 5145 comes to 312 by 343. The size is that of the client area, without frame
        // or menu bar.
        QCOMPARE(w->clientArea()->size(), Twips::toPixels(4680, 5145));
    }

    void menuBarAsDesigned()
    {
        QMenuBar *bar = app->Form1().window()->menuBar();
        const QList<QAction *> top = bar->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QStringLiteral("图书管理"));
        QVERIFY(top[0]->menu());
        QCOMPARE(top[1]->objectName(), QStringLiteral("BookRep"));
        QCOMPARE(top[1]->text(), QStringLiteral("图书报表"));
        // This top-level entry has no menu under it, so it is an action that is triggered
        // directly.
        QVERIFY(!top[1]->menu());
        // Names and captions are collected in menu order, so the comparisons also catch an entry
        // that was added, missing or moved.
        QStringList names, captions;
        for (QAction *a : top[0]->menu()->actions()) {
            names << a->objectName();
            captions << a->text();
            QVERIFY(!a->isSeparator());
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->isEnabled() && a->isVisible());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("DataCtrl"), QStringLiteral("DataWin"), QStringLiteral("Exit")}));
        QCOMPARE(captions, (QStringList{QStringLiteral("数据控件"), QStringLiteral("数据窗体"), QStringLiteral("退出")}));
    }

    void exitInBrowseWindowFirstEndsTheApplication()
    {
        // The spy has to be connected before Exit is chosen, since it does not record signals
        // emitted earlier.
        QSignalSpy ended(app.get(), &Application::ended);
        QPointer<FormWindow> window = app->Form1().window();
        choose(app->Form1(), "Exit");
        QCOMPARE(ended.size(), 1);
        QVERIFY(app->hasEnded());
        QVERIFY(!app->Form1().isLoaded());
        // A window is deleted later than it is unloaded, so pending deletions are run before the
        // guarded pointer is expected to be null.
        flushDeletes();
        QVERIFY(window.isNull());
    }

    void dataCtrlInBrowseWindowChangesNothingVisible()
    {
        FormWindow *before = app->Form1().window();
        choose(app->Form1(), "DataCtrl");
        QVERIFY(app->Form1().isVisible());
        QCOMPARE(app->Form1().window(), before);
        // DataCtrl creates the entry window's instance and hides it, but hiding never loads it.
        QVERIFY(app->hasForm2());
        QVERIFY(!app->Form2().isLoaded());
        QVERIFY(!app->hasEnded());
    }

    void dataWinSwitchesAndBackKeepsTheSameWindows()
    {
        FormWindow *browse = app->Form1().window();
        choose(app->Form1(), "DataWin");
        QVERIFY(!app->Form1().isVisible());
        // Switching hides the browse window without unloading it, which is what allows the same
        // window to come back below.
        QVERIFY(app->Form1().isLoaded());
        QVERIFY(app->Form2().isVisible());
        FormWindow *entry = app->Form2().window();
        QCOMPARE(entry->windowTitle(), QStringLiteral("图书管理-数据窗体 Kestrow 2007.1."));
        QCOMPARE(entry->clientArea()->size(), Twips::toPixels(5520, 3585));
        QCOMPARE(entry->pos(), QPoint(Twips::toPixels(1110), Twips::toPixels(345)));

        // Choosing the entry window's own item while it is showing has to leave both windows as
        // they are.
        choose(app->Form2(), "DataWin");
        QVERIFY(app->Form2().isVisible());
        QVERIFY(!app->Form1().isVisible());

        // The instance and its window are remembered separately, because a form object can survive
        // while its window is rebuilt. Both addresses have to match after the round trip.
        Form2 *instance = &app->Form2();
        choose(app->Form2(), "DataCtrl");
        QVERIFY(app->Form1().isVisible());
        QCOMPARE(app->Form1().window(), browse);
        QVERIFY(app->Form2().isLoaded());
        QVERIFY(!app->Form2().isVisible());

        choose(app->Form1(), "DataWin");
        QCOMPARE(&app->Form2(), instance);
        QCOMPARE(app->Form2().window(), entry);
        QVERIFY(app->Form2().isVisible());
    }

    void exitInEntryWindowWithBrowseHiddenEnds()
    {
        choose(app->Form1(), "DataWin");
        QSignalSpy ended(app.get(), &Application::ended);
        choose(app->Form2(), "Exit");
        QCOMPARE(ended.size(), 1);
        // The browse window was only hidden, so the end of the application has to unload it too.
        QVERIFY(!app->Form1().isLoaded());
        QVERIFY(!app->Form2().isLoaded());
    }

    void closingFromTheFrameIsUnload()
    {
        choose(app->Form1(), "DataWin");
        choose(app->Form2(), "DataCtrl");
        // Both loaded, the entry window hidden; closing the browse window leaves nothing visible.
        app->Form1().window()->close();
        // The hidden entry window is still loaded when the frame is closed, and that must not hold
        // the application open.
        QVERIFY(app->hasEnded());
        QVERIFY(!app->Form2().isLoaded());
    }

    void unloadedWindowIsBuiltAnew()
    {
        choose(app->Form1(), "DataWin");
        QPointer<FormWindow> first = app->Form2().window();
        app->BookRep(); // keeps the application alive while both record windows go
        choose(app->Form2(), "Exit");
        QVERIFY(!app->hasEnded());
        flushDeletes();
        QVERIFY(first.isNull());
        // The browse window can be used here although it has been hidden since the first switch:
        // the open report kept the application, and with it this window, loaded.
        choose(app->Form1(), "DataWin");
        QVERIFY(app->Form2().isVisible());
        QVERIFY(app->Form2().window() != nullptr);
        // The new window needs its menus as well, so finding the entry shows that it was built
        // completely and not just shown empty.
        QVERIFY(app->Form2().window()->menuBar()->findChild<QAction *>(QStringLiteral("BookRep")));
    }

    void bookRepTwiceOneInstanceOneInitialisation()
    {
        // The counter belongs to the class and runs on across tests in the same process, so only
        // its increase is meaningful: two choices may add one.
        const int before = DataReport1::initializations();
        FormWindow *browse = app->Form1().window();
        choose(app->Form1(), "BookRep");
        QVERIFY(app->hasDataReport1());
        DataReport1 *report = &app->DataReport1();
        QCOMPARE(report->title(), QStringLiteral("网络书店图书报表"));
        QVERIFY(report->isVisible());
        QCOMPARE(report->window()->windowTitle(), QStringLiteral("图书报表 Kestrow 2007.1."));
        QCOMPARE(report->window()->clientArea()->size(), Twips::toPixels(11880, 8595));
        // The record window it was chosen in stays as it was.
        QVERIFY(app->Form1().isVisible());
        QCOMPARE(app->Form1().window(), browse);

        choose(app->Form1(), "BookRep");
        QCOMPARE(&app->DataReport1(), report);
        QCOMPARE(DataReport1::initializations(), before + 1);
        QCOMPARE(report->title(), QStringLiteral("网络书店图书报表"));
    }

    void openReportKeepsTheApplicationRunning()
    {
        choose(app->Form1(), "BookRep");
        choose(app->Form1(), "Exit");
        // The report is now the only visible window, and it is enough to keep the application
        // running until it is closed.
        QVERIFY(!app->hasEnded());
        app->DataReport1().window()->close();
        QVERIFY(app->hasEnded());
    }

    void closingReportWithBrowseHiddenEnds()
    {
        choose(app->Form1(), "DataWin");
        choose(app->Form2(), "BookRep");
        // Leaves the browse window loaded but hidden and the report visible. Closing the report
        // then removes the last visible window, and the browse window goes with it.
        choose(app->Form2(), "Exit");
        QVERIFY(!app->hasEnded());
        QVERIFY(app->Form1().isLoaded());
        app->DataReport1().window()->close();
        QVERIFY(app->hasEnded());
        QVERIFY(!app->Form1().isLoaded());
    }
};

VANTREL_TEST(ApplicationTest);
#include "tst_application.moc"
