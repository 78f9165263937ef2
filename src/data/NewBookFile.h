#pragma once
#include "data/AtomicFile.h"
#include "data/Database.h"

#include <QString>
#include <memory>

namespace vantrel {

// A new book file in the making: an empty book table (WAL journal, the schema) in a file
// that appears at its path only when commit() has put every row in it. Every new book file
// is made this way (the sample tool, the importer, a move from a server, backups), so a run
// killed part-way leaves nothing a later run or the program would take for a book list.
class NewBookFile {
public:
    // Refuses a path where anything stands already, or where SQLite's companion files of an
    // earlier database lie (they would be taken as part of the new file); makes the folders.
    explicit NewBookFile(const QString &path);
    ~NewBookFile(); // unless committed, nothing is left

    Database &database() { return *m_database; }
    // Folds the log into the file, closes it and moves it into place. Throws Error.
    void commit();

private:
    AtomicFile m_file;
    std::unique_ptr<Database> m_database;
};

} // namespace vantrel
