#include "data/SqlDialect.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/PgChangeWatch.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <algorithm>

namespace vantrel {

namespace {

// The history's SQL is made from the nine column names, so a column added to the table is
// recorded without a second list to keep.
QString q(const QString &name)
{
    return Database::quoteIdentifier(name);
}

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

const QString historyIndexes = QStringLiteral(R"sql(
        CREATE INDEX "图书修改记录_记录号" ON "图书修改记录" ("记录号", "序号");
        CREATE INDEX "图书修改记录_删除" ON "图书修改记录" ("序号") WHERE "操作" = '删除' AND "列名" = '图书名称';
        CREATE INDEX "图书修改记录_恢复自" ON "图书修改记录" ("恢复自") WHERE "恢复自" IS NOT NULL;
        )sql");
const QString historyInsert =
    QStringLiteral(R"(INSERT INTO "图书修改记录" ("操作", "记录号", "图书号", "列名", "原值", "新值"))");

SqlDialect::History sqliteHistory()
{
    SqlDialect::History h;
    // 原值 and 新值 without a type: each value as stored. The user is left empty by the trigger
    // (an outside writer's sqlite3 has no function that names one); Vantrel signs its own rows.
    h.table = QStringLiteral(R"sql(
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
        );)sql")
              + historyIndexes;
    // A rowid, not 记录号: a file made elsewhere may have no such column. A bulk load passes
    // its rows over with a row in "图书修改记录_暂停" that only its own transaction ever sees:
    // no schema change, so other connections' statements stay prepared, and every other
    // program's writes are recorded, since it finds that table empty.
    h.triggers = QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS "图书修改记录_暂停" ("暂停" INTEGER);
        CREATE TRIGGER "图书修改记录_新增" AFTER INSERT ON "图书记录表" WHEN %6
        BEGIN
            %1 SELECT '新增', new.rowid, new."图书号", c, NULL, v FROM (%2) WHERE v IS NOT NULL;
            %1 SELECT '新增', new.rowid, NULL, NULL, NULL, NULL WHERE %3;
        END;
        CREATE TRIGGER "图书修改记录_修改" AFTER UPDATE ON "图书记录表" WHEN %6
        BEGIN
            %1 SELECT '修改', new.rowid, new."图书号", c, o, v FROM (%4) WHERE o IS NOT v;
        END;
        CREATE TRIGGER "图书修改记录_删除" AFTER DELETE ON "图书记录表" WHEN %6
        BEGIN
            %1 SELECT '删除', old.rowid, old."图书号", c, o, NULL FROM (%5);
        END;
        )sql")
                     .arg(historyInsert,
                          columnRows([](const QString &c) { return QStringLiteral("SELECT '%1' AS c, new.%2 AS v").arg(c, q(c)); },
                                     QStringLiteral(" UNION ALL ")),
                          allNull(QStringLiteral("new.")),
                          columnRows([](const QString &c) {
                              return QStringLiteral("SELECT '%1' AS c, old.%2 AS o, new.%2 AS v").arg(c, q(c));
                          },
                                     QStringLiteral(" UNION ALL ")),
                          columnRows([](const QString &c) { return QStringLiteral("SELECT '%1' AS c, old.%2 AS o").arg(c, q(c)); }, QStringLiteral(" UNION ALL ")), QStringLiteral(R"sql(NOT EXISTS (SELECT 1 FROM "图书修改记录_暂停"))sql"));
    h.dropTriggers = QStringLiteral(R"sql(DROP TRIGGER IF EXISTS "图书修改记录_新增"; DROP TRIGGER IF EXISTS "图书修改记录_修改";
                                          DROP TRIGGER IF EXISTS "图书修改记录_删除")sql");
    h.triggersKept = QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                                    "AND name IN ('图书修改记录_新增', '图书修改记录_修改', '图书修改记录_删除')");
    h.triggerCount = 3;
    h.passOver = QStringLiteral(R"sql(INSERT INTO "图书修改记录_暂停" VALUES (1))sql");
    h.recordAgain = QStringLiteral(R"sql(DELETE FROM "图书修改记录_暂停")sql");
    // Triggers made before they heed the pause are dropped for the load and made anew after it.
    h.passOverKept = QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                                    "AND name IN ('图书修改记录_新增', '图书修改记录_修改', '图书修改记录_删除') "
                                    "AND instr(sql, '\"图书修改记录_暂停\"') > 0");
    h.bulkLine = QStringLiteral(R"sql(INSERT INTO "图书修改记录" ("新值", "用户", "操作", "记录号") VALUES (?1, ?2, '新增', 0))sql");
    h.signsUser = true;
    return h;
}

SqlDialect::History serverHistory()
{
    SqlDialect::History h;
    h.table = QStringLiteral(R"sql(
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
        );)sql")
              + historyIndexes;
    h.triggers = QStringLiteral(R"sql(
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
                     .arg(historyInsert,
                          columnRows([](const QString &c) { return QStringLiteral("('%1', new.%2::text)").arg(c, q(c)); },
                                     QStringLiteral(", ")),
                          allNull(QStringLiteral("new."), QStringLiteral("::text")),
                          columnRows([](const QString &c) {
                              return QStringLiteral("('%1', old.%2::text, new.%2::text)").arg(c, q(c));
                          },
                                     QStringLiteral(", ")),
                          columnRows([](const QString &c) { return QStringLiteral("('%1', old.%2::text)").arg(c, q(c)); }, QStringLiteral(", ")));
    h.dropTriggers = QStringLiteral(R"sql(DROP TRIGGER IF EXISTS "图书修改记录_记下" ON "图书记录表")sql");
    h.triggersKept = QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) "
                                    "AND tgname = '图书修改记录_记下'");
    h.triggerCount = 1;
    // Dropping the trigger would lock every other clerk out of the table until the commit:
    // it is told instead, for this transaction only, to pass the rows over.
    h.passOver = QStringLiteral("SET LOCAL vantrel.bulk_load = 'on'");
    h.recordAgain = QStringLiteral("SET LOCAL vantrel.bulk_load = 'off'");
    h.bulkLine = QStringLiteral(R"sql(INSERT INTO "图书修改记录" ("新值", "操作", "记录号") VALUES (?1, '新增', 0))sql");
    h.valuesAsText = true;
    return h;
}

SqlDialect sqlite()
{
    SqlDialect d;
    d.engine = Engine::Sqlite;
    d.key = QStringLiteral("rowid");
    // "+rowid" is no search term: SQLite counts through its smallest index, not the wide rows.
    d.keyToCount = QStringLiteral("+rowid");
    d.same = QStringLiteral("IS");
    d.hasTable = QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    // A lone INTEGER PRIMARY KEY is the rowid under a name (the tools' "记录号"): the key.
    d.columnsOf = QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE NOT (pk = 1 AND upper(type) = 'INTEGER' "
                                 "AND (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1) ORDER BY cid");
    d.countersKept = QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                                    "AND name IN (?2, ?3) "
                                    "AND EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?4)");
    d.holdsText = QStringLiteral("instr(lower(%1), lower(?3)) > 0");
    d.holdsExactly = QStringLiteral("instr(%1, ?3) > 0");
    d.indexLeadsWith = QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_info(l.name) AS i "
                                      "WHERE i.seqno = 0 AND i.name = ?2");
    // Without AUTOINCREMENT SQLite gives a deleted last row's key to the next new row.
    d.keysNeverReused = QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                                       "AND upper(sql) LIKE '%AUTOINCREMENT%'");

    d.history = sqliteHistory();
    // ?3, the key column, only matters to a server: named here so one binding fits both.
    d.reserveKeys = QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2 AND ?3 IS NOT NULL");
    d.reserveKeysFirst = QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?2, ?1 WHERE ?3 IS NOT NULL");
    // A name in double quotes that is no column reads as text here, so the columns are listed.
    d.bookTableFacts = QStringLiteral("SELECT (SELECT count(*) FROM (SELECT %1 FROM %2 LIMIT 0)), "
                                      "(SELECT group_concat(name, char(10)) FROM (%3)), (%4), EXISTS (%5), (%6), NULL, NULL")
                           .arg(QStringLiteral("%1"), QStringLiteral("%2"), d.columnsOf, d.countersKept,
                                QString(d.hasTable).replace(QLatin1String("?1"), QLatin1String("?5")),
                                d.history.triggersKept);

    d.schema.newDatabase = QStringLiteral("PRAGMA journal_mode = WAL");
    // Prices and counts are numbers: numeric affinity turns "45" into 45, and the CHECK
    // refuses text such as "abc" instead of storing it, and an infinite price (9e999 is
    // SQLite's infinity) from any program, as the server's CHECK does. Files made before
    // have no such CHECK and keep working.
    // The key is never given twice (AUTOINCREMENT): a book deleted and another added never
    // share it, so a window still showing the deleted one cannot save into the new one.
    // The record set reads its keys through the small index on 图书号 instead of the wide rows.
    d.schema.table = QStringLiteral(R"sql(
        CREATE TABLE "图书记录表" (
            "记录号"   INTEGER PRIMARY KEY AUTOINCREMENT,
            "图书号"   TEXT,
            "图书名称" TEXT,
            "图书封面" TEXT,
            "作者"     TEXT,
            "出版社"   TEXT,
            "图书定价" NUMERIC CHECK (typeof("图书定价") IN ('integer', 'real', 'null')
                                  AND "图书定价" > -9e999 AND "图书定价" < 9e999),
            "图书数量" INTEGER CHECK (typeof("图书数量") IN ('integer', 'null')),
            "图书类别" TEXT,
            "内容简介" TEXT
        );
        CREATE INDEX "图书记录表_图书号" ON "图书记录表" ("图书号");
        )sql");
    // The report needs the page count, and so the row count, before it paints page 1; the
    // triggers keep it in the same transaction as every insert and delete.
    d.schema.counter = QStringLiteral(R"sql(
        CREATE TABLE "图书记录表_行数" ("行数" INTEGER NOT NULL);
        INSERT INTO "图书记录表_行数" VALUES ((SELECT count(*) FROM "图书记录表"));
        CREATE TRIGGER "图书记录表_加行" AFTER INSERT ON "图书记录表"
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" + 1; END;
        CREATE TRIGGER "图书记录表_删行" AFTER DELETE ON "图书记录表"
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" - 1; END;
        )sql");
    // Finding a book by part of its title, author or publisher: every three characters of them
    // in an FTS5 trigram index over the table's own rows (it stores no second copy of the text),
    // kept by triggers in the same transaction as every write.
    d.schema.searchIndex = QStringLiteral(R"sql(
        CREATE VIRTUAL TABLE "图书记录表_检索" USING fts5(
            "图书名称", "作者", "出版社",
            content = '图书记录表', content_rowid = 'rowid', tokenize = 'trigram');
        INSERT INTO "图书记录表_检索" ("图书记录表_检索") VALUES ('rebuild');
        CREATE TRIGGER "图书记录表_检索_加" AFTER INSERT ON "图书记录表"
        BEGIN
            INSERT INTO "图书记录表_检索" (rowid, "图书名称", "作者", "出版社")
            VALUES (new.rowid, new."图书名称", new."作者", new."出版社");
        END;
        CREATE TRIGGER "图书记录表_检索_删" AFTER DELETE ON "图书记录表"
        BEGIN
            INSERT INTO "图书记录表_检索" ("图书记录表_检索", rowid, "图书名称", "作者", "出版社")
            VALUES ('delete', old.rowid, old."图书名称", old."作者", old."出版社");
        END;
        CREATE TRIGGER "图书记录表_检索_改" AFTER UPDATE OF "图书名称", "作者", "出版社" ON "图书记录表"
        BEGIN
            INSERT INTO "图书记录表_检索" ("图书记录表_检索", rowid, "图书名称", "作者", "出版社")
            VALUES ('delete', old.rowid, old."图书名称", old."作者", old."出版社");
            INSERT INTO "图书记录表_检索" (rowid, "图书名称", "作者", "出版社")
            VALUES (new.rowid, new."图书名称", new."作者", new."出版社");
        END;
        )sql");
    d.schema.searchIndexKept = QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 AND name IN (?2, ?3, ?4)");
    return d;
}

SqlDialect postgres()
{
    SqlDialect d;
    d.engine = Engine::Postgres;
    d.key = QStringLiteral(R"("记录号")");
    // The key's own index answers a count below a key without visiting the rows.
    d.keyToCount = QStringLiteral(R"("记录号")");
    d.same = QStringLiteral("IS NOT DISTINCT FROM");
    d.exactDecimals = true;
    d.keysBringRows = true;
    // Names resolve along the connection's search path, as unqualified names in statements do.
    d.hasTable = QStringLiteral("SELECT 1 FROM pg_catalog.pg_class WHERE oid = to_regclass(quote_ident(?1)) "
                                "AND relkind IN ('r', 'p')");
    d.columnsOf = QStringLiteral("SELECT attname::text FROM pg_catalog.pg_attribute "
                                 "WHERE attrelid = to_regclass(quote_ident(?1)) AND attnum > 0 "
                                 "AND NOT attisdropped AND attidentity = '' ORDER BY attnum");
    d.countersKept = QStringLiteral("SELECT count(*) FROM pg_catalog.pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) "
                                    "AND tgname IN (?2, ?3) AND tgenabled <> 'D' "
                                    "AND EXISTS (SELECT 1 FROM pg_catalog.pg_class WHERE oid = to_regclass(quote_ident(?4)) "
                                    "AND relkind IN ('r', 'p'))");
    // lower() folds ASCII here as SQLite's does, and more; the search asks no more of it.
    d.holdsText = QStringLiteral("strpos(lower(%1), lower(?3)) > 0");
    d.holdsExactly = QStringLiteral("strpos(%1, ?3) > 0");
    d.indexLeadsWith = QStringLiteral("SELECT 1 FROM pg_catalog.pg_index AS x JOIN pg_catalog.pg_attribute AS a "
                                      "ON a.attrelid = x.indrelid AND a.attnum = x.indkey[0] "
                                      "WHERE x.indrelid = to_regclass(quote_ident(?1)) AND a.attname = ?2");
    // An identity key is never given twice.
    d.keysNeverReused = QStringLiteral("SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = to_regclass(quote_ident(?1)) "
                                       "AND attidentity <> '' AND NOT attisdropped");

    // The nine columns and their rules, plus the key the record set reads by (an identity, so a
    // deleted book's key is never handed out again).
    d.schema.table = QStringLiteral(R"sql(
        CREATE TABLE "图书记录表" (
            "记录号"   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            "图书号"   text,
            "图书名称" text,
            "图书封面" text,
            "作者"     text,
            "出版社"   text,
            "图书定价" numeric CHECK (abs("图书定价") < 'Infinity'),
            "图书数量" bigint,
            "图书类别" text,
            "内容简介" text
        );
        CREATE INDEX "图书记录表_图书号" ON "图书记录表" ("图书号");
        )sql");
    // Statement-level triggers keep the counter: a bulk insert adds its count once. It starts
    // from the rows there, so a bulk load adds its rows first and the counter after, as each
    // insert under the triggers would leave another version of the counter row behind.
    d.schema.counter = QStringLiteral(R"sql(
        CREATE TABLE "图书记录表_行数" ("行数" bigint NOT NULL);
        INSERT INTO "图书记录表_行数" SELECT count(*) FROM "图书记录表";
        CREATE FUNCTION "图书记录表_加行"() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" + (SELECT count(*) FROM "新行"); RETURN NULL; END $$;
        CREATE FUNCTION "图书记录表_删行"() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" - (SELECT count(*) FROM "旧行"); RETURN NULL; END $$;
        CREATE FUNCTION "图书记录表_清空"() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN UPDATE "图书记录表_行数" SET "行数" = 0; RETURN NULL; END $$;
        CREATE TRIGGER "图书记录表_清空" AFTER TRUNCATE ON "图书记录表"
            FOR EACH STATEMENT EXECUTE FUNCTION "图书记录表_清空"();
        CREATE TRIGGER "图书记录表_加行" AFTER INSERT ON "图书记录表" REFERENCING NEW TABLE AS "新行"
            FOR EACH STATEMENT EXECUTE FUNCTION "图书记录表_加行"();
        CREATE TRIGGER "图书记录表_删行" AFTER DELETE ON "图书记录表" REFERENCING OLD TABLE AS "旧行"
            FOR EACH STATEMENT EXECUTE FUNCTION "图书记录表_删行"();
        )sql");
    d.schema.changeNotice = PgChangeWatch::createTriggerSql(BookSchema::table());
    d.schema.counterAfterBulkLoad = true;
    d.history = serverHistory();
    d.insertWithKey = QStringLiteral("OVERRIDING SYSTEM VALUE");
    d.lockAgainstWriters = QStringLiteral(R"sql(LOCK TABLE "图书记录表" IN SHARE ROW EXCLUSIVE MODE)sql");
    d.counterHeld = QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数" FOR UPDATE)sql");
    d.reserveKeys = QStringLiteral("SELECT setval(s, greatest(?1, coalesce(pg_sequence_last_value(s), 0))) "
                                   "FROM (SELECT pg_get_serial_sequence(quote_ident(?2), ?3)::regclass AS s) AS q");
    d.tableIdentity = QStringLiteral("SELECT system_identifier::text || ' ' || current_database() || ' ' || "
                                     "coalesce(to_regclass(quote_ident(?1))::oid::text, '') FROM pg_catalog.pg_control_system()");
    // Naming the columns on the table itself plans nothing over the catalogue; the facts
    // (pg_trigger the dearest of them on a new server process) wait until the first book is shown.
    d.bookTableCheck = QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM %2 LIMIT 0) AS c");
    // Each catalogue a new server process plans a query over costs it a millisecond or so
    // the first time, and so does naming a function by its signature: this names the columns
    // on the table itself, finds the tables by name, plans over pg_trigger alone and names
    // pg_control_system by its fixed OID. A server that does not let us read its control
    // data says nothing of which cluster it is: two connections then count as one book list,
    // and the guarded values alone protect a save.
    d.bookTableFacts = QStringLiteral(
                           "SELECT (SELECT count(*) FROM (SELECT %1 FROM %2 LIMIT 0) AS c), NULL, "
                           "(SELECT count(*) FROM pg_catalog.pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) "
                           "AND tgname IN (?2, ?3) AND tgenabled <> 'D') * (to_regclass(quote_ident(?4)) IS NOT NULL)::int, "
                           "to_regclass(quote_ident(?5)) IS NOT NULL, (%3), "
                           "CASE WHEN has_function_privilege(3441::oid, 'EXECUTE') THEN (%4) END, EXISTS (%5)")
                           .arg(QStringLiteral("%1"), QStringLiteral("%2"), d.history.triggersKept, d.tableIdentity,
                                PgChangeWatch::hasTriggerSql());
    return d;
}

} // namespace

const SqlDialect &SqlDialect::of(Engine engine)
{
    static const SqlDialect forFiles = sqlite();
    static const SqlDialect forServers = postgres();
    return engine == Engine::Postgres ? forServers : forFiles;
}

bool SqlDialect::foldingMatters(const QString &text) const
{
    if (engine == Engine::Sqlite) {
        // SQLite's lower() changes ASCII letters only, and UTF-8 keeps them out of every
        // other character's bytes.
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
    }
    // The server's lower() follows its locale: only a text of characters without case is
    // certainly left as it is (Chinese, digits, punctuation).
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) {
        const QChar::Category category = QChar::category(char32_t(c));
        return QChar::toLower(char32_t(c)) != c || QChar::toUpper(char32_t(c)) != c
               || QChar::toTitleCase(char32_t(c)) != c || category == QChar::Letter_Lowercase
               || category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
    });
}

} // namespace vantrel
