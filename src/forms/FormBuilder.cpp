#include "forms/FormBuilder.h"
#include "forms/Shape.h"
#include "forms/TextBox.h"
#include "forms/Twips.h"
#include "forms/BgrColor.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vantrel {

namespace {

// Palette roles and auto-fill: the style paints with these, so the colours survive any style.
void setColours(QWidget *w, QPalette::ColorRole back, QPalette::ColorRole fore, const ControlDesign &d)
{
    QPalette palette = w->palette();
    if (d.backColor)
        palette.setColor(back, BgrColor::toQColor(*d.backColor));
    if (d.foreColor)
        palette.setColor(fore, BgrColor::toQColor(*d.foreColor));
    w->setPalette(palette);
    if (d.backColor && back == QPalette::Window)
        w->setAutoFillBackground(true);
}

// A box lays its text out at once, in the font it has then: the design's face goes on first, or
// the text would be shaped twice, once in the interface face.
template<class W>
W *withFont(W *w, const ControlDesign &d)
{
    if (d.font)
        w->setFont(d.font->toQFont()); // the same font again changes nothing
    return w;
}

// A bound box's design text is the sample book: its navigator fills or empties the box before
// the window shows, so laying it out would only load glyphs nobody sees.
QString designText(const ControlDesign &d)
{
    return d.dataField.isEmpty() ? d.caption : QString();
}

} // namespace

QString FormBuilder::objectName(const QString &name, int index)
{
    return index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
}

QWidget *FormBuilder::control(const QString &name, int index) const
{
    return m_controls.value(objectName(name, index));
}

QWidget *FormBuilder::make(const ControlDesign &d)
{
    using Kind = ControlDesign::Kind;
    QWidget *w = nullptr;
    switch (d.kind) {
    case Kind::Label: {
        auto *label = new QLabel(d.caption, m_client);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFocusPolicy(Qt::NoFocus);
        setColours(label, QPalette::Window, QPalette::WindowText, d);
        w = label;
        break;
    }
    case Kind::TextBox:
        if (d.multiLine) {
            auto *box = new QPlainTextEdit(m_client);
            withFont(box, d)->setPlainText(designText(d));
            box->setTabChangesFocus(true);
            box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(d.scrollBars == ControlDesign::ScrollBars::Vertical
                                                ? Qt::ScrollBarAlwaysOn
                                                : Qt::ScrollBarAlwaysOff);
            setColours(box, QPalette::Base, QPalette::Text, d);
            w = box;
        } else {
            auto *box = withFont(new TextBox(m_client), d);
            box->setText(designText(d));
            box->setCursorPosition(0);
            box->setLengthLimit(d.maxLength);
            setColours(box, QPalette::Base, QPalette::Text, d);
            w = box;
        }
        break;
    case Kind::Button: {
        auto *button = new QPushButton(d.caption, m_client);
        button->setAutoDefault(false);
        button->setDefault(false);
        setColours(button, QPalette::Button, QPalette::ButtonText, d);
        w = button;
        break;
    }
    case Kind::Shape: {
        auto *shape = new Shape(m_client);
        if (d.borderColor)
            shape->setBorderColor(BgrColor::toQColor(*d.borderColor));
        shape->setBorderWidth(d.borderWidth);
        w = shape;
        break;
    }
    }
    w->setObjectName(objectName(d.name, d.index));
    w->setGeometry(Twips::toPixels(d.left, d.top, d.width, d.height));
    withFont(w, d);
    return w;
}

void FormBuilder::labelBoxes(std::span<const ControlDesign> design)
{
    // The design pairs a caption with its box by place only: the label left of the box on the
    // same row (tops within half a row). A screen reader then hears a box by its caption.
    constexpr int halfRow = 150;
    for (const ControlDesign &box : design) {
        if (box.kind != ControlDesign::Kind::TextBox)
            continue;
        const ControlDesign *best = nullptr;
        for (const ControlDesign &label : design) {
            if (label.kind != ControlDesign::Kind::Label || label.left >= box.left
                || std::abs(label.top - box.top) > halfRow)
                continue;
            if (!best || std::abs(label.top - box.top) < std::abs(best->top - box.top))
                best = &label;
        }
        if (!best)
            continue;
        QWidget *w = control(box.name, box.index);
        if (auto *label = control<QLabel>(best->name, best->index))
            label->setBuddy(w);
        QString name = best->caption;
        while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
            name.chop(1);
        w->setAccessibleName(name);
    }
}

void FormBuilder::build(std::span<const ControlDesign> design)
{
    std::vector<std::pair<int, QWidget *>> focusable;
    for (const ControlDesign &d : design) {
        QWidget *w = make(d);
        m_controls.insert(w->objectName(), w);
        if (w->focusPolicy() != Qt::NoFocus && d.tabIndex >= 0)
            focusable.emplace_back(d.tabIndex, w);
        w->show();
    }
    for (const ControlDesign &d : design)
        if (d.kind == ControlDesign::Kind::Shape)
            control(d.name, d.index)->lower();
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 1; i < focusable.size(); ++i)
        QWidget::setTabOrder(focusable[i - 1].second, focusable[i].second);
    labelBoxes(design);
}

} // namespace vantrel
