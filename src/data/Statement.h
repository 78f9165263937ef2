#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

namespace vantrel {

// A prepared statement of either engine: fixed SQL text, values only ever bound as
// parameters, numbered from 1 and written ?1, ?2 … in the text on both engines.
class Statement {
public:
    // What an engine provides; Statement adds the typed conveniences on top.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void bindNull(int index) = 0;
        virtual void bindInt64(int index, qint64 value) = 0;
        virtual void bindDouble(int index, double value) = 0;
        virtual void bindText(int index, const QString &value) = 0;
        virtual void bindBlob(int index, const QByteArray &value) = 0;
        virtual bool step() = 0;
        virtual void reset() = 0; // also clears the bindings
        virtual int columnCount() const = 0;
        virtual QString columnName(int column) const = 0;
        virtual bool isNull(int column) const = 0;
        virtual qint64 int64(int column) const = 0;
        virtual double real(int column) const = 0;
        virtual QString text(int column) const = 0;
        // The text as the engine holds it, UTF-8, for a writer that wants bytes (a null
        // QByteArray for NULL): no round trip through UTF-16.
        virtual QByteArray utf8(int column) const { return text(column).toUtf8(); }
        // Integers as qint64, floating point as double, exact decimals (a server's NUMERIC)
        // as their text, never through a double.
        virtual QVariant value(int column) const = 0;
        virtual int changes() const = 0; // rows the statement's last run wrote
    };

    explicit Statement(std::unique_ptr<Backend> backend);
    Statement(Statement &&other) noexcept = default;
    Statement &operator=(Statement &&other) noexcept = default;
    ~Statement();

    Statement &bindNull(int index);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value); // a null QString binds NULL
    Statement &bind(int index, const QVariant &value);

    bool step() { return m_backend->step(); } // true: a row is ready; false: done. Throws the mapped error.
    void reset() { m_backend->reset(); }

    // How a kept statement is run: reset (its bindings cleared) on the way in and again on the
    // way out, however the run ends, so it never holds a read open or a stale value between runs.
    class Reset {
    public:
        explicit Reset(Statement &statement) : m_statement(statement) { m_statement.reset(); }
        ~Reset() { m_statement.reset(); }
        Reset(const Reset &) = delete;
        Reset &operator=(const Reset &) = delete;

    private:
        Statement &m_statement;
    };

    int columnCount() const { return m_backend->columnCount(); }
    QString columnName(int column) const { return m_backend->columnName(column); }
    bool isNull(int column) const { return m_backend->isNull(column); }
    qint64 int64(int column) const { return m_backend->int64(column); }
    double real(int column) const { return m_backend->real(column); }
    QString text(int column) const { return m_backend->text(column); } // NULL gives a null QString
    QByteArray utf8(int column) const { return m_backend->utf8(column); }
    QVariant value(int column) const { return m_backend->value(column); }
    int changes() const { return m_backend->changes(); }

private:
    std::unique_ptr<Backend> m_backend;
};

} // namespace vantrel
