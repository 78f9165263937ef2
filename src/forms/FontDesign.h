#pragma once
#include <QFont>
#include <QStringList>
#include <QString>

namespace vantrel {

// A font as the design gives it: face, size in points (fractions occur), weight 400/700.
struct FontDesign {
    QString face;
    double size = 9.0;
    int weight = 400;
    bool italic = false;

    // Where a font is drawn. Screen and paper take different installed faces for the same design
    // face: the faces that read best on screen do not all survive PDF embedding (their text
    // layer comes out as radicals and loses digits), so paper keeps faces that embed cleanly.
    enum class Medium { Screen,
                        Paper };

    QFont toQFont(Medium medium = Medium::Screen) const;

    // The installed faces, best first, that stand in for a design face (宋体, 楷体_GB2312) on a
    // medium; the design face itself when it is not one of those.
    static QStringList facesFor(const QString &designFace, Medium medium);
    // The faces of the interface's own text (menus, message boxes, every control without a
    // design font): a CJK face whose Chinese matches its Latin in size and weight.
    static QStringList interfaceFaces();

    // The first of `faces` that is installed (the first of them when none is), looked up once
    // for the whole run. A font naming that one face costs Qt no search through faces that are
    // not there and no fallback list before a glyph is missing.
    static QString installedFace(const QStringList &faces);

    // Qt on Linux knows neither 宋体 nor 楷体_GB2312: point them at their screen faces, and
    // give the application's default font the interface face.
    static void installSubstitutions();
};

} // namespace vantrel
