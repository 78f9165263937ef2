#include "TestMain.h"
#include "AppFixture.h"
#include "TestEngines.h"
#include "WindowProbe.h"

#include "PgTestServer.h"

#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "forms/FormWindow.h"
#include "navigator/RecordNavigator.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace vantrel;

namespace {

const QStringList conflictButtons{"保留我的更改", "采用对方的值", "取消"};
const QStringList deletedButtons{"另存为新书", "放弃更改", "取消"};
const QStringList refusedButtons{"返回修改", "放弃此项更改"};
const QStringList closingButtons{"重试", "放弃更改", "返回修改"};

// Boxes of the entry window: 1 图书名称, 3 作者, 5 图书定价.
constexpr int title = 1, author = 3, price = 5;

} // namespace

// What a clerk meets when a save in the entry window runs into another clerk's change or
// delete, or a value the book list cannot hold: a box that says so, and a way out that keeps
// the typing, on 更新, a move, 刷新, closing the window and 退出. The other clerk is a process of
// its own (SQLite's or the server's command-line client).
class ConflictsTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    void start()
    {
        startProgram(3);
        app->DataWin();
        QVERIFY(QTest::qWaitForWindowExposed(form().window()));
    }
    Form2 &form() { return app->form2(); }
    QLineEdit *box(int i) { return qobject_cast<QLineEdit *>(form().txtFields(i)); }
    void typeInto(int i, const QString &text)
    {
        box(i)->setFocus();
        box(i)->selectAll();
        box(i)->insert(text); // as a paste puts it, control characters and all
    }
    QString stored(const QString &column, const QString &number = QStringLiteral("01"))
    {
        return TempData::stored(data->databasePath(), column, number);
    }
    void otherClerk(const QString &sql)
    {
        QProcess client;
        if (TestEngines::onServer())
            client.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"), sql,
                                                  data->databasePath()});
        else
            // A clerk's program waits for a lock another holds a moment (a backup, a save).
            client.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                                     QStringLiteral(".timeout 10000"), data->databasePath(), sql});
        QVERIFY2(client.waitForFinished(30000), "the other clerk's client did not finish");
        QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
    }
    void otherSetsPrice(int value)
    {
        otherClerk(QStringLiteral("UPDATE \"图书记录表\" SET \"图书定价\" = %1 WHERE \"图书号\" = '01'").arg(value));
    }
    // What the clerk does that saves first.
    void trigger(const QString &how)
    {
        if (how == "更新")
            form().cmdUpdate()->click();
        else if (how == "移动")
            WindowProbe::clickBar(form().Data1(), "moveNext");
        else if (how == "刷新")
            form().cmdRefresh()->click();
        else if (how == "关闭")
            form().window()->close(); // the frame's close button
        else if (how == "退出")
            form().window()->findChild<QAction *>(QStringLiteral("Exit"))->trigger();
        else
            QFAIL(qPrintable(how));
    }

private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup()
    {
        stopProgram();
        TestEngines::reset();
    }

    // The same field changed by both, alone or beside an edit of another field: the box shows
    // the field's three values, and each choice does what it says wherever the save came from.
    void conflict_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("alsoAuthor");    // an edit of a field not in conflict as well
        QTest::addColumn<QString>("priceAfter"); // stored
        QTest::addColumn<bool>("stays");         // the entry window is still open
        QTest::newRow("更新, 保留我的更改") << "更新"
                                            << "保留我的更改" << true << "46" << true;
        QTest::newRow("更新, 采用对方的值") << "更新"
                                            << "采用对方的值" << true << "88" << true;
        QTest::newRow("更新, 取消") << "更新"
                                    << "取消" << true << "88" << true;
        QTest::newRow("更新, Escape") << "更新"
                                      << "<Escape>" << false << "88" << true;
        QTest::newRow("更新, Enter") << "更新"
                                     << "<Enter>" << false << "88" << true;
        QTest::newRow("移动, 保留我的更改") << "移动"
                                            << "保留我的更改" << true << "46" << true;
        QTest::newRow("移动, 采用对方的值") << "移动"
                                            << "采用对方的值" << true << "88" << true;
        QTest::newRow("刷新, 采用对方的值") << "刷新"
                                            << "采用对方的值" << false << "88" << true;
        QTest::newRow("刷新, 保留我的更改") << "刷新"
                                            << "保留我的更改" << true << "46" << true;
        QTest::newRow("关闭, 取消") << "关闭"
                                    << "取消" << true << "88" << true;
        QTest::newRow("关闭, 保留我的更改") << "关闭"
                                            << "保留我的更改" << true << "46" << false;
        QTest::newRow("退出, 采用对方的值, nothing else typed") << "退出"
                                                                << "采用对方的值" << false << "88" << false;
        QTest::newRow("退出, 采用对方的值, another edit kept") << "退出"
                                                               << "采用对方的值" << true << "88" << true;
        QTest::newRow("退出, 保留我的更改") << "退出"
                                            << "保留我的更改" << true << "46" << false;
    }
    void conflict()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, alsoAuthor);
        QFETCH(QString, priceAfter);
        QFETCH(bool, stays);
        start();
        typeInto(price, "46");
        if (alsoAuthor)
            typeInto(author, "我的作者");
        otherSetsPrice(88);
        watcher->answer({answer});
        trigger(how);
        QTRY_COMPARE(watcher->boxes().size(), 1);
        const ModalWatcher::Box shown = watcher->boxes().first();
        QCOMPARE(shown.title, QStringLiteral("Vantrel"));
        QCOMPARE(shown.buttons, conflictButtons);
        QCOMPARE(shown.defaultButton, QStringLiteral("取消"));
        QCOMPARE(shown.escapeButton, QStringLiteral("取消"));
        QVERIFY2(shown.text.contains("“图书定价”\n    您读出的：11\n    现在保存的：88\n    您输入的：46"), qPrintable(shown.text));
        QVERIFY2(!shown.text.contains("“作者”"), "a field not in conflict is listed");
        QTest::qWait(50);
        QCOMPARE(watcher->boxes().size(), 1); // never a second message about the same thing

        QCOMPARE(stored("图书定价"), priceAfter);
        const bool kept = answer == "保留我的更改";
        QCOMPARE(stored("作者"), kept && alsoAuthor ? QStringLiteral("我的作者") : QStringLiteral("作者1"));
        QCOMPARE(form().isLoaded(), stays);
        QCOMPARE(app->hasEnded(), !stays);
        if (!stays || (kept && how != "更新"))
            return; // stored and gone on: closed, moved on, or re-read
        // Back in the boxes: the clerk's own typing unless they took the other's value.
        QCOMPARE(box(price)->text(), answer == "采用对方的值" ? QStringLiteral("88") : QStringLiteral("46"));
        if (alsoAuthor)
            QCOMPARE(box(author)->text(), QStringLiteral("我的作者"));
        if (answer != "采用对方的值")
            return;
        // Having taken theirs, the next save goes through with no box: the remaining edit
        // is stored, guarded against the value now shown.
        watcher->clear();
        form().cmdUpdate()->click();
        QCOMPARE(watcher->boxes().size(), 0);
        QCOMPARE(stored("作者"), alsoAuthor ? QStringLiteral("我的作者") : QStringLiteral("作者1"));
        QCOMPARE(stored("图书定价"), QStringLiteral("88"));
    }

    // The browse window has no handlers of its own: its bar's move meets the same box.
    void browseWindowAsksToo()
    {
        startProgram(3);
        QVERIFY(QTest::qWaitForWindowExposed(app->form1().window()));
        auto *shownPrice = app->form1().window()->findChild<QLineEdit *>(QStringLiteral("Text6"));
        QVERIFY(shownPrice);
        shownPrice->selectAll();
        shownPrice->insert(QStringLiteral("46"));
        otherSetsPrice(88);
        watcher->answer({"保留我的更改"});
        WindowProbe::clickBar(app->form1().Data1(), "moveNext");
        QCOMPARE(watcher->boxes().size(), 1);
        QCOMPARE(watcher->boxes()[0].buttons, conflictButtons);
        QCOMPARE(stored("图书定价"), QStringLiteral("46"));
        QCOMPARE(app->form1().Data1()->caption(), QStringLiteral("数据控件 Data1"));
    }

    // A third clerk saves while the box is up: 保留我的更改 is guarded against what the box
    // showed, so the new change is caught and shown again before anything is overwritten.
    void thirdChangeWhileTheBoxIsUp()
    {
        start();
        typeInto(price, "46");
        otherSetsPrice(88);
        bool once = false;
        watcher->whileShown = [&](const ModalWatcher::Box &) {
            if (!once)
                otherSetsPrice(99);
            once = true;
        };
        watcher->answer({"保留我的更改", "保留我的更改"});
        form().cmdUpdate()->click();
        QCOMPARE(watcher->boxes().size(), 2);
        QVERIFY2(watcher->boxes()[1].text.contains("您读出的：88\n    现在保存的：99\n    您输入的：46"),
                 qPrintable(watcher->boxes()[1].text));
        QCOMPARE(stored("图书定价"), QStringLiteral("46"));
    }

    // The book was deleted by another clerk while the clerk typed.
    void deleted_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stays");
        QTest::newRow("更新, 另存为新书") << "更新"
                                          << "另存为新书" << true;
        QTest::newRow("更新, 放弃更改") << "更新"
                                        << "放弃更改" << true;
        QTest::newRow("更新, 取消") << "更新"
                                    << "取消" << true;
        QTest::newRow("移动, 放弃更改") << "移动"
                                        << "放弃更改" << true;
        QTest::newRow("刷新, 另存为新书") << "刷新"
                                          << "另存为新书" << true;
        QTest::newRow("关闭, 另存为新书") << "关闭"
                                          << "另存为新书" << false;
        QTest::newRow("退出, 放弃更改") << "退出"
                                        << "放弃更改" << false;
        QTest::newRow("退出, Escape") << "退出"
                                      << "<Escape>" << true;
    }
    void deleted()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, stays);
        start();
        typeInto(author, "我的作者");
        otherClerk("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '01'");
        // Said at once, while the typing stays.
        QTRY_COMPARE_WITH_TIMEOUT(form().Data1()->caption(), RecordNavigator::deletedCaption(), 10000);
        QCOMPARE(box(author)->text(), QStringLiteral("我的作者"));
        watcher->answer({answer});
        trigger(how);
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QCOMPARE(watcher->boxes()[0].buttons, deletedButtons);
        QCOMPARE(watcher->boxes()[0].escapeButton, QStringLiteral("取消"));
        QTest::qWait(50);
        QCOMPARE(watcher->boxes().size(), 1);
        QCOMPARE(form().isLoaded(), stays);
        const bool asNew = answer == "另存为新书";
        // Saved as a new book: every value the boxes showed, the edit included.
        QCOMPARE(stored("作者"), asNew ? QStringLiteral("我的作者") : QStringLiteral("<no row>"));
        if (asNew) {
            QCOMPARE(stored("图书名称"), QStringLiteral("测试图书1"));
            QCOMPARE(stored("图书定价"), QStringLiteral("11"));
            QCOMPARE(stored("内容简介"), QStringLiteral("第一行\n第二行1"));
        }
        if (!stays)
            return;
        if (answer == "取消" || answer == "<Escape>") {
            QCOMPARE(box(author)->text(), QStringLiteral("我的作者"));
            QCOMPARE(form().Data1()->caption(), RecordNavigator::deletedCaption());
        } else if (how == "更新" && asNew) {
            QCOMPARE(box(author)->text(), QStringLiteral("我的作者"));
            QCOMPARE(form().Data1()->caption(), QStringLiteral("记录：3")); // the new book, at the end
        } else if (how == "更新") {
            QCOMPARE(box(author)->text(), QString()); // dropped: the book is gone
            QCOMPARE(form().Data1()->caption(), RecordNavigator::deletedCaption());
        }
    }

    // Deleted while shown with nothing typed: the boxes empty and the caption says why at
    // once; 更新 then names the delete, not the absence of a record.
    void deletedWhileShown()
    {
        start();
        QCOMPARE(form().Data1()->caption(), QStringLiteral("记录：1"));
        otherClerk("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '01'");
        QTRY_COMPARE_WITH_TIMEOUT(form().Data1()->caption(), RecordNavigator::deletedCaption(), 10000);
        QCOMPARE(box(title)->text(), QString());
        form().cmdUpdate()->click();
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QVERIFY2(watcher->boxes()[0].text.contains(QStringLiteral("已被其他窗口或其他用户删除")), qPrintable(watcher->boxes()[0].text));
        // The next book shown brings the number back.
        WindowProbe::clickBar(form().Data1(), "moveNext");
        QCOMPARE(form().Data1()->caption(), QStringLiteral("记录：1"));
        QCOMPARE(box(title)->text(), QStringLiteral("测试图书2"));
    }

    // Typing into the boxes a deleted book left empty: no save or move drops it unasked.
    void typedAfterDelete_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("更新, 另存为新书") << "更新"
                                          << "另存为新书";
        QTest::newRow("更新, 取消") << "更新"
                                    << "取消";
        QTest::newRow("移动, 放弃更改") << "移动"
                                        << "放弃更改";
        QTest::newRow("退出, 另存为新书") << "退出"
                                          << "另存为新书";
    }
    void typedAfterDelete()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        start();
        otherClerk("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '01'");
        QTRY_COMPARE_WITH_TIMEOUT(form().Data1()->caption(), RecordNavigator::deletedCaption(), 10000);
        typeInto(0, "01");
        typeInto(title, "重新录入的书");
        watcher->answer({answer});
        trigger(how);
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QCOMPARE(watcher->boxes()[0].buttons, deletedButtons);
        QCOMPARE(stored("图书名称"), answer == "另存为新书" ? QStringLiteral("重新录入的书") : QStringLiteral("<no row>"));
        if (answer == "取消")
            QCOMPARE(box(title)->text(), QStringLiteral("重新录入的书"));
        if (how == "移动") // dropped as chosen, and the move went on
            QCOMPARE(box(title)->text(), QStringLiteral("测试图书2"));
    }

    // A value the book list cannot hold: a price that is no number, and a NUL (which a
    // server's text cannot hold at all, so a file refuses it too).
    void refused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stays");
        const QString nul = QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CD");
        QTest::newRow("price, 更新, 返回修改") << price << "abc"
                                               << "更新"
                                               << "返回修改" << true;
        QTest::newRow("price, 更新, 放弃此项更改") << price << "abc"
                                                   << "更新"
                                                   << "放弃此项更改" << true;
        QTest::newRow("price, 刷新, Escape") << price << "abc"
                                             << "刷新"
                                             << "<Escape>" << true;
        QTest::newRow("price, 移动, 放弃此项更改") << price << "abc"
                                                   << "移动"
                                                   << "放弃此项更改" << true;
        QTest::newRow("price, 关闭, 返回修改") << price << "abc"
                                               << "关闭"
                                               << "返回修改" << true;
        QTest::newRow("price, 退出, Escape") << price << "abc"
                                             << "退出"
                                             << "<Escape>" << true;
        QTest::newRow("price, 退出, Enter") << price << "abc"
                                            << "退出"
                                            << "<Enter>" << true;
        QTest::newRow("price, 退出, 放弃更改") << price << "abc"
                                               << "退出"
                                               << "放弃更改" << false;
        QTest::newRow("NUL, 更新, 返回修改") << title << nul << "更新"
                                             << "返回修改" << true;
        QTest::newRow("NUL, 移动, 放弃此项更改") << title << nul << "移动"
                                                 << "放弃此项更改" << true;
        QTest::newRow("NUL, 退出, 返回修改") << title << nul << "退出"
                                             << "返回修改" << true;
    }
    void refused()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, stays);
        start();
        typeInto(field, typed);
        QCOMPARE(box(field)->text(), typed);
        typeInto(author, "我的作者");
        watcher->answer({answer});
        trigger(how);
        QTRY_COMPARE(watcher->boxes().size(), 1);
        const ModalWatcher::Box shown = watcher->boxes().first();
        const bool closing = how == "关闭" || how == "退出";
        QCOMPARE(shown.buttons, closing ? closingButtons : refusedButtons);
        QCOMPARE(shown.escapeButton, QStringLiteral("返回修改"));
        QCOMPARE(shown.defaultButton, QStringLiteral("返回修改")); // saving it again cannot help
        const QString column = field == price ? QStringLiteral("图书定价") : QStringLiteral("图书名称");
        QVERIFY2(shown.text.contains(QStringLiteral("列“%1”").arg(column)), qPrintable(shown.text));
        if (field == title)
            QVERIFY2(shown.text.contains(QStringLiteral("U+0000")), qPrintable(shown.text));
        QTest::qWait(50);
        QCOMPARE(watcher->boxes().size(), 1); // never the same refusal twice
        // Nothing of the record was stored, the valid edit neither.
        QCOMPARE(stored(column), field == price ? QStringLiteral("11") : QStringLiteral("测试图书1"));
        QCOMPARE(stored("作者"), QStringLiteral("作者1"));
        QCOMPARE(form().isLoaded(), stays);
        if (!stays)
            return;
        QCOMPARE(form().Data1()->caption(), QStringLiteral("记录：1"));
        QCOMPARE(box(author)->text(), QStringLiteral("我的作者"));
        if (answer == "放弃此项更改") {
            QCOMPARE(box(field)->text(), field == price ? QStringLiteral("11") : QStringLiteral("测试图书1"));
            // The other edit goes with the next save.
            form().cmdUpdate()->click();
            QCOMPARE(stored("作者"), QStringLiteral("我的作者"));
            return;
        }
        QCOMPARE(box(field)->text(), typed);
        QVERIFY(box(field)->hasFocus() || QApplication::focusWidget() == box(field));
    }

    // The book list under the open window becomes another one: a book file renamed over the
    // path, or, on a server, the connection made again reaching another database. Its book
    // 01 has the price as read: the kept edit goes in only once the clerk has seen the box.
    void anotherBookListUnderTheWindow_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("priceAfter");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("取消") << "取消"
                              << "11"
                              << "测试图书1";
        QTest::newRow("采用对方的值") << "采用对方的值"
                                      << "11"
                                      << "OTHER FILE";
        QTest::newRow("保留我的更改") << "保留我的更改"
                                      << "71"
                                      << "OTHER FILE";
    }
    void anotherBookListUnderTheWindow()
    {
        QFETCH(QString, answer);
        QFETCH(QString, priceAfter);
        QFETCH(QString, shownTitle);
        std::unique_ptr<PgTestServer> server;
        QString other;
        if (TestEngines::onServer()) {
            // A private server: it is restarted, which the run's shared one must not be.
            server = std::make_unique<PgTestServer>();
            Database::open(server->connectionString(), Database::OpenMode::ReadWrite)->exec("CREATE DATABASE other");
            other = QString(server->connectionString()).replace("dbname=vantrel", "dbname=other");
            startProgram([&](TempData &d) {
                d.makeBookDatabase(3, server->connectionString());
                d.makeBookDatabase(2, other);
                qputenv(DatabaseLocation::environmentVariable, server->connectionString().toUtf8());
            });
        } else {
            startProgram([&](TempData &d) {
                d.makeBookDatabase(3);
                other = d.makeBookDatabase(2, d.dir() + QStringLiteral("/other.mdb"));
            });
        }
        Database::open(other, Database::OpenMode::ReadWrite)
            ->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = 'OTHER FILE' WHERE \"图书号\" = '01'"));
        app->DataWin();
        typeInto(price, "71");
        if (server) {
            qputenv(DatabaseLocation::environmentVariable, other.toUtf8());
            server->restart();
        } else {
            const QString path = data->databasePath();
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            other = path;
        }
        // First told that the connection went (the edit stays), then the box.
        form().cmdUpdate()->click();
        QTRY_COMPARE(watcher->boxes().size(), 1);
        QCOMPARE(box(price)->text(), QStringLiteral("71"));
        watcher->answer({answer});
        form().cmdUpdate()->click();
        QTRY_COMPARE(watcher->boxes().size(), 2);
        const ModalWatcher::Box shown = watcher->boxes()[1];
        QCOMPARE(shown.buttons, conflictButtons);
        QVERIFY2(shown.text.contains(QStringLiteral("另一个数据库")), qPrintable(shown.text));
        // Listed: the edited field, though its value matches, and what else differs.
        QVERIFY2(shown.text.contains("“图书定价”\n    您读出的：11\n    现在保存的：11\n    您输入的：71"), qPrintable(shown.text));
        QVERIFY2(shown.text.contains("“图书名称”\n    您读出的：测试图书1\n    现在保存的：OTHER FILE"), qPrintable(shown.text));
        QCOMPARE(TempData::stored(other, "图书定价", "01"), priceAfter);
        QCOMPARE(TempData::stored(other, "图书名称", "01"), QStringLiteral("OTHER FILE"));
        QCOMPARE(box(title)->text(), shownTitle);
    }
};

VANTREL_TEST(ConflictsTest);
#include "tst_conflicts.moc"
