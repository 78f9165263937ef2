#include "data/BookHistory.h"
#include "data/BookSchema.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <pwd.h>
#include <unistd.h>

namespace vantrel {

namespace {

const char *const sqliteTriggers[] = {"图书修改记录_新增", "图书修改记录_修改", "图书修改记录_删除"};
const char *const serverTrigger = "图书修改记录_记下";

QString q(const QString &name)
{
    return Database::quoteIdentifier(name);
}

// The nine columns as rows of (name, value…): `row` makes one row's select list from a column.
QString columnRows(const std::function<QString(const QString &)> &row, const QString &glue)
{
    QStringList rows;
    for (const QString &c : BookSchema::columns())
        rows << row(c);
    return rows.join(glue);
}

QString allNull(const QString &prefix, const QString &cast = QString())
{
    QStringList values;
    for (const QString &c : BookSchema::columns())
        values << prefix + q(c) + cast;
    return QStringLiteral("coalesce(%1) IS NULL").arg(values.join(QLatin1String(", ")));
}

void createTable(Database &db)
{
    // 原值 and 新值 keep each value as stored (a file keeps its type, a server its text).
    if (db.engine() == Engine::Sqlite) {
        db.exec(R"sql(
            CREATE TABLE "图书修改记录" (
                "序号"   INTEGER PRIMARY KEY AUTOINCREMENT,
                "时间"   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
                "用户"   TEXT NOT NULL DEFAULT '',
                "操作"   TEXT NOT NULL,
                "记录号" INTEGER NOT NULL,
                "图书号" TEXT,
                "列名"   TEXT,
                "原值",
                "新值",
                "恢复自" INTEGER
            ))sql");
    } else {
        db.exec(R"sql(
            CREATE TABLE "图书修改记录" (
                "序号"   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
                "时间"   text NOT NULL DEFAULT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
                "用户"   text NOT NULL DEFAULT session_user,
                "操作"   text NOT NULL,
                "记录号" bigint NOT NULL,
                "图书号" text,
                "列名"   text,
                "原值"   text,
                "新值"   text,
                "恢复自" bigint
            ))sql");
    }
    db.exec(R"sql(
        CREATE INDEX "图书修改记录_记录号" ON "图书修改记录" ("记录号", "序号");
        CREATE INDEX "图书修改记录_删除" ON "图书修改记录" ("序号") WHERE "操作" = '删除' AND "列名" = '图书名称';
        CREATE INDEX "图书修改记录_恢复自" ON "图书修改记录" ("恢复自") WHERE "恢复自" IS NOT NULL;
        )sql");
}

void createSqliteTriggers(Database &db)
{
    const QString book = q(BookSchema::table());
    const QString into = QStringLiteral(R"(INSERT INTO "图书修改记录" ("操作", "记录号", "图书号", "列名", "原值", "新值"))");
    // A rowid, not 记录号: a file made elsewhere may have no such column.
    db.exec(QStringLiteral(R"sql(
        CREATE TRIGGER "图书修改记录_新增" AFTER INSERT ON %1
        BEGIN
            %2 SELECT '新增', new.rowid, new."图书号", c, NULL, v FROM (%3) WHERE v IS NOT NULL;
            %2 SELECT '新增', new.rowid, NULL, NULL, NULL, NULL WHERE %4;
        END;
        CREATE TRIGGER "图书修改记录_修改" AFTER UPDATE ON %1
        BEGIN
            %2 SELECT '修改', new.rowid, new."图书号", c, o, v FROM (%5) WHERE o IS NOT v;
        END;
        CREATE TRIGGER "图书修改记录_删除" AFTER DELETE ON %1
        BEGIN
            %2 SELECT '删除', old.rowid, old."图书号", c, o, NULL FROM (%6);
        END;
        )sql")
                .arg(book, into,
                     columnRows([](const QString &c) { return QStringLiteral("SELECT '%1' AS c, new.%2 AS v").arg(c, q(c)); },
                                QStringLiteral(" UNION ALL ")),
                     allNull(QStringLiteral("new.")),
                     columnRows([](const QString &c) {
                         return QStringLiteral("SELECT '%1' AS c, old.%2 AS o, new.%2 AS v").arg(c, q(c));
                     }, QStringLiteral(" UNION ALL ")),
                     columnRows([](const QString &c) { return QStringLiteral("SELECT '%1' AS c, old.%2 AS o").arg(c, q(c)); },
                                QStringLiteral(" UNION ALL "))));
}

void createServerTrigger(Database &db)
{
    const QString into = QStringLiteral(R"(INSERT INTO "图书修改记录" ("操作", "记录号", "图书号", "列名", "原值", "新值"))");
    db.exec(QStringLiteral(R"sql(
        CREATE OR REPLACE FUNCTION "图书修改记录_记下"() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            IF current_setting('vantrel.bulk_load', true) = 'on' THEN
                RETURN NULL; -- a bulk load of Vantrel's own, which records one line for itself
            END IF;
            IF TG_OP = 'INSERT' THEN
                %1 SELECT '新增', new."记录号", new."图书号", c.n, NULL, c.v FROM (VALUES %2) AS c(n, v) WHERE c.v IS NOT NULL;
                IF %3 THEN
                    %1 VALUES ('新增', new."记录号", NULL, NULL, NULL, NULL);
                END IF;
            ELSIF TG_OP = 'UPDATE' THEN
                %1 SELECT '修改', new."记录号", new."图书号", c.n, c.o, c.v FROM (VALUES %4) AS c(n, o, v)
                    WHERE c.o IS DISTINCT FROM c.v;
            ELSE
                %1 SELECT '删除', old."记录号", old."图书号", c.n, c.o, NULL FROM (VALUES %5) AS c(n, o);
            END IF;
            RETURN NULL;
        END $$;
        CREATE TRIGGER "图书修改记录_记下" AFTER INSERT OR UPDATE OR DELETE ON "图书记录表"
            FOR EACH ROW EXECUTE FUNCTION "图书修改记录_记下"();
        )sql")
                .arg(into,
                     columnRows([](const QString &c) { return QStringLiteral("('%1', new.%2::text)").arg(c, q(c)); },
                                QStringLiteral(", ")),
                     allNull(QStringLiteral("new."), QStringLiteral("::text")),
                     columnRows([](const QString &c) {
                         return QStringLiteral("('%1', old.%2::text, new.%2::text)").arg(c, q(c));
                     }, QStringLiteral(", ")),
                     columnRows([](const QString &c) { return QStringLiteral("('%1', old.%2::text)").arg(c, q(c)); },
                                QStringLiteral(", "))));
}

void createTriggers(Database &db)
{
    if (db.engine() == Engine::Sqlite)
        createSqliteTriggers(db);
    else
        createServerTrigger(db);
}

int triggersPresent(Database &db)
{
    if (db.engine() == Engine::Sqlite) {
        Statement st = db.prepare(QStringLiteral(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 AND name IN (?2, ?3, ?4)"));
        st.bind(1, BookSchema::table());
        for (int i = 0; i < 3; ++i)
            st.bind(i + 2, QString::fromUtf8(sqliteTriggers[i]));
        st.step();
        return int(st.int64(0));
    }
    Statement st = db.prepare(QStringLiteral(
        "SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) AND tgname = ?2"));
    st.bind(1, BookSchema::table()).bind(2, QString::fromUtf8(serverTrigger));
    st.step();
    return int(st.int64(0));
}

int triggersWanted(Database &db)
{
    return db.engine() == Engine::Sqlite ? 3 : 1;
}

void dropTriggers(Database &db)
{
    if (db.engine() == Engine::Sqlite) {
        for (const char *name : sqliteTriggers)
            db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(q(QString::fromUtf8(name))));
    } else {
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(q(QString::fromUtf8(serverTrigger)), q(BookSchema::table())));
    }
}

// On a server the trigger's default (session_user) stands.
QVariant signature(Database &db)
{
    return db.engine() == Engine::Sqlite ? QVariant(BookHistory::userName()) : QVariant();
}

} // namespace

void BookHistory::create(Database &db)
{
    createTable(db);
    createTriggers(db);
}

bool BookHistory::isKept(Database &db)
{
    return db.hasTable(table()) && triggersPresent(db) == triggersWanted(db);
}

// A file drops its triggers for the load (its writer holds the only write lock anyway); a
// server keeps its trigger and tells it, for this transaction only, to pass the rows over:
// dropping it would lock every other clerk out of the table until the commit.
void BookHistory::suspendTriggers(Database &db)
{
    if (db.engine() == Engine::Sqlite)
        dropTriggers(db);
    else
        db.exec(QStringLiteral("SET LOCAL vantrel.bulk_load = 'on'"));
}

void BookHistory::resumeTriggers(Database &db, qint64 rowsLoaded, const QString &text)
{
    if (db.engine() == Engine::Sqlite)
        createTriggers(db);
    else
        db.exec(QStringLiteral("SET LOCAL vantrel.bulk_load = 'off'"));
    if (rowsLoaded <= 0 && text.isEmpty())
        return;
    Statement note = db.prepare(db.engine() == Engine::Sqlite
        ? QStringLiteral(R"sql(INSERT INTO "图书修改记录" ("用户", "操作", "记录号", "新值") VALUES (?1, '新增', 0, ?2))sql")
        : QStringLiteral(R"sql(INSERT INTO "图书修改记录" ("操作", "记录号", "新值") VALUES ('新增', 0, ?1))sql"));
    const QString line = text.isEmpty() ? QStringLiteral("一次写入 %1 本图书，未逐本记录。").arg(rowsLoaded) : text;
    if (db.engine() == Engine::Sqlite)
        note.bind(1, userName()).bind(2, line);
    else
        note.bind(1, line);
    note.step();
}

bool BookHistory::upgrade(Database &db)
{
    Database::Transaction tx(db);
    if (isKept(db))
        return false;
    if (!db.hasTable(table()))
        createTable(db);
    dropTriggers(db);
    createTriggers(db);
    tx.commit();
    return true;
}

qint64 BookHistory::copyAll(Database &from, Database &to)
{
    if (!from.hasTable(table()) || !to.hasTable(table()))
        return 0;
    static const QString names = QStringLiteral(R"("时间", "用户", "操作", "记录号", "图书号", "列名", "原值", "新值", "恢复自")");
    Statement page = from.prepare(QStringLiteral(R"sql(SELECT "序号", %1 FROM "图书修改记录" WHERE "序号" > ?1 ORDER BY "序号" LIMIT 1000)sql")
                                      .arg(names));
    Statement insert = to.prepare(QStringLiteral(R"sql(INSERT INTO "图书修改记录" (%1) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql")
                                      .arg(names));
    const bool asText = to.engine() == Engine::Postgres; // a server keeps values as their text
    qint64 after = 0, highest = 0;
    for (bool more = true; more;) {
        page.reset();
        page.bind(1, after);
        more = false;
        while (page.step()) {
            more = true;
            after = page.int64(0);
            insert.reset();
            for (int c = 1; c <= 9; ++c) {
                const QVariant v = page.value(c);
                insert.bind(c, asText && !v.isNull() && (c == 7 || c == 8) ? QVariant(BookSchema::text(v)) : v);
            }
            insert.step();
            highest = std::max(highest, page.int64(4));
        }
    }
    return highest;
}

QString BookHistory::userName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

BookHistory::BookHistory(Database &db) : m_db(db), m_kept(isKept(db))
{
}

qint64 BookHistory::mark()
{
    if (!m_kept)
        return 0;
    if (!m_mark)
        m_mark = m_db.prepare(QStringLiteral(R"sql(SELECT coalesce(max("序号"), 0) FROM "图书修改记录")sql"));
    const Statement::Reset run(*m_mark);
    m_mark->step();
    return m_mark->int64(0);
}

void BookHistory::sign(qint64 mark, qint64 key, std::optional<qint64> restoredFrom)
{
    if (!m_kept)
        return;
    // Prepared once: every save of a record runs these.
    if (!m_sign)
        m_sign = m_db.prepare(QStringLiteral(R"sql(
        UPDATE "图书修改记录" SET "用户" = coalesce(?3, "用户"), "恢复自" = ?4,
            "操作" = CASE WHEN EXISTS (SELECT 1 FROM "图书修改记录" AS n WHERE n."序号" > ?1 AND n."记录号" = ?2 AND n."操作" = '新增')
                         THEN '新增' ELSE "操作" END
        WHERE "序号" > ?1 AND "记录号" = ?2)sql"));
    {
        Statement &st = *m_sign;
        const Statement::Reset run(st);
        st.bind(1, mark).bind(2, key).bind(3, signature(m_db));
        if (restoredFrom)
            st.bind(4, *restoredFrom);
        else
            st.bindNull(4);
        st.step();
    }
    // A new record is stored as an insert and an update per field: those fields' lines
    // are its 新增, and the insert's empty line goes.
    if (!m_dropEmpty)
        m_dropEmpty = m_db.prepare(QStringLiteral(R"sql(
        DELETE FROM "图书修改记录" WHERE "序号" > ?1 AND "记录号" = ?2 AND "操作" = '新增' AND "列名" IS NULL
            AND EXISTS (SELECT 1 FROM "图书修改记录" AS o WHERE o."序号" > ?1 AND o."记录号" = ?2 AND o."列名" IS NOT NULL))sql"));
    const Statement::Reset run(*m_dropEmpty);
    m_dropEmpty->bind(1, mark).bind(2, key);
    m_dropEmpty->step();
}

std::vector<BookHistory::Entry> BookHistory::of(qint64 key, int limit)
{
    std::vector<Entry> entries;
    if (!m_kept)
        return entries;
    Statement st = m_db.prepare(QStringLiteral(R"sql(
        SELECT "序号", "时间", "用户", "操作", "记录号", "图书号", "列名", "原值", "新值" FROM "图书修改记录"
        WHERE "记录号" = ?1 ORDER BY "序号" DESC LIMIT ?2)sql"));
    st.bind(1, key).bind(2, qint64(limit));
    while (st.step()) {
        entries.push_back({st.int64(0), st.text(1), st.text(2), st.text(3), st.int64(4), BookSchema::text(st.value(5)),
                           st.text(6), st.value(7), st.value(8)});
    }
    return entries;
}

std::vector<BookHistory::DeletedBook> BookHistory::deletedBooks(int limit)
{
    std::vector<DeletedBook> books;
    if (!m_kept)
        return books;
    Statement st = m_db.prepare(QStringLiteral(R"sql(
        SELECT d."记录号", d."时间", d."用户", d."图书号", d."原值" FROM "图书修改记录" AS d
        WHERE d."操作" = '删除' AND d."列名" = '图书名称'
          AND NOT EXISTS (SELECT 1 FROM "图书修改记录" AS r WHERE r."恢复自" = d."记录号" AND r."恢复自" IS NOT NULL)
        ORDER BY d."序号" DESC LIMIT ?1)sql"));
    st.bind(1, qint64(limit));
    while (st.step())
        books.push_back({st.int64(0), st.text(1), st.text(2), BookSchema::text(st.value(3)), BookSchema::text(st.value(4))});
    return books;
}

QVariantList BookHistory::deletedValues(qint64 key)
{
    QVariantList values;
    if (!m_kept)
        return values;
    const int width = int(BookSchema::columns().size());
    Statement st = m_db.prepare(QStringLiteral(R"sql(
        SELECT "列名", "原值" FROM "图书修改记录" WHERE "记录号" = ?1 AND "操作" = '删除'
        ORDER BY "序号" DESC LIMIT ?2)sql"));
    st.bind(1, key).bind(2, qint64(width));
    for (int i = 0; i < width; ++i)
        values << QVariant();
    int found = 0;
    while (st.step()) {
        const int column = int(BookSchema::columns().indexOf(st.text(0)));
        if (column >= 0) {
            values[column] = st.value(1);
            ++found;
        }
    }
    if (!found)
        values.clear();
    return values;
}

} // namespace vantrel
