#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private data folder for one test: XDG_DATA_HOME points into it, so the mapped book
// database lives there and no test touches a user's data. On the server (TestEngines) the
// book list goes into a schema of its own, which VANTREL_DATABASE names while the test runs.
class TempData {
public:
    TempData();
    ~TempData();

    QString dir() const { return m_dir.path(); }
    // Where the program looks for the book database: under this data folder, or on the server.
    QString databasePath() const;
    // Makes the book table at databasePath() (or path) holding the given number of sample books.
    QString makeBookDatabase(int rows = -1, const QString &path = QString());
    // A fresh, empty place on the current engine for a tool to make its table in.
    QString emptyDatabase();
    // The same on the run's server, whatever the current engine.
    QString emptyServerDatabase();

    // Takes the find index and its triggers out of a book file, as in a file made before it.
    static void dropSearchIndex(const QString &path);
    // Takes the change history and its triggers out of a book file, as in a file made before it.
    static void dropHistory(const QString &path);

    // What another connection finds in a column of the book with that number, as the windows
    // show it ("<no row>" when there is none).
    static QString stored(const QString &location, const QString &column, const QString &number);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    QByteArray m_oldDatabase;
    QStringList m_schemas;
    int m_files = 0;
};
