#include "TempData.h"

#include "BookSchema.h"
#include "Database.h"
#include "DatabasePath.h"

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

QString TempData::sharedDir()
{
    return QStringLiteral(VANTREL_SHARED_DIR);
}

QString TempData::makeBookDatabase(int rows, const QString &path) const
{
    const QString target = path.isEmpty() ? databasePath() : path;
    QDir().mkpath(QFileInfo(target).absolutePath());
    vantrel::Database db(target, vantrel::Database::OpenMode::Create);
    db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    vantrel::BookSchema::create(db);
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO \"图书记录表\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    const int count = rows < 0 ? 3 : rows;
    for (int i = 1; i <= count; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')))
            .bind(2, QStringLiteral("测试图书%1").arg(i))
            .bind(3, QStringLiteral("c%1.jpg").arg(i, 2, 10, QLatin1Char('0')))
            .bind(4, QStringLiteral("作者%1").arg(i))
            .bind(5, QStringLiteral("出版社%1").arg(i))
            .bind(6, qint64(10 + i))
            .bind(7, qint64(i))
            .bind(8, QStringLiteral("大专教材"))
            .bind(9, QStringLiteral("第一行\n第二行%1").arg(i));
        insert.step();
    }
    return target;
}
