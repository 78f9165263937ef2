#include "TestMain.h"

#include "core/Error.h"

#include <QSet>
#include <QTest>

using namespace vantrel;

// An error's text is the catalogue's for its number, with what is wrong put in once: a value
// that itself holds %1 or %2 is shown as it is.
class ErrorTextTest : public QObject {
    Q_OBJECT
private slots:
    void textsAreFilledOnce_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("shown"); // each appears in the text as it is
        QTest::newRow("one value") << int(ErrorCatalog::FileNotFound) << QStringList{"/tmp/书.db"}
                                   << QStringList{"“/tmp/书.db”"};
        QTest::newRow("a value holding %2") << int(ErrorCatalog::PathAccess) << QStringList{"/tmp/100%2.pdf", "磁盘已满"}
                                            << QStringList{"“/tmp/100%2.pdf”：磁盘已满"};
        QTest::newRow("a value holding %1") << int(ErrorCatalog::Busy) << QStringList{"%1%1"} << QStringList{"“%1%1”"};
        QTest::newRow("two numbers") << int(ErrorCatalog::PaperTooSmall) << QStringList{"100", "200"}
                                     << QStringList{"100 × 200"};
        QTest::newRow("unknown number") << 31999 << QStringList{} << QStringList{"31999"};
    }
    void textsAreFilledOnce()
    {
        QFETCH(int, number);
        QFETCH(QStringList, args);
        QFETCH(QStringList, shown);
        const Error error(number, args);
        QCOMPARE(error.number(), number);
        for (const QString &part : shown)
            QVERIFY2(error.text().contains(part), qPrintable(error.text()));
        QCOMPARE(QString::fromStdString(error.what()), error.text());
    }

    // Numbers are handed out by range from several places: two texts under one number would
    // leave one of them unreachable without a word.
    void everyNumberHasOneText()
    {
        const QList<int> numbers = ErrorCatalog::numbers();
        QVERIFY(numbers.contains(int(ErrorCatalog::ValueRefused)));
        QVERIFY(numbers.contains(int(ErrorCatalog::ImportTargetAppeared)));
        QSet<int> seen;
        for (int n : numbers) {
            QVERIFY2(!seen.contains(n), qPrintable(QStringLiteral("error %1 has two texts").arg(n)));
            seen.insert(n);
            QVERIFY2(!ErrorCatalog::text(n).contains(QString::number(n)), qPrintable(ErrorCatalog::text(n)));
        }
    }
};

VANTREL_TEST(ErrorTextTest);
#include "tst_errors.moc"
