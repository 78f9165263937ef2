#pragma once
#include <QColor>
#include <QWidget>

namespace vantrel {

// A rectangle drawn behind the other controls: an outline of a given colour and width,
// transparent inside, taking neither the focus nor the mouse.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int pixels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor = Qt::black;
    int m_borderWidth = 1;
};

} // namespace vantrel
