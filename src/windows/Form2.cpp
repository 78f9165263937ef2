#include "Form2.h"
#include "FormWindow.h"

namespace vantrel {

Form2::Form2(QObject *parent)
    : FormObject(QStringLiteral("Form2"), parent)
{
}

FormWindow *Form2::createWindow()
{
    auto *window = new FormWindow;
    window->setWindowTitle(QStringLiteral("图书管理-数据窗体 Kestrow 2007.1."));
    return window;
}

} // namespace vantrel
