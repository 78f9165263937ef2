#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/Database.h"

#include <limits>
#include <vector>

namespace vantrel {

namespace {

constexpr qint64 pageRows = 1000;

QString pageSql(const Database &db)
{
    QStringList names;
    for (const QString &c : BookSchema::columns())
        names << Database::quoteIdentifier(c);
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > ?1 ORDER BY %1 LIMIT ?2")
        .arg(db.sql().key, names.join(QLatin1String(", ")), Database::quoteIdentifier(BookSchema::table()));
}

} // namespace

qint64 BookPages::forEachRow(Database &db, const std::function<bool(const Statement &)> &row)
{
    Statement page = db.prepare(pageSql(db));
    qint64 after = std::numeric_limits<qint64>::min();
    qint64 passed = 0;
    for (;;) {
        const Statement::Reset run(page); // an early return or a throw leaves no statement open
        page.bind(1, after).bind(2, pageRows);
        qint64 got = 0;
        while (page.step()) {
            after = page.int64(0);
            ++got;
            ++passed;
            if (!row(page))
                return passed;
        }
        if (got < pageRows)
            return passed;
    }
}

qint64 BookPages::forEach(Database &db, const std::function<bool(const QVariantList &)> &row, Decimals decimals)
{
    return forEachKeyed(
        db, [&](qint64, const QVariantList &values) { return row(values); }, decimals);
}

qint64 BookPages::forEachKeyed(Database &db, const std::function<bool(qint64, const QVariantList &)> &row,
                               Decimals decimals)
{
    std::vector<bool> exact;
    for (const QString &c : BookSchema::columns())
        exact.push_back(decimals == Decimals::AsStored && BookSchema::isNumeric(c));
    const int width = int(BookSchema::columns().size());
    QVariantList values;
    values.reserve(width);
    return forEachRow(db, [&](const Statement &page) {
        values.clear();
        for (int c = 1; c <= width; ++c) {
            QVariant v = page.value(c);
            // A server's decimal comes as text; its own text keeps the stored scale.
            if (exact[std::size_t(c - 1)] && v.typeId() == QMetaType::QString)
                v = QVariant(page.text(c));
            values << v;
        }
        return row(page.int64(0), values);
    });
}

} // namespace vantrel
