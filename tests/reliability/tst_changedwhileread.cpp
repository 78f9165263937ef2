#include "TestMain.h"
#include "AppFixture.h"
#include "BookFile.h"
#include "DialogAnswers.h"
#include "CupsTestServer.h"
#include "OutputText.h"
#include "ReportFixture.h"
#include "Worker.h"

#include "app/Application.h"
#include "core/Error.h"
#include "data/PagedRead.h"
#include "forms/FormWindow.h"
#include "report/DataReport1.h"
#include "report/ReportViewer.h"
#include "windows/Form1.h"
#include "windows/Form2.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace vantrel;
using OutputText::contents;
using OutputText::notEveryBookOnce;
using OutputText::priced;

namespace {

// Runs `between` once, when one of the window's progress boxes first moves past its start and
// short of its end: the output moves it after each page, so that is between two of its pages.
// Each box is watched from its first event once it is whole (its title being set).
class BetweenPages : public QObject {
public:
    explicit BetweenPages(std::function<void()> between)
        : m_between(std::move(between))
    {
        qApp->installEventFilter(this);
    }
    ~BetweenPages() override { qApp->removeEventFilter(this); }
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        auto *box = qobject_cast<QProgressDialog *>(watched);
        QProgressBar *bar = box && !m_watched.contains(box) ? box->findChild<QProgressBar *>() : nullptr;
        if (!bar)
            return false;
        m_watched.insert(box);
        connect(box, &QObject::destroyed, this, [this, box] { m_watched.remove(box); });
        connect(bar, &QProgressBar::valueChanged, this, [this, bar](int value) {
            if (!m_ran && value > bar->minimum() && value < bar->maximum()) {
                m_ran = true;
                m_between();
            }
        });
        return false;
    }

private:
    std::function<void()> m_between;
    QSet<QObject *> m_watched;
    bool m_ran = false;
};

QString changedText(const QString &what)
{
    return Error(ErrorCatalog::ChangedWhileRead, {what}).text();
}

} // namespace

// What the user is told when others saved while an output read the book list in pages: one
// box titled Vantrel in the window, a line on standard error from the tools, with the output
// whole (every book once) and the program going on.
class ChangedWhileReadTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    std::unique_ptr<CupsTestServer> cups;

    QAction *action(QWidget *window, const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }

private slots:
    void initTestCase() { cups = std::make_unique<CupsTestServer>(); }
    void cleanupTestCase() { cups.reset(); }
    void init() { PagedRead::setRowsPerPage(4); }
    void cleanup()
    {
        stopProgram();
        PagedRead::setRowsPerPage(500);
    }

    // Another process saves the price of a book not yet read while the window's output is
    // between its pages (a few rows a page). The user sees one box saying so (the sheet export
    // adds it to its "已导出" box), the output has every book once and the new price, and a
    // save in the entry window afterwards is stored. With nobody saving, nothing is said.
    void theWindowSaysOthersSaved_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("saving");
        QTest::newRow("report exported") << "report" << true;
        QTest::newRow("report printed") << "print" << true;
        QTest::newRow("labels exported") << "labels" << true;
        QTest::newRow("sheet to CSV") << "csv" << true;
        QTest::newRow("sheet to XLSX") << "xlsx" << true;
        QTest::newRow("report, nobody saving") << "report" << false;
        QTest::newRow("sheet, nobody saving") << "csv" << false;
    }
    void theWindowSaysOthersSaved()
    {
        QFETCH(QString, output);
        QFETCH(bool, saving);
        const bool sheet = output == QLatin1String("csv") || output == QLatin1String("xlsx");
        // The sheet export moves its box every 2000 books; the others after each A4 page.
        const int books = sheet ? 2500 : 60;
        const QString unread = sheet ? QStringLiteral("2400") : QStringLiteral("55");
        QString location;
        startProgram([&](TempData &d) { location = reportfixture::makeBooks(d, books); });
        int changed = -1;
        BetweenPages between([&] {
            changed = saving ? Worker::run({QStringLiteral("change"), location, QStringLiteral("price"), unread,
                                            QStringLiteral("987.5")})
                             : 0;
        });

        QString file = data->dir() + QStringLiteral("/out.") + (sheet ? output : QStringLiteral("pdf"));
        QString said;
        QWidget *list = app->form1().window();
        if (sheet) {
            QCOMPARE(DialogAnswers::answering({DialogAnswers::saveAs(file)}, [&] { action(list, "ExportSheet")->trigger(); }), 1);
            said = QStringLiteral("已导出 %1 本图书到“%2”。").arg(books).arg(QDir::toNativeSeparators(file));
            if (saving)
                said += QStringLiteral("\n\n") + changedText(QStringLiteral("导出"));
        } else {
            action(list, "BookRep")->trigger();
            ReportViewer *viewer = app->dataReport1().viewer();
            QVERIFY(viewer);
            if (output == QLatin1String("print")) {
                const qsizetype before = cups->jobs(QStringLiteral("A4")).size();
                QCOMPARE(DialogAnswers::answering({DialogAnswers::printOn(QStringLiteral("A4"))}, [&] { action(viewer, "print")->trigger(); }), 1);
                const QStringList jobs = cups->waitForJobs(QStringLiteral("A4"), int(before) + 1);
                QCOMPARE(jobs.size(), before + 1);
                file = jobs.last();
            } else if (output == QLatin1String("labels")) {
                QCOMPARE(DialogAnswers::answering({DialogAnswers::choose("exportButton"), DialogAnswers::saveAs(file)}, [&] { action(viewer, "labels")->trigger(); }), 2);
            } else {
                QCOMPARE(DialogAnswers::answering({DialogAnswers::saveAs(file)}, [&] { action(viewer, "exportPdf")->trigger(); }), 1);
            }
            if (saving)
                said = changedText(output == QLatin1String("print")    ? QStringLiteral("打印报表")
                                   : output == QLatin1String("labels") ? QStringLiteral("导出价签")
                                                                       : QStringLiteral("导出报表"));
        }
        QVERIFY2(between.ran(), "the output did not move its progress box between pages");
        QCOMPARE(changed, 0);

        QCOMPARE(watcher->texts(), said.isEmpty() ? QStringList() : QStringList{said});
        for (const ModalWatcher::Box &box : watcher->boxes())
            QCOMPARE(box.title, QStringLiteral("Vantrel"));
        const QString text = contents(file);
        const QString wrong = notEveryBookOnce(text, books);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(priced(output == QLatin1String("print") ? QStringLiteral("report") : output, text, unread, QStringLiteral("987.5")),
                 saving);

        // The program goes on: a save afterwards is stored and says nothing.
        watcher->clear();
        app->DataWin();
        auto *title = qobject_cast<QLineEdit *>(app->form2().txtFields(1));
        QVERIFY(title);
        title->selectAll();
        title->insert(QStringLiteral("另一个书名"));
        app->form2().cmdUpdate_Click();
        QCOMPARE(BookFile::stored(location, QStringLiteral("图书名称"), QStringLiteral("01")).toString(),
                 QStringLiteral("另一个书名"));
        QVERIFY2(watcher->boxes().isEmpty(), qPrintable(watcher->texts().join(u'\n')));
    }

    // vantrel-report --pdf and vantrel-export --csv, each a process of its own reading pages of
    // 500 books, while another process saves a price again and again from before the tool
    // starts until it has ended, so saves land between its pages: the tool still ends with 0,
    // says so in one line on standard error, and its output has every book once. Nobody
    // saving: nothing on standard error.
    void theToolsSayOthersSaved_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("saving");
        QTest::newRow("report, saving") << "report" << true;
        QTest::newRow("export, saving") << "export" << true;
        QTest::newRow("report, nobody saving") << "report" << false;
        QTest::newRow("export, nobody saving") << "export" << false;
    }
    void theToolsSayOthersSaved()
    {
        QFETCH(QString, tool);
        QFETCH(bool, saving);
        const bool report = tool == QLatin1String("report");
        // 18 pages for the report, whose title column fits 测试图书9999 at most; 80 for the
        // faster export, so that its reading lasts a few tenths of a second.
        const int books = report ? 9000 : 40000;
        TempData data;
        const QString location = reportfixture::makeBooks(data, books);
        const QString file = data.dir() + (report ? QStringLiteral("/books.pdf") : QStringLiteral("/books.csv"));
        const QString stop = data.dir() + QStringLiteral("/stop");
        std::unique_ptr<Worker> saver;
        if (saving) {
            saver = std::make_unique<Worker>(QStringList{QStringLiteral("changing"), location, QStringLiteral("prices"), stop});
            QVERIFY(saver->waitForLine(QStringLiteral("changing"), 30000));
        }
        const auto price = [&] { return BookFile::stored(location, QStringLiteral("图书定价"), QStringLiteral("01")).toDouble(); };
        const double before = price();

        QProcess process;
        process.start(QString::fromLocal8Bit(report ? VANTREL_REPORT : VANTREL_EXPORT),
                      {QStringLiteral("--database"), location, report ? QStringLiteral("--pdf") : QStringLiteral("--csv"), file});
        QVERIFY(process.waitForFinished(60000));
        const double after = price();
        if (saver) {
            QFile stopping(stop);
            QVERIFY(stopping.open(QIODevice::WriteOnly));
            QCOMPARE(saver->finish(30000), 0);
            // Saves went on all through the run (the K-th sets 1000 + K).
            QVERIFY2(after - before >= 10, qPrintable(QStringLiteral("saves %1 to %2").arg(before).arg(after)));
        }
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(err));
        const QString line = report ? QStringLiteral("vantrel-report：") + changedText(QStringLiteral("写出报表"))
                                    : QStringLiteral("vantrel-export：") + changedText(QStringLiteral("导出"));
        QCOMPARE(err, saving ? line + u'\n' : QString());
        const QString wrong = notEveryBookOnce(contents(file), books);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

VANTREL_TEST(ChangedWhileReadTest);
#include "tst_changedwhileread.moc"
