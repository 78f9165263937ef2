#include "forms/FontDesign.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>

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

QString FontDesign::installedFace(const QStringList &faces)
{
    static QMutex lock;
    static QHash<QStringList, QString> resolved;
    const QMutexLocker locked(&lock);
    if (const auto it = resolved.constFind(faces); it != resolved.constEnd())
        return *it;
    // The list of families, not hasFamily(): that asks fontconfig to resolve each name as an alias.
    static const QStringList installed = [] {
        QStringList names;
        for (const QString &family : QFontDatabase::families())
            names << family.section(QLatin1String(" ["), 0, 0); // "Face [Foundry]" when two foundries have it
        return names;
    }();
    QString face = faces.value(0);
    for (const QString &f : faces) {
        if (installed.contains(f, Qt::CaseInsensitive)) {
            face = f;
            break;
        }
    }
    resolved.insert(faces, face);
    return face;
}

QFont FontDesign::toQFont(Medium medium) const
{
    QFont font(installedFace(facesFor(face, medium)));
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
        QFont::insertSubstitution(m.designFace, installedFace(m.screen));
    // A character the face lacks still comes from fontconfig's fallbacks, asked for only then.
    QFont interface = QGuiApplication::font();
    interface.setFamily(installedFace(interfaceFaces()));
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setFont(interface); // widgets' own class fonts follow too
    else
        QGuiApplication::setFont(interface);
}

} // namespace vantrel
