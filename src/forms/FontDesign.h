#pragma once
#include <QFont>
#include <QStringList>
#include <QString>

namespace vantrel {

// A font as the design gives it: face, size in points (fractions occur), weight 400/700, character set.
struct FontDesign {
    QString face;
    double size = 9.0;
    int weight = 400;
    int charset = 134;
    bool italic = false;

    QFont toQFont() const;

    // Qt on Linux knows neither 宋体 nor 楷体_GB2312; point them at installed faces of the same style.
    static void installSubstitutions();
};

} // namespace vantrel
