#include "data/NumberText.h"

namespace vantrel {

QString NumberText::normalized(const QString &typed)
{
    QString out = typed.trimmed(); // QChar::isSpace covers U+3000, the full-width space
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // U+FF01..U+FF5E mirror ASCII 0x21..0x7E; only the characters of a number move.
        if ((u >= u'０' && u <= u'９') || u == u'．' || u == u'＋' || u == u'－' || u == u'Ｅ' || u == u'ｅ')
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

} // namespace vantrel
