/*
 * Gives the window tests their eyes and hands: it grabs a window's client area and counts pixels
 * by colour, sends key events and clicks navigator buttons, and reads the book table back. Each
 * database helper opens its own read-only connection for the one call, so it sees what has been
 * committed, not what a window still holds.
 */
#include "WindowProbe.h"

#include "navigator/RecordNavigator.h"
#include "data/SqliteDatabase.h"
#include "forms/FormWindow.h"

#include <QTest>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <cstdlib>

using namespace vantrel;

QImage WindowProbe::paint(FormWindow *window)
{
    return window->clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool WindowProbe::near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

int WindowProbe::count(const QImage &image, const QRect &rect, QColor color, int tolerance)
{
    int n = 0;
    // Clipping keeps pixelColor() inside the image; a rectangle wholly outside it counts 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                ++n;
    return n;
}

void WindowProbe::type(QWidget *widget, const QString &text)
{
    // One key per character as the user sees it, so an emoji arrives whole.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() gives -1 past the end, so empty text sends no keys.
    for (qsizetype from = 0, to = characters.toNextBoundary(); to != -1; from = to, to = characters.toNextBoundary()) {
        const QString piece = text.mid(from, to - from);
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, piece, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, piece, Qt::NoModifier);
    }
}

void WindowProbe::clickBar(RecordNavigator *data, const char *button)
{
    auto *b = data->findChild<QToolButton *>(QLatin1String(button));
    // On failure this returns from clickBar() only; the calling test runs on, already marked as
    // failed.
    QVERIFY2(b, button);
    b->click();
}

int WindowProbe::rowCount(const QString &path)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto q = db.prepare(QStringLiteral("SELECT count(*) FROM \"图书记录表\""));
    // count(*) yields one row even for an empty table, so the result of step() needs no check.
    q.step();
    return int(q.int64(0));
}

// A null string means either that no such book exists or that the table has no such column.
QString WindowProbe::field(const QString &path, const QString &bookNumber, const QString &column)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto q = db.prepare(QStringLiteral("SELECT * FROM \"图书记录表\" WHERE \"图书号\" = ?1"));
    q.bind(1, bookNumber);
    if (!q.step())
        return QString();
    for (int c = 0; c < q.columnCount(); ++c)
        if (q.columnName(c) == column)
            return q.text(c);
    return QString();
}

QStringList WindowProbe::bookNumbers(const QString &path)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    // Without ORDER BY, SQLite promises no order.
    auto q = db.prepare(QStringLiteral("SELECT \"图书号\" FROM \"图书记录表\" ORDER BY rowid"));
    QStringList out;
    while (q.step())
        out << q.text(0);
    return out;
}
