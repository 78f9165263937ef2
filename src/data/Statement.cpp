/*
 * Sorts typed values into the few kinds a backend can bind, and forwards them to the backend it
 * owns. Each bind returns the statement itself, so calls can be chained.
 */
#include "data/Statement.h"

namespace vantrel {

Statement::Statement(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend))
{
}

Statement::~Statement() = default;

Statement &Statement::bindNull(int index)
{
    m_backend->bindNull(index);
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    m_backend->bindInt64(index, value);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    m_backend->bindDouble(index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    // Keeps a null string (NULL) apart from an empty one, which is bound as text of length 0.
    if (value.isNull())
        return bindNull(index);
    m_backend->bindText(index, value);
    return *this;
}

Statement &Statement::bind(int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        // A qint64 holds all four types exactly: true becomes 1, and 4294967295 stays positive.
        return bind(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray:
        m_backend->bindBlob(index, value.toByteArray());
        return *this;
    default:
        // Other types go as text; a null QString held in the variant still ends as NULL there.
        return bind(index, value.toString());
    }
}

} // namespace vantrel
