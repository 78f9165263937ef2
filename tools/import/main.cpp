/*
 * Runs the import command on the arguments after the program name; its result is the exit code.
 */
#include "core/CoreRuntime.h"
#include "ImportCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    vantrel::CoreRuntime::install();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return vantrel::ImportCommand().run(arguments);
}
