/*
 * Turns "key=value;key=value" text into an ordered list of pairs and looks values up in it,
 * ignoring the case of keys. parse() walks the text from left to right, with i at the start of the
 * next segment. Anything it cannot read as a pair or a blank segment throws for the whole text, so
 * no partial result is returned.
 */
#include "data/ConnectionString.h"
#include "core/Error.h"

namespace vantrel {

namespace {

[[noreturn]] void malformed(const QString &text)
{
    throw Error(ErrorCatalog::MalformedConnectionString, {text});
}

} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (semi != -1 && (eq == -1 || semi < eq)) {
            // A segment without "=": only blank ones (";;") are allowed.
            if (!text.mid(i, semi - i).trimmed().isEmpty())
                malformed(text);
            i = semi + 1;
            continue;
        }
        if (eq == -1) {
            if (!text.mid(i).trimmed().isEmpty())
                malformed(text);
            break;
        }
        // The key ends at the first "=", so an unquoted value may hold more of them: "A=b=c" gives
        // A the value "b=c".
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty())
            malformed(text);
        i = eq + 1;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && (text.at(i) == QLatin1Char('"') || text.at(i) == QLatin1Char('\''))) {
            const QChar quote = text.at(i++);
            bool closed = false;
            while (i < n) {
                if (text.at(i) == quote) {
                    // A doubled quote stands for one and does not close the value: 'it''s; ok' is
                    // read as it's; ok.
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text.at(i++);
            }
            if (!closed)
                malformed(text);
            while (i < n && text.at(i).isSpace())
                ++i;
            if (i < n && text.at(i) != QLatin1Char(';'))
                malformed(text);
            // Steps over the ";", or to n + 1 at the end of the text, where the outer loop stops
            // as well.
            ++i;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end == -1 ? -1 : end - i).trimmed();
            i = end == -1 ? n : end + 1;
        }
        bool replaced = false;
        for (Pair &pair : result.m_pairs) {
            // The last value wins but keeps the first one's place and spelling: "A=1;a=2" leaves
            // one pair, A with 2.
            if (pair.key.compare(key, Qt::CaseInsensitive) == 0) {
                pair.value = value;
                replaced = true;
            }
        }
        if (!replaced)
            result.m_pairs.append({key, value});
    }
    return result;
}

bool ConnectionString::contains(const QString &key) const
{
    for (const Pair &pair : m_pairs)
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionString::value(const QString &key) const
{
    for (const Pair &pair : m_pairs)
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return pair.value;
    // A missing key and an empty value look alike to a caller testing isEmpty(); contains() tells
    // them apart.
    return QString();
}

} // namespace vantrel
