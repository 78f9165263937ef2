#pragma once
#include "data/PgResult.h"
#include "data/Statement.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace vantrel {

class PgDatabase;

// A statement sent unnamed with its parameters at each run: one round trip, and nothing the
// next transaction's server session would have to know. Parameters go as text (bytes as
// binary) and the server infers their types; a run's rows arrive with it.
class PgStatement : public Statement::Backend {
public:
    PgStatement(PgDatabase &db, const QString &sql);
    ~PgStatement() override;

    void bindNull(int index) override;
    void bindInt64(int index, qint64 value) override;
    void bindDouble(int index, double value) override;
    void bindText(int index, const QString &value) override;
    void bindBlob(int index, const QByteArray &value) override;
    bool step() override;
    void reset() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    bool isNull(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray utf8(int column) const override;
    QVariant value(int column) const override;
    int changes() const override { return m_changes; }

private:
    void set(int index, QByteArray bytes, bool binary = false);
    const char *raw(int column) const;
    const pg_result *fields() const; // the run's result, else the statement described

    PgDatabase &m_db;
    QByteArray m_sql;
    mutable PgResult m_description;
    PgResult m_result;
    QByteArray m_name; // prepared under it once run twice on a session of its own
    int m_runs = 0;
    int m_row = -1;
    int m_changes = 0;
    std::vector<std::optional<QByteArray>> m_params;
    std::vector<int> m_binary;
};

} // namespace vantrel
