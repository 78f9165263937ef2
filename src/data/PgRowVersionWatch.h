#pragma once
#include "data/ChangeWatch.h"
#include "data/Statement.h"

#include <QString>

namespace vantrel {

class Database;

// On a server whose book table does not notify (made before its trigger existed), a standby,
// or a connection through a pooler, where a LISTEN cannot be kept: the current
// row's version (xmin) moves with every committed update, and the row is gone after a delete.
// One small read per check.
class PgRowVersionWatch : public ChangeWatch {
public:
    PgRowVersionWatch(Database &db, const QString &table);

    bool changed(std::int64_t key) override;
    bool polls() const override { return true; }

private:
    Statement m_version;
    std::int64_t m_key = -1;
    QString m_last;
};

} // namespace vantrel
