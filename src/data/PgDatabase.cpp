#include "data/PgDatabase.h"
#include "data/BookSchema.h"
#include "data/PgChangeWatch.h"
#include "data/PgConnectFailure.h"
#include "data/PgMemory.h"
#include "data/PgRowVersionWatch.h"
#include "data/PgStatement.h"
#include "core/Error.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <iterator>
#include <vector>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace vantrel {

namespace {

struct OptionsFree {
    void operator()(PQconninfoOption *list) const noexcept { PQconninfoFree(list); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The options libpq reads from a connection string; none when it cannot read it.
Options parsed(const QString &text)
{
    char *error = nullptr;
    Options options{PQconninfoParse(text.trimmed().toUtf8().constData(), &error)};
    const PgMemory<char> reason{error}; // libpq's English words: the caller says it in Chinese
    return options;
}

// Later entries win: the string's own time limits beat ours, and the encoding is always
// ours. Over TCP the keepalives and the user time-out notice a network gone dead.
constexpr const char *connectKeywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                                           "keepalives_count", "tcp_user_timeout", "dbname", "fallback_application_name",
                                           "client_encoding", nullptr};
constexpr std::size_t connectEntries = std::size(connectKeywords);

std::array<const char *, connectEntries> connectValues(const QByteArray &info)
{
    return {"15", "1", "10", "5", "3", "30000", info.constData(), "Vantrel", "UTF8", nullptr};
}

// A value the table refuses: a check, or text that is not of the column's type.
bool refusedValue(const QByteArray &state)
{
    return state == "23514" || state == "23502" || state.startsWith("22");
}

} // namespace

bool PgDatabase::isConnectionString(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // A file name may hold "=" too; only what libpq reads as keyword=value pairs counts, and
    // text that begins as they do with one of libpq's keywords (host=…) even when libpq cannot
    // read the rest, such as an unbalanced quote: that is a malformed connection string, which
    // opening refuses, never a file name.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    if (parsed(t))
        return true;
    const QByteArray keyword = t.left(eq).trimmed().toLatin1();
    const Options known{PQconndefaults()};
    for (const PQconninfoOption *o = known.get(); o && o->keyword; ++o) {
        if (keyword == o->keyword)
            return true;
    }
    return false;
}

void PgDatabase::refusePassword(const QString &text, const QString &source)
{
    const Options options = parsed(text);
    if (!options)
        throw Error(ErrorCatalog::BadConnectionString, {source});
    for (const PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            throw Error(ErrorCatalog::PasswordInSetting, {source});
    }
}

QByteArray PgDatabase::serverPlaceholders(const QString &sql, int *parameters)
{
    // ?N and $N are as long: the text is changed in place, one byte at a time only where a
    // placeholder starts (every open makes a dozen statements).
    int highest = 0;
    QByteArray out = sql.toUtf8();
    char *const text = out.data();
    const qsizetype size = out.size();
    char quote = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and reopens: the same outcome
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < size && text[i + 1] >= '0' && text[i + 1] <= '9') {
            text[i] = '$';
            int n = 0;
            for (qsizetype j = i + 1; j < size && text[j] >= '0' && text[j] <= '9'; ++j)
                n = n * 10 + (text[j] - '0');
            highest = qMax(highest, n);
        }
    }
    if (parameters)
        *parameters = highest;
    return out;
}

PgDatabase::PgDatabase(const QString &connection, OpenMode mode, int busyTimeoutMs)
    : Database(connection, Engine::Postgres)
{
    refusePassword(connection, QStringLiteral("数据库设置"));
    m_info = connection.trimmed().toUtf8();
    m_silenceForTestsMs = qMax(0, qEnvironmentVariableIntValue(silenceForTests));
    const auto values = connectValues(m_info);
    m_conn.reset(PQconnectdbParams(connectKeywords, values.data(), 1));
    if (!handle() || PQstatus(handle()) != CONNECTION_OK) {
        const PgConnectFailure::Reason reason = PgConnectFailure::of(connectKeywords, values.data(), handle());
        switch (reason) {
        case PgConnectFailure::Reason::AuthenticationRefused:
            throw Error(ErrorCatalog::AuthenticationRefused, {connection});
        case PgConnectFailure::Reason::DatabaseMissing:
            throw Error(ErrorCatalog::ServerDatabaseMissing, {connection});
        case PgConnectFailure::Reason::BadSetting:
            throw Error(ErrorCatalog::BadConnectionString, {QStringLiteral("数据库设置")});
        case PgConnectFailure::Reason::Unreachable:
            break;
        }
        throw Error(ErrorCatalog::ServerUnreachable, {connection});
    }
    // The server's notices (a cascade, an existing transaction) are English chatter on stderr.
    PQsetNoticeProcessor(
        handle(), [](void *, const char *) {}, nullptr);
    m_readOnly = mode == OpenMode::ReadOnly;
    setBusyTimeout(busyTimeoutMs);
    // One question tells a standby (it cannot listen) and a pooler (it answers the client with
    // a cancel key of its own, so the server's process id differs from libpq's); it goes out
    // with the first statement.
    m_question = "SELECT pg_is_in_recovery(), pg_backend_pid(), current_schema()";
}

PgDatabase::~PgDatabase() = default;

Statement PgDatabase::prepare(const QString &sql)
{
    return Statement(std::make_unique<PgStatement>(*this, sql));
}

void PgDatabase::exec(const QString &sql)
{
    if (!m_beginPending.isEmpty()) {
        std::vector<Query> queries;
        prologue(queries);
        pipeline(queries, 0, false);
    }
    check(awaitResult(PQsendQuery(handle(), sql.toUtf8().constData())), false);
}

void PgDatabase::prologue(std::vector<Query> &queries)
{
    const bool opens = !m_beginPending.isEmpty() || PQtransactionStatus(handle()) == PQTRANS_IDLE;
    if (!m_beginPending.isEmpty())
        queries.push_back({m_beginPending.constData(), {}, {}, {}});
    const auto ask = [&] {
        // After BEGIN and the limits: a transaction's isolation is set before its first query.
        if (m_standby < 0)
            queries.push_back({m_question.constData(), {}, {}, {}, Query::Kind::Text, nullptr, &m_answer});
    };
    if (!opens || m_sessionLimits)
        return ask();
    // Until the sync that ends the pipeline, a statement outside BEGIN runs in one implicit
    // transaction with these: set_config(…, true) lasts only as long as that transaction.
    Query limits{m_limitsSql.constData(), {}, {}, {}};
    for (const QByteArray &v : m_limitValues) {
        limits.values.push_back(v.constData());
        limits.lengths.push_back(int(v.size()));
        limits.formats.push_back(0);
    }
    queries.push_back(std::move(limits));
    ask();
}

PgDatabase::Lead PgDatabase::sessionLead(std::vector<Query> &lead) const
{
    Lead settles;
    if (m_pooled != 0 || PQtransactionStatus(handle()) != PQTRANS_IDLE)
        return settles;
    if (!m_sessionLimits) {
        Query limits{m_sessionLimitsSql.constData(), {}, {}, {}};
        for (const QByteArray &v : m_limitValues) {
            limits.values.push_back(v.constData());
            limits.lengths.push_back(int(v.size()));
            limits.formats.push_back(0);
        }
        lead.push_back(std::move(limits));
        settles.limits = true;
    }
    if (!m_listen.isEmpty() && m_standby == 0) {
        lead.push_back({m_listen.constData(), {}, {}, {}});
        settles.listen = true;
    }
    return settles;
}

void PgDatabase::updateLimits()
{
    m_sessionLimits = false; // changed: carried per transaction again until set for the session anew
    // Fixed texts, the values bound: the lock limit always, the others where set.
    m_limitsSql = "SELECT set_config('lock_timeout', $1, true)";
    m_limitValues = {QByteArray::number(m_lockLimitMs)};
    if (m_statementLimitMs > 0) {
        m_limitsSql += ", set_config('statement_timeout', $2, true)";
        m_limitValues.push_back(QByteArray::number(m_statementLimitMs));
    }
    if (m_readOnly)
        m_limitsSql += ", set_config('transaction_read_only', 'on', true)";
    // A server process of this connection's own: its session ends with the connection, so
    // the limits are set there once, and a statement needs no transaction of its own to
    // carry them (the one round trip of a move stays one Bind and Execute).
    m_sessionLimitsSql = m_limitsSql;
    m_sessionLimitsSql.replace(", true)", ", false)");
}

PgResult PgDatabase::run(const QByteArray &sql, const std::vector<const char *> &values, const std::vector<int> &lengths,
                         const std::vector<int> &formats, bool rowsExpected, QByteArray *name, int runs)
{
    std::vector<Query> queries;
    prologue(queries);
    const bool prepares = name && name->isEmpty() && runs >= 2 && m_pooled == 0;
    if (prepares) {
        *name = "vantrel_" + QByteArray::number(++m_named);
        queries.push_back({sql.constData(), {}, {}, {}, Query::Kind::Prepare, name->constData()});
    }
    const std::size_t keep = queries.size();
    if (name && !name->isEmpty())
        queries.push_back({nullptr, values, lengths, formats, Query::Kind::Named, name->constData()});
    else
        queries.push_back({sql.constData(), values, lengths, formats});
    try {
        return pipeline(queries, keep, rowsExpected);
    } catch (...) {
        if (prepares)
            name->clear(); // not prepared after all: the next run goes unnamed again
        throw;
    }
}

PgResult PgDatabase::describe(const QByteArray &sql)
{
    check(awaitResult(PQsendPrepare(handle(), "", sql.constData(), 0, nullptr)), false);
    PgResult described = awaitResult(PQsendDescribePrepared(handle(), ""));
    check(described, true);
    return described;
}

PgResult PgDatabase::pipeline(const std::vector<Query> &queries, std::size_t keep, bool rowsExpected)
{
    std::vector<Query> lead;
    const Lead settles = sessionLead(lead);
    if (lead.empty() && queries.empty())
        return nullptr;
    bool sent = PQenterPipelineMode(handle()) == 1;
    const auto send = [&](const std::vector<Query> &segment) {
        for (const Query &q : segment) {
            switch (q.kind) {
            case Query::Kind::Text:
                sent = sent
                       && PQsendQueryParams(handle(), q.sql, int(q.values.size()), nullptr, q.values.data(),
                                            q.lengths.data(), q.formats.data(), 0)
                              == 1;
                break;
            case Query::Kind::Prepare:
                sent = sent && PQsendPrepare(handle(), q.name, q.sql, 0, nullptr) == 1;
                break;
            case Query::Kind::Named:
                sent = sent
                       && PQsendQueryPrepared(handle(), q.name, int(q.values.size()), q.values.data(), q.lengths.data(),
                                              q.formats.data(), 0)
                              == 1;
                break;
            }
        }
        sent = sent && PQpipelineSync(handle()) == 1;
    };
    if (!lead.empty())
        send(lead);
    if (!queries.empty())
        send(queries);
    m_beginPending.clear(); // sent: whatever happens now, the transaction is the server's to tell
    ++m_roundTrips;
    // Reads one sync's results: the first failure, and the result of query `kept`.
    const auto read = [&](const std::vector<Query> &segment, std::size_t keptIndex, PgResult &failed, PgResult &kept) {
        std::size_t index = 0;
        // Each query's results end with a null; a broken line ends them all.
        for (std::size_t ends = 0; ends <= segment.size() + 1;) {
            waitForAnswer();
            PgResult r{PQgetResult(handle())};
            if (!r) {
                if (PQstatus(handle()) != CONNECTION_OK)
                    return false;
                ++index;
                ++ends;
                continue;
            }
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC)
                return true;
            if (status == PGRES_FATAL_ERROR && !failed)
                failed = std::move(r);
            else if (status == PGRES_TUPLES_OK && index < segment.size() && segment[index].answer)
                *segment[index].answer = std::move(r);
            else if (index == keptIndex && !kept && status != PGRES_PIPELINE_ABORTED && status != PGRES_FATAL_ERROR)
                kept = std::move(r);
        }
        return true;
    };
    PgResult failed, kept;
    if (sent && !lead.empty()) {
        PgResult leadFailed, unused;
        // The session's own statements: a failure leaves them to go with the next statement.
        if (read(lead, lead.size(), leadFailed, unused) && !leadFailed) {
            m_sessionLimits = m_sessionLimits || settles.limits;
            if (settles.listen) {
                m_listening = m_listen.startsWith("LISTEN");
                m_listen.clear();
            }
        }
    }
    if (sent && PQstatus(handle()) == CONNECTION_OK && !queries.empty())
        read(queries, keep, failed, kept);
    PQexitPipelineMode(handle());
    if (m_answer) {
        noteServer(m_answer);
        m_answer.reset();
    }
    if (queries.empty())
        return nullptr;
    if (failed || (!kept && keep < queries.size())) {
        check(failed, rowsExpected); // no answer at all: a broken line
        raise(nullptr);
    }
    return kept;
}

void PgDatabase::begin(Transaction::Kind kind)
{
    // Sent with the transaction's first statement. A read sees one snapshot throughout, as
    // SQLite's read transaction does.
    m_beginPending = kind == Transaction::Kind::Read ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN";
}

void PgDatabase::commit(Transaction::Kind kind)
{
    if (!m_beginPending.isEmpty()) {
        m_beginPending.clear(); // nothing ran in it: nothing to commit
        return;
    }
    const PgResult result = awaitResult(PQsendQuery(handle(), "COMMIT"));
    if (kind != Transaction::Kind::Read && PQstatus(handle()) != CONNECTION_OK) {
        // The COMMIT went out; whether the server stored it before the line broke, nobody here knows.
        throw Error(ErrorCatalog::SaveOutcomeUnknown, {path()});
    }
    check(result, false);
    // A COMMIT of a transaction the server had already aborted answers ROLLBACK, not an error.
    const bool rolledBack = qstrcmp(PQcmdStatus(result.get()), "ROLLBACK") == 0;
    if (rolledBack) {
        m_lastState = "40000";
        throw Error(ErrorCatalog::ServerEngineError, {QStringLiteral("40000"), path()});
    }
}

bool PgDatabase::stepAlone(Statement &st)
{
    // What the server said while the connection stood idle is read first, without waiting: a
    // server that shut down says so and closes, the close showing on the read after that.
    // Then nothing went out and the save is plainly not stored.
    for (int read = 0; read < 2 && PQstatus(handle()) == CONNECTION_OK; ++read)
        PQconsumeInput(handle());
    if (PQstatus(handle()) != CONNECTION_OK)
        throw Error(ErrorCatalog::ServerConnectionLost, {path()});
    try {
        return st.step();
    } catch (const Error &) {
        if (PQstatus(handle()) != CONNECTION_OK)
            throw Error(ErrorCatalog::SaveOutcomeUnknown, {path()});
        throw; // the server answered: nothing of it was stored
    }
}

std::unique_ptr<ChangeWatch> PgDatabase::watchChanges(const QString &table, std::optional<bool> notifies)
{
    // A standby cannot listen, and behind a pooler the listening would stay with a server
    // session another client gets next.
    askServer();
    if (!notifies) {
        Statement trigger = prepare(PgChangeWatch::hasTriggerSql());
        trigger.bind(1, table);
        notifies = trigger.step();
    }
    if (!m_standby && !m_pooled && *notifies)
        return std::make_unique<PgChangeWatch>(*this);
    // Listening ahead was in vain: notices of another schema's book table would pile up unread.
    if (m_listening || m_listen.startsWith("LISTEN"))
        m_listen = m_listening ? QByteArray("UNLISTEN ") + PgChangeWatch::channel : QByteArray();
    return std::make_unique<PgRowVersionWatch>(*this, table);
}

bool PgDatabase::inTransaction() const
{
    return !m_beginPending.isEmpty() || PQtransactionStatus(handle()) != PQTRANS_IDLE;
}

void PgDatabase::setBusyTimeout(int milliseconds)
{
    m_lockLimitMs = qMax(0, milliseconds);
    updateLimits();
}

void PgDatabase::askServer()
{
    if (m_standby < 0) {
        std::vector<Query> queries;
        prologue(queries);
        pipeline(queries, queries.size(), false);
    }
}

void PgDatabase::noteServer(const PgResult &answer)
{
    const auto field = [&](int column) { return QByteArray(PQgetvalue(answer.get(), 0, column)); };
    if (PQntuples(answer.get()) != 1)
        return;
    m_standby = field(0) == "t" ? 1 : 0;
    m_pooled = field(1).toLongLong() != PQbackendPID(handle()) ? 1 : 0;
    m_schema = field(2);
    if (m_standby || m_pooled)
        m_listen.clear(); // neither can listen for this connection
}

void PgDatabase::listenLater(const char *channel)
{
    m_listen = m_listening ? QByteArray() : QByteArray("LISTEN ") + channel;
}

void PgDatabase::listenAhead()
{
    listenLater(PgChangeWatch::channel);
}

void PgDatabase::listenNow()
{
    if (!m_listen.isEmpty() && !inTransaction())
        pipeline({}, 0, false);
}

const QByteArray &PgDatabase::currentSchema()
{
    askServer();
    return m_schema;
}

bool PgDatabase::isStandby()
{
    askServer();
    return m_standby == 1;
}

bool PgDatabase::behindPooler()
{
    askServer();
    return m_pooled == 1;
}

bool PgDatabase::lastFailureRefusedValue() const
{
    return refusedValue(m_lastState);
}

bool PgDatabase::connectionLost() const
{
    return PQstatus(handle()) != CONNECTION_OK;
}

void PgDatabase::limitStatementTime(int milliseconds)
{
    m_statementLimitMs = qMax(0, milliseconds);
    updateLimits();
}

int PgDatabase::silenceAllowedMs() const
{
    if (m_silenceForTestsMs > 0)
        return m_silenceForTestsMs;
    // The server's own limit answers first; this one only meets a server that cannot answer.
    return m_statementLimitMs > 0 ? m_statementLimitMs + answerMarginMs : silenceLimitMs;
}

bool PgDatabase::serverAnswers() const
{
    // Our question's limit comes last, so it wins over one in the connection string.
    const auto values = connectValues(m_info);
    std::vector<const char *> k(std::begin(connectKeywords), std::end(connectKeywords) - 1);
    std::vector<const char *> v(values.begin(), values.end() - 1);
    const QByteArray seconds = QByteArray::number(m_silenceForTestsMs > 0 ? 2 : probeSeconds);
    k.push_back("connect_timeout");
    v.push_back(seconds.constData());
    k.push_back(nullptr);
    v.push_back(nullptr);
    // Any answer at all (even "not now") means a server at work; only silence counts.
    const PGPing answer = PQpingParams(k.data(), v.data(), 1);
    return answer == PQPING_OK || answer == PQPING_REJECT;
}

void PgDatabase::cut() const
{
    // libpq then fails the command, and the next action connects again.
    shutdown(PQsocket(handle()), SHUT_RDWR);
    PQconsumeInput(handle());
    while (PgResult dropped{PQgetResult(handle())}) {
    }
}

void PgDatabase::waitForAnswer() const
{
    QElapsedTimer silent;
    silent.start();
    QDeadlineTimer deadline(silenceAllowedMs());
    while (PQisBusy(handle())) {
        pollfd p{PQsocket(handle()), POLLIN, 0};
        const int ready = poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000)));
        if (ready > 0) {
            if (!PQconsumeInput(handle()))
                break;
            // Rows still arriving, or a notice: the server is at work.
            silent.restart();
            deadline.setRemainingTime(silenceAllowedMs());
            continue;
        }
        if (!deadline.hasExpired())
            continue;
        if (m_statementLimitMs == 0 && serverAnswers()) {
            deadline.setRemainingTime(silenceAllowedMs());
            continue;
        }
        cut();
        throw Error(ErrorCatalog::ServerNoAnswer, {path(), QString::number((silent.elapsed() + 500) / 1000)});
    }
}

PgResult PgDatabase::awaitResult(int sent) const
{
    if (!sent)
        return nullptr; // check() finds the broken connection
    ++m_roundTrips;
    waitForAnswer();
    PgResult kept;
    while (PgResult r{PQgetResult(handle())}) {
        if (kept && PQresultStatus(kept.get()) == PGRES_FATAL_ERROR)
            continue; // the first failure is the one to report
        kept = std::move(r);
    }
    return kept;
}

void PgDatabase::execQuietly(const char *sql) const
{
    try {
        awaitResult(PQsendQuery(handle(), sql));
    } catch (const Error &) {
        // Already cut: nothing more to say than the failure that brought us here.
    }
}

void PgDatabase::rollbackQuietly()
{
    if (!m_beginPending.isEmpty()) {
        m_beginPending.clear();
        return;
    }
    if (PQstatus(handle()) == CONNECTION_OK && PQtransactionStatus(handle()) != PQTRANS_IDLE)
        execQuietly("ROLLBACK");
}

void PgDatabase::check(const PgResult &result, bool rowsExpected) const
{
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || (!rowsExpected && status == PGRES_EMPTY_QUERY))
        return;
    raise(result.get());
}

void PgDatabase::raise(const PGresult *result) const
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    m_lastState = state ? QByteArray(state) : QByteArray();
    if (PQstatus(handle()) != CONNECTION_OK || m_lastState.startsWith("08") || m_lastState.startsWith("57P"))
        throw Error(ErrorCatalog::ServerConnectionLost, {path()});
    // Serialization failures and deadlocks: the whole transaction may simply run again.
    if (m_lastState == "40001" || m_lastState == "40P01")
        throw Error(ErrorCatalog::TransactionAborted);
    if (m_lastState == "57014" && m_statementLimitMs > 0)
        throw Error(ErrorCatalog::ServerNoAnswer, {path(), QString::number(m_statementLimitMs / 1000)});
    if (m_lastState == "55P03" || m_lastState == "57014")
        throw Error(ErrorCatalog::Busy, {path()});
    if (m_lastState == "42P01")
        throw missingTable(BookSchema::table());
    if (m_lastState == "25006") {
        // A standby says so when the connection starts (in_hot_standby); asked otherwise at open.
        const char *hot = PQparameterStatus(handle(), "in_hot_standby");
        const bool standby = m_standby == 1 || (hot && qstrcmp(hot, "on") == 0);
        throw Error(standby ? ErrorCatalog::StandbyReadOnly : ErrorCatalog::ServerReadOnly, {path()});
    }
    if (m_lastState == "42501")
        throw Error(ErrorCatalog::ServerPermission, {path()});
    // The server's own message is English; the user gets its SQLSTATE.
    throw Error(ErrorCatalog::ServerEngineError,
                {m_lastState.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(m_lastState), path()});
}

} // namespace vantrel
