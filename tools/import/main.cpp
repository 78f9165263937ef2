#include "FormsRuntime.h"
#include "ImportCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    vantrel::FormsRuntime::install();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return vantrel::ImportCommand().run(arguments);
}
