#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace vantrel {

// The runtime's message box: text, OK only, modal, no icon; titled Vantrel when given no title.
class MessageBox {
public:
    static void show(const QString &text, int buttons = 0, const QString &title = QString());
    static QString applicationTitle();
    // Text with buttons in the order given; returns the index of the one chosen. Enter
    // chooses `defaultButton`, Escape (and the frame's close) `escapeButton`, so no stray key
    // ever drops an edit.
    static int choose(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton);
};

} // namespace vantrel
