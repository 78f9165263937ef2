/*
 * Gives a test its own place for book data by changing process-wide environment variables, and
 * makes and inspects book databases there. The constructor saves the old values and the destructor
 * restores them, so objects may only overlap nested. TestEngines decides between files and server
 * schemas at the moment a database is made, so the engine has to be selected first. On the server,
 * makeBookDatabase() also points the location variable at the new schema, which is how
 * databasePath() and a program started afterwards find it.
 */
#include "TempData.h"

#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "core/DatabasePath.h"
#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/SampleBooks.h"
#include "TestEngines.h"

#include <QCoreApplication>
#include <QSettings>

#include <QDir>
#include <QFileInfo>

namespace {

// Makes unqualified table names resolve in the schema. A URI gets
// "?options=-csearch_path%3Dt41_1", or "&" if it already has a query, with the inner equals sign
// escaped; a key=value string gets a quoted options entry. The schema name is inserted as it is,
// so it must need no escaping.
QString inSchema(const QString &server, const QString &schema)
{
    if (server.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive))
        return server + (server.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
               + QStringLiteral("options=-csearch_path%3D") + schema;
    return server + QStringLiteral(" options='-csearch_path=%1'").arg(schema);
}

} // namespace

TempData::TempData()
{
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    m_oldDatabase = qgetenv(vantrel::DatabaseLocation::environmentVariable);
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    qunsetenv(vantrel::DatabaseLocation::environmentVariable);
    // The user's own Vantrel.conf (a server named there) never reaches a test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("config")));
}

TempData::~TempData()
{
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    if (m_oldDatabase.isNull())
        qunsetenv(vantrel::DatabaseLocation::environmentVariable);
    else
        qputenv(vantrel::DatabaseLocation::environmentVariable, m_oldDatabase);
    // Tests that made no schema never contact the server here. The environment is already
    // restored, so a failure below cannot affect it.
    if (m_schemas.isEmpty())
        return;
    try {
        auto db = vantrel::Database::open(TestEngines::server(), vantrel::Database::OpenMode::ReadWrite, 2000);
        for (const QString &schema : std::as_const(m_schemas))
            db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(vantrel::Database::quoteIdentifier(schema)));
    } catch (const vantrel::Error &) {
        // Still in use by a connection a failed test left open: the throwaway server goes anyway.
    }
}

// On the server this still gives the file path until makeBookDatabase() has set the variable.
QString TempData::databasePath() const
{
    const QString configured = qEnvironmentVariable(vantrel::DatabaseLocation::environmentVariable);
    return configured.isEmpty() ? vantrel::DatabasePath::mappedDesignPath() : configured;
}

// Opens a connection of its own, so it sees only what has been committed.
QString TempData::stored(const QString &location, const QString &column, const QString &number)
{
    auto db = vantrel::Database::open(location, vantrel::Database::OpenMode::ReadOnly);
    // A column name cannot be a bound parameter, so it is quoted into the text, while the number
    // is bound.
    auto st = db->prepare(QStringLiteral("SELECT %1 FROM \"图书记录表\" WHERE \"图书号\" = ?1")
                              .arg(vantrel::Database::quoteIdentifier(column)));
    st.bind(1, number);
    return st.step() ? vantrel::BookSchema::text(st.value(0)) : QStringLiteral("<no row>");
}

// For a file only a new name is returned, books-1.db, then books-2.db; nothing is created yet. On
// the server the schema exists on return.
QString TempData::emptyDatabase()
{
    if (!TestEngines::onServer())
        return m_dir.filePath(QStringLiteral("books-%1.db").arg(++m_files));
    return emptyServerDatabase();
}

QString TempData::emptyServerDatabase()
{
    // Static because successive objects share one server; the process id keeps parallel test
    // processes apart. Process 4711 makes t4711_1, then t4711_2.
    static int made = 0;
    const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    auto db = vantrel::Database::open(TestEngines::server(), vantrel::Database::OpenMode::ReadWrite);
    db->exec(QStringLiteral("CREATE SCHEMA %1").arg(vantrel::Database::quoteIdentifier(schema)));
    // Noted only after the creation succeeded, so the destructor drops only schemas that were
    // made.
    m_schemas << schema;
    return inSchema(TestEngines::server(), schema);
}

// A given path is used as it is and leaves the environment alone. Without one, each call on the
// server makes another schema and the variable names the latest.
QString TempData::makeBookDatabase(int rows, const QString &path)
{
    QString target = path;
    if (target.isEmpty() && TestEngines::onServer()) {
        target = emptyDatabase();
        qputenv(vantrel::DatabaseLocation::environmentVariable, target.toUtf8());
    } else if (target.isEmpty()) {
        target = databasePath();
    }
    auto db = vantrel::SampleBooks::createDatabase(target);
    // Negative, the default, means three books; zero makes the table with no books.
    const int count = rows < 0 ? 3 : rows;
    vantrel::SampleBooks::insert(*db, count, [](qint64 i) {
        // Padded to two digits: 3 gives "03", "c03.jpg" and the value 13. From 100 on the text is
        // longer and no longer sorts by number.
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return vantrel::SampleBooks::Book{n,
                                          QStringLiteral("测试图书%1").arg(i),
                                          QStringLiteral("c%1.jpg").arg(n),
                                          QStringLiteral("作者%1").arg(i),
                                          QStringLiteral("出版社%1").arg(i),
                                          QVariant(qint64(10 + i)),
                                          QVariant(qint64(i)),
                                          QStringLiteral("大专教材"),
                                          QStringLiteral("第一行\n第二行%1").arg(i)};
    });
    return target;
}

void TempData::dropHistory(const QString &path)
{
    const auto db = vantrel::Database::open(path, vantrel::Database::OpenMode::ReadWrite);
    // DROP TRIGGER without a table name is SQLite's form, so path must be a file. SQLite drops
    // only a table's own triggers with it; one left on another table would still fire and miss the
    // dropped table.
    db->exec(QStringLiteral(R"sql(DROP TRIGGER "图书修改记录_新增"; DROP TRIGGER "图书修改记录_修改";
                                 DROP TRIGGER "图书修改记录_删除"; DROP TABLE "图书修改记录")sql"));
}

void TempData::dropSearchIndex(const QString &path)
{
    const auto db = vantrel::Database::open(path, vantrel::Database::OpenMode::ReadWrite);
    // Without IF EXISTS, a file that lacks the index, or a second call, makes the statement fail.
    db->exec(QStringLiteral(R"sql(DROP TRIGGER "图书记录表_检索_加"; DROP TRIGGER "图书记录表_检索_删";
                                 DROP TRIGGER "图书记录表_检索_改"; DROP TABLE "图书记录表_检索")sql"));
}
