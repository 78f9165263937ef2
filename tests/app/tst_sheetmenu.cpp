/*
 * Works the export and import entries of the tools menu from the browse window, with a timer
 * answering the modal dialogs while the menu action is still running. A test hands chooseTools()
 * one step for each dialog: a file name for the file dialog and, for an import, a step that
 * operates the import dialog. What a step reads there goes into local variables that are checked
 * after the dialog has closed. The results are then judged by the message texts the watcher
 * collected, the files written and the number of books in the database.
 */
#include "AppFixture.h"
#include "TestMain.h"
#include "DialogAnswers.h"

#include "app/Application.h"
#include "app/ImportDialog.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "forms/FormWindow.h"
#include "windows/Form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>
#include <functional>
#include <link.h>

using namespace vantrel;

namespace {

// Counts through a read-only connection of its own, so the figure comes from the stored list and
// counting cannot change it.
qint64 books(const QString &location)
{
    auto db = Database::open(location, Database::OpenMode::ReadOnly);
    return BookSchema::rowCount(*db);
}

// The file is closed when f goes out of scope, so the bytes are on disk before a dialog opens it.
// An existing file of that name is replaced.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each book takes two lines (its summary has a line break): book n starts on line 2n.
QByteArray sheet(int rows, int badBook = 0)
{
    // The sheet has only four of the book list's nine columns, which lets the preview test look at
    // a column the file lacks.
    QByteArray csv = "图书号,图书名称,图书定价,内容简介\r\n";
    // Books count from 1, so the default badBook of 0 matches none of them. Good prices use
    // full-width digits, which the import has to turn into 12.5; the bad one is a word in place of
    // a number.
    for (int i = 1; i <= rows; ++i)
        csv += "N" + QByteArray::number(i) + ",书名" + QByteArray::number(i) + "," + (i == badBook ? "贵" : "１２．５")
               + ",\"两行\r\n简介\"\r\n";
    return csv;
}

} // namespace

// 工具 → 导出… and 导入… as a clerk uses them: the file dialogs, the preview of what will be
// stored, 导入 adding every book and 取消 leaving the book list as it was.
class SheetMenuTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    // Its timeouts are delivered by the event loop that a modal dialog runs, which is how a step
    // gets its turn while trigger() has not yet returned.
    QTimer m_poll;
    std::function<bool(QWidget *)> m_onModal; // true once it has dealt with the modal widget

    // Runs `choose` on the browse window's tools entry while `onModal` answers each modal
    // widget (file dialog, import dialog) in turn; message boxes go to the watcher.
    void chooseTools(const char *entry, const QList<std::function<bool(QWidget *)>> &steps)
    {
        // Shared by the timer's handler and this function, so that the steps left over can be seen
        // at the end.
        auto queue = std::make_shared<QList<std::function<bool(QWidget *)>>>(steps);
        connect(&m_poll, &QTimer::timeout, this, [queue] {
            QWidget *modal = QApplication::activeModalWidget();
            // Message boxes are left to the watcher, and first() must not be called on an empty
            // list.
            if (!modal || qobject_cast<QMessageBox *>(modal) || queue->isEmpty())
                return;
            // A step that returns false stays at the head of the queue and is tried again at the
            // next tick. This covers the moment when the previous dialog is still the active one.
            if (queue->first()(modal))
                queue->removeFirst();
        });
        m_poll.start(20);
        auto *action = app->form1().window()->findChild<QAction *>(QString::fromLatin1(entry));
        QVERIFY2(action, entry);
        // Counts on returning only when the dialogs have closed, since the polling stops on the
        // next line.
        action->trigger();
        m_poll.stop();
        // The timer outlives this call. Without the disconnect, a second call in the same test
        // would run the old handler beside the new one.
        disconnect(&m_poll, nullptr, this, nullptr);
        // A step is left over when its dialog never appeared or when it never accepted the widget
        // it was shown.
        QVERIFY2(queue->isEmpty(), "a dialog did not come");
    }

private slots:
    // The three books are the base for the counts below: 3 after a cancelled import, 28 after 25
    // have been added.
    void init() { startProgram(3); }
    void cleanup() { stopProgram(); }

    void toolsMenuHasBoth()
    {
        QMenuBar *bar = app->form1().window()->menuBar();
        auto *tools = bar->findChild<QMenu *>(QStringLiteral("Tools"));
        QVERIFY(tools);
        QStringList captions;
        for (QAction *a : tools->actions())
            captions << a->text();
        // Tests only that both captions are present, so other entries and a different order are
        // allowed.
        QVERIFY2(captions.contains(QStringLiteral("导出…")) && captions.contains(QStringLiteral("导入…")), qPrintable(captions.join(',')));
    }

    void exportWritesTheChosenFile()
    {
        const QString xlsx = data->dir() + QStringLiteral("/导出.xlsx");
        chooseTools("ExportSheet", {DialogAnswers::saveAs(xlsx)});
        QCOMPARE(watcher->texts(), QStringList{QStringLiteral("已导出 3 本图书到“%1”。").arg(xlsx)});
        QCOMPARE(watcher->boxes().first().title, QStringLiteral("Vantrel"));
        QFile file(xlsx);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An .xlsx workbook is a ZIP archive, and those begin with the letters PK, so this tells a
        // real workbook from text saved under that name.
        QCOMPARE(file.read(2), QByteArray("PK"));
    }

    // With libxlsxwriter unreadable (/dev/null bound over it in a mount namespace this test
    // program runs itself again in), 导出… to .xlsx says in a Vantrel box which library and
    // package are missing and writes nothing; the program goes on and exports CSV.
    void exportWithoutItsLibrary()
    {
        // The variable tells the two runs apart. Without it, this run prepares the namespace and
        // starts the child; with it, the run is the child and goes straight to the export.
        if (!qEnvironmentVariableIsSet("VANTREL_TEST_XLSXWRITER_HIDDEN")) {
            // Loaded here only to learn its path: the link map's l_name gives the file that the
            // loader found, which is the one to cover.
            void *lxw = dlopen("libxlsxwriter.so.4", RTLD_LAZY | RTLD_LOCAL);
            link_map *loaded = nullptr;
            QVERIFY2(lxw && dlinfo(lxw, RTLD_DI_LINKMAP, &loaded) == 0 && loaded, dlerror());
            const QString library = QString::fromLocal8Bit(loaded->l_name);
            // Tries the namespace with a command that does nothing. A system that forbids it, or
            // has no unshare, gives a nonzero result, so the test is skipped there and not failed.
            if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
                QSKIP("no mount namespace of our own can be made here (unshare -rm)");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VANTREL_TEST_XLSXWRITER_HIDDEN"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // sh takes the first argument after the script as $0, here the library, and the rest
            // as $@, here this program and the test's name. exec puts the program in the shell's
            // place, so the exit code seen below is its own. The mount exists only in the child's
            // namespace.
            child.start(QStringLiteral("unshare"),
                        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$@\""), library,
                         QCoreApplication::applicationFilePath(), QStringLiteral("exportWithoutItsLibrary")});
            QVERIFY(child.waitForFinished(50000));
            const QString said = QString::fromLocal8Bit(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
            // Exit code 0 is not proof enough, because a skipped test gives it too. The PASS line
            // shows that the child really ran the checks.
            QVERIFY2(said.contains(QStringLiteral("PASS   : SheetMenuTest::exportWithoutItsLibrary()")), qPrintable(said));
            return;
        }
        const QString xlsx = data->dir() + QStringLiteral("/导出.xlsx");
        chooseTools("ExportSheet", {DialogAnswers::saveAs(xlsx)});
        QCOMPARE(watcher->boxes().size(), 1);
        QCOMPARE(watcher->boxes().first().title, QStringLiteral("Vantrel"));
        // Looks for the two parts a user needs, the library and the package, and leaves the
        // wording around them free.
        for (const QString &part : {QStringLiteral("写出 Excel 工作簿（.xlsx）需要的程序库 libxlsxwriter.so.4 无法载入"),
                                    QStringLiteral("请安装软件包 libxlsxwriter4")})
            QVERIFY2(watcher->texts().first().contains(part), qPrintable(watcher->texts().first()));
        // A failed export must not leave an empty or partial workbook behind.
        QVERIFY(!QFile::exists(xlsx));
        const QString csv = data->dir() + QStringLiteral("/导出.csv");
        // CSV needs no such library, so the same running program must still be able to export
        // after the failure.
        chooseTools("ExportSheet", {DialogAnswers::saveAs(csv)});
        QCOMPARE(watcher->texts().last(), QStringLiteral("已导出 3 本图书到“%1”。").arg(csv));
        QVERIFY(app->form1().isVisible());
    }

    void previewThenCancelLeavesTheListAlone()
    {
        const QString csv = data->dir() + QStringLiteral("/新书.csv");
        write(csv, sheet(25));
        const QString list = data->databasePath();
        // What the dialog showed, read while it is open and checked once it has closed.
        int rows = -1, columns = -1;
        QStringList cells, unnamed;
        QString readAs, count;
        // Starts with the value that fails the check below, as do the -1 counts, so a step that
        // never ran cannot pass.
        bool importEnabled = false;
        chooseTools("ImportSheet", {DialogAnswers::saveAs(csv), [&](QWidget *modal) {
                                        auto *dialog = qobject_cast<ImportDialog *>(modal);
                                        if (!dialog)
                                            return false;
                                        auto *preview = dialog->findChild<QTableWidget *>(QStringLiteral("preview"));
                                        rows = preview->rowCount();
                                        columns = preview->columnCount();
                                        // The preview follows the book list's columns, not the
                                        // sheet's: the price is third in the file but stands at
                                        // index 5 here.
                                        cells << preview->horizontalHeaderItem(5)->text() << preview->item(0, 0)->text() << preview->item(0, 5)->text()
                                              << preview->item(0, 8)->text() << preview->item(0, 2)->text();
                                        readAs = dialog->findChild<QLabel *>(QStringLiteral("readAs"))->text();
                                        count = dialog->findChild<QLabel *>(QStringLiteral("count"))->text();
                                        importEnabled = dialog->findChild<QPushButton *>(QStringLiteral("importButton"))->isEnabled();
                                        // Collects the dialog's own visible children that Tab can
                                        // reach but that have no accessible name for a screen
                                        // reader. Scroll bars and headers are exempt. The list has
                                        // to stay empty.
                                        for (QWidget *w : dialog->findChildren<QWidget *>())
                                            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog) && w->accessibleName().isEmpty()
                                                && !w->inherits("QScrollBar") && !w->inherits("QHeaderView") && w->parentWidget() == dialog)
                                                unnamed << w->objectName() + QLatin1Char(':') + QString::fromLatin1(w->metaObject()->className());
                                        // Escape rejects a QDialog, which stands for 取消 here. The
                                        // step must close the dialog, or chooseTools() would not
                                        // get control back.
                                        QTest::keyClick(dialog, Qt::Key_Escape);
                                        return true;
                                    }});
        // Only the first 20 of the 25 books are previewed; the count label checked below gives the
        // full number.
        QCOMPARE(rows, 20);
        QCOMPARE(columns, 9);
        // The header, a book number, a full-width price as stored, a summary's line break, a column the file lacks.
        QCOMPARE(cells, (QStringList{QStringLiteral("图书定价"), QStringLiteral("N1"), QStringLiteral("12.5"),
                                     QStringLiteral("两行⏎简介"), QString()}));
        QVERIFY2(readAs.contains(QStringLiteral("UTF-8，逗号分隔")), qPrintable(readAs));
        QVERIFY2(count.contains(QStringLiteral("共 25 本")), qPrintable(count));
        QVERIFY(importEnabled);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(',')));
        QCOMPARE(books(list), 3);
        QVERIFY2(watcher->boxes().isEmpty(), qPrintable(watcher->texts().join('\n')));
    }

    void importAddsEveryBook()
    {
        const QString csv = data->dir() + QStringLiteral("/新书.csv");
        write(csv, sheet(25));
        chooseTools("ImportSheet", {DialogAnswers::saveAs(csv), [&](QWidget *modal) {
                                        auto *dialog = qobject_cast<ImportDialog *>(modal);
                                        if (!dialog)
                                            return false;
                                        // Clicks the button as a user would and does not call
                                        // accept(), so a disabled button would leave the dialog
                                        // open.
                                        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("importButton")), Qt::LeftButton);
                                        return true;
                                    }});
        QCOMPARE(watcher->texts(), QStringList{QStringLiteral("已导入 25 本图书。")});
        // The 3 books from the start plus the 25 imported.
        QCOMPARE(books(data->databasePath()), 28);
    }

    // A bad row shows where it is and 导入 cannot be pressed; a wrong encoding chosen says so.
    void badRowsAndEncodings()
    {
        const QString csv = data->dir() + QStringLiteral("/坏.csv");
        write(csv, sheet(5, 3));
        // Both start as true because the test expects false, so a step that did not run would fail
        // it.
        bool enabledBefore = true, enabledAfter = true;
        QString problemsBefore, problemsAfter;
        chooseTools("ImportSheet", {DialogAnswers::saveAs(csv), [&](QWidget *modal) {
                                        auto *dialog = qobject_cast<ImportDialog *>(modal);
                                        if (!dialog)
                                            return false;
                                        auto *import = dialog->findChild<QPushButton *>(QStringLiteral("importButton"));
                                        auto *problems = dialog->findChild<QPlainTextEdit *>(QStringLiteral("problems"));
                                        enabledBefore = import->isEnabled();
                                        problemsBefore = problems->toPlainText();
                                        // GB18030: the UTF-8 bytes read so no longer spell the header's names.
                                        dialog->findChild<QComboBox *>(QStringLiteral("encoding"))->setCurrentIndex(2);
                                        // Read straight after the encoding changes, with no return
                                        // to the event loop, so the dialog must have read the file
                                        // again by the time setCurrentIndex() returns.
                                        enabledAfter = import->isEnabled();
                                        problemsAfter = problems->toPlainText();
                                        dialog->reject();
                                        return true;
                                    }});
        QVERIFY(!enabledBefore);
        QVERIFY2(problemsBefore.contains(QStringLiteral("第 6 行，“图书定价”的值“贵”不是数字")), qPrintable(problemsBefore));
        QVERIFY(!enabledAfter);
        // With the header misread, the complaint is now about column names the book list does not
        // have.
        QVERIFY2(problemsAfter.contains(QStringLiteral("没有的列")), qPrintable(problemsAfter));
        // The dialog was rejected, so not even the four good books may have been stored.
        QCOMPARE(books(data->databasePath()), 3);
    }
};

VANTREL_TEST(SheetMenuTest);
#include "tst_sheetmenu.moc"
