/*
 * Maps full-width number characters to ASCII and counts the significant digits of such text,
 * working on characters alone without converting to a number.
 */
#include "data/NumberText.h"

#include <QRegularExpression>

namespace vantrel {

QString NumberText::normalized(const QString &typed)
{
    QString out = typed.trimmed(); // QChar::isSpace covers U+3000, the full-width space
    for (QChar &c : out) {
        // For example ５ is U+FF15, and taking away 0xFEE0 leaves 0x35, ASCII 5.
        const char16_t u = c.unicode();
        // U+FF01..U+FF5E mirror ASCII 0x21..0x7E; only the characters of a number move.
        if ((u >= u'０' && u <= u'９') || u == u'．' || u == u'＋' || u == u'－' || u == u'Ｅ' || u == u'ｅ')
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

bool NumberText::keepsItsDigits(const QString &number)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?([0-9]*)(?:\\.([0-9]*))?(?:[eE][+-]?[0-9]+)?$"));
    const QRegularExpressionMatch match = shape.match(number);
    if (!match.hasMatch())
        return true;
    // The exponent is left out, as it adds no digits. 0.0450 joins to 00450 and trims to 45, two
    // digits; all zeros trim to nothing and pass.
    QString digits = match.captured(1) + match.captured(2);
    qsizetype first = 0, last = digits.size();
    while (first < last && digits.at(first) == QLatin1Char('0'))
        ++first;
    while (last > first && digits.at(last - 1) == QLatin1Char('0'))
        --last;
    return last - first <= 15;
}

} // namespace vantrel
