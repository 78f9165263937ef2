#pragma once
#include <QString>

class QWidget;

namespace vantrel {

// The runtime's message box: text, OK only, modal, no icon; titled Vantrel when given no title.
class MessageBox {
public:
    static void show(const QString &text, int buttons = 0, const QString &title = QString());
    static QString applicationTitle();
    // Text with 重试 (the default button: Enter retries) and 放弃更改; true for retry. Escape
    // chooses neither, so an edit is never dropped by a stray key.
    static bool askRetry(const QString &text);
    // Text with two buttons; true for `yes`. The default is `no`, and Escape chooses it.
    static bool ask(const QString &text, const QString &yes, const QString &no);
};

} // namespace vantrel
