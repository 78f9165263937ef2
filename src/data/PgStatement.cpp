/*
 * Runs one SQL statement on a PostgreSQL session and hands out its rows one at a time. The bind
 * calls store values as bytes, the first step() sends them together and keeps the whole result,
 * and later step() calls just advance the row index that the column readers use. reset() drops the
 * result and the bindings, so the next step() runs the statement again. Columns can be asked about
 * before a run, through a description fetched once and kept.
 */
#include "data/PgStatement.h"
#include "data/PgDatabase.h"
#include "data/PgMemory.h"

#include <QLocale>
#include <libpq-fe.h>

namespace vantrel {

namespace {

// Type OIDs from the server's catalogue (pg_type), fixed since long before version 10.
constexpr Oid boolOid = 16, byteaOid = 17, int8Oid = 20, int2Oid = 21, int4Oid = 23, oidOid = 26,
              float4Oid = 700, float8Oid = 701,
              numericOid = 1700;

} // namespace

PgStatement::PgStatement(PgDatabase &db, const QString &sql)
    : m_db(db)
{
    int parameters = 0;
    // The count reported here fixes the size of both vectors; a parameter that is not bound goes
    // out as NULL.
    m_sql = PgDatabase::serverPlaceholders(sql, &parameters);
    m_params.resize(std::size_t(parameters));
    m_binary.assign(m_params.size(), 0);
}

PgStatement::~PgStatement()
{
    // In an aborted transaction the name stays until the connection ends: a DEALLOCATE
    // there would fail, and the caller is about to roll back anyway.
    if (m_name.isEmpty())
        return;
    const PGTransactionStatusType state = PQtransactionStatus(m_db.handle());
    if (PQstatus(m_db.handle()) == CONNECTION_OK && (state == PQTRANS_IDLE || state == PQTRANS_INTRANS))
        m_db.execQuietly(("DEALLOCATE " + m_name).constData());
}

const PGresult *PgStatement::fields() const
{
    if (m_result)
        return m_result.get();
    if (!m_description)
        m_description = m_db.describe(m_sql);
    return m_description.get();
}

void PgStatement::set(int index, QByteArray bytes, bool binary)
{
    if (index < 1 || std::size_t(index) > m_params.size())
        return; // as SQLite ignores a parameter the statement does not have
    m_params[std::size_t(index - 1)] = std::move(bytes);
    m_binary[std::size_t(index - 1)] = binary ? 1 : 0;
}

void PgStatement::bindNull(int index)
{
    if (index >= 1 && std::size_t(index) <= m_params.size())
        m_params[std::size_t(index - 1)].reset();
}

void PgStatement::bindInt64(int index, qint64 value)
{
    set(index, QByteArray::number(value));
}

// Uses the shortest text that reads back as the same double, so 0.1 goes as 0.1.
void PgStatement::bindDouble(int index, double value)
{
    set(index, QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void PgStatement::bindText(int index, const QString &value)
{
    set(index, value.toUtf8());
}

// Sent in binary format because libpq takes a text parameter to end at its first zero byte, which
// a blob may contain.
void PgStatement::bindBlob(int index, const QByteArray &value)
{
    set(index, value, true);
}

bool PgStatement::step()
{
    // Past the last row the result stays, so step() goes on returning false and does not run the
    // statement again before reset().
    if (!m_result) {
        std::vector<const char *> values(m_params.size());
        std::vector<int> lengths(m_params.size());
        for (std::size_t i = 0; i < m_params.size(); ++i) {
            // These pointers borrow from m_params, which must stay unchanged until run() returns.
            values[i] = m_params[i] ? m_params[i]->constData() : nullptr;
            lengths[i] = m_params[i] ? int(m_params[i]->size()) : 0;
        }
        m_result = m_db.run(m_sql, values, lengths, m_binary, true, &m_name, ++m_runs);
        m_row = -1;
        const char *tuples = PQcmdTuples(m_result.get());
        // A SELECT reports a row count here too, but its status is PGRES_TUPLES_OK, so m_changes
        // becomes 0.
        m_changes = PQresultStatus(m_result.get()) == PGRES_COMMAND_OK && *tuples ? atoi(tuples) : 0;
    }
    // m_row starts at -1: with two rows, three calls leave it at 0, 1 and 2 and return true, true,
    // false.
    return ++m_row < PQntuples(m_result.get());
}

void PgStatement::reset()
{
    // The name, the run count and m_changes outlive a reset.
    m_result.reset();
    m_row = -1;
    for (auto &p : m_params)
        p.reset();
    std::fill(m_binary.begin(), m_binary.end(), 0);
}

int PgStatement::columnCount() const
{
    return PQnfields(fields());
}

QString PgStatement::columnName(int column) const
{
    return QString::fromUtf8(PQfname(fields(), column));
}

const char *PgStatement::raw(int column) const
{
    // Null stands for an SQL NULL and for having no row alike: before the first step(), past the
    // last row or after reset().
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result.get()) || PQgetisnull(m_result.get(), m_row, column))
        return nullptr;
    return PQgetvalue(m_result.get(), m_row, column);
}

bool PgStatement::isNull(int column) const
{
    return raw(column) == nullptr;
}

qint64 PgStatement::int64(int column) const
{
    const char *v = raw(column);
    if (!v)
        return 0;
    // Boolean text is t or f, and toLongLong() would turn both into 0.
    if (PQftype(m_result.get(), column) == boolOid)
        return *v == 't' ? 1 : 0;
    return QByteArray(v).toLongLong();
}

double PgStatement::real(int column) const
{
    const char *v = raw(column);
    return v ? QByteArray(v).toDouble() : 0.0;
}

QByteArray PgStatement::utf8(int column) const
{
    const char *v = raw(column);
    if (!v)
        return QByteArray();
    return QByteArray(v, PQgetlength(m_result.get(), m_row, column));
}

QString PgStatement::text(int column) const
{
    const char *v = raw(column);
    if (!v)
        return QString();
    return QString::fromUtf8(v, PQgetlength(m_result.get(), m_row, column));
}

QVariant PgStatement::value(int column) const
{
    const char *v = raw(column);
    if (!v)
        return QVariant();
    switch (PQftype(m_result.get(), column)) {
    case boolOid:
    case int2Oid:
    case int4Oid:
    case int8Oid:
    case oidOid:
        return QVariant(int64(column));
    case float4Oid:
    case float8Oid:
        return QVariant(real(column));
    case byteaOid: {
        size_t length = 0;
        // The value is escaped text, for example \x4142 for the two bytes AB; libpq allocates the
        // decoded buffer, hence PgMemory.
        const PgMemory<unsigned char> bytes{PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &length)};
        return QVariant(QByteArray(reinterpret_cast<const char *>(bytes.get()), qsizetype(length)));
    }
    case numericOid: {
        // Exact, never through a double; shown as SQLite shows a number: 45 for 45.0, 45.5 for 45.50.
        QString exact = text(column);
        // Zeros are chopped only behind a decimal point; without this test 100 would become 1.
        if (exact.contains(QLatin1Char('.'))) {
            while (exact.endsWith(QLatin1Char('0')))
                exact.chop(1);
            if (exact.endsWith(QLatin1Char('.')))
                exact.chop(1);
        }
        return QVariant(exact);
    }
    default:
        return QVariant(text(column));
    }
}

} // namespace vantrel
