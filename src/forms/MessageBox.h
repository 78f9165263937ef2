#pragma once
#include <QString>

class QWidget;

namespace vantrel {

// The runtime's message box: text, OK only, modal, no icon; titled Vantrel when given no title.
class MessageBox {
public:
    static void show(const QString &text, int buttons = 0, const QString &title = QString());
    static QString applicationTitle();
};

} // namespace vantrel
