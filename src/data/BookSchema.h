#pragma once
#include <QString>
#include <QStringList>

namespace vantrel {

class Database;

// The book table: its name and nine columns, in the order the entry window shows them.
class BookSchema {
public:
    static QString table() { return QStringLiteral("图书记录表"); }
    static const QStringList &columns();
    static bool isNumeric(const QString &column);

    // Creates the table (and its index) in an empty database. Only the tools call this.
    static void create(Database &db);
};

} // namespace vantrel
