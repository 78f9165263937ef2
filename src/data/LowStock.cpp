/*
 * Builds one SELECT from a fixed field list and copies its whole result into memory as text, so
 * entry i of a row belongs to entry i of fields().
 */
#include "data/LowStock.h"
#include "data/BookSchema.h"

namespace vantrel {

const QStringList &LowStock::fields()
{
    static const QStringList names = {QStringLiteral("图书号"), QStringLiteral("图书名称"), QStringLiteral("作者"),
                                      QStringLiteral("出版社"), QStringLiteral("图书定价"), QStringLiteral("图书数量")};
    return names;
}

QList<QStringList> LowStock::rows(Database &db, qint64 below)
{
    QStringList columns;
    for (const QString &field : fields())
        columns.append(Database::quoteIdentifier(field));
    const QString quantity = Database::quoteIdentifier(QStringLiteral("图书数量"));
    // A NULL quantity makes the comparison NULL, so WHERE drops that row. The key comes last in
    // the sort to give books equal in both quantity and 图书号 a fixed order.
    Statement query = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 < ?1 ORDER BY %3, %4, %5")
                                     .arg(columns.join(QStringLiteral(", ")),
                                          Database::quoteIdentifier(BookSchema::table()), quantity,
                                          Database::quoteIdentifier(QStringLiteral("图书号")), db.sql().key));
    query.bind(1, below);
    QList<QStringList> found;
    while (query.step()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i)
            row.append(BookSchema::text(query.value(i)));
        found.append(row);
    }
    return found;
}

} // namespace vantrel
