#include "data/PgConnection.h"

#include <libpq-fe.h>

namespace vantrel {

void PgConnectionFinish::operator()(pg_conn *connection) const noexcept
{
    PQfinish(connection);
}

} // namespace vantrel
