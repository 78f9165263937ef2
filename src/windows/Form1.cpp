#include "Form1.h"
#include "FormWindow.h"

namespace vantrel {

Form1::Form1(QObject *parent)
    : FormObject(QStringLiteral("Form1"), parent)
{
}

FormWindow *Form1::createWindow()
{
    auto *window = new FormWindow;
    window->setWindowTitle(QStringLiteral("图书管理-数据控件 Kestrow 2007.1."));
    return window;
}

} // namespace vantrel
