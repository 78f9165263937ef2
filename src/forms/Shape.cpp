/*
 * Draws a rectangular outline as four filled bars and leaves the inside unpainted; each setter
 * stores its value and schedules a repaint.
 */
#include "forms/Shape.h"

#include <QPainter>

namespace vantrel {

Shape::Shape(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void Shape::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void Shape::setBorderWidth(int pixels)
{
    // At least one pixel, so 0 or a negative width still draws a line.
    m_borderWidth = qMax(1, pixels);
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The outline lies inside the rectangle, so the shape covers nothing beyond its bounds.
    const int w = m_borderWidth;
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), m_borderColor);
    // QRect's bottom() is top + height - 1, hence the + 1: with height 10 and w 2 the bar covers
    // rows 8 and 9.
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), m_borderColor);
    painter.fillRect(QRect(r.left(), r.top(), w, r.height()), m_borderColor);
    painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), m_borderColor);
}

} // namespace vantrel
