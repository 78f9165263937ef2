#pragma once
#include "data/Database.h"

#include <QVariantList>

namespace vantrel {

// The one way books are written by the tools that make a book database: a new file's set-up
// (WAL journal, the table with its index and counter), then rows of the nine values in the
// table's column order, all in one transaction.
class BookWriter {
public:
    // Sets up a newly created, empty database file as a book database.
    static void createSchema(Database &db);

    explicit BookWriter(Database &db); // begins the transaction and prepares the insert
    // One book: a value per column of BookSchema::columns(); a null value stores NULL. Throws Error.
    void insert(const QVariantList &values);
    void commit();

private:
    Database::Transaction m_transaction;
    Statement m_insert;
};

} // namespace vantrel
