#include "TempData.h"

#include "data/Database.h"
#include "core/DatabasePath.h"
#include "data/SampleBooks.h"

#include <QDir>
#include <QFileInfo>

TempData::TempData()
{
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
}

TempData::~TempData()
{
    qputenv("XDG_DATA_HOME", m_oldDataHome);
}

QString TempData::databasePath() const
{
    return vantrel::DatabasePath::mappedDesignPath();
}

QString TempData::makeBookDatabase(int rows, const QString &path) const
{
    const QString target = path.isEmpty() ? databasePath() : path;
    auto db = vantrel::SampleBooks::createDatabase(target);
    const int count = rows < 0 ? 3 : rows;
    vantrel::SampleBooks::insert(*db, count, [](qint64 i) {
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return vantrel::SampleBooks::Book{n,
                                          QStringLiteral("测试图书%1").arg(i),
                                          QStringLiteral("c%1.jpg").arg(n),
                                          QStringLiteral("作者%1").arg(i),
                                          QStringLiteral("出版社%1").arg(i),
                                          QVariant(qint64(10 + i)),
                                          QVariant(qint64(i)),
                                          QStringLiteral("大专教材"),
                                          QStringLiteral("第一行\n第二行%1").arg(i)};
    });
    return target;
}
