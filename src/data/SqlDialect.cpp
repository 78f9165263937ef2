#include "data/SqlDialect.h"

#include <QList>
#include <algorithm>

namespace vantrel {

const SqlDialect &SqlDialect::of(Engine engine)
{
    static const SqlDialect sqlite{
        Engine::Sqlite,
        QStringLiteral("rowid"),
        // "+rowid" is no search term: SQLite counts through its smallest index, not the wide rows.
        QStringLiteral("+rowid"),
        QStringLiteral("IS"),
        QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1"),
        // A lone INTEGER PRIMARY KEY is the rowid under a name (the tools' "记录号"): the key.
        QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE NOT (pk = 1 AND upper(type) = 'INTEGER' "
                       "AND (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1) ORDER BY cid"),
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                       "AND name IN (?2, ?3)"),
        QStringLiteral("instr(lower(%1), lower(?3)) > 0"),
        QStringLiteral("instr(%1, ?3) > 0"),
        QString(),
    };
    static const SqlDialect postgres{
        Engine::Postgres,
        QStringLiteral(R"("记录号")"),
        // The key's own index answers a count below a key without visiting the rows.
        QStringLiteral(R"("记录号")"),
        QStringLiteral("IS NOT DISTINCT FROM"),
        // Names resolve along the connection's search path, as unqualified names in statements do.
        QStringLiteral("SELECT 1 FROM pg_catalog.pg_class WHERE oid = to_regclass(quote_ident(?1)) "
                       "AND relkind IN ('r', 'p')"),
        QStringLiteral("SELECT attname::text FROM pg_catalog.pg_attribute "
                       "WHERE attrelid = to_regclass(quote_ident(?1)) AND attnum > 0 "
                       "AND NOT attisdropped AND attidentity = '' ORDER BY attnum"),
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) "
                       "AND tgname IN (?2, ?3) AND tgenabled <> 'D'"),
        // lower() folds ASCII here as SQLite's does, and more; the search asks no more of it.
        QStringLiteral("strpos(lower(%1), lower(?3)) > 0"),
        QStringLiteral("strpos(%1, ?3) > 0"),
        QStringLiteral("SELECT system_identifier::text || ' ' || current_database() || ' ' || "
                       "coalesce(to_regclass(quote_ident(?1))::oid::text, '') FROM pg_catalog.pg_control_system()"),
    };
    return engine == Engine::Postgres ? postgres : sqlite;
}

bool SqlDialect::foldingMatters(const QString &text) const
{
    if (engine == Engine::Sqlite) {
        // SQLite's lower() changes ASCII letters only, and UTF-8 keeps them out of every
        // other character's bytes.
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
    }
    // The server's lower() follows its locale: only a text of characters without case is
    // certainly left as it is (Chinese, digits, punctuation).
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) {
        const QChar::Category category = QChar::category(char32_t(c));
        return QChar::toLower(char32_t(c)) != c || QChar::toUpper(char32_t(c)) != c
            || QChar::toTitleCase(char32_t(c)) != c || category == QChar::Letter_Lowercase
            || category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
    });
}

} // namespace vantrel
