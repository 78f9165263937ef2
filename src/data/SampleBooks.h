#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vantrel {

class Database;

// The sample book database: the schema, a dozen real-looking books, and any number of
// generated ones (the same for the same number, with realistic lengths) for benchmarks.
class SampleBooks {
public:
    struct Book {
        QString number, title, cover, author, publisher;
        QVariant price, copies; // numbers; a null QVariant stores NULL
        QString category, summary;
    };

    static const std::vector<Book> &samples();
    // Generated book n (n >= 1); its book number follows the samples'.
    static Book generated(qint64 n);

    // A new, empty book database at path (WAL journal, the table and its index). Makes the
    // folders; refuses a path where anything exists already (throws Error naming it).
    // For a server's connection string: the table in that database, refused when it is there.
    static std::unique_ptr<Database> createDatabase(const QString &path);
    // Writes count books, book(i) for i = 1..count, in one transaction.
    static void insert(Database &db, qint64 count, const std::function<Book(qint64)> &book);
    // The tool's whole work: the samples, then `generatedRows` generated books.
    static void write(const QString &path, qint64 generatedRows);
};

} // namespace vantrel
