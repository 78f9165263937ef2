#include "core/Error.h"

namespace vantrel {

namespace {

// The catalogue's text with %1, %2 … replaced in one pass, so a value that itself holds "%2"
// (a path, a typed value) stays as it is.
QString fill(int number, const QStringList &args)
{
    const QString pattern = ErrorCatalog::text(number);
    QString text;
    text.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= args.size()) {
                text += args.at(n - 1);
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

} // namespace

Error::Error(int number, const QStringList &args)
    : std::runtime_error(fill(number, args).toStdString()), m_number(number), m_text(fill(number, args))
{
}

} // namespace vantrel
