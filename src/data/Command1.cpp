#include "data/Command1.h"
#include "data/BookSchema.h"
#include "data/Connection1.h"
#include "core/Error.h"

#include <limits>

namespace vantrel {

Command1::Command1(vantrel::Connection1 &connection)
    : m_connection(connection)
{
}

QString Command1::tableName() const
{
    QString name = commandText().trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        name = name.mid(1, name.size() - 2);
    return name;
}

Database &Command1::db() const
{
    return m_connection.database();
}

void Command1::close()
{
    m_executed = false;
    m_fetch.reset();
    m_seekForward.reset();
    m_seekBackward.reset();
    m_anchors.clear();
}

void Command1::execute(const QStringList &boundFields)
{
    close();
    Database &database = db();
    const QString table = tableName();
    if (!database.hasTable(table))
        throw database.missingTable(table);
    m_fields = database.columnsOf(table);
    for (const QString &field : boundFields) {
        if (!m_fields.contains(field))
            throw database.missingColumn(field, table);
    }
    if (table == BookSchema::table()) {
        m_count = BookSchema::rowCount(database);
    } else {
        Statement count = database.prepare(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(table));
        count.step();
        m_count = count.int64(0);
    }
    m_executed = true;
}

QString Command1::selectList(const QStringList &fields) const
{
    QStringList parts;
    for (const QString &field : fields.isEmpty() ? m_fields : fields)
        parts << Database::quoteIdentifier(field);
    return parts.join(QLatin1String(", "));
}

Command1::Rows Command1::rsCommand1(const QStringList &fields)
{
    if (!m_executed)
        throw Error(ErrorCatalog::ObjectNotSet);
    return Rows(db().prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                 .arg(selectList(fields), Database::quoteIdentifier(tableName()), db().sql().key)));
}

QString Command1::Rows::text(int field) const
{
    return BookSchema::text(m_statement.value(field));
}

std::optional<qint64> Command1::rowidAt(qint64 position)
{
    if (position < 0 || position >= m_count)
        return std::nullopt;
    if (auto it = m_anchors.find(position); it != m_anchors.end())
        return it->second;

    // The nearest known positions below and above; the table's ends count as known.
    qint64 below = -1, belowRowid = std::numeric_limits<qint64>::min();
    qint64 above = m_count, aboveRowid = std::numeric_limits<qint64>::max();
    auto next = m_anchors.upper_bound(position);
    if (next != m_anchors.end()) {
        above = next->first;
        aboveRowid = next->second - 1; // rows strictly before the anchor
    }
    if (next != m_anchors.begin()) {
        auto prev = std::prev(next);
        below = prev->first;
        belowRowid = prev->second;
    }

    const QString table = Database::quoteIdentifier(tableName());
    const QString &key = db().sql().key;
    Statement *seek;
    qint64 from, offset;
    if (position - below <= above - position) {
        if (!m_seekForward)
            m_seekForward = db().prepare(
                QStringLiteral("SELECT %2 FROM %1 WHERE %2 >= ?1 ORDER BY %2 LIMIT 1 OFFSET ?2").arg(table, key));
        seek = &*m_seekForward;
        offset = below < 0 ? position : position - below;
        from = belowRowid;
    } else {
        if (!m_seekBackward)
            m_seekBackward = db().prepare(
                QStringLiteral("SELECT %2 FROM %1 WHERE %2 <= ?1 ORDER BY %2 DESC LIMIT 1 OFFSET ?2").arg(table, key));
        seek = &*m_seekBackward;
        offset = above - position - 1;
        from = aboveRowid;
    }
    const Statement::Reset run(*seek);
    seek->bind(1, from).bind(2, offset);
    if (!seek->step())
        return std::nullopt; // the table shrank since it was counted
    const qint64 rowid = seek->int64(0);
    remember(position, rowid);
    return rowid;
}

void Command1::remember(qint64 position, qint64 rowid)
{
    // Bounded: past a few thousand positions every other one goes, which keeps seeks short
    // and memory flat however many pages a long export or a long read passes.
    if (m_anchors.size() >= 4096) {
        bool drop = false;
        for (auto it = m_anchors.begin(); it != m_anchors.end();) {
            it = drop ? m_anchors.erase(it) : std::next(it);
            drop = !drop;
        }
    }
    m_anchors[position] = rowid;
}

QList<QStringList> Command1::fetch(qint64 position, int count, const QStringList &fields)
{
    if (!m_executed)
        throw Error(ErrorCatalog::ObjectNotSet);
    QList<QStringList> rows;
    if (count <= 0)
        return rows;
    const std::optional<qint64> first = rowidAt(position);
    if (!first)
        return rows;
    if (!m_fetch || m_fetchFields != fields) {
        m_fetch = db().prepare(QStringLiteral("SELECT %3, %1 FROM %2 WHERE %3 >= ?1 ORDER BY %3 LIMIT ?2")
                                   .arg(selectList(fields), Database::quoteIdentifier(tableName()), db().sql().key));
        m_fetchFields = fields;
    }
    Statement &st = *m_fetch;
    const Statement::Reset run(st);
    // One row more than asked tells where the next page starts.
    st.bind(1, *first).bind(2, qint64(count) + 1);
    const int width = int((fields.isEmpty() ? m_fields : fields).size());
    while (st.step()) {
        if (rows.size() == count) {
            remember(position + count, st.int64(0));
            break;
        }
        QStringList row;
        row.reserve(width);
        for (int c = 1; c <= width; ++c)
            row << BookSchema::text(st.value(c));
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace vantrel
