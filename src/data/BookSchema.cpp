#include "BookSchema.h"
#include "Database.h"

namespace vantrel {

const QStringList &BookSchema::columns()
{
    static const QStringList names = {
        QStringLiteral("图书号"),   QStringLiteral("图书名称"), QStringLiteral("图书封面"),
        QStringLiteral("作者"),     QStringLiteral("出版社"),   QStringLiteral("图书定价"),
        QStringLiteral("图书数量"), QStringLiteral("图书类别"), QStringLiteral("内容简介"),
    };
    return names;
}

bool BookSchema::isNumeric(const QString &column)
{
    return column == QStringLiteral("图书定价") || column == QStringLiteral("图书数量");
}

void BookSchema::create(Database &db)
{
    // Prices and counts are numbers: numeric affinity turns "45" into 45, and the CHECK
    // refuses text such as "abc" instead of storing it.
    db.exec(R"sql(
        CREATE TABLE "图书记录表" (
            "图书号"   TEXT,
            "图书名称" TEXT,
            "图书封面" TEXT,
            "作者"     TEXT,
            "出版社"   TEXT,
            "图书定价" NUMERIC CHECK (typeof("图书定价") IN ('integer', 'real', 'null')),
            "图书数量" INTEGER CHECK (typeof("图书数量") IN ('integer', 'null')),
            "图书类别" TEXT,
            "内容简介" TEXT
        ))sql");
    // The record set reads its keys through this small index instead of the wide rows.
    db.exec(R"sql(CREATE INDEX "图书记录表_图书号" ON "图书记录表" ("图书号"))sql");
}

} // namespace vantrel
