#pragma once
#include <QList>
#include <QRectF>
#include <QString>

namespace vantrel {

// A Code 128 symbol drawn by libzint: its bars as rectangles in module widths (X), with the
// quiet zones the standard asks for on both sides included in the width.
class Code128 {
public:
    // Empty when the text cannot be a Code 128 symbol (empty, or not printable ASCII).
    static Code128 encode(const QString &text);

    bool isEmpty() const { return m_bars.isEmpty(); }
    qreal width() const { return m_width; }              // in modules, quiet zones included
    const QList<QRectF> &bars() const { return m_bars; } // x and width in modules; y 0, height 1

private:
    QList<QRectF> m_bars;
    qreal m_width = 0;
};

} // namespace vantrel
