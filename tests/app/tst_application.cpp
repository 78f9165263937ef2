/*
 * Drives the running application through its menu entries and checks which windows exist, are
 * loaded or are visible after each step. The tests pin down one rule above the others: the
 * application ends when its last visible window goes, and windows that are loaded but hidden are
 * unloaded with it. init() starts a new program for each test and cleanup() stops it, so no test
 * builds on another's windows. The tests reach the entries by object name through choose() and
 * then question the application object.
 */
#include "TestMain.h"
#include "AppFixture.h"

#include "app/Application.h"
#include "report/DataReport1.h"
#include "windows/Form1.h"
#include "windows/Form2.h"
#include "forms/FormWindow.h"
#include "forms/MousePointer.h"
#include "forms/Twips.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

namespace {

// A failed QVERIFY2 returns from this helper only: the test is marked as failed, but its caller
// goes on with the next line. The entry name doubles as the failure message.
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
        // No test here expects a message box, so one that did come fails the test, with the texts
        // of the boxes as the reason.
        QVERIFY2(watcher->boxes().isEmpty(), qPrintable(watcher->texts().join(QLatin1Char('\n'))));
        // Closing the entry window raises its before-change notice, which leaves the
        // process-wide hourglass on; the next test starts with the default pointer.
        stopProgram();
    }

    void startShowsOnlyTheBrowseWindow()
    {
        QVERIFY(app->hasForm1());
        QVERIFY(app->form1().isVisible());
        QVERIFY(!app->hasForm2());
        QVERIFY(!app->hasDataReport1());
        FormWindow *w = app->form1().window();
        QCOMPARE(w->windowTitle(), QStringLiteral("图书管理-数据控件 Kestrow 2007.1."));
        // Designs are measured in twips, so the expected size is converted to pixels before it is
        // compared.
        QCOMPARE(w->clientArea()->size(), Twips::toPixels(4680, 5145));
    }

    void menuBarAsDesigned()
    {
        QMenuBar *bar = app->form1().window()->menuBar();
        const QList<QAction *> top = bar->actions();
        // The design's two entries, then the tools menu this program adds after them.
        QCOMPARE(top.size(), 3);
        // A wrong count has already ended the test above, so the indexes 0 to 2 are in range from
        // here on.
        QCOMPARE(top[2]->text(), QStringLiteral("工具"));
        QCOMPARE(top[0]->text(), QStringLiteral("图书管理"));
        QVERIFY(top[0]->menu());
        QCOMPARE(top[1]->objectName(), QStringLiteral("BookRep"));
        QCOMPARE(top[1]->text(), QStringLiteral("图书报表"));
        QVERIFY(!top[1]->menu());
        QStringList names, captions;
        for (QAction *a : top[0]->menu()->actions()) {
            names << a->objectName();
            captions << a->text();
            QVERIFY(!a->isSeparator());
            QVERIFY(a->shortcut().isEmpty());
            QVERIFY(a->isEnabled() && a->isVisible());
        }
        // Both lists were filled in menu order, so these comparisons check the number and order of
        // the entries as well as their names and captions.
        QCOMPARE(names, (QStringList{QStringLiteral("DataCtrl"), QStringLiteral("DataWin"), QStringLiteral("Exit")}));
        QCOMPARE(captions, (QStringList{QStringLiteral("数据控件"), QStringLiteral("数据窗体"), QStringLiteral("退出")}));
    }

    void exitInBrowseWindowFirstEndsTheApplication()
    {
        // The spy has to be in place before the entry is chosen, because trigger() runs directly
        // connected handlers before it returns and an earlier signal would be missed.
        QSignalSpy ended(app.get(), &Application::ended);
        QPointer<FormWindow> window = app->form1().window();
        choose(app->form1(), "Exit");
        QCOMPARE(ended.size(), 1);
        QVERIFY(app->hasEnded());
        QVERIFY(!app->form1().isLoaded());
        // Unloading can leave the window object waiting for a deferred delete, so the QPointer is
        // tested for null only after this call.
        flushDeletes();
        QVERIFY(window.isNull());
    }

    void dataCtrlInBrowseWindowChangesNothingVisible()
    {
        // Kept to show that the same window is still there afterwards, neither unloaded nor built
        // again.
        FormWindow *before = app->form1().window();
        choose(app->form1(), "DataCtrl");
        QVERIFY(app->form1().isVisible());
        QCOMPARE(app->form1().window(), before);
        // DataCtrl creates the entry window's instance and hides it, but hiding never loads it.
        QVERIFY(app->hasForm2());
        QVERIFY(!app->form2().isLoaded());
        QVERIFY(!app->hasEnded());
    }

    void dataWinSwitchesAndBackKeepsTheSameWindows()
    {
        FormWindow *browse = app->form1().window();
        choose(app->form1(), "DataWin");
        QVERIFY(!app->form1().isVisible());
        QVERIFY(app->form1().isLoaded());
        QVERIFY(app->form2().isVisible());
        FormWindow *entry = app->form2().window();
        QCOMPARE(entry->windowTitle(), QStringLiteral("图书管理-数据窗体 Kestrow 2007.1."));
        QCOMPARE(entry->clientArea()->size(), Twips::toPixels(5520, 3585));
        // At 15 twips to the pixel (96 dots per inch), the designed position of 1110 by 345 twips
        // would be 74 by 23 pixels.
        QCOMPARE(entry->pos(), QPoint(Twips::toPixels(1110), Twips::toPixels(345)));

        // Choosing the entry window's own entry from inside it must leave both windows as they
        // are.
        choose(app->form2(), "DataWin");
        QVERIFY(app->form2().isVisible());
        QVERIFY(!app->form1().isVisible());

        Form2 *instance = &app->form2();
        choose(app->form2(), "DataCtrl");
        QVERIFY(app->form1().isVisible());
        QCOMPARE(app->form1().window(), browse);
        // Going back hides the entry window without unloading it, which is why the same instance
        // and window can return below.
        QVERIFY(app->form2().isLoaded());
        QVERIFY(!app->form2().isVisible());

        choose(app->form1(), "DataWin");
        QCOMPARE(&app->form2(), instance);
        QCOMPARE(app->form2().window(), entry);
        QVERIFY(app->form2().isVisible());
    }

    void exitInEntryWindowWithBrowseHiddenEnds()
    {
        choose(app->form1(), "DataWin");
        QSignalSpy ended(app.get(), &Application::ended);
        // The browse window is loaded but hidden here, so this unloads the last visible window and
        // must take the hidden one with it.
        choose(app->form2(), "Exit");
        QCOMPARE(ended.size(), 1);
        QVERIFY(!app->form1().isLoaded());
        QVERIFY(!app->form2().isLoaded());
    }

    void closingFromTheFrameIsUnload()
    {
        choose(app->form1(), "DataWin");
        choose(app->form2(), "DataCtrl");
        // Both loaded, the entry window hidden; closing the browse window leaves nothing visible.
        app->form1().window()->close();
        QVERIFY(app->hasEnded());
        QVERIFY(!app->form2().isLoaded());
    }

    void unloadedWindowIsBuiltAnew()
    {
        choose(app->form1(), "DataWin");
        // A QPointer turns null when its window is destroyed. Comparing addresses would prove
        // nothing, since a new window may be given the old one's address.
        QPointer<FormWindow> first = app->form2().window();
        app->BookRep(); // keeps the application alive while both record windows go
        choose(app->form2(), "Exit");
        QVERIFY(!app->hasEnded());
        flushDeletes();
        QVERIFY(first.isNull());
        choose(app->form1(), "DataWin");
        QVERIFY(app->form2().isVisible());
        QVERIFY(app->form2().window() != nullptr);
        // The second window must come with its menu too, not just appear, so one of its entries is
        // looked up.
        QVERIFY(app->form2().window()->menuBar()->findChild<QAction *>(QStringLiteral("BookRep")));
    }

    void bookRepTwiceOneInstanceOneInitialisation()
    {
        FormWindow *browse = app->form1().window();
        choose(app->form1(), "BookRep");
        QVERIFY(app->hasDataReport1());
        DataReport1 *report = &app->dataReport1();
        QCOMPARE(report->title(), QStringLiteral("网络书店图书报表"));
        QVERIFY(report->isVisible());
        QCOMPARE(report->window()->windowTitle(), QStringLiteral("图书报表 Kestrow 2007.1."));
        QCOMPARE(report->window()->clientArea()->size(), Twips::toPixels(11880, 8595));
        // The record window it was chosen in stays as it was.
        QVERIFY(app->form1().isVisible());
        QCOMPARE(app->form1().window(), browse);

        // The initialisation (which sets the title) does not run again for the same instance.
        report->setTitle(QStringLiteral("另一个标题"));
        choose(app->form1(), "BookRep");
        // The same address and the changed title together show that the second choice reused the
        // report without setting it up again.
        QCOMPARE(&app->dataReport1(), report);
        QCOMPARE(report->title(), QStringLiteral("另一个标题"));
    }

    void openReportKeepsTheApplicationRunning()
    {
        choose(app->form1(), "BookRep");
        choose(app->form1(), "Exit");
        // With the browse window unloaded, the report is the only visible window left, and that is
        // enough to keep the application running.
        QVERIFY(!app->hasEnded());
        app->dataReport1().window()->close();
        QVERIFY(app->hasEnded());
    }

    void closingReportWithBrowseHiddenEnds()
    {
        choose(app->form1(), "DataWin");
        choose(app->form2(), "BookRep");
        choose(app->form2(), "Exit");
        QVERIFY(!app->hasEnded());
        QVERIFY(app->form1().isLoaded());
        // The browse window has been loaded but hidden since DataWin, so closing the report leaves
        // nothing visible and the application ends.
        app->dataReport1().window()->close();
        QVERIFY(app->hasEnded());
        QVERIFY(!app->form1().isLoaded());
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the .moc included below has to supply its
// meta-object code.
VANTREL_TEST(ApplicationTest);
#include "tst_application.moc"
