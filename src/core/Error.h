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
    const QStringList &args() const { return m_args; } // what it was filled with: enough to make it again
    const QString &text() const { return m_text; }

private:
    int m_number;
    QStringList m_args;
    QString m_text;
};

} // namespace vantrel
