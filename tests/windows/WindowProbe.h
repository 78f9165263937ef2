#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace vantrel {
class RecordNavigator;
class FormWindow;
} // namespace vantrel

// What the tests of the record windows look at: the pixels a window paints, the keys a user
// presses, the rows the database file holds.
class WindowProbe {
public:
    // The client area as painted, in client coordinates.
    static QImage paint(vantrel::FormWindow *window);
    static bool near(QColor a, QColor b, int tolerance = 24);
    // Pixels in rect close to the colour.
    static int count(const QImage &image, const QRect &rect, QColor color, int tolerance = 60);

    // A key carrying the text (QTest::keyClicks aborts on non-ASCII text in Qt 6.4).
    static void type(QWidget *widget, const QString &text);
    static void clickBar(vantrel::RecordNavigator *data, const char *button);

    // The file as it holds it now, read over a connection of the test's own.
    static int rowCount(const QString &path);
    static QString field(const QString &path, const QString &bookNumber, const QString &column);
    static QStringList bookNumbers(const QString &path);
};
