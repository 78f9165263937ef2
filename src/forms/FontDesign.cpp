#include "forms/FontDesign.h"

#include <QApplication>

namespace vantrel {

namespace {

struct FaceMapping {
    QString designFace;
    QStringList screen;
    QStringList paper;
};

// Song and Kai keep their styles on both media. Debian's Noto CJK has no Kai face, so Kai is
// AR PL's on both; Noto Serif CJK SC is the screen's Song.
const QList<FaceMapping> &faceTable()
{
    static const QList<FaceMapping> table = {
        {QStringLiteral("宋体"),
         {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL UMing CN")},
         {QStringLiteral("AR PL SungtiL GB"), QStringLiteral("AR PL UMing CN")}},
        {QStringLiteral("楷体_GB2312"),
         {QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN")},
         {QStringLiteral("AR PL KaitiM GB"), QStringLiteral("AR PL UKai CN")}},
    };
    return table;
}

} // namespace

QStringList FontDesign::facesFor(const QString &designFace, Medium medium)
{
    for (const FaceMapping &m : faceTable())
        if (m.designFace == designFace)
            return medium == Medium::Screen ? m.screen : m.paper;
    return {designFace};
}

QStringList FontDesign::interfaceFaces()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")};
}

QFont FontDesign::toQFont(Medium medium) const
{
    QFont font(face);
    // On screen the substitutions name the faces; paper names its own, first to last.
    if (medium == Medium::Paper)
        font.setFamilies(facesFor(face, medium));
    font.setPointSizeF(size);
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

void FontDesign::installSubstitutions()
{
    for (const FaceMapping &m : faceTable())
        QFont::insertSubstitutions(m.designFace, m.screen);
    QFont interface = QGuiApplication::font();
    // The platform's face stays last, for any character the CJK faces lack.
    interface.setFamilies(interfaceFaces() << interface.family());
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setFont(interface); // widgets' own class fonts follow too
    else
        QGuiApplication::setFont(interface);
}

} // namespace vantrel
