#include "data/BookSchema.h"
#include "data/PgChangeWatch.h"
#include "data/Database.h"

#include <QLocale>

namespace vantrel {

QString BookSchema::text(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString(); // NULL: empty
    }
}

const QStringList &BookSchema::columns()
{
    static const QStringList names = {
        QStringLiteral("图书号"),   QStringLiteral("图书名称"), QStringLiteral("图书封面"),
        QStringLiteral("作者"),     QStringLiteral("出版社"),   QStringLiteral("图书定价"),
        QStringLiteral("图书数量"), QStringLiteral("图书类别"), QStringLiteral("内容简介"),
    };
    return names;
}

bool BookSchema::isNumeric(const QString &column)
{
    return column == QStringLiteral("图书定价") || column == QStringLiteral("图书数量");
}

QString BookSchema::wanted(const QString &column)
{
    if (column == QStringLiteral("图书定价"))
        return QStringLiteral("“图书定价”要填一个数，例如 45 或 32.5。");
    if (column == QStringLiteral("图书数量"))
        return QStringLiteral("“图书数量”要填一个整数，例如 120。");
    return QString();
}


namespace {

// The same table on a server: the nine columns and their rules, plus the key the record set
// reads by (an identity, so a deleted book's key is never handed out again) and the counter.
// Statement-level triggers keep the counter: a bulk insert adds its count once.
void createOnServer(Database &db, bool withCounter)
{
    db.exec(R"sql(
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
    if (withCounter)
        BookSchema::addServerCounter(db);
}

} // namespace

void BookSchema::addServerCounter(Database &db)
{
    // Starts from the rows there: a bulk load adds its rows first and the counter after, as
    // each insert under the triggers would leave another version of the counter row behind.
    db.exec(R"sql(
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
    db.exec(PgChangeWatch::createTriggerSql(BookSchema::table()));
}

void BookSchema::create(Database &db, Counter counter)
{
    if (db.engine() == Engine::Postgres)
        return createOnServer(db, counter == Counter::Now);
    // Prices and counts are numbers: numeric affinity turns "45" into 45, and the CHECK
    // refuses text such as "abc" instead of storing it.
    // The key is never given twice (AUTOINCREMENT): a book deleted and another added never
    // share it, so a window still showing the deleted one cannot save into the new one.
    db.exec(R"sql(
        CREATE TABLE "图书记录表" (
            "记录号"   INTEGER PRIMARY KEY AUTOINCREMENT,
            "图书号"   TEXT,
            "图书名称" TEXT,
            "图书封面" TEXT,
            "作者"     TEXT,
            "出版社"   TEXT,
            "图书定价" NUMERIC CHECK (typeof("图书定价") IN ('integer', 'real', 'null')),
            "图书数量" INTEGER CHECK (typeof("图书数量") IN ('integer', 'null')),
            "图书类别" TEXT,
            "内容简介" TEXT
        ))sql");
    // The record set reads its keys through this small index instead of the wide rows.
    db.exec(R"sql(CREATE INDEX "图书记录表_图书号" ON "图书记录表" ("图书号"))sql");
    // The report needs the page count, and so the row count, before it paints page 1; the
    // triggers keep it in the same transaction as every insert and delete.
    db.exec(R"sql(
        CREATE TABLE "图书记录表_行数" ("行数" INTEGER NOT NULL);
        INSERT INTO "图书记录表_行数" VALUES ((SELECT count(*) FROM "图书记录表"));
        CREATE TRIGGER "图书记录表_加行" AFTER INSERT ON "图书记录表"
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" + 1; END;
        CREATE TRIGGER "图书记录表_删行" AFTER DELETE ON "图书记录表"
        BEGIN UPDATE "图书记录表_行数" SET "行数" = "行数" - 1; END;
        )sql");
    createSearchIndex(db);
}

void BookSchema::createSearchIndex(Database &db)
{
    // Finding a book by part of its title, author or publisher: every three characters of them
    // in an FTS5 trigram index over the table's own rows (it stores no second copy of the text),
    // kept by triggers in the same transaction as every write.
    db.exec(R"sql(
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
}

bool BookSchema::hasSearchIndex(Database &db)
{
    if (db.engine() != Engine::Sqlite)
        return false; // a server's search scans on the server

    // Trusted only while all three triggers keep it: without one it may miss or invent rows.
    Statement kept = db.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 AND name IN (?2, ?3, ?4)"));
    kept.bind(1, table())
        .bind(2, QStringLiteral("图书记录表_检索_加"))
        .bind(3, QStringLiteral("图书记录表_检索_删"))
        .bind(4, QStringLiteral("图书记录表_检索_改"));
    kept.step();
    return kept.int64(0) == 3 && db.hasTable(QStringLiteral("图书记录表_检索"));
}

qint64 BookSchema::rowCount(Database &db)
{
    // Trust the counter only while both triggers that keep it are there (asked once for the
    // connection: on a server every question is a round trip).
    const bool trusted = db.once(QStringLiteral("counter kept"), [&db] {
        Statement kept = db.prepare(db.sql().countersKept);
        kept.bind(1, table()).bind(2, QStringLiteral("图书记录表_加行")).bind(3, QStringLiteral("图书记录表_删行"));
        kept.step();
        return kept.int64(0) == 2 && db.hasTable(QStringLiteral("图书记录表_行数"));
    });
    if (trusted) {
        Statement counter = db.prepare(QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql"));
        if (counter.step() && !counter.isNull(0) && counter.int64(0) >= 0)
            return counter.int64(0);
    }
    Statement count = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    count.step();
    return count.int64(0);
}

} // namespace vantrel
