/*
 * Kept apart from the header, which needs no more than the forward-declared pg_result.
 */
#include "data/PgResult.h"

#include <libpq-fe.h>

namespace vantrel {

void PgResultClear::operator()(pg_result *result) const noexcept
{
    PQclear(result);
}

} // namespace vantrel
