#pragma once
#include "core/ErrorCatalog.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vantrel {

// A failing step throws this; the forms layer catches it at the error boundary. Its text is
// always the catalogue's for its number, filled with what is wrong (a path, a column, a value).
class Error : public std::runtime_error {
public:
    Error(int number, const QStringList &args = {});

    int number() const { return m_number; }
    const QString &text() const { return m_text; }
    // What was filled in, in order (the column a refusal names is the first).
    const QStringList &args() const { return m_args; }

private:
    int m_number;
    QString m_text;
    QStringList m_args;
};

} // namespace vantrel
