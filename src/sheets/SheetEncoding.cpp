/*
 * Maps the names a user may type to an encoding kind, and a kind to the words messages use for it.
 */
#include "sheets/SheetEncoding.h"
#include "core/Error.h"

namespace vantrel {

SheetEncoding::Kind SheetEncoding::fromName(const QString &name)
{
    // Case, hyphens, underscores and outer spaces do not count: "UTF-8_BOM" becomes "utf8bom".
    const QString n = name.trimmed().toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (n == QLatin1String("utf8"))
        return Utf8;
    if (n == QLatin1String("utf8bom") || n == QLatin1String("utf8sig"))
        return Utf8Bom;
    if (n == QLatin1String("gb18030") || n == QLatin1String("gbk") || n == QLatin1String("gb2312")
        || n == QLatin1String("cp936"))
        return Gb18030;
    throw Error(ErrorCatalog::SheetUnknownEncoding, {ErrorCatalog::shortened(name)});
}

QString SheetEncoding::describe(Kind kind)
{
    switch (kind) {
    case Utf8Bom: return QStringLiteral("UTF-8（带字节顺序标记）");
    case Utf8: return QStringLiteral("UTF-8");
    case Gb18030: return QStringLiteral("GB18030（GBK）");
    }
    // Reached only by a value outside the enum.
    return QString();
}

} // namespace vantrel
