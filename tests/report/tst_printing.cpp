#include "TestMain.h"
#include "AppFixture.h"
#include "CupsTestServer.h"
#include "ReportFixture.h"
#include "DialogAnswers.h"
#include "TempData.h"

#include "app/Application.h"
#include "forms/FormWindow.h"
#include "report/DataReport1.h"
#include "report/PrintDialog.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStandardPaths>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace vantrel;
using namespace reportfixture;

// Printing the report through a real print system (a private cupsd with capture queues): a job
// the print system took says so with its page count, and every way it was not taken says why in
// a box naming the queue, with nothing printed and the window still usable.
class PrintingTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    std::unique_ptr<CupsTestServer> cups;

    void openReport(int rows)
    {
        startProgram([rows](TempData &d) { makeBooks(d, rows); });
        app->form1().window()->findChild<QAction *>(QStringLiteral("BookRep"))->trigger();
        QVERIFY(viewer());
    }
    ReportViewer *viewer() { return app->dataReport1().viewer(); }
    QString status() { return viewer()->statusLine()->text(); }

    // Chooses "打印…" and answers the print dialog: `inDialog` runs while it is open (and may
    // change it, or the print system); then the print button. False when no dialog came.
    bool printThroughDialog(const QString &queue, const std::function<void(PrintDialog &)> &inDialog = {})
    {
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<PrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            seen = true;
            dialog->queueBox()->setCurrentIndex(dialog->queueBox()->findData(queue));
            if (inDialog)
                inDialog(*dialog);
            dialog->findChild<QPushButton *>(QStringLiteral("printButton"))->click();
        });
        poll.start(20);
        viewer()->findChild<QAction *>(QStringLiteral("print"))->trigger();
        return seen;
    }

    static QString pageSize(const QString &pdf)
    {
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        const qsizetype at = info.indexOf(QStringLiteral("Page size:"));
        return at < 0 ? QString() : info.mid(at + 10, info.indexOf(u'\n', at) - at - 10).trimmed();
    }

private slots:
    void initTestCase() { cups = std::make_unique<CupsTestServer>(); }
    void cleanupTestCase() { cups.reset(); }
    void cleanup() { stopProgram(); }

    // The job's pages are the preview's whatever paper the queue has by default, and the
    // dialog's range runs over exactly those pages.
    void jobMatchesThePreview_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::newRow("A4 queue") << QStringLiteral("A4");
        QTest::newRow("Letter queue") << QStringLiteral("Letter");
    }
    void jobMatchesThePreview()
    {
        QFETCH(QString, queue);
        openReport(200); // 5 A4 pages; Letter would make 6
        const int pages = viewer()->preview()->pageCount();
        QCOMPARE(pages, 5);
        const int before = int(cups->jobs(queue).size());
        int rangeMax = 0;
        QVERIFY(printThroughDialog(queue, [&](PrintDialog &dialog) { rangeMax = dialog.toBox()->maximum(); }));
        QCOMPARE(rangeMax, pages);
        QCOMPARE(status(), QStringLiteral("已发送到打印机“%1”：5 页。").arg(queue));
        const QStringList jobs = cups->waitForJobs(queue, before + 1);
        QCOMPARE(jobs.size(), before + 1);
        QCOMPARE(pageCount(jobs.last()), pages);
        QVERIFY2(pageSize(jobs.last()).contains(QStringLiteral("A4")), qPrintable(pageSize(jobs.last())));
        QVERIFY(text(jobs.last(), 5).contains(QStringLiteral("测试图书200")));

        // Pages 4 to 5 of the preview are pages 4 to 5 on paper.
        QVERIFY(printThroughDialog(queue, [](PrintDialog &dialog) {
            dialog.rangeButton()->setChecked(true);
            dialog.fromBox()->setValue(4);
            dialog.toBox()->setValue(5);
        }));
        QCOMPARE(status(), QStringLiteral("已发送到打印机“%1”：2 页。").arg(queue));
        const QStringList ranged = cups->waitForJobs(queue, before + 2);
        QCOMPARE(ranged.size(), before + 2);
        QCOMPARE(pageCount(ranged.last()), 2);
        QCOMPARE(text(ranged.last(), 1), text(jobs.last(), 4));
        QVERIFY(watcher->boxes().isEmpty());
    }

    // Each way a print does not happen: a box titled Vantrel naming the queue and what to do,
    // the status line says nothing was printed, no job reached the device.
    void refusedPrintsSaySo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("says");
        QTest::newRow("rejecting jobs") << "reject"
                                        << "A4"
                                        << "现在不接受打印任务";
        QTest::newRow("removed while the dialog was open") << "remove"
                                                           << "Gone"
                                                           << "已没有打印机“Gone”";
        QTest::newRow("server stopped while the dialog was open") << "halt"
                                                                  << "A4"
                                                                  << "无法连接打印系统，打印机“A4”";
        QTest::newRow("job aborted by the device") << ""
                                                   << "Broken"
                                                   << "任务";
    }
    void refusedPrintsSaySo()
    {
        QFETCH(QString, how);
        QFETCH(QString, queue);
        QFETCH(QString, says);
        if (how == QLatin1String("remove"))
            cups->add(queue);
        openReport(50);
        const qsizetype before = cups->jobs(queue).size();
        QVERIFY(printThroughDialog(queue, [&](PrintDialog &) {
            if (how == QLatin1String("reject"))
                cups->reject(queue);
            else if (how == QLatin1String("remove"))
                cups->remove(queue);
            else if (how == QLatin1String("halt"))
                cups->halt();
        }));
        QCOMPARE(watcher->boxes().size(), 1);
        const auto box = watcher->boxes().constFirst();
        QCOMPARE(box.title, QStringLiteral("Vantrel"));
        QVERIFY2(box.text.contains(says) && box.text.contains(queue), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("请")), qPrintable(box.text)); // what to do
        QVERIFY2(status().startsWith(QStringLiteral("没有打印")), qPrintable(status()));
        if (how == QLatin1String("halt")) {
            // Down before the dialog: said at once, no dialog.
            watcher->clear();
            QVERIFY(!printThroughDialog(queue));
            QCOMPARE(watcher->boxes().size(), 1);
            QVERIFY(watcher->boxes().constFirst().text.contains(QStringLiteral("无法连接打印系统")));
            cups->start();
        } else if (how == QLatin1String("reject")) {
            cups->accept(queue);
        } else if (queue == QLatin1String("Broken")) {
            QVERIFY2(box.text.contains(QStringLiteral("中止")), qPrintable(box.text));
        }
        QTest::qWait(300);
        QCOMPARE(cups->jobs(queue).size(), before);
        // The window goes on: the next print to a working queue is sent.
        watcher->clear();
        QVERIFY(printThroughDialog(queue == QLatin1String("A4") ? QStringLiteral("Letter") : QStringLiteral("A4")));
        QVERIFY2(status().startsWith(QStringLiteral("已发送到打印机")), qPrintable(status()));
        QVERIFY(watcher->boxes().isEmpty());
    }

    // vantrel-report --print: the default queue unless one is named, the same message and
    // exit codes as the window's.
    void commandLinePrints()
    {
        TempData data;
        const QString db = makeBooks(data, 120, data.dir() + QStringLiteral("/books.db")); // 3 A4 pages
        const auto report = [&](const QStringList &args, int *code, QString *err = nullptr) {
            QProcess tool;
            tool.start(QStringLiteral(VANTREL_REPORT), QStringList{QStringLiteral("--database"), db} + args);
            tool.waitForFinished(60000);
            *code = tool.exitCode();
            if (err)
                *err = QString::fromUtf8(tool.readAllStandardError());
            return QString::fromUtf8(tool.readAllStandardOutput());
        };
        int code = -1;
        const qsizetype before = cups->jobs(QStringLiteral("Letter")).size();
        QCOMPARE(report({QStringLiteral("--print")}, &code), QStringLiteral("已发送到打印机“Letter”：3 页。\n"));
        QCOMPARE(code, 0);
        const QStringList jobs = cups->waitForJobs(QStringLiteral("Letter"), int(before) + 1);
        QCOMPARE(jobs.size(), before + 1);
        QCOMPARE(pageCount(jobs.last()), 3);
        QVERIFY(pageSize(jobs.last()).contains(QStringLiteral("A4")));

        QCOMPARE(report({QStringLiteral("--print"), QStringLiteral("--printer"), QStringLiteral("A4"),
                         QStringLiteral("--copies"), QStringLiteral("2")},
                        &code),
                 QStringLiteral("已发送到打印机“A4”：3 页。共 2 份。\n"));
        QCOMPARE(code, 0);

        QString err;
        QCOMPARE(report({QStringLiteral("--print"), QStringLiteral("--printer"), QStringLiteral("无此打印机")}, &code, &err),
                 QString());
        QCOMPARE(code, 1);
        QVERIFY2(err.contains(QStringLiteral("已没有打印机“无此打印机”")), qPrintable(err));
        cups->reject(QStringLiteral("A4"));
        report({QStringLiteral("--print"), QStringLiteral("--printer"), QStringLiteral("A4")}, &code, &err);
        cups->accept(QStringLiteral("A4"));
        QCOMPARE(code, 1);
        QVERIFY2(err.contains(QStringLiteral("打印机“A4”现在不接受打印任务")), qPrintable(err));
        report({QStringLiteral("--print"), QStringLiteral("--copies"), QStringLiteral("0")}, &code, &err);
        QCOMPARE(code, 2);
        report({QStringLiteral("--pdf"), data.dir() + QStringLiteral("/x.pdf"), QStringLiteral("--printer"), QStringLiteral("A4")},
               &code, &err);
        QCOMPARE(code, 2);
    }

    // The report window's labels and low-stock list, and the entry window's labels for its
    // current book, printed or exported.
    void labelsAndListFromTheWindows()
    {
        openReport(30);
        const qsizetype before = cups->jobs(QStringLiteral("A4")).size();
        QCOMPARE(DialogAnswers::answering({DialogAnswers::choose("printButton"), DialogAnswers::printOn(QStringLiteral("A4"))},
                                          [&] { viewer()->findChild<QAction *>(QStringLiteral("labels"))->trigger(); }),
                 2);
        QCOMPARE(status(), QStringLiteral("已发送到打印机“A4”：2 页。"));
        QCOMPARE(pageCount(cups->waitForJobs(QStringLiteral("A4"), int(before) + 1).value(before)), 2);

        const QString list = QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)).filePath(QStringLiteral("stock.pdf"));
        QCOMPARE(DialogAnswers::answering({DialogAnswers::choose("exportButton", 700010), DialogAnswers::saveAs(list)},
                                          [&] { viewer()->findChild<QAction *>(QStringLiteral("lowStock"))->trigger(); }),
                 2);
        QVERIFY2(status().startsWith(QStringLiteral("已导出到")), qPrintable(status()));
        const QString listed = text(list);
        QVERIFY2(listed.contains(QStringLiteral("库存不足图书（数量少于 700010）")), qPrintable(status() + list));
        QVERIFY(listed.contains(QStringLiteral("测试图书9")) && !listed.contains(QStringLiteral("测试图书10")));
        QFile::remove(list);

        // The entry window: five labels of the current book.
        app->form1().window()->findChild<QAction *>(QStringLiteral("DataWin"))->trigger();
        QWidget *entry = app->form2().window();
        auto *labels = entry->findChild<QAction *>(QStringLiteral("labels"));
        QVERIFY(labels);
        QCOMPARE(labels->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QVERIFY(entry->findChild<QMenu *>(QStringLiteral("Tools"))->actions().contains(labels));
        const qsizetype a4 = cups->jobs(QStringLiteral("A4")).size();
        QCOMPARE(DialogAnswers::answering({DialogAnswers::choose("printButton", 5), DialogAnswers::printOn(QStringLiteral("A4"))}, [&] { labels->trigger(); }), 2);
        QCOMPARE(watcher->texts(), QStringList{QStringLiteral("已发送到打印机“A4”：1 页。")});
        const QString job = cups->waitForJobs(QStringLiteral("A4"), int(a4) + 1).value(a4);
        QCOMPARE(pageCount(job), 1);
        QCOMPARE(text(job).count(QStringLiteral("定价 ¥11.00")), 5);
        // zbarimg names a symbol once however often a page repeats it: each label on a page of its own.
        const QString image = QFileInfo(job).path() + QStringLiteral("/labels");
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), job, image});
        QCOMPARE(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), image + QStringLiteral(".png")}),
                 QStringLiteral("01\n"));
    }

    // A print server without a single queue: "no printer", not "no print server".
    void noQueueAtAll()
    {
        CupsTestServer empty;
        for (const char *queue : {"A4", "Letter", "Broken"})
            empty.remove(QLatin1String(queue));
        TempData data;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVER"), empty.socket());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VANTREL_REPORT),
                   {QStringLiteral("--print"), QStringLiteral("--database"), makeBooks(data, 5, data.dir() + QStringLiteral("/b.db"))});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 1);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("打印系统中没有打印机")), qPrintable(err));
    }

    // A paused queue takes the job and keeps it: not an error, but the status line says it waits.
    void pausedQueueWaits()
    {
        openReport(50);
        cups->pause(QStringLiteral("A4"));
        const int before = int(cups->jobs(QStringLiteral("A4")).size());
        QVERIFY(printThroughDialog(QStringLiteral("A4")));
        QVERIFY(watcher->boxes().isEmpty());
        QVERIFY2(status().startsWith(QStringLiteral("已发送到打印机“A4”：2 页。")) && status().contains(QStringLiteral("等待")),
                 qPrintable(status()));
        QTest::qWait(300);
        QCOMPARE(cups->jobs(QStringLiteral("A4")).size(), before);
        cups->resume(QStringLiteral("A4"));
        QCOMPARE(cups->waitForJobs(QStringLiteral("A4"), before + 1).size(), before + 1);

        // A printer that stops itself on a fault keeps the job: it waits, and says so.
        cups->add(QStringLiteral("Jammed"), true);
        QVERIFY(printThroughDialog(QStringLiteral("Jammed")));
        QVERIFY(watcher->boxes().isEmpty());
        QVERIFY2(status().startsWith(QStringLiteral("已发送到打印机“Jammed”")) && status().contains(QStringLiteral("等待")),
                 qPrintable(status()));
    }
};

VANTREL_TEST(PrintingTest);
#include "tst_printing.moc"
