#include "TestMain.h"
#include "ReportFixture.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/Database.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <dlfcn.h>
#include <link.h>

using namespace vantrel;
using namespace reportfixture;

// Price labels and the low-stock list from vantrel-report, on either engine: every barcode read
// back by a reader we did not write (zbarimg over pdftoppm's pages) against the table, and the
// list's rows against the table read and sorted here.
class LabelsAndStockTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir out;

    static int report(const QStringList &args, QString *err = nullptr)
    {
        QProcess tool;
        tool.start(QStringLiteral(VANTREL_REPORT), args);
        tool.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // What zbarimg reads on each page, sorted (it reports symbols in no fixed order).
    static QList<QStringList> decoded(const QString &pdf, int pages)
    {
        QTemporaryDir images;
        QList<QStringList> found;
        for (int page = 1; page <= pages; ++page) {
            const QString image = images.filePath(QStringLiteral("page%1").arg(page));
            run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                                             QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, image});
            QStringList codes = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable"),
                                                                image + QStringLiteral(".png")})
                                    .split(u'\n', Qt::SkipEmptyParts);
            codes.sort();
            found.append(codes);
        }
        return found;
    }

    // The setting as the tool reads it: Vantrel.conf in the (private) configuration folder.
    static void setLabelSize(const QString &size)
    {
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Vantrel");
        QVERIFY(folder.startsWith(u'/') && QDir().mkpath(folder));
        QFile conf(folder + QStringLiteral("/Vantrel.conf"));
        if (size.isEmpty()) {
            conf.remove();
            return;
        }
        QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write("[labels]\nsize=" + size.toUtf8() + "\n");
    }

private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup()
    {
        setLabelSize(QString());
        TestEngines::reset();
    }

    // Every label's barcode reads back as its book's 图书号, books in the report's order, 24 to a
    // sheet of 70 × 37 mm labels; another size in the setting makes another grid.
    void labelsReadBackAsTheTable()
    {
        TempData data;
        const QString db = data.makeBookDatabase(50);
        QStringList numbers;
        {
            auto conn = Database::open(db, Database::OpenMode::ReadWrite);
            // Long numbers as shops use (ISBNs), a title wider than its label, one without a number.
            conn->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书号\" = '978730212' || (1000 + %1) WHERE %1 % 3 = 0")
                           .arg(conn->sql().key));
            conn->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = '一本书名很长很长很长很长很长很长很长很长的图书' "
                                      "WHERE \"图书号\" = '01'"));
            // A number Code 128 cannot carry: its label has the digits alone, and no barcode.
            conn->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书号\" = '甲-7' WHERE \"图书号\" = '05'"));
            Statement all = conn->prepare(QStringLiteral("SELECT \"图书号\" FROM \"图书记录表\" ORDER BY %1").arg(conn->sql().key));
            while (all.step())
                numbers.append(all.text(0));
        }
        QCOMPARE(numbers.size(), 50);
        const QString pdf = out.filePath(QStringLiteral("labels.pdf"));
        QString err;
        QCOMPARE(report({QStringLiteral("--labels"), QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 0);
        QCOMPARE(pageCount(pdf), 3);
        const QList<QStringList> pages = decoded(pdf, 3);
        for (int page = 0; page < 3; ++page) {
            QStringList expected = numbers.mid(page * 24, 24);
            expected.removeAll(QStringLiteral("甲-7"));
            expected.sort();
            QCOMPARE(pages.at(page), expected);
        }
        const QString first = text(pdf, 1);
        QVERIFY(first.contains(QStringLiteral("定价 ¥")));
        QVERIFY(first.contains(QStringLiteral("甲-7")));
        QVERIFY2(first.contains(QStringLiteral("一本书名很长")) && !first.contains(QStringLiteral("很长的图书")), qPrintable(first));

        setLabelSize(QStringLiteral("100x50")); // 2 × 5 on a sheet
        QCOMPARE(report({QStringLiteral("--labels"), QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}), 0);
        QCOMPARE(pageCount(pdf), 5);
        QStringList last = numbers.mid(40);
        last.sort();
        QCOMPARE(decoded(pdf, 5).last(), last);

        setLabelSize(QStringLiteral("七十乘三十七"));
        QFile::remove(pdf);
        QCOMPARE(report({QStringLiteral("--labels"), QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("价签设置“七十乘三十七”无效")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // Without the barcode library (here a damaged one bound over it, in a mount namespace of the
    // tool's own) the labels fail with the library and its package named, and leave no file;
    // the PDF of the report, which needs no barcode, is still made.
    void labelsWithoutTheBarcodeLibrary()
    {
        if (TestEngines::onServer())
            QSKIP("the library is the same on either engine: the file's row shows it");
        void *zint = dlopen("libzint.so.2.11", RTLD_LAZY | RTLD_LOCAL);
        link_map *loaded = nullptr;
        QVERIFY2(zint && dlinfo(zint, RTLD_DI_LINKMAP, &loaded) == 0 && loaded, dlerror());
        const QString library = QString::fromLocal8Bit(loaded->l_name);
        dlclose(zint);
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
            QSKIP("no mount namespace of our own can be made here (unshare -rm)");
        TempData data;
        const QString db = data.makeBookDatabase(5);
        const auto withoutZint = [&](const QStringList &args, QString *err) {
            QProcess tool;
            tool.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                              QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$@\""),
                                                              library, QStringLiteral(VANTREL_REPORT)}
                                                      + args);
            tool.waitForFinished(120000);
            *err = QString::fromUtf8(tool.readAllStandardError());
            return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        };
        const QString pdf = out.filePath(QStringLiteral("no-zint.pdf"));
        QString err;
        QCOMPARE(withoutZint({QStringLiteral("--labels"), QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 1);
        for (const QString &part : {QStringLiteral("价签的条形码需要的程序库 libzint.so.2.11 无法载入"),
                                    QStringLiteral("请安装软件包 libzint2.11")})
            QVERIFY2(err.contains(part), qPrintable(err));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(withoutZint({QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db}, &err), 0);
        QVERIFY2(pageCount(pdf) > 0, qPrintable(err));
    }

    // The books below the number, fewest first then by 图书号, with their quantities, headings on
    // every page and "第 N 页，共 M 页" at the foot.
    void lowStockListMatchesTheTable()
    {
        TempData data;
        const QString db = data.makeBookDatabase(120);
        QList<std::pair<qint64, QString>> expected; // (quantity, 图书号) of the books below 5
        {
            auto conn = Database::open(db, Database::OpenMode::ReadWrite);
            const QString key = conn->sql().key;
            conn->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书数量\" = (%1 * 7) % 11").arg(key));
            conn->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书数量\" = NULL WHERE %1 = 5").arg(key));
            Statement all = conn->prepare(QStringLiteral("SELECT \"图书号\", \"图书数量\" FROM \"图书记录表\""));
            while (all.step())
                if (!all.isNull(1) && all.int64(1) < 5)
                    expected.append({all.int64(1), all.text(0)});
        }
        std::sort(expected.begin(), expected.end());
        QVERIFY(expected.size() > 50); // more than a page

        const QString pdf = out.filePath(QStringLiteral("stock.pdf"));
        QCOMPARE(report({QStringLiteral("--low-stock"), QStringLiteral("5"), QStringLiteral("--pdf"), pdf,
                         QStringLiteral("--database"), db}),
                 0);
        const int pages = pageCount(pdf);
        QVERIFY(pages >= 2);
        QList<std::pair<qint64, QString>> printed;
        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = text(pdf, page).split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(lines.join(u' ').contains(QStringLiteral("图书数量:")), qPrintable(lines.join(u'|')));
            QVERIFY(lines.join(u' ').contains(QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages)));
            QCOMPARE(lines.join(u' ').contains(QStringLiteral("库存不足图书（数量少于 5）")), page == 1);
            // A detail line: 图书号 at the left margin, 图书数量 in its column on the same line.
            const QList<Word> all = words(pdf, page);
            const double headingsBottom = page == 1 ? points(1440 + 645 + 450) : points(1440 + 450);
            for (const Word &number : all) {
                if (qAbs(number.x - points(1440)) > 1 || number.y < headingsBottom || number.text.contains(u':'))
                    continue;
                for (const Word &quantity : all)
                    if (qAbs(quantity.y - number.y) < 1 && qAbs(quantity.x - points(1440 + 6803)) < 1)
                        printed.append({quantity.text.toLongLong(), number.text});
            }
        }
        QCOMPARE(printed, expected);

        QString err;
        QCOMPARE(report({QStringLiteral("--low-stock"), QStringLiteral("零"), QStringLiteral("--pdf"), pdf}, &err), 2);
        QCOMPARE(report({QStringLiteral("--low-stock"), QStringLiteral("5"), QStringLiteral("--labels"), QStringLiteral("--pdf"), pdf}, &err), 2);
    }
};

VANTREL_TEST(LabelsAndStockTest);
#include "tst_labelsandstock.moc"
