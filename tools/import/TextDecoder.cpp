/*
 * Decodes stored text bytes into strings by two routes: iconv to UTF-8 for code pages, and a
 * hand-written pass for UCS-2. Both go on past input they cannot decode, leaving U+FFFD in its
 * place and adding to the count. The code-page route reuses one iconv descriptor, opened in the
 * constructor and reset at the start of each call.
 */
#include "TextDecoder.h"
#include "core/Error.h"

#include <QByteArray>
#include <cerrno>
#include <iconv.h>

namespace vantrel {

namespace {
const iconv_t invalid = iconv_t(-1);
const char replacementUtf8[] = "\xEF\xBF\xBD";
} // namespace

TextDecoder::TextDecoder(const QString &encoding)
    : m_iconv(iconv_open("UTF-8", encoding.toLatin1().constData()))
{
    // Throwing here means the destructor does not run, so iconv_close never receives the invalid
    // descriptor.
    if (iconv_t(m_iconv) == invalid)
        throw Error(ErrorCatalog::UnknownEncoding, {encoding});
}

TextDecoder::~TextDecoder()
{
    iconv_close(iconv_t(m_iconv));
}

bool TextDecoder::isKnown(const QString &encoding)
{
    const iconv_t cd = iconv_open("UTF-8", encoding.toLatin1().constData());
    if (cd == invalid)
        return false;
    iconv_close(cd);
    return true;
}

// Although const, this changes the conversion state inside the shared descriptor, so one decoder
// must not be used from two threads at once.
TextDecoder::Result TextDecoder::decode(const unsigned char *data, std::size_t size) const
{
    Result result;
    const iconv_t cd = iconv_t(m_iconv);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(qsizetype(size * 3 + 16), Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(data));
    std::size_t inLeft = size;
    std::size_t used = 0;
    auto room = [&](std::size_t need) {
        if (std::size_t(out.size()) - used < need)
            out.resize(qsizetype(out.size() * 2 + need));
    };
    while (inLeft > 0) {
        char *o = out.data() + used;
        std::size_t oLeft = std::size_t(out.size()) - used;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        // iconv moves its pointers even when it stops early, so what it has already converted is
        // kept and not converted again. The offset is stored because a resize may move the buffer.
        used = std::size_t(o - out.data());
        if (rc != std::size_t(-1)) {
            result.replaced += int(rc); // irreversible conversions: not what was stored
            break;
        }
        if (errno == E2BIG) {
            room(64);
            continue;
        }
        // EILSEQ or a sequence cut off at the end: mark the byte and go on after it.
        room(3);
        out.replace(qsizetype(used), 3, replacementUtf8, 3);
        used += 3;
        // Skips one byte only, so a good byte after a bad one survives: in GBK, 81 20 gives U+FFFD
        // and a space, with replaced at 1.
        ++in;
        --inLeft;
        ++result.replaced;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(qsizetype(used));
    result.text = QString::fromUtf8(out);
    return result;
}

// Example: FF FE 41 42 00 2D 4E 00 43 gives "AB中C". 41 and 42 are single bytes, 00 switches to
// full units, 2D 4E is U+4E2D, and the next 00 switches back for 43.
TextDecoder::Result TextDecoder::decodeUnicode(const unsigned char *data, std::size_t size)
{
    Result result;
    QString units;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // Compressed: single bytes stand for U+0000..U+00FF; a zero byte switches between
        // single bytes and full UCS-2 units.
        bool compressed = true;
        std::size_t i = 2;
        units.reserve(qsizetype(size));
        while (i < size) {
            if (data[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.append(QChar(char16_t(data[i])));
                ++i;
            } else if (i + 1 < size) {
                units.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
                i += 2;
            } else {
                ++result.replaced; // half a unit
                units.append(QChar::ReplacementCharacter);
                break;
            }
        }
    } else {
        units.reserve(qsizetype(size / 2));
        for (std::size_t i = 0; i + 1 < size; i += 2)
            units.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
        // A trailing odd byte is half a unit: five bytes give two units and one U+FFFD.
        if (size % 2) {
            ++result.replaced;
            units.append(QChar::ReplacementCharacter);
        }
    }
    // Runs after both forms. D83D DE00 is stepped over as a pair, while D83D alone is replaced and
    // counted.
    for (qsizetype i = 0; i < units.size(); ++i) {
        const QChar c = units.at(i);
        if (c.isHighSurrogate() && i + 1 < units.size() && units.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            units[i] = QChar::ReplacementCharacter;
            ++result.replaced;
        }
    }
    result.text = units;
    return result;
}

} // namespace vantrel
