/*
 * Kept apart from the header so that including it does not pull in libpq-fe.h.
 */
#include "data/PgMemory.h"

#include <libpq-fe.h>

namespace vantrel {

void PgMemoryFree::operator()(void *memory) const noexcept
{
    PQfreemem(memory);
}

} // namespace vantrel
