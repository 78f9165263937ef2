/*
 * Samples the cursor from a reposition handler, to check that the wait cursor is up while the
 * navigator opens and moves, and gone once it is done.
 */
#include "TestMain.h"
#include "BookWindow.h"
#include "TempData.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace vantrel;

namespace {

bool hourglass()
{
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

// Work that may wait on a database shows the hourglass, and only while it works.
class WaitingTest : public QObject {
    Q_OBJECT
private slots:
    void hourglassWhileTheNavigatorWorks()
    {
        TempData temp;
        temp.makeBookDatabase(3);
        BookWindow w;
        QList<bool> during;
        w.data->setRepositionHandler([&] { during << hourglass(); });
        w.data->open();
        w.data->findChild<QToolButton *>("moveNext")->click();
        // One sample comes from open(), which is why the handler is set before it, and one from
        // the click.
        QCOMPARE(during, (QList<bool>{true, true}));
        QVERIFY(!QApplication::overrideCursor());
    }
};

VANTREL_TEST(WaitingTest);
#include "tst_waiting.moc"
