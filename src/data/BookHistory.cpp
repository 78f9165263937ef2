/*
 * Manages the change history that database triggers write beside the book table, and reads it
 * back. Schema work runs SQL taken from the connection's own history texts, so the same steps
 * serve a file and a server. A save takes mark() first, lets the triggers add their lines, then
 * has sign() finish the lines beyond that mark for its book. A bulk load is bracketed by
 * suspendTriggers() and resumeTriggers(), which leaves one summary line at most. The reading
 * queries rely on a deletion leaving one line per column and on line numbers rising with time.
 */
#include "data/BookHistory.h"
#include "data/BookSchema.h"

#include <QStringList>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace vantrel {

namespace {

// On a server the trigger's default (session_user) stands.
QVariant signature(Database &db)
{
    // A null makes the coalesce in sign() keep the user already in the line.
    return db.sql().history.signsUser ? QVariant(BookHistory::userName()) : QVariant();
}

int triggersPresent(Database &db)
{
    Statement st = db.prepare(db.sql().history.triggersKept);
    st.bind(1, BookSchema::table());
    st.step();
    return int(st.int64(0));
}

} // namespace

void BookHistory::create(Database &db)
{
    db.exec(db.sql().history.table);
    db.exec(db.sql().history.triggers);
}

bool BookHistory::isKept(Database &db)
{
    // A partial set of triggers counts as no history, which lets upgrade() rebuild it.
    return db.hasTable(table()) && triggersPresent(db) == db.sql().history.triggerCount;
}

void BookHistory::suspendTriggers(Database &db)
{
    const QString &kept = db.sql().history.passOverKept;
    if (!kept.isEmpty()) {
        Statement st = db.prepare(kept);
        st.bind(1, BookSchema::table());
        st.step();
        if (st.int64(0) != db.sql().history.triggerCount) {
            // Triggers of a file made before they heed the pause: gone for this load, and
            // made anew (heeding it) as it ends. Only this once does a load change the schema.
            db.exec(db.sql().history.dropTriggers);
            // With the triggers dropped there is nothing to pause, and resumeTriggers() sees from
            // their count that it must create them.
            return;
        }
    }
    db.exec(db.sql().history.passOver);
}

void BookHistory::resumeTriggers(Database &db, qint64 rowsLoaded, const QString &text)
{
    if (triggersPresent(db) == db.sql().history.triggerCount)
        db.exec(db.sql().history.recordAgain);
    else
        db.exec(db.sql().history.triggers);
    // An empty load leaves no line unless the caller supplied a text of its own.
    if (rowsLoaded <= 0 && text.isEmpty())
        return;
    Statement note = db.prepare(db.sql().history.bulkLine);
    note.bind(1, text.isEmpty() ? QStringLiteral("一次写入 %1 本图书，未逐本记录。").arg(rowsLoaded) : text);
    if (db.sql().history.signsUser)
        note.bind(2, userName());
    note.step();
}

bool BookHistory::upgrade(Database &db)
{
    Database::Transaction tx(db);
    // Nothing has been written at this point, so leaving without a commit loses nothing.
    if (isKept(db))
        return false;
    if (!db.hasTable(table()))
        db.exec(db.sql().history.table);
    // The table may already stand with only some of its triggers; dropping those first lets the
    // full set be created while the existing lines stay.
    db.exec(db.sql().history.dropTriggers);
    db.exec(db.sql().history.triggers);
    tx.commit();
    return true;
}

qint64 BookHistory::copyAll(Database &from, Database &to)
{
    if (!from.hasTable(table()) || !to.hasTable(table()))
        return 0;
    static const QString names = QStringLiteral(R"("时间", "用户", "操作", "记录号", "图书号", "列名", "原值", "新值", "恢复自")");
    // The line number is read for paging but not inserted, so the target numbers the lines itself,
    // in the same order. With 2500 lines the runs yield 1000, 1000 and 500, and a fourth, empty
    // one ends the loop.
    Statement page = from.prepare(QStringLiteral(R"sql(SELECT "序号", %1 FROM "图书修改记录" WHERE "序号" > ?1 ORDER BY "序号" LIMIT 1000)sql")
                                      .arg(names));
    Statement insert = to.prepare(QStringLiteral(R"sql(INSERT INTO "图书修改记录" (%1) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql")
                                      .arg(names));
    const bool asText = to.sql().history.valuesAsText;
    qint64 after = 0, highest = 0;
    for (bool more = true; more;) {
        const Statement::Reset run(page);
        page.bind(1, after);
        more = false;
        while (page.step()) {
            more = true;
            after = page.int64(0);
            const Statement::Reset line(insert);
            for (int c = 1; c <= 9; ++c) {
                const QVariant v = page.value(c);
                // Column 0 is the line number, so column c of the page feeds parameter c. Columns
                // 7 and 8 are the old and new values; a null stays null instead of becoming text.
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
    // Goes by the effective user id; USER is asked only when that id has no entry or an empty
    // name, and the result can still be empty.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Whether history is kept is settled here once; an upgrade() made later is not noticed by an
// existing object.
BookHistory::BookHistory(Database &db) : m_db(db),
                                         m_kept(isKept(db))
{
}

qint64 BookHistory::mark()
{
    if (!m_kept)
        return 0;
    // The highest line number so far, or 0 for an empty history; sign() takes only lines numbered
    // above it.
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
        // A key stored here is what makes deletedBooks() leave that deleted book out.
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
    // The limit counts lines, not saves: a save that changed three columns uses up three.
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
    // Picking only the title's line gives one result per deletion, and that line's old value is
    // the title.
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
    // As a deletion leaves one line per column, the newest lines up to that number are the latest
    // deletion. A key deleted twice has 18 lines for nine columns, and only the later nine are
    // read.
    const int width = int(BookSchema::columns().size());
    Statement st = m_db.prepare(QStringLiteral(R"sql(
        SELECT "列名", "原值" FROM "图书修改记录" WHERE "记录号" = ?1 AND "操作" = '删除'
        ORDER BY "序号" DESC LIMIT ?2)sql"));
    st.bind(1, key).bind(2, qint64(width));
    // Filled with nulls first, so each value can go to its column's place whatever order the lines
    // come in.
    for (int i = 0; i < width; ++i)
        values << QVariant();
    int found = 0;
    while (st.step()) {
        const int column = int(BookSchema::columns().indexOf(st.text(0)));
        // A column name the schema does not know is passed over.
        if (column >= 0) {
            values[column] = st.value(1);
            ++found;
        }
    }
    // Lines are counted rather than values, so a book whose fields were all null still differs
    // from no deletion at all.
    if (!found)
        values.clear();
    return values;
}

} // namespace vantrel
