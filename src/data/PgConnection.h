#pragma once
#include <memory>

struct pg_conn;

namespace vantrel {

// A libpq connection that closes itself (PQfinish), whichever way its scope ends.
struct PgConnectionFinish {
    void operator()(pg_conn *connection) const noexcept;
};
using PgConnection = std::unique_ptr<pg_conn, PgConnectionFinish>;

} // namespace vantrel
