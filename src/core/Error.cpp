#include "core/Error.h"

namespace vantrel {

namespace {
QString fill(int number, const QStringList &args)
{
    QString text = ErrorCatalog::text(number);
    for (const QString &arg : args)
        text = text.arg(arg);
    return text;
}
} // namespace

Error::Error(int number, const QStringList &args)
    : Error(number, fill(number, args), true)
{
}

Error::Error(int number, const QString &text, bool)
    : std::runtime_error(text.toStdString()), m_number(number), m_text(text)
{
}

} // namespace vantrel
