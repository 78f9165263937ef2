#include "TestMain.h"
#include "BookWindow.h"
#include "TempData.h"
#include "ThrownError.h"

#include "core/Error.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

using namespace vantrel;

namespace {

// A book file whose first title tells it apart.
QString bookFile(TempData &temp, const QString &name, const QString &title)
{
    const QString path = temp.makeBookDatabase(2, temp.dir() + QLatin1Char('/') + name);
    Database::open(path, Database::OpenMode::ReadWrite)
        ->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = '%1' WHERE \"图书号\" = '01'").arg(title));
    return path;
}

// Written by hand, as the README shows a user.
void setSetting(const QString &value)
{
    const QString file = DatabaseLocation::settingsFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[General]\n%1=\"%2\"\n").arg(QLatin1String(DatabaseLocation::settingsKey), value).toUtf8());
}

} // namespace

// Where the book list lives: VANTREL_DATABASE over the settings file over the fixed file;
// the navigator tells which on hovering; a password is never taken from either.
class DatabaseSettingTest : public QObject {
    Q_OBJECT
private slots:
    void theSettingChoosesAndTheEnvironmentOverrides()
    {
        TempData temp;
        temp.makeBookDatabase(2); // the fixed file: 测试图书1 first
        const QString fromSettings = bookFile(temp, "settings.db", "设置里的书");
        const QString fromEnvironment = bookFile(temp, "environment.db", "环境里的书");
        QCOMPARE(QDir(temp.dir()).relativeFilePath(DatabaseLocation::settingsFile()),
                 QStringLiteral("config/Vantrel/Vantrel.conf"));

        struct Case {
            QString setting, environment, title, where;
        };
        const QList<Case> cases = {
            {QString(), QString(), QStringLiteral("测试图书1"), temp.databasePath()},
            {fromSettings, QString(), QStringLiteral("设置里的书"), fromSettings},
            {fromSettings, fromEnvironment, QStringLiteral("环境里的书"), fromEnvironment},
        };
        for (const Case &c : cases) {
            setSetting(c.setting);
            if (c.environment.isEmpty())
                qunsetenv(DatabaseLocation::environmentVariable);
            else
                qputenv(DatabaseLocation::environmentVariable, c.environment.toUtf8());
            BookWindow w;
            w.data->open();
            QCOMPARE(w.box("图书名称")->text(), c.title);
            QVERIFY2(w.data->toolTip().contains(c.where), qPrintable(w.data->toolTip()));
        }
    }

    void aPasswordIsRefusedWithWhereItBelongs_data()
    {
        QTest::addColumn<bool>("inEnvironment");
        QTest::addColumn<QString>("location");
        QTest::newRow("uri in the settings") << false << "postgresql://clerk:s3cret@db.example/books";
        QTest::newRow("keywords in the environment") << true << "host=/tmp dbname=books password=s3cret";
    }
    void aPasswordIsRefusedWithWhereItBelongs()
    {
        QFETCH(bool, inEnvironment);
        QFETCH(QString, location);
        TempData temp;
        temp.makeBookDatabase(2);
        if (inEnvironment)
            qputenv(DatabaseLocation::environmentVariable, location.toUtf8());
        else
            setSetting(location);
        BookWindow w;
        w.responseOnReturn = 0; // the navigator's own message box would wait for a click
        w.data->open();
        QVERIFY(w.log.contains(QStringLiteral("error %1").arg(int(ErrorCatalog::PasswordInSetting))));
        try {
            DatabaseLocation::resolve(QStringLiteral("E:\\VB\\wssdk97.mdb"));
            QFAIL("a password was taken");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(ErrorCatalog::PasswordInSetting));
            QVERIFY(e.text().contains(QStringLiteral("~/.pgpass")));
            QVERIFY(e.text().contains(inEnvironment ? QStringLiteral("VANTREL_DATABASE") : DatabaseLocation::settingsFile()));
            QVERIFY(!e.text().contains(QStringLiteral("s3cret")));
        }
        setSetting(QString());
    }

    // A libpq string with an unbalanced quote is a malformed connection string, never a file
    // name under the current folder; a file whose name holds "=" stays a file.
    void anUnbalancedQuoteIsAMalformedString()
    {
        TempData temp;
        temp.makeBookDatabase(2);
        qputenv(DatabaseLocation::environmentVariable, "host='/tmp dbname=books");
        BookWindow w;
        w.responseOnReturn = 0;
        w.data->open();
        QCOMPARE(w.log, QStringList{QStringLiteral("error %1").arg(int(ErrorCatalog::BadConnectionString))});
        QVERIFY(w.data->errorText(ErrorCatalog::BadConnectionString).contains(QStringLiteral("VANTREL_DATABASE")));
        qunsetenv(DatabaseLocation::environmentVariable);
        QVERIFY(!Database::isServer(QStringLiteral("books=old.db")));
        QVERIFY(Database::isServer(QStringLiteral("dbname=\"books")));
    }
};

VANTREL_TEST(DatabaseSettingTest);
#include "tst_databasesetting.moc"
