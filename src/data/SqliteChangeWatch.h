#pragma once
#include "data/ChangeWatch.h"
#include "data/Database.h"

namespace vantrel {

// On a SQLite file: PRAGMA data_version moves whenever another connection (in this process or
// another) commits, and never for this connection's own writes. It names no row, so any
// commit elsewhere counts as a change to every row.
class SqliteChangeWatch : public ChangeWatch {
public:
    explicit SqliteChangeWatch(Database &db);

    bool changed(std::int64_t key) override;

private:
    qint64 version();

    Statement m_version;
    qint64 m_last;
};

} // namespace vantrel
