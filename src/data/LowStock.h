#pragma once
#include "data/Database.h"

#include <QList>
#include <QStringList>

namespace vantrel {

// The books whose 图书数量 is below a number, fewest first, then by 图书号: the rows of the
// low-stock list, as the report prints them. A book without a quantity is not counted as low.
class LowStock {
public:
    static const QStringList &fields(); // 图书号, 图书名称, 作者, 出版社, 图书定价, 图书数量
    static QList<QStringList> rows(Database &db, qint64 below);
};

} // namespace vantrel
