#pragma once
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

// The Jet fixtures, the rows the generated book fixtures hold, and a way to run the tool.
class ImportTestData {
public:
    static QString fixture(const QString &name);
    static QStringList bookFixtures(); // the three generated files with the book table

    // Rows of the generated book table as stored: a null QVariant for NULL, QString for text
    // and currency (as "39.8000"), qint64 for long integers.
    static QList<QVariantList> expectedBooks();

    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString out;
        QString err;
    };
    // Runs vantrel-import with XDG_DATA_HOME set to dataHome.
    static Run runTool(const QStringList &arguments, const QString &dataHome);

    // Files in folder whose names show a half-finished import.
    static QStringList leftovers(const QString &folder);
};
