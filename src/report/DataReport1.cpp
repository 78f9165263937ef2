#include "DataReport1.h"
#include "FormWindow.h"

namespace vantrel {

namespace {
int initializeCount = 0;
}

DataReport1::DataReport1(QObject *parent)
    : FormObject(QStringLiteral("DataReport1"), parent)
{
}

void DataReport1::DataReport_Initialize(const InstanceReference &self)
{
    ++initializeCount;
    self().setTitle(QStringLiteral("网络书店图书报表"));
}

int DataReport1::initializations()
{
    return initializeCount;
}

FormWindow *DataReport1::createWindow()
{
    auto *window = new FormWindow;
    window->setWindowTitle(QStringLiteral("图书报表 Kestrow 2007.1."));
    return window;
}

} // namespace vantrel
