#include "TestMain.h"
#include "BookFile.h"
#include "AppFixture.h"
#include "Worker.h"

#include "app/Application.h"
#include "data/SqliteDatabase.h"
#include "forms/FormWindow.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

using namespace vantrel;
using BookFile::integrity;
using BookFile::stored;

// Closing a window never drops an edit: when its save fails, the window stays while the user
// chooses to retry (the default) or to discard it. The same for the frame's close and for 退出.
class ClosingTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    void typeInto(int field, const QString &text)
    {
        auto *box = qobject_cast<QLineEdit *>(app->form2().txtFields(field));
        box->selectAll();
        box->insert(text);
    }
    void chooseExit(FormObject &form)
    {
        auto *exit = form.window()->findChild<QAction *>(QStringLiteral("Exit"));
        QVERIFY(exit);
        exit->trigger();
    }

private slots:
    void cleanup() { stopProgram(); }

    // The file locked by another process past the wait: retry, once the lock is gone, saves.
    void lockedAtCloseRetrySaves()
    {
        startProgram(3);
        app->DataWin();
        typeInto(3, QStringLiteral("关窗前"));
        Worker locker({QStringLiteral("lock"), data->databasePath(), QStringLiteral("6000")});
        QVERIFY(locker.waitForLine(QStringLiteral("locked"), 10000));
        watcher->answer({QStringLiteral("重试")});
        chooseExit(app->form2());
        QCOMPARE(watcher->boxes().size(), 1);
        QVERIFY2(watcher->boxes()[0].text.contains(QStringLiteral("稍后")), qPrintable(watcher->boxes()[0].text));
        QCOMPARE(watcher->boxes()[0].buttons, (QStringList{"重试", "放弃更改", "返回修改"}));
        QVERIFY(!app->form2().isLoaded());
        QCOMPARE(locker.finish(10000), 0);
        QCOMPARE(stored(data->databasePath(), QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("关窗前"));
    }

    // A value the table refuses: the user is asked again on each retry, and discarding closes
    // the window with nothing written.
    void refusedValueAtCloseRetryThenDiscard()
    {
        startProgram(3);
        app->DataWin();
        typeInto(5, QStringLiteral("四十五"));
        watcher->answer({QStringLiteral("重试"), QStringLiteral("放弃更改")});
        app->form2().window()->close(); // the frame's close button
        QCOMPARE(watcher->boxes().size(), 2);
        QVERIFY(watcher->boxes()[1].text.contains(QStringLiteral("四十五")));
        QVERIFY(!app->form2().isLoaded());
        QCOMPARE(stored(data->databasePath(), QStringLiteral("图书定价"), QStringLiteral("01")).toString(), QStringLiteral("11"));
    }

    // 退出 in the browse window ends the program; the hidden entry window's edit is asked
    // about all the same.
    void exitAsksForTheHiddenWindowsEdit()
    {
        startProgram(3);
        app->DataWin();
        typeInto(5, QStringLiteral("四十五"));
        app->DataCtrl();
        watcher->answer({QStringLiteral("放弃更改")});
        chooseExit(app->form1());
        QCOMPARE(watcher->boxes().size(), 1);
        QVERIFY(watcher->boxes()[0].text.contains(QStringLiteral("四十五")));
        QVERIFY(app->hasEnded());
    }

    // 退出 in the browse window, and the hidden entry window's edit is refused: 返回修改
    // brings that window back with the edit, and the program goes on.
    void amendingTheHiddenWindowsEditBringsItBack()
    {
        startProgram(3);
        app->DataWin();
        typeInto(5, QStringLiteral("四十五"));
        app->DataCtrl();
        watcher->answer({QStringLiteral("返回修改")});
        chooseExit(app->form1());
        QCOMPARE(watcher->boxes().size(), 1);
        QVERIFY(!app->hasEnded());
        QVERIFY(app->form2().isVisible());
        QCOMPARE(qobject_cast<QLineEdit *>(app->form2().txtFields(5))->text(), QStringLiteral("四十五"));
        QTRY_COMPARE(QApplication::focusWidget(), app->form2().txtFields(5)); // in the refused box
        watcher->answer({QStringLiteral("放弃更改")});
        chooseExit(app->form2());
        QVERIFY(app->hasEnded());
        QCOMPARE(stored(data->databasePath(), QStringLiteral("图书定价"), QStringLiteral("01")).toString(), QStringLiteral("11"));
    }

    // The file gone at close, then back: retry reconnects and the edit lands in it.
    void fileGoneAtCloseRetryAfterItIsBack()
    {
        startProgram(3);
        app->DataWin();
        typeInto(3, QStringLiteral("文件回来后"));
        const QString path = data->databasePath();
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
        watcher->answer({QStringLiteral("重试"), QStringLiteral("重试")});
        // The file comes back while the first box asks.
        QTimer back;
        QObject::connect(&back, &QTimer::timeout, [&] {
            if (!watcher->boxes().isEmpty() && !QFileInfo::exists(path))
                QFile::rename(path + QStringLiteral(".away"), path);
        });
        back.start(1);
        chooseExit(app->form2());
        QVERIFY(!app->form2().isLoaded());
        QVERIFY(watcher->boxes().size() >= 1);
        QCOMPARE(stored(path, QStringLiteral("作者"), QStringLiteral("01")).toString(), QStringLiteral("文件回来后"));
    }
};

VANTREL_TEST(ClosingTest);
#include "tst_closing.moc"
