#include "TestMain.h"
#include "AppFixture.h"
#include "ReportFixture.h"

#include "app/Application.h"
#include "report/DataReport1.h"
#include "data/SqliteDatabase.h"
#include "core/ErrorCatalog.h"
#include "windows/Form1.h"
#include "forms/FormWindow.h"
#include "report/ReportDocument.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vantrel;

// The report window as a user meets it through the menu: pages, keys, zoom, fresh rows at each
// show, and a clear box instead of a window when the rows cannot be read.
class ReportWindowTest : public QObject, private AppFixture {
    Q_OBJECT
private:
    void start(int rows)
    {
        startProgram([rows](TempData &d) { reportfixture::makeBooks(d, rows); });
    }
    void bookRep()
    {
        auto *action = app->form1().window()->findChild<QAction *>(QStringLiteral("BookRep"));
        QVERIFY(action);
        action->trigger();
    }
    ReportViewer *viewer() { return app->dataReport1().viewer(); }
    QString position() { return viewer()->findChild<QLabel *>(QStringLiteral("position"))->text(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(viewer()->preview(), Qt::Key(k), mods);
    }

private slots:
    void cleanup() { stopProgram(); }

    // A report object that goes while its window is still on its way out (deleted later):
    // the window's viewer still reaches the document it shows, now closed with its window.
    // (Before, the document went first: the address sanitizer run catches the stale read.)
    void windowOutlivesItsReport()
    {
        start(200);
        auto report = std::make_unique<DataReport1>();
        report->DataReport_Initialize([&]() -> DataReport1 & { return *report; });
        report->show();
        QPointer<ReportViewer> shown = report->viewer();
        QVERIFY(shown);
        const int pages = shown->preview()->pageCount();
        QCOMPARE(pages, 5);
        report->unload();
        report.reset();
        QVERIFY(shown);
        shown->reload();
        QCOMPARE(shown->preview()->pageCount(), 1);
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("position"))->text(), QStringLiteral("第 1 页 / 共 1 页"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
        QVERIFY(watcher->boxes().isEmpty());
    }

    void pagesAndKeys()
    {
        start(200); // 41 + 3 × 43 + 30: five pages
        bookRep();
        QVERIFY(watcher->boxes().isEmpty());
        QVERIFY(QTest::qWaitForWindowActive(app->dataReport1().window()));
        QCOMPARE(position(), QStringLiteral("第 1 页 / 共 5 页"));
        key(Qt::Key_PageDown);
        QCOMPARE(position(), QStringLiteral("第 2 页 / 共 5 页"));
        key(Qt::Key_End);
        QCOMPARE(position(), QStringLiteral("第 5 页 / 共 5 页"));
        key(Qt::Key_PageDown);
        QCOMPARE(position(), QStringLiteral("第 5 页 / 共 5 页"));
        key(Qt::Key_PageUp);
        QCOMPARE(position(), QStringLiteral("第 4 页 / 共 5 页"));
        key(Qt::Key_Home);
        QCOMPARE(position(), QStringLiteral("第 1 页 / 共 5 页"));
        key(Qt::Key_PageUp);
        QCOMPARE(position(), QStringLiteral("第 1 页 / 共 5 页"));

        // The page box jumps; a page beyond the last is not accepted.
        auto *box = viewer()->findChild<QLineEdit *>(QStringLiteral("pageBox"));
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("3"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(position(), QStringLiteral("第 3 页 / 共 5 页"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("9"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(position(), QStringLiteral("第 3 页 / 共 5 页"));

        // Scrolling by hand renumbers the current page too.
        ReportPreview *preview = viewer()->preview();
        preview->goToPage(0);
        preview->grab();
        QCOMPARE(preview->lastPaintedPages().first, 0);
        key(Qt::Key_End);
        preview->grab();
        QCOMPARE(preview->lastPaintedPages().second, 4);
    }

    void zoom()
    {
        start(3);
        bookRep();
        QVERIFY(QTest::qWaitForWindowActive(app->dataReport1().window()));
        ReportPreview *preview = viewer()->preview();
        // It opens fitted to the width of the window.
        QCOMPARE(preview->zoomMode(), ReportPreview::ZoomMode::FitWidth);
        const double fitted = preview->zoom();
        key(Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(preview->zoom() > fitted);
        key(Qt::Key_Minus, Qt::ControlModifier);
        key(Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(preview->zoom() < fitted);
        viewer()->findChild<QAction *>(QStringLiteral("wholePage"))->trigger();
        const double whole = preview->zoom();
        QVERIFY(whole < fitted);
        // A whole page fits in the view.
        QVERIFY(16840 * whole * 96 / 1440 <= preview->viewport()->height());
        viewer()->findChild<QAction *>(QStringLiteral("fitWidth"))->trigger();
        QCOMPARE(preview->zoom(), fitted);
    }

    // Only the pages in view are painted and only their rows are read.
    void paintsOnlyThePagesInView()
    {
        start(1000);
        bookRep();
        ReportPreview *preview = viewer()->preview();
        preview->grab();
        const auto painted = preview->lastPaintedPages();
        QCOMPARE(painted.first, 0);
        QVERIFY(painted.second <= 1);
        viewer()->lastPage();
        preview->grab();
        QCOMPARE(preview->lastPaintedPages().second, preview->pageCount() - 1);
        QVERIFY(preview->lastPaintedPages().first >= preview->pageCount() - 2);
    }

    void rowSavedBetweenTwoShowsAppearsInTheSecond()
    {
        start(40);
        bookRep();
        QCOMPARE(position(), QStringLiteral("第 1 页 / 共 1 页"));
        {
            SqliteDatabase other(data->databasePath(), Database::OpenMode::ReadWrite);
            auto insert = other.prepare(
                QStringLiteral("INSERT INTO \"图书记录表\" (\"图书号\", \"图书名称\") VALUES (?1, ?2)"));
            insert.bind(1, QStringLiteral("41")).bind(2, QStringLiteral("新书"));
            insert.step();
        }
        bookRep();
        ReportDocument *doc = app->dataReport1().document();
        QCOMPARE(doc->rowCount(), 41);
        QCOMPARE(position(), QStringLiteral("第 1 页 / 共 2 页"));
        const auto rows = doc->pageRows(*viewer()->preview()->layout(), 0);
        QCOMPARE(rows.size(), 41);
        QCOMPARE(rows.last().value(1), QStringLiteral("新书"));
        QVERIFY(watcher->boxes().isEmpty());
    }

    void unreadableDatabaseGivesABoxAndNoReportWindow()
    {
        start(3);
        const QString path = data->databasePath();
        // The browse window, active again, also says its file has gone: only the report's boxes count here.
        const auto reportBoxes = [&] {
            QList<ModalWatcher::Box> found;
            for (const ModalWatcher::Box &b : watcher->boxes())
                if (b.text.contains(QStringLiteral("找不到")))
                    found << b;
            return found;
        };
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
        bookRep();
        QTRY_COMPARE(reportBoxes().size(), 1);
        QCOMPARE(reportBoxes()[0].title, QStringLiteral("Vantrel"));
        QVERIFY(reportBoxes()[0].text.contains(path));
        QVERIFY(!app->dataReport1().isLoaded());
        QVERIFY(app->form1().isVisible());

        // Once the file is back, the report opens; when it goes again, a later show gives the box
        // and takes the report window away rather than showing rows that may be gone.
        QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
        bookRep();
        QVERIFY(app->dataReport1().isVisible());
        QCOMPARE(reportBoxes().size(), 1);
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
        bookRep();
        QTRY_COMPARE(reportBoxes().size(), 2);
        QVERIFY(!app->dataReport1().isLoaded());
        QVERIFY(app->form1().isVisible());
        QVERIFY(!app->hasEnded());
        QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    }

    void exportFromTheWindowWritesTheWholeReport()
    {
        start(100);
        bookRep();
        const QString pdf = data->dir() + QStringLiteral("/window.pdf");
        QVERIFY(viewer()->exportPdfTo(pdf));
        QCOMPARE(reportfixture::pageCount(pdf), 3);
        QVERIFY(reportfixture::text(pdf, 3).contains(QStringLiteral("测试图书100")));
    }

    // A name typed without ".pdf" gets it, and an existing file of that name is not replaced
    // without asking.
    void exportAsksBeforeReplacingTheSuffixedFile()
    {
        start(3);
        bookRep();
        const QString pdf = data->dir() + QStringLiteral("/old.pdf");
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        bool typed = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (typed) {
                dialog->reject(); // still open: the replacement was refused
                return;
            }
            // Accepted only in the same turn as the dialog is seen to have taken the typed name:
            // a queued accept raced the dialog's own late updates of the box, and then went to
            // the suggested file in the home folder.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(data->dir() + QStringLiteral("/old"));
            if (dialog->selectedFiles() != QStringList{pdf})
                return;
            typed = true;
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, which is protected
        });
        poll.start(20);
        viewer()->exportPdf();
        QVERIFY(typed);
        QVERIFY2(!watcher->boxes().isEmpty() && watcher->boxes().first().text.contains(QStringLiteral("old.pdf")),
                 "an existing file was replaced without asking");
    }

    // Export offers its file in Documents, or the home folder when there is none. (Printing
    // goes to a print queue only; a file is what export is for.)
    void exportStartsInDocuments_data()
    {
        QTest::addColumn<bool>("documentsExists");
        QTest::newRow("Documents") << true;
        QTest::newRow("no Documents folder") << false;
    }
    void exportStartsInDocuments()
    {
        QFETCH(bool, documentsExists);
        start(3);
        bookRep();
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
        auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        if (documentsExists)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        const QString expected = (documentsExists ? home.path() + QStringLiteral("/Documents") : home.path())
                                 + QStringLiteral("/图书报表.pdf");

        QString exportOffers;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                exportOffers = QDir(files->directory()).filePath(files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text());
                files->reject();
            }
        });
        poll.start(20);
        viewer()->exportPdf();
        QCOMPARE(exportOffers, expected);
        QVERIFY(!QFileInfo::exists(expected));
    }
};

VANTREL_TEST(ReportWindowTest);
#include "tst_reportwindow.moc"
