#include "TestMain.h"
#include "AppFixture.h"
#include "WindowProbe.h"

#include "app/Application.h"
#include "app/BackgroundBackup.h"
#include "data/BackupFolder.h"
#include "data/BookBackup.h"
#include "data/BookHistory.h"
#include "data/Database.h"
#include "forms/FormWindow.h"
#include "navigator/DeletedBooksView.h"
#include "navigator/HistoryView.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QTreeWidget>

using namespace vantrel;

// The way back from a clerk's mistake, through the real windows: a book's history and a value
// put back from it, a deleted book brought back, Ctrl+Z after a delete and after a save.
class SafetyNetTest : public QObject, private AppFixture {
    Q_OBJECT

    std::unique_ptr<QSignalSpy> dailyBackup; // the day's own, made once a window is painted

    void start()
    {
        startProgram(3);
        dailyBackup = std::make_unique<QSignalSpy>(&app->backups(), &BackgroundBackup::finished);
        app->DataWin();
        QVERIFY(QTest::qWaitForWindowExposed(form().window()));
    }
    Form2 &form() { return app->form2(); }
    QLineEdit *box(int i) { return qobject_cast<QLineEdit *>(form().txtFields(i)); }
    QString stored(const QString &column, const QString &number) { return TempData::stored(data->databasePath(), column, number); }
    void replace(int i, const QString &value)
    {
        box(i)->setFocus();
        box(i)->selectAll();
        WindowProbe::type(box(i), value);
    }
    static QAction *menuEntry(FormWindow *window, const QString &name)
    {
        return window->menuBar()->findChild<QAction *>(name);
    }
    template<class View>
    static View *openView()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *view = qobject_cast<View *>(w); view && view->isVisible())
                return view;
        }
        return nullptr;
    }
    static void everyControlNamed(QWidget *view)
    {
        for (QWidget *w : view->findChildren<QWidget *>()) {
            if (qobject_cast<QPushButton *>(w) || qobject_cast<QTreeWidget *>(w))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
    }

private slots:
    void cleanup()
    {
        dailyBackup.reset();
        stopProgram();
    }

    // The menu 工具 comes after the design's two menus, which stay as they are.
    void toolsMenuAfterTheDesignsMenus()
    {
        start();
        const QList<QAction *> top = form().window()->menuBar()->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[0]->text(), QStringLiteral("图书管理"));
        QCOMPARE(top[1]->text(), QStringLiteral("图书报表"));
        QCOMPARE(top[2]->text(), QStringLiteral("工具"));
        QStringList entries;
        for (QAction *a : top[2]->menu()->actions())
            entries << a->text();
        // The safety net's four first; other commands of the program may follow them.
        QCOMPARE(entries.mid(0, 4), (QStringList{QStringLiteral("备份…"), QStringLiteral("恢复…"), QStringLiteral("已删除的图书…"),
                                                 QStringLiteral("修改记录…")}));
    }

    void historyShowsChangesAndPutsAValueBack()
    {
        start();
        replace(5, QStringLiteral("99"));
        form().cmdUpdate()->click();
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("99"));
        QTest::keyClick(box(0), Qt::Key_H, Qt::ControlModifier);
        HistoryView *view = openView<HistoryView>();
        QVERIFY(view);
        everyControlNamed(view);
        QTreeWidgetItem *newest = view->list()->topLevelItem(0);
        QVERIFY(newest);
        QCOMPARE(newest->text(1), BookHistory::userName());
        QCOMPARE(newest->text(2), QStringLiteral("图书定价"));
        QCOMPARE(newest->text(3), QStringLiteral("11 → 99"));
        QVERIFY(view->restoreButton()->isEnabled());
        view->restoreButton()->click();
        QCOMPARE(box(5)->text(), QStringLiteral("11")); // an edit, not yet saved
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("99"));
        form().cmdUpdate()->click();
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        QVERIFY(watcher->boxes().isEmpty());

        // The browse window shows no 图书数量: a change there cannot be put back from it.
        replace(6, QStringLiteral("5"));
        form().cmdUpdate()->click();
        app->DataCtrl();
        menuEntry(app->form1().window(), QStringLiteral("History"))->trigger();
        view = openView<HistoryView>();
        QVERIFY(view);
        QCOMPARE(view->list()->topLevelItem(0)->text(2), QStringLiteral("图书数量"));
        QVERIFY(!view->restoreButton()->isEnabled());
        view->close();
    }

    void deleteThenCtrlZBringsTheBookBack()
    {
        start();
        form().cmdDelete()->click();
        QCOMPARE(form().statusText(), QStringLiteral("已删除《测试图书1》。按 Ctrl+Z 撤销。"));
        QCOMPARE(box(0)->text(), QStringLiteral("02"));
        QCOMPARE(stored(QStringLiteral("图书名称"), QStringLiteral("01")), QStringLiteral("<no row>"));
        QTest::keyClick(box(1), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(QStringLiteral("图书名称"), QStringLiteral("01")), QStringLiteral("测试图书1"));
        QCOMPARE(box(1)->text(), QStringLiteral("测试图书1")); // back, and current
        QCOMPARE(form().statusText(), QStringLiteral("已恢复《测试图书1》。"));
        QVERIFY(watcher->boxes().isEmpty());
        QTest::keyClick(box(1), Qt::Key_Z, Qt::ControlModifier); // nothing left to take back
        QCOMPARE(form().statusText(), QStringLiteral("没有可以撤销的操作。"));
    }

    // A book file made before history existed: the delete promises no undo it cannot keep.
    void deleteWithoutHistoryPromisesNoUndo()
    {
        startProgram([](TempData &d) {
            d.makeBookDatabase(3);
            TempData::dropHistory(d.databasePath());
        });
        app->DataWin();
        QVERIFY(QTest::qWaitForWindowExposed(form().window()));
        form().cmdDelete()->click();
        QCOMPARE(form().statusText(), QStringLiteral("已删除《测试图书1》。这个图书数据库没有修改记录，删除不能撤销。"));
        QTest::keyClick(box(1), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form().statusText(), QStringLiteral("没有可以撤销的操作。"));
        QVERIFY(watcher->boxes().isEmpty());
    }

    void deletedBooksListBringsOneBackInTheBrowseWindow()
    {
        start();
        form().Data1()->recordset().moveLast();
        form().cmdDelete()->click(); // 03
        app->DataCtrl();
        menuEntry(app->form1().window(), QStringLiteral("DeletedBooks"))->trigger();
        auto *view = openView<DeletedBooksView>();
        QVERIFY(view);
        everyControlNamed(view);
        QCOMPARE(view->list()->topLevelItemCount(), 1);
        QCOMPARE(view->list()->topLevelItem(0)->text(2), QStringLiteral("03"));
        QCOMPARE(view->list()->topLevelItem(0)->text(3), QStringLiteral("测试图书3"));
        view->restoreButton()->click();
        QCOMPARE(view->list()->topLevelItemCount(), 0);
        QCOMPARE(stored(QStringLiteral("图书名称"), QStringLiteral("03")), QStringLiteral("测试图书3"));
        auto *title = app->form1().window()->findChild<QLineEdit *>(QStringLiteral("Text2"));
        QCOMPARE(title->text(), QStringLiteral("测试图书3"));
        view->close();
    }

    // Ctrl+Z after a save puts the old value back; a box's own typing is undone first.
    void ctrlZTakesBackASaveUnlessSomeoneChangedIt()
    {
        start();
        replace(5, QStringLiteral("77"));
        QTest::keyClick(box(5), Qt::Key_PageDown, Qt::ControlModifier); // a save on move
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("77"));
        replace(1, QStringLiteral("打错"));
        QTest::keyClick(box(1), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box(1)->text(), QStringLiteral("测试图书2")); // the box's own undo
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("77"));
        box(0)->setFocus();
        QTest::keyClick(box(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        QCOMPARE(box(0)->text(), QStringLiteral("01"));
        QCOMPARE(box(5)->text(), QStringLiteral("11"));
        QVERIFY(watcher->boxes().isEmpty());

        replace(5, QStringLiteral("55"));
        form().cmdUpdate()->click();
        QProcess::execute(QStringLiteral("sqlite3"), {data->databasePath(),
                                                      QStringLiteral(R"(UPDATE "图书记录表" SET "图书定价" = 66 WHERE "图书号" = '01')")});
        watcher->answer({QStringLiteral("取消")});
        QTest::keyClick(box(0), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("66")); // no overwrite
        QCOMPARE(watcher->boxes().size(), 1);                                                     // the conflict box, settled by the clerk
        QVERIFY2(watcher->boxes()[0].text.contains(QStringLiteral("66")), qPrintable(watcher->boxes()[0].text));
        QVERIFY(watcher->boxes()[0].buttons.contains(QStringLiteral("保留我的更改")));
        QCOMPARE(box(5)->text(), QStringLiteral("11")); // the old value stays typed, for the clerk to decide
        // Keeping it is the clerk's choice, and saves it over the other change.
        watcher->clear();
        watcher->answer({QStringLiteral("保留我的更改")});
        form().cmdUpdate()->click();
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
    }

    // vantrel-backup restores the file while this Vantrel has it open with a typed edit: the
    // edit stays, and 刷新 shows the restored list with the edit saved into it.
    void restoreByAnotherProcessUnderAnOpenWindow()
    {
        start();
        const QString backup = data->dir() + QStringLiteral("/backup.db");
        BookBackup::make(data->databasePath(), backup);
        replace(5, QStringLiteral("99"));
        form().cmdUpdate()->click(); // after the backup: the restore takes it back
        QTest::keyClick(box(0), Qt::Key_PageDown, Qt::ControlModifier);
        replace(1, QStringLiteral("正在输入"));
        QProcess tool;
        tool.start(QStringLiteral(VANTREL_BACKUP), {QStringLiteral("--restore"), backup, QStringLiteral("--database"),
                                                    data->databasePath(), QStringLiteral("--force")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QTest::qWait(300); // the window's own check of other clerks' saves comes and goes
        QCOMPARE(box(1)->text(), QStringLiteral("正在输入"));
        form().cmdRefresh()->click();
        QVERIFY(watcher->boxes().isEmpty());
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        QCOMPARE(stored(QStringLiteral("图书名称"), QStringLiteral("02")), QStringLiteral("正在输入"));
        QCOMPARE(box(5)->text(), QStringLiteral("11")); // on the first record again, as restored
    }

    // 工具 → 备份…: made in the background, the window free meanwhile; then a box says where.
    void backupFromTheToolsMenu()
    {
        start();
        QTRY_COMPARE(dailyBackup->size(), 1);
        const size_t before = BackupFolder().list().size();
        menuEntry(form().window(), QStringLiteral("Backup"))->trigger();
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QVERIFY2(watcher->boxes()[0].text.startsWith(QStringLiteral("已备份 3 本图书到")), qPrintable(watcher->boxes()[0].text));
        QCOMPARE(BackupFolder().list().size(), before + 1);
        QCOMPARE(form().statusText(), watcher->boxes()[0].text);
    }

    // 工具 → 恢复…: a backup chosen from the folder's list, asked twice (replace; and again, as
    // a book was saved after the backup), the boxes' typing saved first, then the list re-read.
    void restoreFromTheToolsMenu()
    {
        start();
        QTRY_COMPARE(dailyBackup->size(), 1); // the day's first, from the start
        BackupFolder().add(data->databasePath());
        replace(5, QStringLiteral("99"));
        form().cmdUpdate()->click();
        replace(3, QStringLiteral("打了一半"));
        QStringList offered;
        std::function<void()> choose = [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QInputDialog *>(w); dialog && dialog->isVisible()) {
                    offered = dialog->comboBoxItems();
                    dialog->accept();
                    return;
                }
            }
            QTimer::singleShot(20, choose);
        };
        QTimer::singleShot(20, choose);
        watcher->answer({QStringLiteral("恢复"), QStringLiteral("仍要恢复")});
        menuEntry(form().window(), QStringLiteral("Restore"))->trigger();
        QCOMPARE(offered.size(), 2);
        QVERIFY2(offered[0].contains(QStringLiteral("3 本图书")), qPrintable(offered[0]));
        QCOMPARE(watcher->boxes().size(), 2);
        QVERIFY2(watcher->boxes()[1].text.contains(QStringLiteral("有 1 本图书")), qPrintable(watcher->boxes()[1].text));
        QCOMPARE(stored(QStringLiteral("图书定价"), QStringLiteral("01")), QStringLiteral("11"));
        QCOMPARE(stored(QStringLiteral("作者"), QStringLiteral("01")), QStringLiteral("作者1")); // restored over the typing…
        {
            auto db = Database::open(data->databasePath(), Database::OpenMode::ReadOnly);
            auto typed = db->prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书修改记录" WHERE "新值" = '打了一半')sql"));
            typed.step();
            QCOMPARE(typed.int64(0), qint64(1)); // …which was saved first, so the history and the safety backup hold it
        }
        QCOMPARE(box(5)->text(), QStringLiteral("11"));
        QCOMPARE(form().statusText(), QStringLiteral("已从备份恢复：恢复前 3 本图书，恢复后 3 本。"));
        QCOMPARE(BackupFolder().list().size(), size_t(3)); // and what it replaced was kept first
    }

    // The first start of the day backs the file up in the background, once the window has been
    // painted; the next start that day does not; a folder that cannot take it says so in the
    // status line, never in a box.
    void dailyBackupOnceADayAndAPlainWarning()
    {
        startProgram(3);
        QVERIFY(!app->backups().running()); // nothing of it before the first paint
        QSignalSpy daily(&app->backups(), &BackgroundBackup::finished);
        QTRY_COMPARE(daily.size(), 1);
        QCOMPARE(BackupFolder().list().size(), size_t(1));
        QCOMPARE(BackupFolder().list().front().books, qint64(3));
        app = std::make_unique<Application>();
        QSignalSpy again(&app->backups(), &BackgroundBackup::finished);
        app->start();
        QTRY_COMPARE(again.size(), 1);
        QCOMPARE(again[0][0].toString(), QString()); // nothing made
        QCOMPARE(BackupFolder().list().size(), size_t(1));
        stopProgram();

        startProgram([](TempData &d) {
            d.makeBookDatabase(3);
            QDir().mkpath(QFileInfo(BackupFolder::defaultDir()).absolutePath());
            QFile blocker(BackupFolder::defaultDir()); // a file where the folder would go
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        });
        QTRY_VERIFY(!app->backups().running());
        QTRY_VERIFY(app->form1().window()->statusBar()->currentMessage().startsWith(QStringLiteral("今天的自动备份没有完成")));
        QVERIFY(watcher->boxes().isEmpty());
        QVERIFY(app->form1().isVisible());
    }
};

VANTREL_TEST(SafetyNetTest);
#include "tst_safetynet.moc"
