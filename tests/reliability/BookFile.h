#pragma once
#include "data/SqliteDatabase.h"

#include <QString>
#include <QVariant>

// What the book file holds, read on a connection of its own.
namespace BookFile {

// One column of the book with that number, as stored; "<no row>" when there is none.
inline QVariant stored(const QString &path, const QString &column, const QString &number)
{
    vantrel::SqliteDatabase db(path, vantrel::Database::OpenMode::ReadOnly);
    auto st = db.prepare(QStringLiteral("SELECT \"%1\" FROM \"图书记录表\" WHERE \"图书号\" = ?1").arg(column));
    st.bind(1, number);
    return st.step() ? st.value(0) : QVariant(QStringLiteral("<no row>"));
}

inline QString integrity(const QString &path)
{
    vantrel::SqliteDatabase db(path, vantrel::Database::OpenMode::ReadOnly);
    auto st = db.prepare(QStringLiteral("PRAGMA integrity_check"));
    return st.step() ? st.text(0) : QString();
}

} // namespace BookFile
