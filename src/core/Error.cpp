#include "core/Error.h"

namespace vantrel {

namespace {
// One pass over the template: a value that itself holds "%2" (the user may type anything) is
// put in as it is, never filled in again by a later argument.
QString fill(int number, const QStringList &args)
{
    const QString text = ErrorCatalog::text(number);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

Error::Error(int number, const QStringList &args)
    : std::runtime_error(fill(number, args).toStdString()), m_number(number), m_text(fill(number, args)), m_args(args)
{
}

} // namespace vantrel
