#include "ImportCommand.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The fixed place of the book database depends on the application's name.
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return vantrel::ImportCommand().run(arguments);
}
