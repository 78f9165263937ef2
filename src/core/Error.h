#pragma once
#include "core/ErrorCatalog.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vantrel {

// A failing step throws this; the forms layer catches it at the notification boundary.
class Error : public std::runtime_error {
public:
    Error(int number, const QStringList &args = {});
    Error(int number, const QString &text, bool /*textGiven*/);

    int number() const { return m_number; }
    const QString &text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};

} // namespace vantrel
