#pragma once
#include <QString>
#include <QTemporaryDir>

// A private data folder for one test: XDG_DATA_HOME points into it, so the mapped book
// database lives there and no test touches a user's data.
class TempData {
public:
    TempData();
    ~TempData();

    QString dir() const { return m_dir.path(); }
    // Where the program looks for the book database under this data folder.
    QString databasePath() const;
    // Makes the book table at databasePath() (or path) holding the given number of sample books.
    QString makeBookDatabase(int rows = -1, const QString &path = QString()) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
};
