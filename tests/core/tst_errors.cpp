#include "TestRegistry.h"

#include "core/Error.h"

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
        QTest::addColumn<QString>("text");
        QTest::newRow("one value") << int(ErrorCatalog::FileNotFound) << QStringList{"/tmp/书.db"}
                                   << QStringLiteral("找不到数据库文件“/tmp/书.db”。");
        QTest::newRow("a value holding %2")
            << int(ErrorCatalog::PathAccess) << QStringList{"/tmp/100%2.pdf", "磁盘已满"}
            << QStringLiteral("无法写入文件“/tmp/100%2.pdf”：磁盘已满");
        QTest::newRow("a value holding %1")
            << int(ErrorCatalog::ValueRefused) << QStringList{"图书定价", "%1%1"}
            << QStringLiteral("列“图书定价”不接受值“%1%1”。");
        QTest::newRow("numbers in the text")
            << int(ErrorCatalog::PaperTooSmall) << QStringList{"100", "200"}
            << QStringLiteral("纸张太小（100 × 200 缇），放不下报表的一页。");
        QTest::newRow("unknown number") << 31999 << QStringList{}
                                        << QStringLiteral("应用程序定义的错误或对象定义的错误（31999）。");
    }
    void textsAreFilledOnce()
    {
        QFETCH(int, number);
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        const Error error(number, args);
        QCOMPARE(error.number(), number);
        QCOMPARE(error.text(), text);
        QCOMPARE(QString::fromStdString(error.what()), text);
    }
};

VANTREL_TEST(ErrorTextTest);
#include "tst_errors.moc"
