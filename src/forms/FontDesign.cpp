#include "forms/FontDesign.h"

namespace vantrel {

QFont FontDesign::toQFont() const
{
    QFont font(face);
    font.setPointSizeF(size);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void FontDesign::installSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               QStringList{QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL UMing CN"),
                                QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"),
                               QStringList{QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN")});
}

} // namespace vantrel
